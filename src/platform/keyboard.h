#pragma once
#include <cstdint>
#include <deque>
#include <string>

namespace platform {

// A BIOS keystroke: the character code, and the scan code. Function, cursor
// and Alt keys have character code 0 (F1 = 0,59; Left = 0,75; Alt+X = 0,45).
struct Keystroke {
  std::uint8_t ch = 0;
  std::uint8_t scan = 0;
  bool Extended() const { return ch == 0; }
  // ^C, or Ctrl-Break (character and scan code 0): the user's way out.
  bool Interrupt() const { return ch == 3 || (ch == 0 && scan == 0); }
  friend bool operator==(const Keystroke&, const Keystroke&) = default;
};

// A character typed that code page 437 has no byte for: an extended key
// that no table knows, so that a program can tell the user.
inline constexpr Keystroke kUnrepresentableKey{0, 0xFF};

class Keyboard {
 public:
  virtual ~Keyboard() = default;
  // True when a keystroke can be read without waiting.
  virtual bool KeyWaiting() = 0;
  // Waits for and returns the next keystroke.
  virtual Keystroke ReadKey() = 0;
  // Waits until a keystroke is there and leaves it unread.
  virtual void WaitForKey() = 0;
  // True when the keystroke read last arrived inside a bracketed paste.
  virtual bool LastKeyPasted() const { return false; }
  // Drops the rest of the paste that the keystroke read last came from:
  // its keys not read yet and those still to come, up to its end.
  virtual void DropPaste() {}
};

// Keys from standard input, PC encoded: a byte 0 is followed by a scan code.
// Bytes are read one at a time with read(2), never buffered ahead, so that a
// child program started with the same standard input continues where this
// one stopped. Running out of input while waiting ends the program (code 3).
class HeadlessKeyboard : public Keyboard {
 public:
  explicit HeadlessKeyboard(int fd = 0) : fd_(fd) {}
  // Keys from memory instead of a file descriptor (tests).
  explicit HeadlessKeyboard(std::string script) : fd_(-1), script_(std::move(script)) {}
  bool KeyWaiting() override;
  Keystroke ReadKey() override;
  void WaitForKey() override;

 private:
  // Reads one byte; blocking when wait is true. False at the end of input or
  // when nothing is there yet.
  bool FetchByte(bool wait, std::uint8_t& byte);
  bool FetchKey(bool wait);
  [[noreturn]] static void OutOfKeys();

  int fd_;
  std::string script_;
  std::size_t scriptPos_ = 0;
  bool ended_ = false;
  std::deque<Keystroke> pending_;
};

}  // namespace platform
