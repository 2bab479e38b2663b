#pragma once
#include <optional>

namespace printer {

// The canonical composition of a letter and a combining mark that follows
// it (the NFC form), for the letters the printer's tables can hold; none
// for any other pair.
std::optional<char32_t> Composed(char32_t base, char32_t mark);

}  // namespace printer
