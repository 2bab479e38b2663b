#pragma once
#include <array>
#include <cstdint>

namespace printer {

// A character of the 9-pin font: nine dot columns, each a mask of the nine
// pins (bit 0 the top pin). Capitals stand on pins 1 to 7; descenders use
// pins 8 and 9.
inline constexpr int kGlyphColumns = 9;
inline constexpr int kGlyphRows = 9;
using Glyph = std::array<std::uint16_t, kGlyphColumns>;

// The glyph for a byte: ASCII 32 to 126 have their own; every other byte gets
// the placeholder, a crossed box, so that nothing sent is lost from sight.
const Glyph& GlyphFor(std::uint8_t code);
bool HasGlyph(std::uint8_t code);

}  // namespace printer
