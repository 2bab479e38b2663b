// The number prompts' parser against the grammar it promises: blanks, an
// optional sign, then digits (and for a size one optional decimal point)
// and nothing else; a whole number must fit in 16 bits, a size is the
// correctly rounded value of its digits.
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>

#include "fuzz/fuzz_check.h"
#include "main/numeric_entry.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

struct Shape {
  bool valid = false;
  bool negative = false;
  std::string digits;  // the whole part's digits
  bool hasPoint = false;
  std::string fraction;
  std::size_t signedStart = 0;  // where the sign or the first digit stands
};

Shape ShapeOf(std::string_view text) {
  Shape s;
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  s.signedStart = i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) s.negative = text[i++] == '-';
  while (i < text.size() && IsDigit(text[i])) s.digits += text[i++];
  if (i < text.size() && text[i] == '.') {
    s.hasPoint = true;
    ++i;
    while (i < text.size() && IsDigit(text[i])) s.fraction += text[i++];
  }
  s.valid = i == text.size() && !(s.digits.empty() && s.fraction.empty());
  return s;
}

std::optional<long> WholeValue(const Shape& s) {
  if (!s.valid || s.hasPoint) return std::nullopt;
  long value = 0;
  for (char c : s.digits) {
    value = value * 10 + (c - '0');
    if (value > 100000) return std::nullopt;
  }
  value = s.negative ? -value : value;
  if (value < -32768 || value > 32767) return std::nullopt;
  return value;
}

void CheckWholeNumber(std::string_view text) {
  const auto parsed = mainprog::ParseWholeNumber(text);
  const auto expected = WholeValue(ShapeOf(text));
  FUZZ_CHECK(parsed.has_value() == expected.has_value());
  if (parsed) FUZZ_CHECK(*parsed == *expected);
}

void CheckSize(std::string_view text) {
  const Shape shape = ShapeOf(text);
  const auto parsed = mainprog::ParseSize(text);
  if (!shape.valid) {
    FUZZ_CHECK(!parsed);
    return;
  }
  const std::string number(text.substr(shape.signedStart));
  errno = 0;
  const double expected = std::strtod(number.c_str(), nullptr);
  // Digits beyond what a double holds (overflow, or underflow to a tiny
  // value) may be refused; everything else is read.
  if (errno == ERANGE) return;
  FUZZ_CHECK(parsed.has_value());
  FUZZ_CHECK(*parsed == expected && std::signbit(*parsed) == std::signbit(expected));

  const double cut = mainprog::CutToEighths(*parsed);
  if (std::isfinite(*parsed * 8)) {
    FUZZ_CHECK(std::trunc(cut * 8) == cut * 8);
    FUZZ_CHECK(std::fabs(cut) <= std::fabs(*parsed));
    FUZZ_CHECK(std::fabs(*parsed - cut) < 0.125);
    FUZZ_CHECK(!std::signbit(cut) || cut < 0);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  CheckWholeNumber(text);
  CheckSize(text);
  return 0;
}
