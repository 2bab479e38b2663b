#pragma once
#include <optional>
#include <string_view>

namespace printer {

// What the printer is sent for a character that none of its tables holds:
// a form of it in letters, digits, blanks and the signs . - ' " ( ) * / that
// every table has on the same codes, or nothing for a character that prints
// nothing. This is what no Unicode library gives; none for any other
// character (a letter with marks then prints as its base letter, anything
// else as '?').
std::optional<std::string_view> FallbackForm(char32_t cp);

}  // namespace printer
