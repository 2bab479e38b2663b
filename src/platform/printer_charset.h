#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// The character table a printer prints text with: code page 437 (IBM
// compatible printers, Epson printers in their PC mode), one of the Epson
// international sets that ESC R n selects (n = 0 USA to 12 Latin America),
// or ASCII alone (printers whose upper half is italics).
struct PrinterCharset {
  enum class Kind : std::uint8_t { Pc437, International, Ascii };
  Kind kind = Kind::Pc437;
  std::uint8_t set = 0;
  friend bool operator==(const PrinterCharset&, const PrinterCharset&) = default;
};

inline constexpr int kInternationalSets = 13;
// The set's twelve national codes, each replacing an ASCII character.
inline constexpr std::uint8_t kNationalCodes[] = {0x23, 0x24, 0x40, 0x5B, 0x5C, 0x5D,
                                                  0x5E, 0x60, 0x7B, 0x7C, 0x7D, 0x7E};

// What selects the table on the printer: ESC R n for an international set,
// nothing for the others (code page 437 is what DOS files were printed
// with; the ASCII codes mean the same in every table).
std::string CharsetSelection(PrinterCharset charset);

// Appends decoded text (platform/text_codec.h) as the printer's bytes: each
// character as the table has it; one the table lacks as its closest ASCII
// form (é as e, ß as ss, typographic quotes as " and ', dashes as -, the
// ellipsis as ..., € as EUR, a no-break space as a blank), anything else as
// '?'; never the byte of another character. Control bytes pass unchanged,
// and so does the command byte after ESC; a printer reset in the text
// (ESC @) is followed by the selection again, since the reset forgets it.
void AppendForPrinter(std::string& out, std::string_view text, PrinterCharset charset);

// The character that the printer prints for a byte under the table; 0 for
// a control byte and for a byte the table gives no character.
char32_t PrintedCharacter(PrinterCharset charset, std::uint8_t byte);

}  // namespace platform
