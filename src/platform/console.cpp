/*
 * Implements a windowed text console on top of ScreenMemory. The cursor lives in the screen memory
 * in absolute coordinates, while callers give and get positions relative to the current window.
 * Write sends control characters to cursor moves or the speaker and the rest to PutGlyph, which
 * wraps and, through LineFeed, scrolls inside the window. Reading keys, polling for them and
 * pausing go through BeforeWait first, so that the display shows what was written.
 */
#include "platform/console.h"

#include "platform/program_exit.h"

namespace platform {

Console::Console(ScreenMemory& screen, Keyboard& keyboard, Clock& clock, Display& display)
    : screen_(screen), keyboard_(keyboard), clock_(clock), display_(display) {}

void Console::Window(int x1, int y1, int x2, int y2) {
  if (x1 < 1 || y1 < 1 || x2 > kScreenColumns || y2 > kScreenRows || x1 > x2 || y1 > y2) return;
  window_ = {x1, y1, x2, y2};
  screen_.cursorColumn = x1;
  screen_.cursorRow = y1;
}

// With a window starting at column 5, row 11, GotoXY(1, 2) puts the cursor at screen column 5, row
// 12.
void Console::GotoXY(int x, int y) {
  const int column = window_.x1 + x - 1;
  const int row = window_.y1 + y - 1;
  if (x < 1 || y < 1 || column > window_.x2 || row > window_.y2) return;
  screen_.cursorColumn = column;
  screen_.cursorRow = row;
}

int Console::WhereX() const { return screen_.cursorColumn - window_.x1 + 1; }
int Console::WhereY() const { return screen_.cursorRow - window_.y1 + 1; }

// Bits 0 to 3 of the attribute are the text colour, 4 to 6 the background and 7 the blinking. From
// 0x07, yellow (14) gives 0x0E, and a blue background (1) then gives 0x1E.
void Console::TextColor(int colour) { attr_ = static_cast<std::uint8_t>((attr_ & 0x70) | (colour & 0x8F)); }

void Console::TextBackground(int colour) { attr_ = static_cast<std::uint8_t>((attr_ & 0x8F) | ((colour & 7) << 4)); }

void Console::ClrScr() {
  for (int row = window_.y1; row <= window_.y2; ++row) {
    for (int column = window_.x1; column <= window_.x2; ++column) screen_.Put(column, row, ' ', attr_);
  }
  screen_.cursorColumn = window_.x1;
  screen_.cursorRow = window_.y1;
}

void Console::ClrEol() {
  for (int column = screen_.cursorColumn; column <= window_.x2; ++column) {
    screen_.Put(column, screen_.cursorRow, ' ', attr_);
  }
}

void Console::ScrollUp() {
  // Copying runs from the top down, so each row is read before it is overwritten. The freed bottom
  // row takes the current attribute.
  for (int row = window_.y1; row < window_.y2; ++row) {
    for (int column = window_.x1; column <= window_.x2; ++column) {
      screen_.Put(column, row, screen_.Char(column, row + 1), screen_.Attr(column, row + 1));
    }
  }
  for (int column = window_.x1; column <= window_.x2; ++column) screen_.Put(column, window_.y2, ' ', attr_);
}

void Console::LineFeed() {
  if (screen_.cursorRow < window_.y2) {
    ++screen_.cursorRow;
  } else {
    ScrollUp();
  }
}

void Console::PutGlyph(std::uint8_t ch) {
  screen_.Put(screen_.cursorColumn, screen_.cursorRow, ch, attr_);
  // The wrap happens as soon as the last column is filled, so a glyph in the window's bottom right
  // cell scrolls the window at once.
  if (++screen_.cursorColumn > window_.x2) {
    screen_.cursorColumn = window_.x1;
    LineFeed();
  }
}

void Console::Write(std::string_view text) {
  for (char c : text) {
    const auto ch = static_cast<std::uint8_t>(c);
    switch (ch) {
      case 7:
        Sound(800);
        Delay(50);
        NoSound();
        break;
      case 8:
        if (screen_.cursorColumn > window_.x1) --screen_.cursorColumn;
        break;
      case 10:
        LineFeed();
        break;
      case 13:
        screen_.cursorColumn = window_.x1;
        break;
      default:
        PutGlyph(ch);
    }
  }
}

void Console::WriteLn(std::string_view text) {
  Write(text);
  Write("\r\n");
}

void Console::BeforeWait() {
  // The flag keeps the hook from being entered again if it pauses or reads a key itself; such an
  // inner call only presents the display.
  if (!inBeforeWait_ && beforeWait_) {
    inBeforeWait_ = true;
    beforeWait_();
    inBeforeWait_ = false;
  }
  display_.Present();
}

// Without a leaves function no path returns an empty optional, so it can be dereferenced
// unchecked.
std::string Console::ReadLn(std::size_t maxLength) { return *ReadLnUnless(maxLength, nullptr); }

std::optional<std::string> Console::ReadLnUnless(std::size_t maxLength,
                                                 const std::function<bool(const Keystroke&)>& leaves) {
  std::string line;
  for (;;) {
    const Keystroke key = ReadKey();
    // As the runtime's line input did: nothing after it runs, nothing is saved.
    if (key.Interrupt()) throw ProgramExit{kInterruptedExitCode, ""};
    // Asked before extended keys are dropped, so that arrow or function keys can give up the line
    // as well.
    if (leaves && leaves(key)) return std::nullopt;
    if (key.Extended()) continue;
    if (key.ch == 13) break;
    if (key.ch == 8) {
      if (!line.empty()) {
        line.pop_back();
        // Steps back, blanks the character and steps back again.
        Write("\b \b");
      }
      continue;
    }
    if (key.ch < 32 || line.size() >= maxLength) continue;
    line += static_cast<char>(key.ch);
    PutGlyph(key.ch);
  }
  WriteLn();
  return line;
}

Keystroke Console::ReadKey() {
  BeforeWait();
  return keyboard_.ReadKey();
}

bool Console::KeyPressed() {
  BeforeWait();
  return keyboard_.KeyWaiting();
}

void Console::WaitForKey() {
  BeforeWait();
  keyboard_.WaitForKey();
}

void Console::Delay(int ms) {
  BeforeWait();
  clock_.Delay(ms);
}

void Console::Sound(int hz) { clock_.Sound(hz); }
void Console::NoSound() { clock_.NoSound(); }

}  // namespace platform
