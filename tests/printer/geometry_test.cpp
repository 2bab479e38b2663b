// Where the dots land: hand-built streams with answers known from the
// paper, the head and the pitches.
#include <gtest/gtest.h>

#include <algorithm>

#include "printer_rig.h"

namespace {

using namespace printer_test;

constexpr std::int64_t kInch = kAcrossPerInch;

std::vector<std::int64_t> Across(const RecordedPage& page) {
  std::vector<std::int64_t> xs;
  for (const auto& dot : page.dots) xs.push_back(dot.first);
  std::sort(xs.begin(), xs.end());
  xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
  return xs;
}

std::vector<std::int64_t> Down(const RecordedPage& page) {
  std::vector<std::int64_t> ys;
  for (const auto& dot : page.dots) ys.push_back(dot.second);
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
  return ys;
}

TEST(Geometry, BitImageColumnsLieAtTheirDensity) {
  struct Case {
    const char* name;
    std::string header;
    int perInch;
  };
  const Case cases[] = {
      {"ESC K", kEsc + "K", 60},
      {"ESC L", kEsc + "L", 120},
      {"ESC Y", kEsc + "Y", 120},
      {"ESC Z", kEsc + "Z", 240},
      {"ESC * 0", kEsc + "*" + Bytes({0}), 60},
      {"ESC * 1", kEsc + "*" + Bytes({1}), 120},
      {"ESC * 2", kEsc + "*" + Bytes({2}), 120},
      {"ESC * 3", kEsc + "*" + Bytes({3}), 240},
      {"ESC * 4", kEsc + "*" + Bytes({4}), 80},
      {"ESC * 5", kEsc + "*" + Bytes({5}), 72},
      {"ESC * 6", kEsc + "*" + Bytes({6}), 90},
      {"ESC * 7", kEsc + "*" + Bytes({7}), 144},
  };
  for (const Case& c : cases) {
    // The top pin in every column of 200.
    const Printout out = Print(Image(c.header, std::string(200, '\x80')));
    ASSERT_EQ(out.pages.size(), 1u) << c.name;
    const auto xs = Across(out.pages[0]);
    ASSERT_EQ(xs.size(), 200u) << c.name;
    for (std::size_t column = 0; column < xs.size(); ++column) {
      EXPECT_EQ(xs[column] * c.perInch, kLineStart * c.perInch + static_cast<std::int64_t>(column) * kInch)
          << c.name << " column " << column;
    }
    EXPECT_EQ(Down(out.pages[0]), std::vector<std::int64_t>{kTopPinCentre}) << c.name;
    EXPECT_TRUE(out.warnings.empty()) << c.name;
  }
}

TEST(Geometry, TheMostSignificantBitIsTheTopPinAndPinsAreAPinPitchApart) {
  const Printout out = Print(Image(kEsc + "L", Bytes({0x80, 0x01, 0xff})));
  ASSERT_EQ(out.pages.size(), 1u);
  const auto& dots = out.pages[0].dots;
  const std::int64_t column = kInch / 120;
  EXPECT_TRUE(dots.count({kLineStart, kTopPinCentre}));
  EXPECT_TRUE(dots.count({kLineStart + column, kTopPinCentre + 7 * kPinPitch}));
  EXPECT_EQ(dots.size(), 10u);
  for (int pin = 0; pin < 8; ++pin) EXPECT_TRUE(dots.count({kLineStart + 2 * column, kTopPinCentre + pin * kPinPitch}));
}

TEST(Geometry, BandsUnderSevenSeventySecondSpacingJoinWithoutGapOrOverlap) {
  // Two bands as the logo printers send them: bits 6 to 0 of every column,
  // each band ended by CR LF.
  const std::string band = Image(kEsc + "L", std::string(200, '\x7f'));
  const Printout out = Print(kEsc + "1" + band + kCrLf + band + kCrLf);
  ASSERT_EQ(out.pages.size(), 1u);
  const auto ys = Down(out.pages[0]);
  ASSERT_EQ(ys.size(), 14u);
  for (std::size_t i = 1; i < ys.size(); ++i) EXPECT_EQ(ys[i] - ys[i - 1], kPinPitch) << "row " << i;
  EXPECT_EQ(out.pages[0].dots.size(), 14u * 200u);
}

TEST(Geometry, FormLengthsFollowTheSpacingInForceOrTheInches) {
  struct Case {
    const char* name;
    std::string setup;
    std::int64_t length;  // in paper units down
  };
  const Case cases[] = {
      {"no form length", "", 11 * kDownPerInch},
      {"ESC 2 ESC C 66", kEsc + "2" + kEsc + "C" + Bytes({66}), 11 * kDownPerInch},
      {"ESC 1 ESC C 66", kEsc + "1" + kEsc + "C" + Bytes({66}), 66 * 7 * kDownPerInch / 72},
      {"ESC 0 ESC C 33", kEsc + "0" + kEsc + "C" + Bytes({33}), 4 * kDownPerInch + kDownPerInch / 8},
      {"ESC C 0 3", kEsc + "C" + Bytes({0, 3}), 3 * kDownPerInch},
      {"the label roll, ESC 0 ESC C 8", kEsc + "0" + kEsc + "C" + Bytes({8}), kDownPerInch},
      {"ESC @ back to 11 inches", kEsc + "C" + Bytes({0, 3}) + kEsc + "@", 11 * kDownPerInch},
  };
  for (const Case& c : cases) {
    const Printout out = Print(c.setup + "X" + kFormFeed + "X" + kFormFeed + "X");
    ASSERT_EQ(out.pages.size(), 3u) << c.name;
    for (const RecordedPage& page : out.pages) {
      EXPECT_EQ(page.height, c.length) << c.name;
      EXPECT_EQ(Down(page).front(), kTopPinCentre) << c.name << ": the X stands at the top of its form";
    }
  }
}

TEST(Geometry, AFormFeedLandsOnTheNextTopOfForm) {
  // Two lines down, the top of form is set there: the first page ends at
  // that line, and a form feed goes to the top of the next 2-inch form.
  const std::int64_t line = kDownPerInch / 6;
  const Printout out = Print("A" + kCrLf + kCrLf + kEsc + "C" + Bytes({0, 2}) + "B" + kCrLf + "C" + kFormFeed + "D");
  ASSERT_EQ(out.pages.size(), 3u);
  EXPECT_EQ(out.pages[0].height, 2 * line);
  EXPECT_EQ(out.pages[1].height, 2 * kDownPerInch);
  EXPECT_EQ(out.pages[2].height, 2 * kDownPerInch);
  EXPECT_EQ(Down(out.pages[1]).front(), kTopPinCentre);
  EXPECT_EQ(Down(out.pages[2]).front(), kTopPinCentre);
  EXPECT_EQ(Across(out.pages[2]).front(), Across(out.pages[1]).front()) << "the form feed returns the head";
  // Line feeds alone run on across the perforation onto the next form.
  const Printout fed = Print(kEsc + "C" + Bytes({0, 1}) + std::string(7, '\n') + "X");
  ASSERT_EQ(fed.pages.size(), 2u);
  EXPECT_EQ(Down(fed.pages[1]).front(), 7 * line - kDownPerInch + kTopPinCentre);
}

// A sheet on which nothing is printed when the stream ends is not ejected;
// blank sheets fed out in the middle of the stream are pages.
TEST(Geometry, TheLastPageEndsAtItsFullLengthAndABlankLastSheetIsNoPage) {
  struct Case {
    std::string stream;
    std::size_t pages;
  };
  const Case cases[] = {
      {"", 0},
      {"X", 1},
      {"X" + kFormFeed, 1},
      {"X" + kFormFeed + kCrLf, 1},  // a letter that ends with a form feed and a line end
      {"X" + kFormFeed + kFormFeed, 2},
      {"X" + kFormFeed + kFormFeed + kCrLf + kCrLf, 2},
      {"X" + kFormFeed + kCrLf + "Y", 2},
      {kFormFeed + kFormFeed + kFormFeed, 3},
      {kCrLf, 0},
      {std::string(66, '\n'), 1},  // exactly one form fed through: the head rests on the next top of form
      {std::string(67, '\n'), 1},
      {std::string(67, '\n') + "X", 2},
  };
  for (const Case& c : cases) {
    const Printout out = Print(c.stream);
    EXPECT_EQ(out.pages.size(), c.pages) << testing::PrintToString(c.stream);
    for (const RecordedPage& page : out.pages) EXPECT_EQ(page.height, 11 * kDownPerInch);
  }
}

TEST(Geometry, ALinePrintedAcrossThePerforationGoesOnOnTheNextPage) {
  // A 1-inch form, the head fed 204/216 inch down: pins 1 to 4 land on the
  // first page, pins 5 to 8 on the second.
  const Printout out = Print(kEsc + "C" + Bytes({0, 1}) + kEsc + "J" + Bytes({204}) + Image(kEsc + "L", "\xff"));
  ASSERT_EQ(out.pages.size(), 2u);
  const std::int64_t line = 204 * kDownPerInch / 216;
  std::vector<std::int64_t> first, second;
  for (int pin = 0; pin < 8; ++pin) {
    const std::int64_t y = line + kTopPinCentre + pin * kPinPitch;
    (y < kDownPerInch ? first : second).push_back(y < kDownPerInch ? y : y - kDownPerInch);
  }
  EXPECT_EQ(Down(out.pages[0]), first);
  EXPECT_EQ(Down(out.pages[1]), second);
  EXPECT_EQ(first.size(), 4u);
}

TEST(Geometry, TextLinesHaveTheWidthsOfTheirPitches) {
  struct Case {
    const char* name;
    std::string mode;
    std::int64_t characterWidth;  // paper units across
    int perLine;                  // characters in the 8-inch line
  };
  const Case cases[] = {
      {"pica", "", kInch / 10, 80},
      {"elite", kEsc + "M", kInch / 12, 96},
      {"condensed pica", "\x0f", kInch * 100 / 1716, 137},
      {"condensed elite", kEsc + "M\x0f", kInch / 20, 160},
      {"condensed by ESC SI", kEsc + "\x0f", kInch * 100 / 1716, 137},
      {"double-width pica", kEsc + "W1", kInch / 5, 40},
      {"double-width elite", kEsc + "M" + kEsc + "W" + Bytes({1}), kInch / 6, 48},
      {"one line double by SO", "\x0e", kInch / 5, 40},
  };
  for (const Case& c : cases) {
    // A bar at the start and after n characters.
    for (const int n : {1, 10, c.perLine - 1}) {
      const Printout out = Print(c.mode + "|" + std::string(static_cast<std::size_t>(n - 1), ' ') + "|");
      ASSERT_EQ(out.pages.size(), 1u) << c.name;
      const auto xs = Across(out.pages[0]);
      ASSERT_EQ(xs.size(), 2u) << c.name << " " << n;
      EXPECT_EQ(xs[1] - xs[0], n * c.characterWidth) << c.name << " after " << n;
      EXPECT_TRUE(out.warnings.empty()) << c.name;
    }
    // A full line fits; one character more goes on to the next line.
    const Printout full = Print(c.mode + std::string(static_cast<std::size_t>(c.perLine), '|'));
    EXPECT_EQ(Down(full.pages[0]).back(), kTopPinCentre + 6 * kPinPitch) << c.name;
    EXPECT_TRUE(full.warnings.empty()) << c.name;
    const Printout over = Print(c.mode + std::string(static_cast<std::size_t>(c.perLine + 1), '|'));
    EXPECT_GT(Down(over.pages[0]).back(), kTopPinCentre + 6 * kPinPitch) << c.name;
    ASSERT_EQ(over.warnings.size(), 1u) << c.name;
  }
}

TEST(Geometry, LineFeedReturnsToTheMarginAndCarriageReturnAloneStaysOnTheLine) {
  const std::int64_t line = kDownPerInch / 6;
  const Printout out = Print("|||\n|\r|");
  ASSERT_EQ(out.pages.size(), 1u);
  std::set<DotAt> tops;
  for (const auto& [x, y] : out.pages[0].dots) {
    if ((y - kTopPinCentre) % line == 0) tops.insert({x, y});
  }
  // "|" is drawn down the middle column of its cell, pins 1 to 7.
  const std::int64_t bar = kLineStart + 4 * (kInch / 120);
  const std::set<DotAt> expected = {{bar, kTopPinCentre},
                                    {bar + kInch / 10, kTopPinCentre},
                                    {bar + 2 * kInch / 10, kTopPinCentre},
                                    {bar, kTopPinCentre + line}};
  EXPECT_EQ(tops, expected);
}

// Where a bar lands after moves across: its dots stand in the middle column
// of its cell, one line below the other for each line fed.
TEST(Geometry, TabsMarginsAndPositionsMoveTheHeadAcross) {
  const std::int64_t pica = kInch / 10;
  const std::int64_t bar = 4 * (kInch / 120);
  const std::int64_t line = kDownPerInch / 6;
  struct Case {
    const char* name;
    std::string stream;
    std::int64_t across;  // of the last bar's cell
    std::int64_t lines;   // lines down from the first
  };
  const Case cases[] = {
      {"default tab stops every eight", "  \t|", kLineStart + 8 * pica, 0},
      {"the second default tab stop", "         \t|", kLineStart + 16 * pica, 0},
      {"tab stops set by ESC D", kEsc + "D" + Bytes({3, 30, 0}) + " \t\t|", kLineStart + 30 * pica, 0},
      {"backspace", "  \b|", kLineStart + pica, 0},
      {"left margin, and line feeds return to it", kEsc + "l" + Bytes({5}) + " \n|", kLineStart + 5 * pica, 1},
      {"right margin wraps the text", kEsc + "Q" + Bytes({10}) + std::string(10, ' ') + "|", kLineStart, 1},
      {"absolute position in 1/60 inch", kEsc + "$" + Bytes({30, 0}) + "|", kLineStart + kInch / 2, 0},
      {"relative position in 1/120 inch", "  " + kEsc + "\\" + Bytes({0xf4, 0xff}) + "|",
       kLineStart + 2 * pica - kInch / 10, 0},
      {"skip over the perforation", kEsc + "C" + Bytes({0, 1}) + kEsc + "N" + Bytes({2}) + "\n\n\n\n|", kLineStart, 6},
      {"ESC f feeds lines", kEsc + "f" + Bytes({1, 3}) + "|", kLineStart, 3},
  };
  for (const Case& c : cases) {
    const Printout out = Print(c.stream);
    ASSERT_FALSE(out.pages.empty()) << c.name;
    EXPECT_TRUE(out.warnings.size() <= 1) << c.name;
    // The bar is all there is to see: the lowest dot of the last page.
    const auto& page = out.pages.back();
    const std::int64_t pagesDown = static_cast<std::int64_t>(out.pages.size() - 1) * kDownPerInch / line;
    DotAt last{-1, -1};
    for (const auto& dot : page.dots) {
      if (dot.second > last.second || (dot.second == last.second && dot.first > last.first)) last = dot;
    }
    EXPECT_EQ(last.first, c.across + bar) << c.name;
    EXPECT_EQ((last.second - kTopPinCentre - 6 * kPinPitch) / line + pagesDown, c.lines) << c.name;
  }
}

TEST(Geometry, EmphasisPrintsEachDotAgainToTheRightAndDoubleStrikeLower) {
  const RecordedPage plain = Print("H").pages.at(0);
  struct Case {
    const char* name;
    std::string on;
    std::int64_t across;
    std::int64_t down;
  };
  const Case cases[] = {
      {"emphasised", kEsc + "E", kInch / 120, 0},
      {"double-strike", kEsc + "G", 0, kDownPerInch / 216},
  };
  for (const Case& c : cases) {
    std::set<DotAt> expected = plain.dots;
    for (const auto& [x, y] : plain.dots) expected.insert({x + c.across, y + c.down});
    EXPECT_EQ(Print(c.on + "H").pages.at(0).dots, expected) << c.name;
    EXPECT_EQ(Print(c.on + kEsc + "@" + "H").pages.at(0).dots, plain.dots) << c.name << " reset by ESC @";
  }
  // The plain print sequence switches both off again.
  EXPECT_EQ(Print(kEsc + "E" + kEsc + "G" + kEsc + "H" + kEsc + "F" + kEsc + "W0" + "H").pages.at(0).dots, plain.dots);
}

TEST(Geometry, EveryStyleLeavesItsMarkAndOtherBytesPrintAPlaceholder) {
  const RecordedPage plain = Print("Ag").pages.at(0);
  const std::string styles[] = {kEsc + "4", kEsc + "x1", kEsc + "S" + Bytes({0}), kEsc + "S" + Bytes({1}), kEsc + "-1"};
  for (const std::string& style : styles) {
    EXPECT_NE(Print(style + "Ag").pages.at(0).dots, plain.dots) << testing::PrintToString(style);
  }
  // Small scripts are half height: superscript in the upper half of the
  // line, subscript in the lower.
  const auto super = Down(Print(kEsc + "S" + Bytes({0}) + "A").pages.at(0));
  const auto sub = Down(Print(kEsc + "S" + Bytes({1}) + "A").pages.at(0));
  EXPECT_EQ(super.back() - super.front(), 3 * kPinPitch);
  EXPECT_EQ(sub.back() - sub.front(), 3 * kPinPitch);
  EXPECT_GT(sub.front(), super.back());
  // Descenders reach the two lower pins.
  EXPECT_EQ(Down(plain).back(), kTopPinCentre + 8 * kPinPitch);
  for (const int byte : {1, 6, 28, 31}) {
    const Printout out = Print(Bytes({byte}));
    ASSERT_EQ(out.pages.size(), 1u) << byte;
    EXPECT_GT(out.pages[0].dots.size(), 10u) << byte;
    ASSERT_EQ(out.warnings.size(), 1u) << byte;
    EXPECT_NE(out.warnings[0].text.find("placeholder"), std::string::npos);
  }
  for (int code = 33; code < 127; ++code) {
    EXPECT_FALSE(Print(Bytes({code})).pages.at(0).dots.empty()) << code;
  }
}

}  // namespace
