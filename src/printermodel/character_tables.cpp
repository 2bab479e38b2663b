#include "printermodel/character_tables.h"

#include <array>
#include <iterator>
#include <string_view>

#include "platform/cp437.h"

namespace printer {
namespace {

// What each set puts on the twelve national codes, in their order, from the
// table of international character sets in Epson's ESC/P Reference Manual
// (ESC R, Seiko Epson 1997), the same as table B-2 of the FX-286e User's
// Manual for sets 0 to 8. Spain I's peseta sign is the "Pt" of code page 437.
struct InternationalSet {
  std::string_view name;
  std::u32string_view characters;
};

// clang-format off
constexpr InternationalSet kSets[kInternationalSets] = {
    {"USA", U"#$@[\\]^`{|}~"},
    {"France", U"#$à°ç§^`éùè¨"},
    {"Germany", U"#$§ÄÖÜ^`äöüß"},
    {"UK", U"£$@[\\]^`{|}~"},
    {"Denmark I", U"#$@ÆØÅ^`æøå~"},
    {"Sweden", U"#¤ÉÄÖÅÜéäöåü"},
    {"Italy", U"#$@°\\é^ùàòèì"},
    {"Spain I", U"₧$@¡Ñ¿^`¨ñ}~"},
    {"Japan", U"#$@[¥]^`{|}~"},
    {"Norway", U"#¤ÉÆØÅÜéæøåü"},
    {"Denmark II", U"#$ÉÆØÅÜéæøåü"},
    {"Spain II", U"#$á¡Ñ¿é`íñóú"},
    {"Latin America", U"#$á¡Ñ¿éüíñóú"},
};
// clang-format on
static_assert([] {
  for (const InternationalSet& set : kSets) {
    if (set.characters.size() != std::size(kNationalCodes)) return false;
  }
  return true;
}());

constexpr bool IsControl(std::uint8_t low) { return low < 32 || low == 127; }

char32_t AsciiCharacter(std::uint8_t code, int set) {
  for (std::size_t i = 0; i < std::size(kNationalCodes); ++i) {
    if (kNationalCodes[i] == code) return kSets[set].characters[i];
  }
  return code;
}

}  // namespace

std::string_view InternationalSetName(int set) { return kSets[set].name; }

std::optional<int> InternationalSetOf(CharacterTable table) {
  if (table == CharacterTable::Pc437 || table == CharacterTable::Ascii) return std::nullopt;
  return static_cast<int>(table) - static_cast<int>(CharacterTable::Usa);
}

PrintedCharacter CharacterFor(std::uint8_t code, UpperHalfTable table, int set) {
  const auto low = static_cast<std::uint8_t>(code & 0x7f);
  if (code < 128) return {IsControl(code) ? kNoCharacter : AsciiCharacter(code, set), false};
  if (table == UpperHalfTable::kGraphics) return {platform::Cp437ToUnicode(code), false};
  return {IsControl(low) ? kNoCharacter : AsciiCharacter(low, set), true};
}

std::optional<std::uint8_t> ControlCodeOf(std::uint8_t byte, UpperHalfTable table, bool upperControlsPrintable) {
  const auto low = static_cast<std::uint8_t>(byte & 0x7f);
  if (byte < 128) return IsControl(byte) ? std::optional<std::uint8_t>(byte) : std::nullopt;
  if (!IsControl(low)) return std::nullopt;
  if (table == UpperHalfTable::kItalic) return low;
  // Code page 437's 255 is a blank; 128 to 159 are letters unless ESC "7" made
  // them control codes.
  if (byte == 255 || upperControlsPrintable) return std::nullopt;
  return low;
}

}  // namespace printer
