#include "printer/composition.h"

#include <algorithm>
#include <iterator>

#include "platform/text_codec.h"

namespace printer {
namespace {

struct Composition {
  char32_t base;
  char32_t mark;
  char32_t composed;
};

// Every letter of code page 437's upper half and of the international sets
// whose canonical decomposition is a letter and one combining mark, from
// the Unicode Character Database (UnicodeData.txt, field 5). Only these need
// composing: any other composed letter is missing from every table alike.
// Sorted by base and mark.
constexpr Composition kCompositions[] = {
    {U'\u0041', U'\u0308', U'\u00C4'},  // latin capital letter a with diaeresis
    {U'\u0041', U'\u030A', U'\u00C5'},  // latin capital letter a with ring above
    {U'\u0043', U'\u0327', U'\u00C7'},  // latin capital letter c with cedilla
    {U'\u0045', U'\u0301', U'\u00C9'},  // latin capital letter e with acute
    {U'\u004E', U'\u0303', U'\u00D1'},  // latin capital letter n with tilde
    {U'\u004F', U'\u0308', U'\u00D6'},  // latin capital letter o with diaeresis
    {U'\u0055', U'\u0308', U'\u00DC'},  // latin capital letter u with diaeresis
    {U'\u0061', U'\u0300', U'\u00E0'},  // latin small letter a with grave
    {U'\u0061', U'\u0301', U'\u00E1'},  // latin small letter a with acute
    {U'\u0061', U'\u0302', U'\u00E2'},  // latin small letter a with circumflex
    {U'\u0061', U'\u0308', U'\u00E4'},  // latin small letter a with diaeresis
    {U'\u0061', U'\u030A', U'\u00E5'},  // latin small letter a with ring above
    {U'\u0063', U'\u0327', U'\u00E7'},  // latin small letter c with cedilla
    {U'\u0065', U'\u0300', U'\u00E8'},  // latin small letter e with grave
    {U'\u0065', U'\u0301', U'\u00E9'},  // latin small letter e with acute
    {U'\u0065', U'\u0302', U'\u00EA'},  // latin small letter e with circumflex
    {U'\u0065', U'\u0308', U'\u00EB'},  // latin small letter e with diaeresis
    {U'\u0069', U'\u0300', U'\u00EC'},  // latin small letter i with grave
    {U'\u0069', U'\u0301', U'\u00ED'},  // latin small letter i with acute
    {U'\u0069', U'\u0302', U'\u00EE'},  // latin small letter i with circumflex
    {U'\u0069', U'\u0308', U'\u00EF'},  // latin small letter i with diaeresis
    {U'\u006E', U'\u0303', U'\u00F1'},  // latin small letter n with tilde
    {U'\u006F', U'\u0300', U'\u00F2'},  // latin small letter o with grave
    {U'\u006F', U'\u0301', U'\u00F3'},  // latin small letter o with acute
    {U'\u006F', U'\u0302', U'\u00F4'},  // latin small letter o with circumflex
    {U'\u006F', U'\u0308', U'\u00F6'},  // latin small letter o with diaeresis
    {U'\u0075', U'\u0300', U'\u00F9'},  // latin small letter u with grave
    {U'\u0075', U'\u0301', U'\u00FA'},  // latin small letter u with acute
    {U'\u0075', U'\u0302', U'\u00FB'},  // latin small letter u with circumflex
    {U'\u0075', U'\u0308', U'\u00FC'},  // latin small letter u with diaeresis
    {U'\u0079', U'\u0308', U'\u00FF'},  // latin small letter y with diaeresis
};
static_assert(std::is_sorted(std::begin(kCompositions), std::end(kCompositions), [](const auto& a, const auto& b) {
  return a.base != b.base ? a.base < b.base : a.mark < b.mark;
}));

}  // namespace

std::optional<char32_t> Composed(char32_t base, char32_t mark) {
  const auto* end = std::end(kCompositions);
  const auto* it = std::lower_bound(
      std::begin(kCompositions), end, Composition{base, mark, 0},
      [](const Composition& a, const Composition& b) { return a.base != b.base ? a.base < b.base : a.mark < b.mark; });
  if (it == end || it->base != base || it->mark != mark) return std::nullopt;
  return it->composed;
}

char32_t NextComposedCharacter(std::string_view text, std::size_t& pos) {
  char32_t cp = platform::NextCharacter(text, pos);
  while (pos < text.size()) {
    std::size_t next = pos;
    const auto composed = Composed(cp, platform::NextCharacter(text, next));
    if (!composed) break;
    cp = *composed;
    pos = next;
  }
  return cp;
}

}  // namespace printer
