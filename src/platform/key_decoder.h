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
// clang-format off
enum class NamedKey : std::uint8_t {
  kUp, kDown, kRight, kLeft, kHome, kEnd, kInsert, kDelete, kPageUp, kPageDown,
  kF1, kF2, kF3, kF4, kF5, kF6, kF7, kF8, kF9, kF10, kF11, kF12,
  kBackTab,
};
// clang-format on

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
// UTF-8 characters become code page 437 characters (others arrive as
// kUnrepresentableKey). An Escape byte may begin a sequence, so a sequence
// that is not complete yet is held until more bytes come or the caller
// declares it expired (a lone Escape key then arrives as the Escape key,
// ESC + letter as Alt + letter).
// Alt+1, 2, 3, 9 and 0 arrive as F1, F2, F3, F9 and F10, for terminals that
// keep those function keys for themselves.
//
// Bytes are decoded one at a time as they come, so the keys do not depend on
// how the input was split into reads, and the time taken grows with the
// input alone. What is held never exceeds kMaxSequence bytes: a sequence
// that grows longer is no key of any terminal (line noise, a stuck key); it
// is dropped, and so is the rest of it up to its final byte.
//
// Between the bracketed paste marks ESC [ 200 ~ and ESC [ 201 ~ every byte is
// text: line ends (CR, LF, CR LF) arrive as the Enter key, a tab as the Tab
// key, other control bytes (Escape among them) are dropped, and the keys are
// marked as pasted.
class KeyDecoder {
 public:
  // Far more than any key takes (the longest, modified keys of xterm and
  // kitty, are a dozen bytes) and than any terminfo string for a key.
  static constexpr std::size_t kMaxSequence = 32;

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
  // True when the key NextKey gives next arrived inside a bracketed paste.
  bool NextKeyPasted() const { return !keys_.empty() && keys_.front().pasted; }

  // True after the start of a bracketed paste until its end.
  bool Pasting() const { return pasting_; }
  // Gives up waiting for the end of a paste: what follows is typed again.
  void EndPaste();

  // What one step of decoding found (public for the decoder's own helpers).
  struct Decoded;

 private:
  struct QueuedKey {
    Keystroke key;
    bool pasted = false;
  };
  void Take(std::uint8_t byte);
  void Settle(bool atEnd);
  void Apply(const Decoded& decoded);
  Decoded DecodeTyped(std::string_view bytes, bool atEnd) const;
  Decoded DecodeEscape(std::string_view bytes, bool atEnd) const;
  Decoded DecodeSequence(std::string_view bytes, bool atEnd) const;
  Decoded DecodePasted(std::string_view bytes, bool atEnd) const;
  bool MatchLiteral(std::string_view bytes, bool atEnd, Decoded& result) const;

  struct Literal {
    std::string bytes;
    Keystroke key;
  };
  std::vector<Literal> literals_;
  std::string held_;
  // Inside a sequence that was too long: its bytes are dropped up to its final byte.
  bool discarding_ = false;
  bool pasting_ = false;
  // The last pasted byte was a CR, so an LF right after it ends no further line.
  bool pastedCr_ = false;
  std::deque<QueuedKey> keys_;
};

}  // namespace platform
