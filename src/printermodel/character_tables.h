#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

namespace printer {

// The character tables of an Epson 9-pin printer: the twelve ASCII codes
// that ESC "R" n gives to national characters (sets 0 to 12), and the two
// tables of ESC "t" for the codes 128 to 255. This is the one answer to what
// the printer prints for a byte; quodprint draws by it and the encoder of
// streams finds its bytes by it.

// The upper half that ESC "t" selects: the italic table repeats 32 to 126 in
// italics and treats 128 to 159 and 255 as control codes; the graphics table
// is code page 437, with its accented letters, box drawing and blocks.
enum class UpperHalfTable { kItalic, kGraphics };

// The international sets of ESC "R" n, n = 0 ... 12: each puts national
// letters on twelve ASCII codes. Sets 9 to 12 came with printers later than
// the FX-80/85 class, which lacks them.
inline constexpr int kInternationalSets = 13;
inline constexpr int kFxInternationalSets = 9;
inline constexpr std::uint8_t kNationalCodes[] = {0x23, 0x24, 0x40, 0x5B, 0x5C, 0x5D,
                                                  0x5E, 0x60, 0x7B, 0x7C, 0x7D, 0x7E};
std::string_view InternationalSetName(int set);

// The table that the user chooses for the printer's text: code page 437
// (IBM compatible printers, Epson printers in their PC mode), one of the
// international sets (Usa is set 0, LatinAmerica set 12), or ASCII alone
// (printers whose upper half is italics). The values are those the control
// file keeps.
enum class CharacterTable : std::uint8_t {
  Pc437 = 0,
  Usa,
  France,
  Germany,
  Uk,
  DenmarkI,
  Sweden,
  Italy,
  SpainI,
  Japan,
  Norway,
  DenmarkII,
  SpainII,
  LatinAmerica,
  Ascii,
};
// The set ESC "R" selects for the table; none for code page 437 and ASCII.
std::optional<int> InternationalSetOf(CharacterTable table);

// What a printable code prints: a character (a Unicode code point, the
// replacement character for a code that has none) and whether it is drawn in
// italics whatever the style says.
inline constexpr char32_t kNoCharacter = U'\uFFFD';
struct PrintedCharacter {
  char32_t character = kNoCharacter;
  bool italic = false;
};
PrintedCharacter CharacterFor(std::uint8_t code, UpperHalfTable table, int set);

// The code the printer acts on when a byte is a control code, or none for a
// printable byte. Codes 0 to 31 and 127 are control codes; in the italic
// table so are 128 to 159 and 255, acting as the same codes 128 lower, and in
// the graphics table 128 to 159 are while ESC "7" is in force.
std::optional<std::uint8_t> ControlCodeOf(std::uint8_t byte, UpperHalfTable table, bool upperControlsPrintable);

}  // namespace printer
