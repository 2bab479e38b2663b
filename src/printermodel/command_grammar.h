#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/text_codec.h"

namespace printer {

// The command grammar of an FX-class 9-pin printer: which bytes of a stream
// are commands (with their parameters and data) and which are text. The
// printer reads its stream by it, and the encoder of streams for it keeps
// every command byte for byte whatever character table the text is put in.

inline constexpr std::uint8_t kEsc = 0x1B;

// A control byte (0 to 31 and 127) is a command of its own, one byte long.
constexpr bool IsControlByte(std::uint8_t byte) { return byte < 0x20 || byte == 0x7F; }

// A command byte as decoded text (platform/text_codec.h) holds it: a byte
// below 128 as itself, a byte of code page 437's upper half as the character
// decoding made of it; '?' for any other character.
std::uint8_t DecodedCommandByte(char32_t cp);

// How the data after an ESC command's fixed parameters is counted.
enum class CommandData : std::uint8_t {
  kNone,
  kColumns,          // the last two parameters n1 n2: n1 + 256 n2 column bytes
  kNinePinColumns,   // the last two parameters n1 n2: n1 + 256 n2 columns of two bytes
  kCharacters,       // parameters 0 n m: from n to m, an attribute byte and eleven columns each
  kStopList,         // tab stops: see EndsStopList; at most `listMax` bytes with the terminator
  kInchesAfterZero,  // ESC "C" 0 n: a second byte when the parameter is 0
};

struct CommandForm {
  std::uint8_t code;    // the byte after ESC
  std::uint8_t params;  // the parameter bytes that always follow it
  CommandData data = CommandData::kNone;
  std::uint8_t listMax = 0;
};

inline constexpr std::size_t kMostParams = 3;

// The ESC command that code stands for; null for a code the printer does not
// know, which it takes as ESC and that byte alone.
const CommandForm* EscCommandForm(std::uint8_t code);

// The data bytes that follow a command's parameters, for every kind of data
// but a stop list (which ends at its terminator).
std::size_t FixedDataLength(const CommandForm& form, const std::uint8_t* params);

// Whether a byte of a tab-stop list ends it: 0, or a stop not past the one
// before (0 before the first), which printers take as the list's terminator.
// Either way the byte is part of the command. A list of `listMax` stops
// ends without one.
constexpr bool EndsStopList(std::uint8_t stop, std::uint8_t previous) { return stop == 0 || stop <= previous; }

// Follows a stream through the grammar one byte at a time.
class CommandReader {
 public:
  // Whether the byte is part of a command: a control byte, an ESC, or a code,
  // parameter or data byte of an ESC sequence. False for a byte of text.
  bool Take(std::uint8_t byte);
  // Inside an ESC sequence: the next byte belongs to it whatever it is.
  bool Inside() const { return step_ != Step::kText; }
  // The last byte taken ended an ESC sequence with this code.
  std::optional<std::uint8_t> Ended() const { return ended_; }
  // The next byte is the code of an ESC sequence.
  bool AtCode() const { return step_ == Step::kCode; }

 private:
  enum class Step : std::uint8_t { kText, kCode, kParams, kData, kStops };
  void Finish();
  void AfterParams();

  Step step_ = Step::kText;
  const CommandForm* form_ = nullptr;
  std::uint8_t code_ = 0;
  std::uint8_t params_[kMostParams]{};
  std::size_t have_ = 0;
  std::size_t left_ = 0;
  std::uint8_t lastStop_ = 0;
  std::optional<std::uint8_t> ended_;
};

// The length of the printer command that begins at bytes[pos], parameters
// and data included: one byte for a control byte, the whole sequence for ESC
// and a known code (up to the end of bytes, should it run past it), two bytes
// for ESC and an unknown code (the text goes on after them). None when
// bytes[pos] is a character of text, and at or past the end.
std::optional<std::size_t> CommandLength(std::string_view bytes, std::size_t pos);

// The grammar as a file's reader needs it (platform/text_file.h), so that
// the commands in a letter are kept byte for byte and only its text is
// decoded.
std::unique_ptr<platform::CommandReading> FileCommandReading();

}  // namespace printer
