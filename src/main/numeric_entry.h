#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

namespace mainprog {

// Strict conversion of what the user typed at a number prompt: optional
// blanks in front, an optional sign, then decimal digits and nothing else.
// A number that does not fit in 16 bits is refused like any other bad text.
std::optional<std::int16_t> ParseWholeNumber(std::string_view text);

// The same for a size in inches, which may carry a decimal fraction
// ("4.2", ".5", "3."); at least one digit is needed.
std::optional<double> ParseSize(std::string_view text);

// The form length counts in eighths of an inch, so a size keeps only its
// whole eighths.
double CutToEighths(double inches);

}  // namespace mainprog
