#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

namespace printer {

// The two tables of an Epson 9-pin printer for the codes 128 to 255
// (ESC "t"): the italic table repeats 32 to 126 in italics, and treats 128 to
// 159 and 255 as control codes; the graphics table is code page 437, with
// its accented letters, box drawing and blocks.
enum class CharacterTable { kItalic, kGraphics };

// The international sets of ESC "R" n, n = 0 ... 12: each puts national
// letters on twelve ASCII codes.
inline constexpr int kInternationalSets = 13;
std::string_view InternationalSetName(int set);

// What a printable code prints: a character (a Unicode code point, the
// replacement character for a code that has none) and whether it is drawn in
// italics whatever the style says.
inline constexpr char32_t kNoCharacter = U'\uFFFD';
struct PrintedCharacter {
  char32_t character = kNoCharacter;
  bool italic = false;
};
PrintedCharacter CharacterFor(std::uint8_t code, CharacterTable table, int set);

// The code the printer acts on when a byte is a control code, or none for a
// printable byte. Codes 0 to 31 and 127 are control codes; in the italic
// table so are 128 to 159 and 255, acting as the same codes 128 lower, and in
// the graphics table 128 to 159 are while ESC "7" is in force.
std::optional<std::uint8_t> ControlCodeOf(std::uint8_t byte, CharacterTable table, bool upperControlsPrintable);

}  // namespace printer
