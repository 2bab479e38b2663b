/*
 * Turns the text typed at a number prompt into a value, or into nothing when some part of it does
 * not fit the form. Both parsers let TakeSign strip the blanks and the sign, check the rest with
 * CountDigits and apply the sign at the end.
 */
#include "main/numeric_entry.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace mainprog {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Skips the leading blanks and the sign; true for a minus.
bool TakeSign(std::string_view& text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  if (text.empty() || (text.front() != '+' && text.front() != '-')) return false;
  const bool negative = text.front() == '-';
  text.remove_prefix(1);
  return negative;
}

std::size_t CountDigits(std::string_view text) {
  std::size_t n = 0;
  while (n < text.size() && IsDigit(text[n])) ++n;
  return n;
}

}  // namespace

std::optional<std::int16_t> ParseWholeNumber(std::string_view text) {
  const bool negative = TakeSign(text);
  if (text.empty() || CountDigits(text) != text.size()) return std::nullopt;
  long value = 0;
  for (char c : text) {
    value = value * 10 + (c - '0');
    // Stopping here keeps a long row of digits from overflowing. 32768 itself is let through for
    // the sake of -32768; without the minus the test below refuses it.
    if (value > 32768) return std::nullopt;
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<std::int16_t>::max()) return std::nullopt;
  return static_cast<std::int16_t>(value);
}

std::optional<double> ParseSize(std::string_view text) {
  const bool negative = TakeSign(text);
  const std::size_t whole = CountDigits(text);
  std::size_t fraction = 0;
  std::size_t length = whole;
  if (length < text.size() && text[length] == '.') {
    fraction = CountDigits(text.substr(length + 1));
    length += 1 + fraction;
  }
  // A lone point has no digits and is refused. In "4.2x" the length reaches 3 but the text has 4
  // characters, so that is refused too.
  if (whole + fraction == 0 || length != text.size()) return std::nullopt;
  // from_chars wants a digit first; a bare ".5" gets its zero.
  std::string digits(whole == 0 ? 1 : 0, '0');
  digits += text;
  double value = 0;
  const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (result.ec != std::errc() || result.ptr != digits.data() + digits.size()) return std::nullopt;
  return negative ? -value : value;
}

// Cuts toward zero: 4.2 times 8 is 33.6, cut to 33, which gives 4.125.
double CutToEighths(double inches) {
  // Adding 0 turns a negative zero into 0, so "-0" shows as 0.000.
  return std::trunc(inches * 8) / 8 + 0.0;
}

}  // namespace mainprog
