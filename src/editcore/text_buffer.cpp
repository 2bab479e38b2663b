// The text as one run of bytes, the line buffer of screen cells, and the
// cursor and window model with the movement commands.
#include <algorithm>
#include <cstring>
#include <new>
#include <optional>
#include <string>

#include "editcore/commands.h"
#include "editcore/undo.h"
#include "platform/ending_signals.h"

namespace editcore {
namespace {

// Keeps the text and an expanded copy of the cursor line in step. LoadLine spreads the bytes at
// CurrentLine over the cells of LineBuffer, and StoreLine packs them back, resizing the text when
// the line's length has changed. ResizeText is where the text grows or shrinks: it records the
// change for undo, moves the bytes, then moves the tracked positions. A command that leaves the
// line stores it first, works out the new line from the text as it then stands, fits the window
// around it and loads it. LineLoaded says that the buffer holds the line; while it is set LoadLine
// does nothing, so changing CurrentLine without a store would keep the old cells.
constexpr int kSplitCells = 242;
// UpdateWindow stops counting rows here, so a far jump does not walk all the lines between. A
// count that reaches this limit is no longer the true distance.
constexpr int kFarRows = 256;

// Every position that a change of the text must keep valid.
template <typename Visit>
void ForEachTrackedPosition(Session& s, Visit visit) {
  EngineState& st = s.st;
  visit(s.in.BlockBegin);
  visit(s.in.BlockEnd);
  for (std::uint16_t& marker : st.Markers) visit(marker);
  visit(st.TopLine);
  // StoreLine resizes at exactly this position and relies on it staying put, which holds because
  // MovedPosition moves only what lies beyond the change.
  visit(st.CurrentLine);
  visit(st.PrevPositions[0].line);
  visit(st.PrevPositions[1].line);
  visit(st.SearchStart);
  visit(st.SearchEnd);
  visit(st.SearchPos);
  visit(st.scratchPosition);
}

// Moves the positions of the error list as the text changes.
template <typename Adjust>
void AdjustErrorList(Session& s, Adjust adjust) {
  std::uint8_t* record = s.in.ErrorList;
  if (record == nullptr) return;
  // The list ends at the first record that does not begin with the marker byte. The position sits
  // low byte first in the next two bytes, so 0x1234 is held as 0x34, 0x12.
  while (record[0] == kErrorRecordMarker) {
    auto position = static_cast<std::uint16_t>(record[1] | (record[2] << 8));
    adjust(position);
    record[1] = static_cast<std::uint8_t>(position & 0xFF);
    record[2] = static_cast<std::uint8_t>(position >> 8);
    record += kErrorRecordSize;
  }
}

void ShowLowSpaceWarning(Session& s, int left) {
  ClearStatusLine(s);
  WriteStatus(s, "WARNING: ", kColourMessage);
  WriteStatus(s, std::to_string(left), kColourMessage);
  WriteStatus(s, " byte(s) left", kColourMessage);
  s.st.noticeShown = true;
}

int FillersAfterTab(int cell) {
  const int column = cell + 1;
  // The outer remainder turns a full tab width into none: a tab in cell 0 gets kTabWidth - 1
  // fillers, and one in cell kTabWidth - 1 gets 0, not kTabWidth.
  return (kTabWidth - column % kTabWidth) % kTabWidth;
}

// The cursor line is shown from the line buffer on its row.
void MarkCursorLineStale(Session& s) { s.st.cursorLineStale = true; }

// The line must have been stored before, or LoadLine returns at once and the buffer keeps the
// cells of the line that was left.
void SetCurrentLine(Session& s, int line) {
  s.st.CurrentLine = static_cast<std::uint16_t>(line);
  UpdateWindow(s);
  LoadLine(s);
}

// Lines on from a line, stopping at the last.
int LinesOn(const Session& s, int line, int count) {
  for (int i = 0; i < count; ++i) {
    const int next = NextLine(s, line);
    if (next < 0) break;
    line = next;
  }
  return line;
}

int LinesBack(const Session& s, int line, int count) {
  for (int i = 0; i < count && line > 0; ++i) line = PreviousLine(s, line);
  return line;
}

// The split of a line too long for the buffer: after the characters of its
// first 242 cells.
void SplitLongLine(Session& s, int charactersInFirstCells) {
  EngineState& st = s.st;
  RedrawPending(s, false);
  ClearStatusLine(s);
  WriteStatus(s, "Line too long - CR inserted", kColourMessage);
  WaitEscape(s);
  // The line end takes two bytes, 13 and 10. Checking here lets the load go on with a cut line,
  // where InsertText would abandon the command.
  if (SpaceLeft(s) < 2) {
    // No room for the line end: the line stays whole in the text and only
    // its first cells can be edited.
    ShowError(s, "ERROR: Out of space");
    st.lineCut = true;
    return;
  }
  InsertLineEnd(s, st.CurrentLine + charactersInFirstCells);
  MarkWindowForRedraw(s);
}

}  // namespace

EngineState& StateOf(const EditorInstance& instance) {
  // The state lives inside the instance's WorkArea, so an EngineState must already exist there,
  // and the reference is good no longer than the instance.
  return *std::launder(reinterpret_cast<EngineState*>(instance.WorkArea));
}

Session MakeSession(EditorEngine& engine, EditorInstance& instance) {
  return Session{engine, engine.pc, instance, StateOf(instance), instance.TextStart};
}

void AbandonCommand() { throw CommandAbandoned{}; }

void SetModified(Session& s) {
  s.in.Status |= kStatusModified;
  // Besides the status bit, this flags the open undo step. CloseOpenStep makes a flagged step one
  // that can be undone by itself, while unflagged records are joined to a neighbouring step.
  NoteModified(s);
}

int SpaceLeft(const Session& s) { return static_cast<int>(s.in.TextLimit) - static_cast<int>(s.in.TextEnd); }

// Gives the new place of a tracked position after a change at position. Four bytes inserted at 10
// leave 10 alone and take 11 to 15; four bytes removed at 10 take 20 to 16, and 12 to 10 rather
// than 8.
std::uint16_t MovedPosition(std::uint16_t tracked, int position, int change) {
  if (tracked <= position) return tracked;
  if (change > 0) return static_cast<std::uint16_t>(tracked + change);
  // A position inside the removed range goes to its start.
  return static_cast<std::uint16_t>(std::max(position, tracked + change));
}

void EnsureRoom(Session& s, int change) {
  // Filling the text exactly up to TextLimit is allowed. A change that shrinks the text or keeps
  // its length passes without a check.
  if (change > 0 && s.in.TextEnd + change > s.in.TextLimit) {
    ShowError(s, "ERROR: Out of space");
    AbandonCommand();
  }
}

void ProbeChange(Session& s, TextChangePoint point) {
  if (s.engine.changeProbe) s.engine.changeProbe(point);
}

// Opens a gap of change bytes at position, or removes -change bytes from there. A gap keeps its
// old bytes until the caller fills it. When room is lacking, the command is abandoned before
// anything has moved.
void ResizeText(Session& s, int position, int change) {
  if (change == 0) return;
  EnsureRoom(s, change);
  const int end = s.in.TextEnd;
  const int newEnd = end + change;
  if (const int left = s.in.TextLimit - newEnd; change > 0 && left < kLowSpaceWarning) ShowLowSpaceWarning(s, left);
  // Must come before the move, because for a removal the history copies the bytes that are about
  // to be overwritten.
  RecordResize(s, position, change);
  // A hang-up meanwhile would find the text half moved.
  const platform::EndingSignalsHeld held;
  ProbeChange(s, TextChangePoint::kResizeBegun);
  if (change > 0) {
    // The + 1 takes the byte at TextEnd along. With the end at 100, a gap of 3 at 40 moves the 61
    // bytes 40 to 100 up to 43; removing 3 there moves the 58 bytes 43 to 100 down to 40.
    std::memmove(s.text + position + change, s.text + position, static_cast<std::size_t>(end - position + 1));
  } else {
    std::memmove(s.text + position, s.text + position - change,
                 static_cast<std::size_t>(end + 1 - (position - change)));
  }
  ProbeChange(s, TextChangePoint::kResizeMoved);
  s.in.TextEnd = static_cast<std::uint16_t>(newEnd);
  // TextEnd is set directly above and is not among the tracked positions, so it does not move
  // twice.
  const auto move = [&](std::uint16_t& p) { p = MovedPosition(p, position, change); };
  ForEachTrackedPosition(s, move);
  AdjustErrorList(s, move);
  ProbeChange(s, TextChangePoint::kResizeDone);
}

void InsertLineEnd(Session& s, int position) {
  static constexpr std::uint8_t kLineEnd[] = {13, 10};
  InsertText(s, position, kLineEnd, 2);
}

void InsertText(Session& s, int position, const std::uint8_t* bytes, int count) {
  EnsureRoom(s, count);
  // Held over both the resize and the copy, so that the gap is never seen unfilled. The bytes must
  // not come from the text itself, since the resize may move them before they are copied.
  const platform::EndingSignalsHeld held;
  ResizeText(s, position, count);
  std::memcpy(s.text + position, bytes, static_cast<std::size_t>(count));
}

void WriteText(Session& s, int position, const std::uint8_t* bytes, int count) {
  // The history copies the old bytes, so it has to run before they are overwritten. The length
  // stays the same, and no tracked position needs to move.
  RecordOverwrite(s, position, count);
  std::memcpy(s.text + position, bytes, static_cast<std::size_t>(count));
}

// Gives the start of the following line, or -1 when no byte 10 is left before TextEnd. If that
// byte is the last of the text, the result equals TextEnd, which stands for an empty last line.
int NextLine(const Session& s, int line) {
  const int end = s.in.TextEnd;
  if (line >= end) return -1;
  const void* found = std::memchr(s.text + line, 10, static_cast<std::size_t>(end - line));
  if (found == nullptr) return -1;
  return static_cast<int>(static_cast<const std::uint8_t*>(found) - s.text) + 1;
}

int PreviousLine(const Session& s, int line) {
  for (int p = line - 2; p >= 0; --p) {
    if (s.text[p] == 10) return p + 1;
  }
  return 0;
}

int LineStartOf(const Session& s, int position) {
  // A position on a byte 10 belongs to the line which that byte ends, so the search begins one
  // before it. Zero or a negative position gives 0.
  for (int p = position - 1; p >= 0; --p) {
    if (s.text[p] == 10) return p + 1;
  }
  return 0;
}

int LastLineEnd(const Session& s) { return s.in.TextEnd - 1; }

// Fills LineBuffer from the line at CurrentLine, with fillers after each tab and blanks after the
// text. A line that does not fit is split and loaded again from the start, or loaded cut when
// there is no room for the line end.
void LoadLine(Session& s) {
  EngineState& st = s.st;
  if (st.LineLoaded) return;
  for (;;) {
    // Until the buffer holds the whole line and nothing of the one before
    // it, a hang-up would take it for the line being edited. Not held
    // across SplitLongLine, which waits for a key.
    std::optional<platform::EndingSignalsHeld> held(std::in_place);
    st.LineLoaded = true;
    st.lineCut = false;
    st.cutCells = 0;
    st.StoredLength = 0;
    st.BlockBeginCell = kMarkBefore;
    st.BlockEndCell = kMarkBefore;
    st.blockBeginInLine = false;
    st.blockEndInLine = false;
    int cell = 0;
    int characters = 0;
    int charactersInSplitCells = -1;
    bool tooLong = false;
    const int end = s.in.TextEnd;
    int p = st.CurrentLine;
    for (;; ++p) {
      // The marks are compared before the checks for the end, so one lying on the closing 13 or at
      // TextEnd still counts as in the line.
      if (p == s.in.BlockBegin) {
        st.BlockBeginCell = static_cast<std::uint16_t>(cell);
        st.blockBeginInLine = true;
      }
      if (p == s.in.BlockEnd) {
        st.BlockEndCell = static_cast<std::uint16_t>(cell);
        st.blockEndInLine = true;
      }
      if (p >= end) break;
      const std::uint8_t byte = s.text[p];
      if (byte == 13) {
        // The 13 counts in StoredLength but the 10 does not, so storing the line replaces its text
        // and its 13 and leaves the 10 in place.
        ++st.StoredLength;
        break;
      }
      if (byte == 10) break;
      const int width = 1 + (byte == 9 ? FillersAfterTab(cell) : 0);
      if (cell + width > kTypingCells) {
        tooLong = true;
        break;
      }
      // Counts the characters that begin within the first 242 cells. A tab that begins in cell 240
      // is counted whole, so the split falls after it, never inside it.
      if (cell < kSplitCells) charactersInSplitCells = characters + 1;
      st.LineBuffer[cell] = byte;
      for (int i = 1; i < width; ++i) st.LineBuffer[cell + i] = kFiller;
      cell += width;
      ++characters;
      ++st.StoredLength;
    }
    ProbeChange(s, TextChangePoint::kLineLoading);
    if (!tooLong) {
      // Marks beyond the line's text lie after the line.
      if (!st.blockBeginInLine && s.in.BlockBegin > p) st.BlockBeginCell = kMarkAfter;
      if (!st.blockEndInLine && s.in.BlockEnd > p) st.BlockEndCell = kMarkAfter;
      std::memset(st.LineBuffer + cell, ' ', static_cast<std::size_t>(kLineCells - cell));
      break;
    }
    // The text is about to change and the buffer holds just part of the line, so it must not pass
    // for a loaded line while the split waits for a key.
    st.LineLoaded = false;
    held.reset();
    SplitLongLine(s, charactersInSplitCells);
    if (st.lineCut) {
      // Loaded cut: the first cells only, the rest stays in the text.
      held.emplace();
      st.LineLoaded = true;
      st.cutCells = static_cast<std::uint8_t>(cell);
      // Just the characters that were loaded, with no 13, so that a store replaces this part and
      // leaves the rest of the line untouched.
      st.StoredLength = static_cast<std::uint8_t>(characters);
      if (!st.blockBeginInLine && s.in.BlockBegin > p) st.BlockBeginCell = kMarkAfter;
      if (!st.blockEndInLine && s.in.BlockEnd > p) st.BlockEndCell = kMarkAfter;
      std::memset(st.LineBuffer + cell, ' ', static_cast<std::size_t>(kLineCells - cell));
      break;
    }
  }
  AdjustHorizontalScroll(s);
  MarkCursorLineStale(s);
  // Tells the history that the buffer and the text agree again; if a view of the line was dropped
  // unstored, it records the way back.
  NoteLineLoaded(s);
}

// Gives the cell after the last one that is neither blank nor filler, or 0 for a blank line. A tab
// at the end of the line counts as text, but its fillers do not.
int LineTextEnd(const Session& s) {
  const std::uint8_t* cells = s.st.LineBuffer;
  // Blanks and fillers (32 and 0) are the bytes with no bit but bit 5: the
  // blank end of the line is skipped eight cells at a time.
  constexpr std::uint64_t kOtherBits = ~0x2020202020202020ull;
  int cell = kTypingCells;
  for (std::uint64_t eight = 0; cell >= 8; cell -= 8) {
    std::memcpy(&eight, cells + cell - 8, sizeof eight);
    if ((eight & kOtherBits) != 0) break;
  }
  while (cell > 0 && (cells[cell - 1] & ~0x20) == 0) --cell;
  return cell;
}

// Packs the cells before endCell into out: a tab, its fillers and an x become the three bytes 9, x
// and 13. Nothing in the session changes, so the history can also use it to look at a line still
// being edited. out needs room for one byte more than the cells taken.
int StoredLineBytes(const Session& s, int endCell, std::uint8_t* out) {
  const EngineState& st = s.st;
  // A cut line keeps its part up to the cut; the rest of it is in the text.
  if (st.lineCut) endCell = std::max<int>(endCell, st.cutCells);
  int length = endCell;
  if (std::memchr(st.LineBuffer, kFiller, static_cast<std::size_t>(endCell)) == nullptr) {
    std::memcpy(out, st.LineBuffer, static_cast<std::size_t>(endCell));
  } else {
    length = 0;
    for (int cell = 0; cell < endCell; ++cell) {
      if (st.LineBuffer[cell] != kFiller) out[length++] = st.LineBuffer[cell];
    }
  }
  if (!st.lineCut) out[length++] = 13;
  return length;
}

void StoreLine(Session& s, int endCell) {
  EngineState& st = s.st;
  if (!st.LineLoaded) return;
  if (st.lineCut) endCell = std::max<int>(endCell, st.cutCells);
  // Cells past endCell are not stored, so a mark there is pulled back to the end of what is.
  if (st.blockBeginInLine && st.BlockBeginCell > endCell) st.BlockBeginCell = static_cast<std::uint16_t>(endCell);
  if (st.blockEndInLine && st.BlockEndCell > endCell) st.BlockEndCell = static_cast<std::uint16_t>(endCell);
  std::uint8_t line[kLineCells + 1];
  const int length = StoredLineBytes(s, endCell, line);
  std::uint8_t before[kLineCells + 1];
  // Taken before the text changes, since without a view of its own the history reads the old line
  // from the text.
  const int beforeLength = HistoryLineView(s, before);
  // Fails before the text is touched, so the line stays loaded with its edits.
  EnsureRoom(s, length - st.StoredLength);
  // From the resize to the last byte copied the text holds neither the
  // line as it was nor the line as it is.
  const platform::EndingSignalsHeld held;
  {
    // The resize is kept out of the history because RecordLineStore notes the whole store as one
    // replacement further down.
    const UndoMuted muted(s);
    // Resizing at the line's start is enough, as the whole line is overwritten next. A line going
    // from 6 bytes to 9 moves the rest of the text up by 3.
    ResizeText(s, st.CurrentLine, length - st.StoredLength);
  }
  ProbeChange(s, TextChangePoint::kLineResized);
  // The resize has shifted this mark like any other position. Its true place follows from its
  // cell, so it is set again afterwards.
  if (st.blockBeginInLine) s.in.BlockBegin = static_cast<std::uint16_t>(CellPosition(s, st.BlockBeginCell));
  if (st.blockEndInLine) s.in.BlockEnd = static_cast<std::uint16_t>(CellPosition(s, st.BlockEndCell));
  std::memcpy(s.text + st.CurrentLine, line, static_cast<std::size_t>(length));
  st.LineLoaded = false;
  ProbeChange(s, TextChangePoint::kLineCopied);
  // Reads the new line back from the text, so it must follow the copy.
  RecordLineStore(s, before, beforeLength, length);
  st.blockBeginInLine = false;
  st.blockEndInLine = false;
}

void StoreTrimmed(Session& s) {
  if (s.st.LineLoaded) StoreLine(s, LineTextEnd(s));
}

void StorePadded(Session& s) {
  // Keeps the blanks up to the cursor: with text ending at cell 5 and the cursor at 9, the line is
  // stored 9 cells long.
  if (s.st.LineLoaded) StoreLine(s, std::max(LineTextEnd(s), s.st.CursorCell));
}

// Counts the characters before a cell, leaving out fillers, so the cell after a tab's last filler
// is one byte beyond the tab. While the line is being edited, the result is a position in the text
// as it will be once stored.
int CellPosition(const Session& s, int cell) {
  int position = s.st.CurrentLine;
  for (int c = 0; c < cell; ++c) {
    if (s.st.LineBuffer[c] != kFiller) ++position;
  }
  return position;
}

int CursorPosition(const Session& s) { return CellPosition(s, std::min(s.st.CursorCell, LineTextEnd(s))); }

void GoToPosition(Session& s, int position) {
  EngineState& st = s.st;
  // Storing the line can shift the text after it. Parked in a tracked position, the target moves
  // along: if the line grows by 3, a target of 500 beyond it is read back as 503.
  st.scratchPosition = static_cast<std::uint16_t>(std::max(0, position));
  StoreTrimmed(s);
  position = std::min<int>(st.scratchPosition, LastLineEnd(s));
  SetCurrentLine(s, LineStartOf(s, position));
  int characters = position - st.CurrentLine;
  int cell = 0;
  while (characters > 0 && cell < kLastCursorCell) {
    if (st.LineBuffer[cell] != kFiller) --characters;
    ++cell;
  }
  st.CursorCell = cell;
  AdjustHorizontalScroll(s);
}

// Rows count from 1, which is TopLine. The result is -1 when the text ends above the row.
int LineOnRow(const Session& s, int row) {
  int line = s.st.TopLine;
  for (int r = 1; r < row; ++r) {
    line = NextLine(s, line);
    if (line < 0) return -1;
  }
  return line;
}

void UpdateWindow(Session& s) {
  EngineState& st = s.st;
  if (!st.ScreenOutput) return;
  const int R = st.R;
  if (st.CurrentLine < st.TopLine) {
    // A step to the line just above the window scrolls one row instead of redrawing them all.
    const bool oneUp = NextLine(s, st.CurrentLine) == st.TopLine;
    st.TopLine = st.CurrentLine;
    st.CursorRow = 1;
    if (oneUp) {
      ScrollRowsDown(s, 1);
    } else {
      MarkWindowForRedraw(s);
    }
    return;
  }
  int row = 1;
  for (int line = st.TopLine; line < st.CurrentLine && row < kFarRows; ++row) {
    line = NextLine(s, line);
    if (line < 0) break;
  }
  if (row < R) {
    st.CursorRow = row;
    return;
  }
  // With R at 24, the last row used is 23. A cursor line on row 25 gives a scroll of 2 and ends on
  // row 23; row 26 would need 3, so the window is placed anew with the cursor line on row 23.
  const int scroll = row - R + 1;
  if (scroll <= 2 && row < kFarRows) {
    st.TopLine = static_cast<std::uint16_t>(LinesOn(s, st.TopLine, scroll));
    ScrollRowsUp(s, 1, scroll);
  } else {
    st.TopLine = static_cast<std::uint16_t>(LinesBack(s, st.CurrentLine, R - 2));
    MarkWindowForRedraw(s);
  }
  st.CursorRow = std::max(1, R - 1);
}

void AdjustHorizontalScroll(Session& s) {
  EngineState& st = s.st;
  if (st.CursorCell < st.ScrollCol) {
    st.ScrollCol = st.CursorCell;
    MarkWindowForRedraw(s);
  } else if (st.CursorCell - st.ScrollCol >= st.W - 1) {
    // Keeps CursorCol between 0 and W - 2. With W at 80 and no scroll, cell 79 sets ScrollCol to 1
    // and CursorCol to 78.
    st.ScrollCol = st.CursorCell - (st.W - 2);
    MarkWindowForRedraw(s);
  }
  st.CursorCol = st.CursorCell - st.ScrollCol;
}

// ---- Movement commands ------------------------------------------------------

void CmdCharLeft(Session& s) {
  EngineState& st = s.st;
  if (st.CursorCell == 0) return;
  int cell = st.CursorCell - 1;
  while (cell > 0 && st.LineBuffer[cell] == kFiller) --cell;
  st.CursorCell = cell;
  AdjustHorizontalScroll(s);
}

void CmdCharRight(Session& s) {
  // The cursor may go on beyond the text, as the buffer is blank there.
  if (s.st.CursorCell < kLastCursorCell) ++s.st.CursorCell;
  AdjustHorizontalScroll(s);
}

void WordLeft(Session& s) {
  EngineState& st = s.st;
  int cell = st.CursorCell;
  while (cell > 0 && IsDelimiter(s, st.LineBuffer[cell - 1])) --cell;
  // Nothing but delimiters lies before the cursor, so the move goes to the end of the line before,
  // or nowhere from the first line.
  if (cell == 0) {
    if (st.CurrentLine == 0) return;
    StoreTrimmed(s);
    SetCurrentLine(s, PreviousLine(s, st.CurrentLine));
    st.CursorCell = LineTextEnd(s);
  } else {
    while (cell > 0 && !IsDelimiter(s, st.LineBuffer[cell - 1])) --cell;
    st.CursorCell = cell;
  }
  AdjustHorizontalScroll(s);
}

void WordRight(Session& s) {
  EngineState& st = s.st;
  // Decides what happens when no further word is found: from within the text the cursor stops at
  // the text's end, and from there or beyond it goes on to the following lines.
  const bool startedBeyond = st.CursorCell >= LineTextEnd(s);
  int cell = st.CursorCell;
  while (cell < kLastCursorCell && !IsDelimiter(s, st.LineBuffer[cell])) ++cell;
  while (cell < kLastCursorCell && IsDelimiter(s, st.LineBuffer[cell])) ++cell;
  if (cell < kLastCursorCell) {
    st.CursorCell = cell;
  } else if (!startedBeyond) {
    st.CursorCell = LineTextEnd(s);
  } else if (NextLine(s, st.CurrentLine) >= 0) {
    // On through the following lines to the first word.
    for (;;) {
      StoreTrimmed(s);
      SetCurrentLine(s, NextLine(s, st.CurrentLine));
      cell = 0;
      while (cell < kLastCursorCell && IsDelimiter(s, st.LineBuffer[cell])) ++cell;
      if (cell < kLastCursorCell) break;
      // The last line has no word either, so the cursor stops at the end of its text.
      if (NextLine(s, st.CurrentLine) < 0) {
        cell = LineTextEnd(s);
        break;
      }
    }
    st.CursorCell = cell;
  }
  AdjustHorizontalScroll(s);
}

void CmdWordLeft(Session& s) { WordLeft(s); }
void CmdWordRight(Session& s) { WordRight(s); }

void CmdLineUp(Session& s) {
  if (s.st.CurrentLine == 0) return;
  StoreTrimmed(s);
  SetCurrentLine(s, PreviousLine(s, s.st.CurrentLine));
  AdjustHorizontalScroll(s);
}

void CmdLineDown(Session& s) {
  if (NextLine(s, s.st.CurrentLine) < 0) return;
  StoreTrimmed(s);
  // Looked up again after the store, which may have moved the start of the next line.
  SetCurrentLine(s, NextLine(s, s.st.CurrentLine));
  AdjustHorizontalScroll(s);
}

void CmdScrollUp(Session& s) {
  EngineState& st = s.st;
  if (st.TopLine == 0) return;
  StoreTrimmed(s);
  st.TopLine = static_cast<std::uint16_t>(PreviousLine(s, st.TopLine));
  ScrollRowsDown(s, 1);
  // The cursor stays on its line while that line moves down. Once it would leave the last row, R -
  // 1, the cursor takes the line above.
  if (++st.CursorRow >= st.R) {
    st.CurrentLine = static_cast<std::uint16_t>(PreviousLine(s, st.CurrentLine));
    st.CursorRow = st.R - 1;
  }
  DrawWindowRow(s, 1);
  LoadLine(s);
}

void CmdScrollDown(Session& s) {
  EngineState& st = s.st;
  StoreTrimmed(s);
  // Row R is the first one below the window; with no line there, the end of the text already
  // shows.
  if (LineOnRow(s, st.R) < 0) return;
  st.TopLine = static_cast<std::uint16_t>(NextLine(s, st.TopLine));
  ScrollRowsUp(s, 1, 1);
  if (--st.CursorRow < 1) {
    st.CurrentLine = st.TopLine;
    st.CursorRow = 1;
  }
  LoadLine(s);
}

void CmdPageUp(Session& s) {
  EngineState& st = s.st;
  StoreTrimmed(s);
  st.TopLine = static_cast<std::uint16_t>(LinesBack(s, st.TopLine, st.R - 1));
  st.CurrentLine = static_cast<std::uint16_t>(LinesBack(s, st.CurrentLine, st.R - 1));
  MarkWindowForRedraw(s);
  // The top and the cursor line are stopped separately at the start of the text, so the cursor's
  // row may have changed and is counted again.
  UpdateWindow(s);
  LoadLine(s);
}

void CmdPageDown(Session& s) {
  EngineState& st = s.st;
  StoreTrimmed(s);
  st.TopLine = static_cast<std::uint16_t>(LinesOn(s, st.TopLine, st.R - 1));
  st.CurrentLine = static_cast<std::uint16_t>(LinesOn(s, st.CurrentLine, st.R - 1));
  MarkWindowForRedraw(s);
  UpdateWindow(s);
  LoadLine(s);
}

void CmdLineStart(Session& s) {
  s.st.CursorCell = 0;
  AdjustHorizontalScroll(s);
}

void CmdLineEnd(Session& s) {
  s.st.CursorCell = LineTextEnd(s);
  AdjustHorizontalScroll(s);
}

void CmdWindowTop(Session& s) {
  StoreTrimmed(s);
  SetCurrentLine(s, s.st.TopLine);
}

void CmdWindowBottom(Session& s) {
  StoreTrimmed(s);
  const int line = LineOnRow(s, s.st.R - 1);
  SetCurrentLine(s, line >= 0 ? line : LineStartOf(s, LastLineEnd(s)));
}

void CmdTextStart(Session& s) {
  EngineState& st = s.st;
  StoreTrimmed(s);
  if (st.TopLine != 0) MarkWindowForRedraw(s);
  // Set before SetCurrentLine, so that UpdateWindow finds the line already on row 1 and does not
  // scroll.
  st.TopLine = 0;
  st.CursorCell = 0;
  SetCurrentLine(s, 0);
  AdjustHorizontalScroll(s);
}

void CmdTextEnd(Session& s) { GoToPosition(s, LastLineEnd(s)); }

void CmdGoBlockBegin(Session& s) {
  // A mark within the edited line is up to date only after the store, so this must come before
  // BlockBegin is read.
  StoreTrimmed(s);
  GoToPosition(s, s.in.BlockBegin);
}

void CmdGoBlockEnd(Session& s) {
  StoreTrimmed(s);
  GoToPosition(s, s.in.BlockEnd);
}

void CmdPrevPosition(Session& s) {
  EngineState& st = s.st;
  StoreTrimmed(s);
  const PrevPosition older = st.PrevPositions[1];
  st.CursorCell = std::min<int>(older.cell, kLastCursorCell);
  // Later changes can leave the remembered position inside a line or past the end, so it is
  // limited to the text and taken back to a line start.
  SetCurrentLine(s, LineStartOf(s, std::min<int>(older.line, LastLineEnd(s))));
  AdjustHorizontalScroll(s);
}

void CmdGoMarker(Session& s, int marker) {
  StoreTrimmed(s);
  GoToPosition(s, s.st.Markers[marker]);
}

void CmdRestoreLine(Session& s) {
  // Clearing the flag drops the edits unstored and makes LoadLine read the line from the text
  // again.
  s.st.LineLoaded = false;
  LoadLine(s);
  SetModified(s);
}

}  // namespace editcore
