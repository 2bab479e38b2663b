#pragma once
#include <cstddef>
#include <optional>
#include <string_view>

namespace printer {

// The canonical composition of a letter and a combining mark that follows
// it (the NFC form), for the letters the printer's tables can hold; none
// for any other pair.
std::optional<char32_t> Composed(char32_t base, char32_t mark);

// The character of decoded text (platform/text_codec.h) that starts at
// text[pos], with the combining marks after it composed into it as far as
// Composed goes; pos moves past them all.
char32_t NextComposedCharacter(std::string_view text, std::size_t& pos);

}  // namespace printer
