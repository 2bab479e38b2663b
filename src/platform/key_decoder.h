#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "platform/keyboard.h"

namespace platform {

// The keys that terminals send as escape sequences.
enum class NamedKey : std::uint8_t {
  kUp, kDown, kRight, kLeft, kHome, kEnd, kInsert, kDelete, kPageUp, kPageDown,
  kF1, kF2, kF3, kF4, kF5, kF6, kF7, kF8, kF9, kF10, kF11, kF12,
  kBackTab,
};

// Modifier bits, as xterm counts them in its "1;5D" parameter (value - 1).
inline constexpr int kShift = 1;
inline constexpr int kAlt = 2;
inline constexpr int kCtrl = 4;
inline constexpr int kMeta = 8;

// The PC keystroke of a named key held with the given modifiers. The PC has
// one code per key and shift state; Alt wins over Ctrl, Ctrl over Shift, and a
// combination the PC has no code for gives the plain key.
Keystroke NamedKeystroke(NamedKey key, int modifiers);

// The PC keystroke of a typed code page 437 character (US layout scan code
// where there is one, else 0), and of Alt held with a typed ASCII character
// (false when the PC has no such key).
Keystroke CharacterKeystroke(std::uint8_t ch);
bool AltKeystroke(std::uint8_t ch, Keystroke& key);

// Turns the bytes a terminal sends into PC keystrokes. Escape sequences of
// xterm, VTE, tmux/screen, kitty, rxvt and the Linux console are known;
// UTF-8 characters become code page 437 characters (others are dropped). An
// Escape byte may begin a sequence, so a sequence that is not complete yet is
// held until more bytes come or the caller declares it expired (a lone
// Escape key then arrives as the Escape key, ESC + letter as Alt + letter).
class KeyDecoder {
 public:
  // A terminal's own sequence for a key (from terminfo). Only fills gaps:
  // a sequence the decoder already understands keeps its meaning.
  void AddSequence(std::string_view bytes, Keystroke key);

  void Feed(std::string_view bytes);
  // No further byte came in time: what is held is decoded as it stands.
  void Expire();
  // True while an incomplete sequence is held.
  bool Waiting() const { return !held_.empty(); }

  bool HasKey() const { return !keys_.empty(); }
  Keystroke NextKey();

 private:
  struct Decoded;
  void Decode(bool atEnd);
  Decoded DecodeAt(std::size_t pos, bool atEnd) const;
  Decoded DecodeEscape(std::size_t pos, bool atEnd) const;
  Decoded DecodeUtf8(std::size_t pos, bool atEnd) const;
  bool MatchLiteral(std::size_t pos, bool atEnd, Decoded& result) const;

  struct Literal {
    std::string bytes;
    Keystroke key;
  };
  std::vector<Literal> literals_;
  std::string held_;
  std::deque<Keystroke> keys_;
};

}  // namespace platform
