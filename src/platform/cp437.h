#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace platform {

// Unicode code point of a code page 437 glyph as the PC draws it on screen
// (control codes show as their pictures: 1 is a smiley, 179 a vertical line).
char32_t Cp437ToUnicode(std::uint8_t ch);
// The code page 437 byte of a typed Unicode character, if the PC has one.
std::optional<std::uint8_t> UnicodeToCp437(char32_t cp);
void AppendUtf8(std::string& out, char32_t cp);

}  // namespace platform
