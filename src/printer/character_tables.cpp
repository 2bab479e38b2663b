#include "printer/character_tables.h"

#include <array>
#include <string_view>

#include "platform/cp437.h"

namespace printer {
namespace {

// The ASCII codes that an international set gives its own characters, and
// what each set puts on them, in this order. From the international
// character mapping of the Epson FX emulation in the Printek FormsMaster 8000
// manual (sets 0 to 8) and the international character sets table of the
// Intermec 6822 printer manual (sets 9 to 12, and the same 0 to 8). Spain I's
// peseta sign is the "Pt" of code page 437.
constexpr std::array<std::uint8_t, 12> kReplacedCodes = {'#', '$', '@', '[', '\\', ']', '^', '`', '{', '|', '}', '~'};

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
    if (set.characters.size() != kReplacedCodes.size()) return false;
  }
  return true;
}());

constexpr bool IsControl(std::uint8_t low) { return low < 32 || low == 127; }

char32_t AsciiCharacter(std::uint8_t code, int set) {
  for (std::size_t i = 0; i < kReplacedCodes.size(); ++i) {
    if (kReplacedCodes[i] == code) return kSets[set].characters[i];
  }
  return code;
}

}  // namespace

std::string_view InternationalSetName(int set) { return kSets[set].name; }

PrintedCharacter CharacterFor(std::uint8_t code, CharacterTable table, int set) {
  const auto low = static_cast<std::uint8_t>(code & 0x7f);
  if (code < 128) return {IsControl(code) ? kNoCharacter : AsciiCharacter(code, set), false};
  if (table == CharacterTable::kGraphics) return {platform::Cp437ToUnicode(code), false};
  return {IsControl(low) ? kNoCharacter : AsciiCharacter(low, set), true};
}

std::optional<std::uint8_t> ControlCodeOf(std::uint8_t byte, CharacterTable table, bool upperControlsPrintable) {
  const auto low = static_cast<std::uint8_t>(byte & 0x7f);
  if (byte < 128) return IsControl(byte) ? std::optional<std::uint8_t>(byte) : std::nullopt;
  if (!IsControl(low)) return std::nullopt;
  if (table == CharacterTable::kItalic) return low;
  // Code page 437's 255 is a blank; 128 to 159 are letters unless ESC "7" made
  // them control codes.
  if (byte == 255 || upperControlsPrintable) return std::nullopt;
  return low;
}

}  // namespace printer
