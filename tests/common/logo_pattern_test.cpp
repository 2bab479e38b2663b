#include "common/logo_pattern.h"

#include <gtest/gtest.h>

#include "printing/print_rig.h"

namespace common {
namespace {

using print_test::Band;
using print_test::kCrLf;
using print_test::Rig;
using print_test::SameStream;

constexpr const char* kTooWide = "   Your logo is bigger than 200 characters across";

// The band loop over the pattern file without side text, as the envelope
// prints it: the bands with their line ends, nothing else.
std::string BandsOf(const std::string& pattern, std::string* screen = nullptr) {
  Rig rig;
  rig.dir.Write("QUODLINE.PTN", pattern);
  ProgramState& state = rig.Start();
  OpenPatternFile(state);
  EXPECT_TRUE(state.FileFound);
  PrintingNotice(state);
  PatternFileSource source(state.patternFile);
  PrintLogoBands(state, source, nullptr);
  if (screen) *screen = rig.Screen();
  return rig.Printed();
}

int Count(const std::string& text, const std::string& piece) {
  int n = 0;
  for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
  return n;
}

TEST(PrintLogoBand, ColumnsCarryTheDotWeightsOfTheirLines) {
  struct Case {
    const char* what;
    std::string pattern;
    std::string bands;
  };
  const std::string seven = print_test::Repeat("#\r\n", 7);
  const Case cases[] = {
      {"empty file", "", ""},
      {"one line of two dots", "##\r\n", Band({{1, 64}, {2, 64}}) + kCrLf},
      {"one line without a line end", "##", Band({{1, 64}, {2, 64}}) + kCrLf},
      {"seven lines", seven, Band({{1, 127}}) + kCrLf},
      {"eight lines", seven + "#\r\n", Band({{1, 127}}) + kCrLf + Band({{1, 64}}) + kCrLf},
      {"fourteen lines", seven + seven, print_test::Repeat(Band({{1, 127}}) + kCrLf, 2)},
      {"each line its weight", "#\r\n #\r\n  #\r\n   #\r\n    #\r\n     #\r\n      #\r\n",
       Band({{1, 64}, {2, 32}, {3, 16}, {4, 8}, {5, 4}, {6, 2}, {7, 1}}) + kCrLf},
      {"blank lines and blanks give no dots", "\r\n  x  \r\n", Band({{3, 32}}) + kCrLf},
      {"Linux line ends", "#\n#\n", Band({{1, 96}}) + kCrLf},
      {"Ctrl-Z ends the file", "#\r\n\x1a#\r\n", Band({{1, 64}}) + kCrLf},
      {"control characters are dots", std::string("\t\x01\x7f\xff\0", 5) + "\r\n",
       Band({{1, 64}, {2, 64}, {3, 64}, {4, 64}, {5, 64}}) + kCrLf},
      {"a lone carriage return ends a line", "#\r#\r#", Band({{1, 112}}) + kCrLf},
  };
  for (const Case& c : cases) EXPECT_TRUE(SameStream(BandsOf(c.pattern), c.bands)) << c.what;
}

TEST(PrintLogoBand, WideLinesAreReportedAndCutAt200Columns) {
  struct Case {
    std::size_t width;
    int messages;
  };
  for (const Case& c : {Case{200, 0}, {201, 1}, {210, 1}, {250, 1}, {400, 1}}) {
    std::string screen;
    const std::string line(c.width, '#');
    std::string expected = std::string("\x1b\x4c\xc8\x00", 4) + std::string(200, '\x60') + kCrLf;
    EXPECT_TRUE(SameStream(BandsOf(line + "\r\n" + line + "\r\n", &screen), expected)) << c.width;
    // One message for every line that is too wide.
    EXPECT_EQ(Count(screen, kTooWide), 2 * c.messages) << c.width;
  }
}

TEST(PrintLogoBand, AUtf8LogoHasOneDotACharacterAsItsCodePageTwin) {
  // The block characters of code page 437 (219, 176, 178) and their UTF-8
  // forms; lines wider than 200 characters are reported and cut by
  // characters, not bytes.
  const std::string wide437(205, '\xDB');
  std::string wideUtf8;
  for (int i = 0; i < 205; ++i) wideUtf8 += "\xE2\x96\x88";
  const std::string cp437 = "\xDB\xB0\xB2#\r\n \xB0 \xB2\r\n" + wide437 + "\r\n";
  const std::string utf8 =
      "\xE2\x96\x88\xE2\x96\x91\xE2\x96\x93#\r\n \xE2\x96\x91 \xE2\x96\x93\r\n" + wideUtf8 + "\r\n";
  std::string screen437, screenUtf8;
  const std::string bands = BandsOf(cp437, &screen437);
  EXPECT_TRUE(SameStream(BandsOf(utf8, &screenUtf8), bands));
  EXPECT_TRUE(SameStream(BandsOf("\xEF\xBB\xBF" + utf8), bands));
  EXPECT_EQ(Count(screenUtf8, kTooWide), 1);
  EXPECT_EQ(screenUtf8, screen437);
  std::string columns(200, '\x10');
  columns.replace(0, 4, "\x50\x70\x50\x70", 4);
  EXPECT_TRUE(SameStream(bands, std::string("\x1b\x4c\xc8\x00", 4) + columns + kCrLf));
}

TEST(PrintLogoBand, ThePatternFileBandByBandOverLargeAndBinaryFiles) {
  // A logo of 1000 lines: 143 bands, the last one holding lines 995 to 1000.
  std::string pattern;
  for (int i = 0; i < 1000; ++i) pattern += "#\r\n";
  const std::string printed = BandsOf(pattern);
  EXPECT_TRUE(SameStream(printed, print_test::Repeat(Band({{1, 127}}) + kCrLf, 142) + Band({{1, 126}}) + kCrLf));

  // Random bytes as a logo: every band is whole, and the stream is bands only.
  std::string binary;
  for (int i = 0; i < 20000; ++i) binary += static_cast<char>((i * 7919 + 13) % 256 == 26 ? 27 : (i * 7919 + 13) % 256);
  const std::string bands = BandsOf(binary);
  ASSERT_FALSE(bands.empty());
  ASSERT_EQ(bands.size() % 206, 0u);
  for (std::size_t at = 0; at < bands.size(); at += 206) {
    ASSERT_EQ(bands.substr(at, 4), std::string("\x1b\x4c\xc8\x00", 4)) << at;
    ASSERT_EQ(bands.substr(at + 204, 2), kCrLf) << at;
    for (std::size_t k = 4; k < 204; ++k) ASSERT_LT(static_cast<unsigned char>(bands[at + k]), 128u);
  }
}

// Lines from memory that end the way the logo editor's text does: the end is
// known only once the last line has been taken.
class FlagSource : public LogoLineSource {
 public:
  explicit FlagSource(std::vector<std::string> lines) : lines_(std::move(lines)) {}
  bool AtEnd() override { return atEnd_; }
  std::string NextLine() override {
    std::string line = next_ < lines_.size() ? lines_[next_] : "";
    atEnd_ = ++next_ >= lines_.size();
    return line;
  }

 private:
  std::vector<std::string> lines_;
  std::size_t next_ = 0;
  bool atEnd_ = false;
};

TEST(PrintLogoBands, AnotherLineSourceDrivesTheSameLoopAndSideText) {
  Rig rig;
  ProgramState& state = rig.Start();
  // Fourteen lines and an empty last piece after the final line end: a third,
  // blank band.
  std::vector<std::string> lines(14, "#");
  lines.push_back("");
  FlagSource source(lines);
  std::vector<int> sideBands;
  PrintLogoInNotice(
      state, source,
      [&](int band) {
        sideBands.push_back(band);
        state.printer.Send("<" + std::to_string(band) + ">");
      },
      [&] { state.printer.Send("end"); });
  EXPECT_TRUE(SameStream(rig.Printed(), print_test::kBandSpacing + print_test::kPlain + Band({{1, 127}}) + "<1>" +
                                            kCrLf + Band({{1, 127}}) + "<2>" + kCrLf + Band() + "<3>" + kCrLf + "end"));
  EXPECT_EQ(sideBands, (std::vector<int>{1, 2, 3}));
  // The notice is closed again.
  EXPECT_EQ(state.windows.Depth(), 0u);
}

TEST(OpenPatternFile, FindsTheFileInAnyCaseAndReportsAMissingOne) {
  {
    Rig rig;
    rig.dir.Write("QuodLine.Ptn", "#");
    ProgramState& state = rig.Start();
    OpenPatternFile(state);
    EXPECT_TRUE(state.FileFound);
    EXPECT_TRUE(state.patternFile.IsOpen());
  }
  {
    Rig rig;
    rig.record.PatternName.Set("logo");
    ProgramState& state = rig.Start();
    EXPECT_TRUE(print_test::RunsOutOfKeys([&] { OpenPatternFile(state); }));
    EXPECT_FALSE(state.FileFound);
    EXPECT_EQ(testing_support::ScreenRow(*rig.pc, 8).substr(24, 16), "[ File ERROR ]\xcd\xcd");
    EXPECT_EQ(testing_support::ScreenRow(*rig.pc, 10).substr(10, 34), "File - logo.PTN - cannot be found ");
  }
  {
    Rig rig;
    ProgramState& state = rig.Start("\r");
    state.console.TextColor(2);
    OpenPatternFile(state);
    EXPECT_FALSE(state.FileFound);
    EXPECT_FALSE(rig.KeysLeft());
    EXPECT_EQ(state.console.TextAttr() & 0x0F, 14);
    // A file that is not open is at its end: no band.
    PatternFileSource source(state.patternFile);
    PrintLogoBands(state, source, nullptr);
    EXPECT_EQ(rig.Printed(), "");
  }
}

}  // namespace
}  // namespace common
