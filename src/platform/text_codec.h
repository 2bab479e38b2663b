#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Where text from outside meets the program. A text file is UTF-8 when its
// bytes are valid UTF-8 holding at least one multi-byte sequence; anything
// else is code page 437, byte for byte, as every DOS file is.
//
// Decoded text is held as UTF-8 in which the bytes below 128 stand for
// themselves, control bytes included (a letter's ESC sequences reach the
// printer unchanged), and code page 437's upper half is its Unicode
// character. So a DOS file's bytes come back exactly from its decoded text,
// and characters that code page 437 lacks (Ø, €, „) survive on their way to
// the printer. Decoded text is always valid UTF-8: one character is one
// leading byte and its continuation bytes.
enum class TextEncoding : std::uint8_t { Cp437, Utf8 };

inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Checks bytes for valid UTF-8 piece by piece, so that a file can be looked
// at in the blocks it is read in.
class Utf8Check {
 public:
  void Feed(std::string_view bytes);
  // What the bytes fed so far are, taken as a whole text.
  TextEncoding Verdict() const;
  // False once the bytes cannot be UTF-8 any more.
  bool StillValid() const { return valid_; }
  // Valid, and no character left unfinished.
  bool Complete() const { return valid_ && needed_ == 0; }

 private:
  bool valid_ = true;
  bool multiByte_ = false;
  // Continuation bytes the character in progress still needs, and the bounds
  // its next one must keep (no overlong forms, no surrogates, nothing past
  // U+10FFFF).
  int needed_ = 0;
  std::uint8_t low_ = 0x80, high_ = 0xBF;
};

TextEncoding DetectEncoding(std::string_view bytes);

// What a byte of a file that holds printer commands is: text, a byte of a
// command (which the command goes on after, or which ends it), or the code
// after ESC that begins no command (with ESC, the whole command).
enum class ByteRole : std::uint8_t { kText, kCommandGoesOn, kCommandEnd, kUnknownCode };

// Tells a printer's commands from the text around them, a line's bytes one
// at a time, so that a command, its parameters and its data are never
// decoded. Only a control byte (below 32, or 127) begins a command. The
// printer model has the one of its printer (printermodel/command_grammar.h).
class CommandReading {
 public:
  virtual ~CommandReading() = default;
  // Each line starts as text.
  virtual void Restart() = 0;
  virtual ByteRole Take(std::uint8_t byte) = 0;
};

inline bool IsControlByte(char c) {
  const auto b = static_cast<std::uint8_t>(c);
  return b < 0x20 || b == 0x7F;
}

// The number of continuation bytes a UTF-8 leading byte calls for.
int ContinuationCount(std::uint8_t lead);

// Feeds a Utf8Check with the text of bytes that hold printer commands: the
// bytes of a command are left out but its first (a control byte, which a
// character cut short cannot continue through), and the code after ESC that
// begins no command goes in, with the text after it: in UTF-8, ESC and a
// character beyond ASCII. A carriage return or line feed starts a new line.
class CommandTextCheck {
 public:
  explicit CommandTextCheck(CommandReading& commands) : commands_(commands) {}
  void Feed(std::string_view bytes);
  const Utf8Check& Check() const { return check_; }

 private:
  CommandReading& commands_;
  Utf8Check check_;
  bool inside_ = false;
};

// Appends bytes in the given encoding as decoded text. UTF-8 bytes are
// expected to be valid (as a file judged UTF-8 is).
void AppendDecoded(std::string& text, std::string_view bytes, TextEncoding encoding);
// A whole text: the encoding detected, a UTF-8 byte-order mark dropped.
std::string DecodeText(std::string_view bytes);
std::string Cp437ToText(std::string_view bytes);

// Characters in decoded text (continuation bytes do not count).
inline bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }
std::size_t CharacterCount(std::string_view text);
// The byte length of the first `characters` characters of text.
std::size_t PrefixBytes(std::string_view text, std::size_t characters);
// Where the last character of text starts (0 for an empty text).
std::size_t LastCharacterStart(std::string_view text);
// The character that starts at text[pos], moving pos past it.
char32_t NextCharacter(std::string_view text, std::size_t& pos);

// The byte of code page 437's upper half (128 to 255) that shows the
// character, if there is one.
std::optional<std::uint8_t> Cp437UpperByte(char32_t cp);
// Decoded text as code page 437 bytes: false (and out incomplete) when a
// character has no place in code page 437.
bool TextToCp437(std::string_view text, std::string& out);
// Decoded text for screen memory: characters that code page 437 lacks show
// as '?'.
std::string TextForScreen(std::string_view text);
// Bytes from outside (a name from the command line or the file system) for
// screen memory: UTF-8 shows as its characters, anything else as the code
// page 437 bytes it is.
std::string BytesForScreen(std::string_view bytes);

}  // namespace platform
