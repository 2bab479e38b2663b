#pragma once
#include <array>
#include <cstdint>

namespace printer {

// A character of the 9-pin font: the twelve dot columns of a character cell,
// each a mask of the nine pins (bit 0 the top pin). Letters use the first
// nine columns and leave the rest as the gap to the next character; box
// drawing and blocks use all twelve, so that neighbours join. Capitals stand
// on pins 1 to 7; descenders use pins 8 and 9.
inline constexpr int kGlyphColumns = 12;
inline constexpr int kGlyphRows = 9;
using Glyph = std::array<std::uint16_t, kGlyphColumns>;

// The glyph of a character (a Unicode code point): ASCII, the characters of
// code page 437 and the national letters of the international sets have
// their own; anything else gets the placeholder, a crossed box, so that
// nothing sent is lost from sight.
const Glyph& GlyphFor(char32_t character);
bool HasGlyph(char32_t character);

}  // namespace printer
