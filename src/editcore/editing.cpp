// Typing and the commands that change the text within and between lines.
//
// Edits within the line work on its characters (every cell that is not a
// filler) and lay the cells out again with fillers after tabs. An edit that
// would push a character beyond the typing cells is refused with the bell,
// so that no character is ever lost.
#include <algorithm>
#include <cstring>

#include "editcore/commands.h"

namespace editcore {
namespace {

// The characters of the line buffer, with the block marks that lie in the
// line and the end of a cut line's part as character indices.
struct LineChars {
  // Room for a whole line and an insertion of a whole line's width.
  std::uint8_t ch[2 * kLineCells];
  int count = 0;
  int beginChar = -1;
  int endChar = -1;
  int cutChar = -1;
};

LineChars ExtractChars(const EngineState& st) {
  LineChars line;
  for (int cell = 0; cell < kLineCells; ++cell) {
    if (st.blockBeginInLine && cell == st.BlockBeginCell) line.beginChar = line.count;
    if (st.blockEndInLine && cell == st.BlockEndCell) line.endChar = line.count;
    if (st.lineCut && cell == st.cutCells) line.cutChar = line.count;
    if (st.LineBuffer[cell] != kFiller) line.ch[line.count++] = st.LineBuffer[cell];
  }
  if (st.blockBeginInLine && line.beginChar < 0) line.beginChar = line.count;
  if (st.blockEndInLine && line.endChar < 0) line.endChar = line.count;
  if (st.lineCut && line.cutChar < 0) line.cutChar = line.count;
  return line;
}

// The number of characters before a cell.
int CharIndex(const EngineState& st, int cell) {
  int index = 0;
  for (int c = 0; c < cell && c < kLineCells; ++c) {
    if (st.LineBuffer[c] != kFiller) ++index;
  }
  return index;
}

void InsertChars(LineChars& line, int at, const std::uint8_t* bytes, int count) {
  count = std::min(count, static_cast<int>(sizeof line.ch) - line.count);
  std::memmove(line.ch + at + count, line.ch + at, static_cast<std::size_t>(line.count - at));
  std::memcpy(line.ch + at, bytes, static_cast<std::size_t>(count));
  line.count += count;
  if (line.beginChar >= at) line.beginChar += count;
  if (line.endChar >= at) line.endChar += count;
  if (line.cutChar >= at) line.cutChar += count;
}

void DeleteChars(LineChars& line, int at, int count) {
  count = std::min(count, line.count - at);
  if (count <= 0) return;
  std::memmove(line.ch + at, line.ch + at + count, static_cast<std::size_t>(line.count - at - count));
  line.count -= count;
  if (line.beginChar > at) line.beginChar = std::max(at, line.beginChar - count);
  if (line.endChar > at) line.endChar = std::max(at, line.endChar - count);
  if (line.cutChar > at) line.cutChar = std::max(at, line.cutChar - count);
}

// The bytes that storing cells would put into the text: the characters up
// to the last one that is not a blank, and the line end (none for a cut
// line, whose end is still in the text).
int StoredBytesOf(const EngineState& st, const std::uint8_t* cells, int cutCells) {
  int end = kTypingCells;
  while (end > 0 && (cells[end - 1] == ' ' || cells[end - 1] == kFiller)) --end;
  if (st.lineCut) end = std::max(end, cutCells);
  const auto fillers = std::count(cells, cells + end, kFiller);
  return end - static_cast<int>(fillers) + (st.lineCut ? 0 : 1);
}

// Cells that would make the line longer than the text has room for when it
// is stored: the key is refused, so that the line can always be stored and
// the text saved as the screen shows it.
bool FitsTheText(const Session& s, const std::uint8_t* cells, int cutCells) {
  const int room = s.st.StoredLength + SpaceLeft(s);
  const int stored = StoredBytesOf(s.st, cells, cutCells);
  return stored <= room || stored <= StoredBytesOf(s.st, s.st.LineBuffer, s.st.cutCells);
}

// Lays the characters out as cells; false (and nothing changed) when a
// character other than a space would land beyond the typing cells, or the
// line would no longer fit into the text.
bool LayOut(Session& s, const LineChars& line) {
  EngineState& st = s.st;
  std::uint8_t cells[kLineCells];
  int cellOfChar[2 * kLineCells + 1];
  int cell = 0;
  int index = 0;
  for (; index < line.count && cell < kLineCells; ++index) {
    const std::uint8_t byte = line.ch[index];
    if (cell >= kTypingCells && byte != ' ') return false;
    cellOfChar[index] = cell;
    cells[cell++] = byte;
    if (byte == 9) {
      const int column = cell;
      for (int f = (kTabWidth - column % kTabWidth) % kTabWidth; f > 0 && cell < kLineCells; --f) {
        cells[cell++] = kFiller;
      }
    }
  }
  for (int rest = index; rest < line.count; ++rest) {
    if (line.ch[rest] != ' ') return false;
  }
  cellOfChar[index] = cell;
  for (int rest = index + 1; rest <= line.count; ++rest) cellOfChar[rest] = cell;
  std::memset(cells + cell, ' ', static_cast<std::size_t>(kLineCells - cell));
  cells[kTypingCells] = ' ';
  cells[kTypingCells + 1] = ' ';
  const auto markCell = [&](int charIndex) {
    return static_cast<std::uint16_t>(std::min(cellOfChar[std::min(charIndex, line.count)], kLastCursorCell));
  };
  const int cutCells = st.lineCut && line.cutChar >= 0 ? markCell(line.cutChar) : st.cutCells;
  if (!FitsTheText(s, cells, cutCells)) return false;
  std::memcpy(st.LineBuffer, cells, sizeof cells);
  if (st.blockBeginInLine && line.beginChar >= 0) st.BlockBeginCell = markCell(line.beginChar);
  if (st.blockEndInLine && line.endChar >= 0) st.BlockEndCell = markCell(line.endChar);
  if (st.lineCut && line.cutChar >= 0) st.cutCells = static_cast<std::uint8_t>(markCell(line.cutChar));
  return true;
}

// Shows the cursor line from a cell on.
void RedrawFromCell(Session& s, int cell) {
  AdjustHorizontalScroll(s);
  DrawCursorLine(s, cell - s.st.ScrollCol);
}

// Opens count cells at a cell and fills them with bytes; refused with the
// bell when a character would be pushed out of the line.
bool InsertAtCell(Session& s, int cell, const std::uint8_t* bytes, int count) {
  LineChars line = ExtractChars(s.st);
  InsertChars(line, CharIndex(s.st, cell), bytes, count);
  if (!LayOut(s, line)) {
    Beep(s);
    return false;
  }
  return true;
}

void DeleteCharsAtCursor(Session& s, int count) {
  LineChars line = ExtractChars(s.st);
  DeleteChars(line, CharIndex(s.st, s.st.CursorCell), count);
  LayOut(s, line);
  RedrawFromCell(s, s.st.CursorCell);
}

// Splits the line at the cursor (or at the end of its text when the cursor
// stands beyond it).
void SplitLine(Session& s) {
  EngineState& st = s.st;
  const int at = CellPosition(s, std::min(st.CursorCell, LineTextEnd(s)));
  StoreTrimmed(s);
  InsertLineEnd(s, at);
}

// Blanks inserted at cell 0 up to the first non-blank cell of the line above.
void IndentLikeLineAbove(Session& s, int lineAbove) {
  int blanks = 0;
  for (int p = lineAbove; s.text[p] == ' '; ++p) ++blanks;
  if (s.text[lineAbove + blanks] == 13 || s.text[lineAbove + blanks] == 10) return;
  std::uint8_t spaces[kTypingCells];
  std::memset(spaces, ' ', sizeof spaces);
  blanks = std::min(blanks, kTypingCells - 1);
  if (InsertAtCell(s, 0, spaces, blanks)) {
    s.st.CursorCell = blanks;
    RedrawFromCell(s, 0);
  }
}

// The cell where word right with the blank delimiters stops, starting from
// a cell of the line above; the cursor line and its row are kept.
int TabTarget(Session& s) {
  EngineState& st = s.st;
  const int row = st.CursorRow;
  const int cell = st.CursorCell;
  st.ScreenOutput = false;
  StoreTrimmed(s);
  st.scratchPosition = st.CurrentLine;
  st.CurrentLine = static_cast<std::uint16_t>(PreviousLine(s, st.CurrentLine));
  LoadLine(s);
  UseBlankDelimiters(s, true);
  st.CursorCell = cell;
  WordRight(s);
  const int target = st.CursorCell;
  UseBlankDelimiters(s, false);
  StoreTrimmed(s);
  st.CurrentLine = st.scratchPosition;
  st.CursorRow = row;
  LoadLine(s);
  st.ScreenOutput = true;
  st.CursorCell = cell;
  return target;
}

}  // namespace

void TypeChar(Session& s, std::uint8_t ch) {
  EngineState& st = s.st;
  SetModified(s);
  if (st.CursorCell >= kTypingCells) {
    Beep(s);
    return;
  }
  const int cell = st.CursorCell;
  if ((s.in.Options & OptInsert) != 0) {
    if (!InsertAtCell(s, cell, &ch, 1)) return;
  } else {
    LineChars line = ExtractChars(st);
    line.ch[CharIndex(st, cell)] = ch;
    if (!LayOut(s, line)) {
      Beep(s);
      return;
    }
  }
  st.CursorCell = cell + 1;
  RedrawFromCell(s, cell);
}

void CmdNewLine(Session& s) {
  EngineState& st = s.st;
  if ((s.in.Options & OptInsert) == 0) {
    CmdLineDown(s);
    CmdLineStart(s);
    return;
  }
  SetModified(s);
  const int firstPart = st.CurrentLine;
  SplitLine(s);
  ScrollRowsDown(s, st.CursorRow + 1);
  LoadLine(s);
  DrawCursorLine(s, 0);
  st.cursorLineStale = false;
  // Storing the first part drops its trailing blanks; the second part
  // follows wherever it ends.
  StoreTrimmed(s);
  st.CurrentLine = static_cast<std::uint16_t>(NextLine(s, firstPart));
  st.CursorCell = 0;
  AdjustHorizontalScroll(s);
  UpdateWindow(s);
  LoadLine(s);
  // A pasted line end keeps the pasted text as it came.
  if ((s.in.Options & OptIndent) != 0 && !st.keyPasted && s.text[firstPart] == ' ') {
    IndentLikeLineAbove(s, firstPart);
  }
}

void CmdInsertLine(Session& s) {
  EngineState& st = s.st;
  SetModified(s);
  const int cell = st.CursorCell;
  SplitLine(s);
  ScrollRowsDown(s, st.CursorRow);
  LoadLine(s);
  st.CursorCell = cell;
  DrawCursorLine(s, 0);
  st.cursorLineStale = false;
  if (st.CursorRow < st.R) DrawWindowRow(s, st.CursorRow + 1);
}

void CmdDeleteLine(Session& s) {
  EngineState& st = s.st;
  SetModified(s);
  st.CursorCell = 0;
  AdjustHorizontalScroll(s);
  CmdDeleteToEol(s);
  // A cut line's end lies beyond its loaded part: that part goes, the rest
  // stays as the line.
  const bool cut = st.lineCut;
  StoreTrimmed(s);
  if (cut || NextLine(s, st.CurrentLine) < 0) {
    LoadLine(s);
    return;
  }
  ResizeText(s, st.CurrentLine, -2);
  ScrollRowsUp(s, st.CursorRow, 1);
  LoadLine(s);
}

void CmdDeleteToEol(Session& s) {
  EngineState& st = s.st;
  SetModified(s);
  const auto cursor = static_cast<std::uint16_t>(st.CursorCell);
  if (st.blockBeginInLine && st.BlockBeginCell > cursor) st.BlockBeginCell = cursor;
  if (st.blockEndInLine && st.BlockEndCell > cursor) st.BlockEndCell = cursor;
  if (st.lineCut && st.cutCells > cursor) st.cutCells = static_cast<std::uint8_t>(cursor);
  std::memset(st.LineBuffer + cursor, ' ', static_cast<std::size_t>(kLineCells - cursor));
  LayOut(s, ExtractChars(st));
  RedrawFromCell(s, cursor);
}

void CmdDeleteWord(Session& s) {
  EngineState& st = s.st;
  SetModified(s);
  if (st.CursorCell >= LineTextEnd(s) && !st.lineCut) {
    // Join the next line at the cursor; a cut line's end is not in the buffer.
    const int lineEnd = CellPosition(s, st.CursorCell);
    StoreLine(s, st.CursorCell);
    if (NextLine(s, st.CurrentLine) >= 0) {
      ResizeText(s, lineEnd, -2);
      ScrollRowsUp(s, st.CursorRow + 1, 1);
    }
    LoadLine(s);
    return;
  }
  const LineChars line = ExtractChars(st);
  const int at = CharIndex(st, st.CursorCell);
  const std::uint8_t under = line.ch[at];
  int count = 0;
  if (under == ' ') {
    while (at + count < line.count && line.ch[at + count] == ' ') ++count;
  } else if (IsDelimiter(s, under)) {
    count = 1;
  } else {
    while (at + count < line.count && !IsDelimiter(s, line.ch[at + count])) ++count;
  }
  DeleteCharsAtCursor(s, count);
}

void CmdDeleteChar(Session& s) {
  SetModified(s);
  DeleteCharsAtCursor(s, 1);
}

void CmdBackspace(Session& s) {
  EngineState& st = s.st;
  SetModified(s);
  if (st.CursorCell == 0) {
    if (st.CurrentLine == 0) return;
    CmdLineUp(s);
    CmdLineEnd(s);
    CmdDeleteWord(s);
    return;
  }
  int cell = st.CursorCell - 1;
  while (cell > 0 && st.LineBuffer[cell] == kFiller) --cell;
  st.CursorCell = cell;
  DeleteCharsAtCursor(s, 1);
}

void CmdTab(Session& s) {
  EngineState& st = s.st;
  SetModified(s);
  // A pasted tab stays a tab, whatever the mode.
  if ((s.in.Options & OptTab) != 0 || st.keyPasted) {
    TypeChar(s, 9);
    return;
  }
  if (st.CurrentLine == 0) return;
  const int cell = st.CursorCell;
  const int target = TabTarget(s);
  if ((s.in.Options & OptInsert) != 0 && target > cell) {
    std::uint8_t spaces[kLineCells];
    std::memset(spaces, ' ', sizeof spaces);
    if (!InsertAtCell(s, cell, spaces, target - cell)) {
      RedrawFromCell(s, 0);
      return;
    }
  }
  st.CursorCell = std::min(target, kLastCursorCell);
  RedrawFromCell(s, 0);
}

void CmdInsertMode(Session& s) {
  s.in.Options ^= OptInsert;
  s.st.StatusDrawn = false;
}

void CmdIndentMode(Session& s) {
  s.in.Options ^= OptIndent;
  s.st.StatusDrawn = false;
}

void CmdTabMode(Session& s) {
  s.in.Options ^= OptTab;
  s.st.StatusDrawn = false;
}

void CmdLiteral(Session& s) {
  EngineState& st = s.st;
  if (st.ScreenOutput && !KeyWaiting(s)) {
    s.pc.screen.Put(st.winColumn + 1, st.winRow + 1, '^', st.colours.colour[kColourStatus]);
    s.pc.screen.Put(st.winColumn + 2, st.winRow + 1, 'P', st.colours.colour[kColourStatus]);
    st.PrefixWidth = std::max(st.PrefixWidth, 2);
  }
  const std::uint8_t key = ReadKey(s);
  if (key == ' ') return;
  if (key == 0) {
    // An extended key has no character; the filler value cannot be typed.
    ReadKey(s);
    return;
  }
  TypeChar(s, key);
}

}  // namespace editcore
