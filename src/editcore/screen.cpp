// Drawing the editing window, its status line, messages and prompts.
//
// The redraw contract:
// - Text rows wait to be drawn from FirstPendingRow down to the window's
//   last row R. Whatever changes more than the cursor line (scrolling
//   sideways, a page move, a block change) marks rows from some row down;
//   a scroll of one or two lines moves the rows in screen memory instead and
//   marks only the rows that come in.
// - The cursor line is always drawn from the line buffer, never from the
//   text: after it is loaded (cursorLineStale), from an edited cell onwards
//   after an edit, and when the waiting rows reach its row.
// - The edit loop draws the waiting rows and stops as soon as a key is
//   waiting; a message, a prompt, an Escape wait and the end of a run draw
//   them all first.
// - Nothing is drawn while ScreenOutput is off.
// - The status line shows its labels once (StatusDrawn) and then only the
//   column and line numbers that changed; a message or prompt that uses the
//   status line clears StatusDrawn.
#include <algorithm>
#include <cstring>
#include <string>

#include "editcore/commands.h"
#include "platform/text_codec.h"

namespace editcore {
namespace {

constexpr int kFileNameColumn = 42;
constexpr int kLineLabelColumn = 6;
constexpr int kLineNumberColumn = 11;
constexpr int kColumnLabelColumn = 16;
constexpr int kColumnNumberColumn = 20;
constexpr int kInsertColumn = 24;
constexpr int kIndentColumn = 31;
constexpr int kTabColumn = 38;
constexpr int kLinesPerKeyCheck = 256;

std::uint8_t Attribute(const Session& s, ColourState colour) { return s.st.colours.colour[colour]; }

// Screen memory offset of a window cell; row 0 is the status line.
long CellOffset(const Session& s, int row, int column) {
  return static_cast<long>(s.st.winRow + row) * s.st.bytesPerRow + 2L * (s.st.winColumn + column);
}

void PutCell(Session& s, int row, int column, std::uint8_t ch, std::uint8_t attr) {
  const long at = CellOffset(s, row, column);
  if (at < 0 || at + 1 >= static_cast<long>(platform::kScreenBytes)) return;
  s.pc.screen.bytes[static_cast<std::size_t>(at)] = ch;
  s.pc.screen.bytes[static_cast<std::size_t>(at) + 1] = attr;
}

// Copies cells of the row buffer to a window row, from a column on.
void CopyRowBuffer(Session& s, int row, int fromColumn) {
  for (int column = fromColumn; column < s.st.W; ++column) {
    PutCell(s, row, column, s.st.RowBuffer[2 * column], s.st.RowBuffer[2 * column + 1]);
  }
}

void SetRowCell(Session& s, int column, std::uint8_t ch, std::uint8_t attr) {
  s.st.RowBuffer[2 * column] = ch;
  s.st.RowBuffer[2 * column + 1] = attr;
}

// How a byte of the text shows: control characters as their letter in
// colour 2, 255 as the character 1.
void Glyph(const Session& s, std::uint8_t byte, std::uint8_t& ch, std::uint8_t& attr) {
  if (byte < 32) {
    ch = static_cast<std::uint8_t>(byte + 64);
    attr = Attribute(s, kColourStatus);
  } else if (byte == 255) {
    ch = 1;
  } else {
    ch = byte;
  }
}

bool InShownBlock(const Session& s, int position) {
  return (s.in.Options & OptBlockShown) != 0 && position >= s.in.BlockBegin && position < s.in.BlockEnd;
}

void BlankRow(Session& s, int row) {
  for (int column = 0; column < s.st.W; ++column) PutCell(s, row, column, ' ', Attribute(s, kColourText));
}

void MoveRow(Session& s, int from, int to) {
  for (int column = 0; column < s.st.W; ++column) {
    const long src = CellOffset(s, from, column);
    const long dst = CellOffset(s, to, column);
    if (src < 0 || dst < 0 || src + 1 >= static_cast<long>(platform::kScreenBytes) ||
        dst + 1 >= static_cast<long>(platform::kScreenBytes)) {
      continue;
    }
    auto& bytes = s.pc.screen.bytes;
    bytes[static_cast<std::size_t>(dst)] = bytes[static_cast<std::size_t>(src)];
    bytes[static_cast<std::size_t>(dst) + 1] = bytes[static_cast<std::size_t>(src) + 1];
  }
}

// Writes text on the status line at a column, in colour 2, cut at the
// window's edge.
void WriteStatusAt(Session& s, int column, std::string_view text) {
  for (char c : text) {
    if (column >= s.st.W) break;
    PutCell(s, 0, column++, static_cast<std::uint8_t>(c), Attribute(s, kColourStatus));
  }
}

std::string Padded(int number, std::size_t width) {
  std::string text = std::to_string(number);
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

// The file name as the status line shows it: drive, ":" and the last element.
std::string ShortFileName(const Session& s) {
  const std::string name = s.in.FileName != nullptr ? std::string(s.in.FileName) : std::string();
  if (name.empty()) return {};
  const auto slash = name.find_last_of('\\');
  std::string shown(1, name[0]);
  shown += ':';
  shown += slash == std::string::npos ? name.substr(std::min<std::size_t>(2, name.size())) : name.substr(slash + 1);
  return platform::BytesForScreen(UpperCase(shown));
}

void DrawStatusLabels(Session& s) {
  EngineState& st = s.st;
  st.StatusDrawn = true;
  st.lastColumnShown = -1;
  st.lastLineShown = -1;
  for (int column = 0; column < st.W; ++column) PutCell(s, 0, column, ' ', Attribute(s, kColourStatus));
  const int last = st.W - 1;
  if (last >= 55) WriteStatusAt(s, kFileNameColumn, ShortFileName(s));
  WriteStatusAt(s, kLineLabelColumn, "Line ");
  WriteStatusAt(s, kColumnLabelColumn, "Col ");
  if ((s.in.Options & OptInsert) != 0) WriteStatusAt(s, kInsertColumn, "Insert");
  if (last < 36) return;
  if ((s.in.Options & OptIndent) != 0) WriteStatusAt(s, kIndentColumn, "Indent");
  if ((s.in.Options & OptTab) != 0 && last >= 40) WriteStatusAt(s, kTabColumn, "Tab");
}

// The line number of the cursor line, or 0 when a key came while counting.
int CountLineNumber(Session& s) {
  int line = 1;
  int sinceCheck = 0;
  const std::uint8_t* p = s.text;
  const std::uint8_t* end = s.text + s.st.CurrentLine;
  while (p < end) {
    const void* found = std::memchr(p, 10, static_cast<std::size_t>(end - p));
    if (found == nullptr) break;
    ++line;
    p = static_cast<const std::uint8_t*>(found) + 1;
    if (++sinceCheck == kLinesPerKeyCheck) {
      sinceCheck = 0;
      if (KeyWaiting(s)) return 0;
    }
  }
  return line;
}

void PutStatusCursor(Session& s) {
  s.pc.screen.cursorColumn = s.st.winColumn + std::min(s.st.statusColumn, s.st.W - 1) + 1;
  s.pc.screen.cursorRow = s.st.winRow + s.st.statusRow + 1;
}

// Shows a prompt character: control characters as "^" and the letter.
void WritePromptChar(Session& s, char c) {
  const auto byte = static_cast<std::uint8_t>(c);
  if (byte < 32) {
    const char shown[2] = {'^', static_cast<char>(byte + 64)};
    WriteStatus(s, std::string_view(shown, 2), kColourStatus);
  } else {
    const char shown[1] = {c};
    WriteStatus(s, std::string_view(shown, 1), kColourStatus);
  }
}

void ErasePromptChar(Session& s, char c) {
  const int width = static_cast<std::uint8_t>(c) < 32 ? 2 : 1;
  for (int i = 0; i < width; ++i) {
    if (s.st.statusColumn > 0) --s.st.statusColumn;
    PutCell(s, s.st.statusRow, s.st.statusColumn, ' ', Attribute(s, kColourStatus));
  }
  PutStatusCursor(s);
}

void EraseWholePrompt(Session& s, PromptField& field) {
  while (field.length > 0) ErasePromptChar(s, field.text[--field.length]);
}

void AppendPromptChar(Session& s, PromptField& field, char c) {
  if (field.length >= field.maxLength) return;
  field.text[field.length++] = c;
  field.longest = std::max(field.longest, field.length);
  WritePromptChar(s, c);
}

void RecallPromptChars(Session& s, PromptField& field, int count) {
  while (count-- > 0 && field.length < field.longest) WritePromptChar(s, field.text[field.length++]);
}

}  // namespace

void SetColourState(Session& s, ColourState colour) { s.st.colourState = colour; }

void MarkWindowForRedraw(Session& s) { MarkRowsForRedraw(s, 1); }

void MarkRowsForRedraw(Session& s, int fromRow) {
  s.st.FirstPendingRow = std::max(1, std::min(s.st.FirstPendingRow, fromRow));
}

void DrawTextRow(Session& s, int row, int line) {
  EngineState& st = s.st;
  if (!st.ScreenOutput) return;
  const int end = s.in.TextEnd;
  const std::uint8_t text = Attribute(s, kColourText);
  const std::uint8_t block = Attribute(s, kColourBlock);
  int p = line;
  int column = 0;
  bool ended = false;
  // Skip the columns scrolled out to the left.
  while (column < st.ScrollCol) {
    if (p >= end || s.text[p] == 13 || s.text[p] == 10) {
      ended = true;
      break;
    }
    column = s.text[p] == 9 ? (column / kTabWidth + 1) * kTabWidth : column + 1;
    ++p;
  }
  int out = 0;
  if (!ended && column > st.ScrollCol) {
    // The row starts inside a tab.
    const std::uint8_t attr = InShownBlock(s, p - 1) ? block : text;
    for (; column > st.ScrollCol && out < st.W; --column) SetRowCell(s, out++, ' ', attr);
    column = st.ScrollCol + out;
  }
  while (!ended && out < st.W) {
    if (p >= end || s.text[p] == 13 || s.text[p] == 10) break;
    const std::uint8_t byte = s.text[p];
    std::uint8_t attr = InShownBlock(s, p) ? block : text;
    if (byte == 9) {
      const int next = (column / kTabWidth + 1) * kTabWidth;
      for (; column < next && out < st.W; ++column) SetRowCell(s, out++, ' ', attr);
    } else {
      std::uint8_t ch = 0;
      Glyph(s, byte, ch, attr);
      SetRowCell(s, out++, ch, attr);
      ++column;
    }
    ++p;
  }
  const std::uint8_t endAttr = InShownBlock(s, p) ? block : text;
  while (out < st.W) SetRowCell(s, out++, ' ', endAttr);
  CopyRowBuffer(s, row, 0);
}

void DrawCursorLine(Session& s, int fromColumn) {
  EngineState& st = s.st;
  if (!st.ScreenOutput || st.CursorRow < 1 || st.CursorRow > st.R) return;
  const std::uint8_t text = Attribute(s, kColourText);
  const std::uint8_t block = Attribute(s, kColourBlock);
  const bool blockShown = (s.in.Options & OptBlockShown) != 0;
  const int contentEnd = std::max(LineTextEnd(s), st.CursorCell);
  fromColumn = std::max(0, fromColumn);
  for (int column = fromColumn; column < st.W; ++column) {
    const int cell = st.ScrollCol + column;
    std::uint8_t attr = blockShown && cell >= st.BlockBeginCell && cell < st.BlockEndCell ? block : text;
    std::uint8_t ch = ' ';
    if (cell < contentEnd && cell < kLineCells) {
      const std::uint8_t byte = st.LineBuffer[cell];
      if (byte != kFiller && byte != 9) Glyph(s, byte, ch, attr);
    }
    SetRowCell(s, column, ch, attr);
  }
  CopyRowBuffer(s, st.CursorRow, fromColumn);
}

void DrawWindowRow(Session& s, int row) {
  if (!s.st.ScreenOutput) return;
  if (row == s.st.CursorRow && s.st.LineLoaded) {
    DrawCursorLine(s, 0);
    return;
  }
  const int line = LineOnRow(s, row);
  if (line >= 0) {
    DrawTextRow(s, row, line);
  } else {
    BlankRow(s, row);
  }
}

void RedrawPending(Session& s, bool interruptible) {
  EngineState& st = s.st;
  if (!st.ScreenOutput) return;
  int line = st.FirstPendingRow <= st.R ? LineOnRow(s, st.FirstPendingRow) : -1;
  while (st.FirstPendingRow <= st.R) {
    if (interruptible && KeyWaiting(s)) return;
    const int row = st.FirstPendingRow++;
    if (row == st.CursorRow && st.LineLoaded) {
      DrawCursorLine(s, 0);
      st.cursorLineStale = false;
    } else if (line >= 0) {
      DrawTextRow(s, row, line);
    } else {
      BlankRow(s, row);
    }
    if (line >= 0) line = NextLine(s, line);
  }
}

void ScrollRowsUp(Session& s, int fromRow, int count) {
  EngineState& st = s.st;
  if (!st.ScreenOutput) return;
  count = std::min(count, st.R - fromRow + 1);
  for (int row = fromRow; row + count <= st.R; ++row) MoveRow(s, row + count, row);
  for (int row = st.R - count + 1; row <= st.R; ++row) BlankRow(s, row);
  // Rows still waiting move up with the text; the rows that came in wait too.
  if (st.FirstPendingRow <= st.R && st.FirstPendingRow > fromRow) {
    st.FirstPendingRow = std::max(fromRow, st.FirstPendingRow - count);
  }
  MarkRowsForRedraw(s, st.R - count + 1);
}

void ScrollRowsDown(Session& s, int fromRow) {
  EngineState& st = s.st;
  if (!st.ScreenOutput) return;
  for (int row = st.R; row > fromRow; --row) MoveRow(s, row - 1, row);
  if (fromRow <= st.R) BlankRow(s, fromRow);
  if (st.FirstPendingRow <= st.R && st.FirstPendingRow > fromRow) ++st.FirstPendingRow;
}

void PutCursor(Session& s) {
  s.pc.screen.cursorColumn = s.st.winColumn + s.st.CursorCol + 1;
  s.pc.screen.cursorRow = s.st.winRow + s.st.CursorRow + 1;
}

void UpdateStatusLine(Session& s) {
  EngineState& st = s.st;
  if (!st.ScreenOutput || KeyWaiting(s)) return;
  if (!st.StatusDrawn) DrawStatusLabels(s);
  if (st.CursorCell + 1 != st.lastColumnShown) {
    st.lastColumnShown = st.CursorCell + 1;
    WriteStatusAt(s, kColumnNumberColumn, Padded(st.lastColumnShown, 3));
  }
  if (st.CurrentLine != st.lastLineShown && !KeyWaiting(s)) {
    if (const int number = CountLineNumber(s); number > 0) {
      WriteStatusAt(s, kLineNumberColumn, Padded(number, 5));
      st.lastLineShown = st.CurrentLine;
    }
  }
  PutCursor(s);
}

void ClearStatusLine(Session& s) {
  EngineState& st = s.st;
  for (int column = 0; column < st.W; ++column) PutCell(s, 0, column, ' ', Attribute(s, kColourText));
  st.statusColumn = 0;
  st.statusRow = 0;
  st.StatusDrawn = false;
  st.PrefixWidth = 0;
  SetColourState(s, kColourStatus);
}

void WriteStatus(Session& s, std::string_view text, ColourState colour) {
  EngineState& st = s.st;
  SetColourState(s, colour);
  for (char c : text) {
    const auto byte = static_cast<std::uint8_t>(c);
    switch (byte) {
      case 13:
        st.statusColumn = 0;
        break;
      case 10:
        ++st.statusRow;
        break;
      case 8:
        if (st.statusColumn > 0) --st.statusColumn;
        break;
      case 7:
        Beep(s);
        break;
      default:
        if (st.statusRow <= st.R) PutCell(s, st.statusRow, st.statusColumn, byte, Attribute(s, colour));
        if (++st.statusColumn >= st.W) {
          st.statusColumn = 0;
          ++st.statusRow;
        }
    }
    // A message that runs into the text rows is covered again later.
    if (st.statusRow > 0) MarkRowsForRedraw(s, st.statusRow);
  }
  PutStatusCursor(s);
}

namespace {

void SoundBell(Session& s) {
  s.st.bellOwed = false;
  s.pc.clock->Sound(800);
  s.pc.clock->Delay(50);
  s.pc.clock->NoSound();
}

}  // namespace

void Beep(Session& s) {
  if (s.st.pendingCount > 0 || s.st.extendedWaiting || s.pc.keyboard->KeyWaiting()) {
    s.st.bellOwed = true;
    return;
  }
  SoundBell(s);
}

void SoundOwedBell(Session& s) {
  if (s.st.bellOwed) SoundBell(s);
}

void DelayUnits(Session& s, int units) { s.pc.clock->Delay(units * s.in.Setup->DelayFactor); }

void WaitEscape(Session& s) {
  WriteStatus(s, ". Press <ESC>", static_cast<ColourState>(s.st.colourState));
  // The message waits for the user, not for the rest of a paste.
  if (s.st.keyPasted) s.pc.keyboard->DropPaste();
  while (ReadKeyboardKey(s) != 27) {
  }
}

void ShowError(Session& s, std::string_view text) {
  RedrawPending(s, false);
  ClearStatusLine(s);
  WriteStatus(s, text, kColourMessage);
  WaitEscape(s);
}

bool ConfirmYesNo(Session& s, std::string_view text) {
  RedrawPending(s, false);
  ClearStatusLine(s);
  WriteStatus(s, text, kColourStatus);
  WriteStatus(s, " (Y/N)? ", kColourStatus);
  for (;;) {
    const std::uint8_t key = ReadKeyboardKey(s);
    const char answer = static_cast<char>(key);
    if (answer == 'Y' || answer == 'y' || answer == 'N' || answer == 'n') {
      WriteStatus(s, std::string_view(&answer, 1), kColourStatus);
      return answer == 'Y' || answer == 'y';
    }
  }
}

void ShowNotice(Session& s, std::string_view text, ColourState colour) {
  RedrawPending(s, false);
  ClearStatusLine(s);
  WriteStatus(s, text, colour);
  s.st.noticeShown = true;
}

void Interrupt(Session& s) {
  s.st.ScreenOutput = true;
  ShowError(s, "*** INTERRUPTED");
  AbandonCommand();
}

std::string_view Prompt(Session& s, std::string_view label, PromptField& field) {
  EngineState& st = s.st;
  RedrawPending(s, false);
  ClearStatusLine(s);
  WriteStatus(s, label, kColourStatus);
  WriteStatus(s, ": ", kColourStatus);
  field.longest = std::max(field.longest, field.length);
  for (int i = 0; i < field.length; ++i) WritePromptChar(s, field.text[i]);
  bool firstKey = true;
  for (;;) {
    st.ScreenOutput = false;
    const CommandResult result = ReadCommand(s);
    st.ScreenOutput = true;
    const bool first = firstKey;
    firstKey = false;
    if (result.kind == CommandResult::kExit) throw RunEnded{result.value};
    // ^U interrupts whatever command it is bound to in the edit loop.
    if (st.keySequenceLength == 1 && st.keySequence[0] == 21) Interrupt(s);
    if (st.keySequenceLength == 1 && st.keySequence[0] == 18) {
      RecallPromptChars(s, field, kFileNameFieldMax);
      continue;
    }
    if (result.kind == CommandResult::kInsert) {
      if (first) EraseWholePrompt(s, field);
      AppendPromptChar(s, field, static_cast<char>(result.value));
      continue;
    }
    if (result.kind == CommandResult::kIgnored) continue;
    switch (result.value) {
      case kCmdNewLine:
        return field.Text();
      case kCmdCharRight:
        RecallPromptChars(s, field, 1);
        break;
      case kCmdWordRight:
        RecallPromptChars(s, field, kFileNameFieldMax);
        break;
      case kCmdWordLeft:
        EraseWholePrompt(s, field);
        break;
      case kCmdCharLeft:
      case kCmdBackspace:
      case kCmdBlockBegin:
        if (field.length > 0) ErasePromptChar(s, field.text[--field.length]);
        break;
      case kCmdLiteral: {
        const std::uint8_t key = ReadKeyboardKey(s);
        if (first) EraseWholePrompt(s, field);
        AppendPromptChar(s, field, static_cast<char>(key));
        break;
      }
      default:
        break;
    }
  }
}

}  // namespace editcore
