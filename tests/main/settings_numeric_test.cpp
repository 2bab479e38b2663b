/*
 * Checks how text becomes a whole number or a decimal size, and how a size is cut to eighths. Each
 * test walks a table of inputs and expected results, where std::nullopt stands for refused text.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "main/numeric_entry.h"

namespace mainprog {
namespace {

// Blanks and one sign may come before the digits but nothing after them, so "  42" gives 42 and "1
// " is refused. The bounds are those of 16 bits: 32767 passes, 32768 does not.
TEST(NumericEntry, WholeNumbersConvertOnlyWhenTheWholeTextIsANumber) {
  struct Case {
    const char* text;
    std::optional<std::int16_t> value;
  };
  // clang-format off
  const Case cases[] = {
      {"0", 0},          {"999", 999},       {"  42", 42},        {"+7", 7},          {"-1", -1},
      {"007", 7},        {"32767", 32767},   {"-32768", -32768},  {"32768", std::nullopt},
      {"99999", std::nullopt},               {"", std::nullopt},  {" ", std::nullopt},
      {"-", std::nullopt},                   {"+", std::nullopt}, {"12a", std::nullopt},
      {"a12", std::nullopt},                 {"1 ", std::nullopt}, {"1 2", std::nullopt},
      {"- 1", std::nullopt},                 {"--1", std::nullopt}, {"1.0", std::nullopt},
      {"1e2", std::nullopt},                 {"0x10", std::nullopt},
  };
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(ParseWholeNumber(c.text), c.value) << '"' << c.text << '"';
}

// Digits on one side of the point are enough: ".5" and "3." pass, a lone "." does not.
TEST(NumericEntry, SizesTakeAPlainDecimalFraction) {
  struct Case {
    const char* text;
    std::optional<double> value;
  };
  // clang-format off
  const Case cases[] = {
      {"4.2", 4.2},     {"11.5", 11.5},  {"0", 0.0},          {".5", 0.5},        {"3.", 3.0},
      {" 1.25", 1.25},  {"-0.1", -0.1},  {"+2", 2.0},         {"12", 12.0},       {"", std::nullopt},
      {".", std::nullopt},              {"-.", std::nullopt}, {"1.2.3", std::nullopt},
      {"1e1", std::nullopt},            {"4,2", std::nullopt}, {"4.2 ", std::nullopt},
      {"inf", std::nullopt},            {"nan", std::nullopt}, {"x", std::nullopt},
  };
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(ParseSize(c.text), c.value) << '"' << c.text << '"';
}

TEST(NumericEntry, SizesKeepWholeEighthsOnly) {
  struct Case {
    double inches, kept;
  };
  // 4.2 * 8 is 33.6, cut to 33, and 33 / 8 is 4.125.
  for (const Case& c : {Case{4.2, 4.125}, {0.9, 0.875}, {0.125, 0.125}, {0.1, 0.0}, {11.99, 11.875}, {1.0, 1.0}}) {
    EXPECT_EQ(CutToEighths(c.inches), c.kept) << c.inches;
  }
  // -0.0 compares equal to 0.0, so the sign bit has to be looked at separately.
  EXPECT_FALSE(std::signbit(CutToEighths(-0.0)));
}

}  // namespace
}  // namespace mainprog
