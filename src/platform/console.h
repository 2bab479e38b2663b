#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/display.h"
#include "platform/keyboard.h"
#include "platform/screen_memory.h"

namespace platform {

// The PC's text colours by number; backgrounds take the first eight, and
// adding kBlink to a text colour makes it blink.
namespace colours {
inline constexpr int kBlack = 0, kBlue = 1, kGreen = 2, kRed = 4, kBrown = 6;
inline constexpr int kLightRed = 12, kYellow = 14, kWhite = 15;
inline constexpr int kBlink = 128;
}  // namespace colours

// The rectangle text is written in, in 1-based screen coordinates.
struct TextWindow {
  int x1 = 1, y1 = 1, x2 = kScreenColumns, y2 = kScreenRows;
};

// The text console of the Pascal-era runtime, over screen memory: a current
// window that cursor positions are relative to, a text attribute, writing
// with wrapping and scrolling inside the window, line input with echo, keys,
// delays and the speaker.
class Console {
 public:
  Console(ScreenMemory& screen, Keyboard& keyboard, Clock& clock, Display& display);

  // Ignored unless 1 <= x1 <= x2 <= 80 and 1 <= y1 <= y2 <= 25; the cursor
  // goes to the window's top left.
  void Window(int x1, int y1, int x2, int y2);
  const TextWindow& CurrentWindow() const { return window_; }
  // Relative to the window; a position outside it is ignored.
  void GotoXY(int x, int y);
  int WhereX() const;
  int WhereY() const;

  // 0 to 15, plus 128 for blinking.
  void TextColor(int colour);
  // Taken modulo 8.
  void TextBackground(int colour);
  std::uint8_t TextAttr() const { return attr_; }
  void SetTextAttr(std::uint8_t attr) { attr_ = attr; }

  void ClrScr();
  void ClrEol();
  // CR returns to the window's first column, LF moves one row down, BS one
  // column left, BEL beeps; everything else is a glyph.
  void Write(std::string_view text);
  void WriteLn(std::string_view text = {});

  // Reads a line with echo, at most maxLength characters; Enter ends it and
  // moves to the next line. Backspace takes back the last character; ^C
  // ends the program (ProgramExit, kInterruptedExitCode).
  std::string ReadLn(std::size_t maxLength);
  // The same, but a key for which leaves is true gives up the line: none.
  std::optional<std::string> ReadLnUnless(std::size_t maxLength, const std::function<bool(const Keystroke&)>& leaves);
  Keystroke ReadKey();
  bool KeyPressed();
  void WaitForKey();

  void Delay(int ms);
  void Sound(int hz);
  void NoSound();

  // Runs before the program waits for a key or pauses (the printer stream
  // hands its bytes to the device here).
  void SetBeforeWait(std::function<void()> hook) { beforeWait_ = std::move(hook); }

 private:
  void BeforeWait();
  void PutGlyph(std::uint8_t ch);
  void LineFeed();
  void ScrollUp();

  ScreenMemory& screen_;
  Keyboard& keyboard_;
  Clock& clock_;
  Display& display_;
  TextWindow window_;
  std::uint8_t attr_ = 0x07;
  std::function<void()> beforeWait_;
  bool inBeforeWait_ = false;
};

}  // namespace platform
