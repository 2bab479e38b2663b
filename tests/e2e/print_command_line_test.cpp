// Whole-program runs of the jobs that the command line starts.
#include <gtest/gtest.h>

#include "printing/print_rig.h"

namespace {

using print_test::Band;
using print_test::ControlFileBytes;
using print_test::kBandSpacing;
using print_test::kCompressedOn;
using print_test::kCrLf;
using print_test::kDc2;
using print_test::kFormFeed;
using print_test::kPlain;
using print_test::Lines;
using print_test::Repeat;
using print_test::SameStream;
using testing_support::DumpLines;
using testing_support::RunHeadless;
using testing_support::TempDir;

// Seven logo rows that begin with # make one band whose first column has all seven dots set:
// 64+32+16+8+4+2+1 = 127.
const std::string kLetterhead = kBandSpacing + kPlain + Band({{1, 127}}) + kCompressedOn + "Jane Sample" + kCrLf + kDc2;
const std::string kTextStart = kDc2 + "\x1b\x41\x0c\x1b\x32" + kDc2;

const std::string kInsertFeeds = Repeat(kCrLf, 9);
const std::string kMailStyleOff = kDc2 + kCrLf;

// An envelope of the one-band logo with the default settings but the mailing
// column.
std::string Envelope(const std::vector<std::string>& mail) {
  // The return address fills six lines, so the one name is followed by five lines of a single
  // blank.
  std::string out = "\x1b\x38" + kBandSpacing + Band({{1, 127}}) + kCrLf + kPlain + "\x0f\x1b\x53\x01\x1b\x33\x0f" +
                    Lines({"Jane Sample", " ", " ", " ", " ", " "}) + "\x12\x1b\x54\x1b\x32" + Repeat(kCrLf, 2) + kDc2 +
                    kCrLf;
  // The two blanks are MailColumn 2 from the fixture's control file.
  for (const std::string& line : mail) out += "  " + line + kCrLf;
  return out + Repeat(kCrLf, 10);
}

// The settings differ on purpose from the expected output: L prints one letterhead in spite of
// LetterheadCount 3, and prints its letter although PrintText is false; E prints one envelope for
// each address, not EnvelopeCount 2.
struct CommandLine : ::testing::Test {
  TempDir dir;
  void SetUp() override {
    dir.Write("quodline.ptn", Repeat("#\r\n", 7));
    dir.Write("quodline.adr", Lines({"Jane Sample"}));
    dir.Write("quodline.env", Lines({"Jane Sample"}));
    // Five lines for the logo's space, then the letter; a second letter after
    // the page marker.
    // clang-format off
    dir.Write("letter.txt", Lines({"", "", "", "", "", "1 May", "", "Mr A", "1 Road", "", "Dear A,", "!!QUODLINE!!",
                                   "", "", "", "", "2 May", "", "Ms B", "2 Lane", "", "Dear B,"}));
    // clang-format on
    dir.Write("Quodline.def", ControlFileBytes([](common::ControlRecord& r) {
                r.LetterheadCount = 3;
                r.EnvelopeCount = 2;
                r.MailColumn = 2;
                r.PrintText = false;
              }));
  }
};

// The first letter loses its five leading lines. After the marker the expected text agrees with
// one blank line printed and four lines dropped, so the four empty lines there give one blank line
// before "2 May". The letterhead is repeated between the letters without a form feed.
const std::string kLetterText = " 1 May\r\n \r\n Mr A\r\n 1 Road\r\n \r\n Dear A,\r\n" + kDc2 + kCompressedOn +
                                kLetterhead + kDc2 + "\x1b\x41\x0c\x1b\x32" + kDc2 +
                                " \r\n 2 May\r\n \r\n Ms B\r\n 2 Lane\r\n \r\n Dear B,\r\n" + kDc2;

TEST_F(CommandLine, LAloneAndLWithALetter) {
  struct Case {
    std::vector<std::string> args;
    std::string printed;
  };
  const Case cases[] = {
      {{"L"}, kLetterhead},
      {{"l", "letter.txt"}, kLetterhead + kTextStart + kLetterText},
      {{"M", "L", "LETTER.TXT"}, kLetterhead + kTextStart + kLetterText},
  };
  for (const Case& c : cases) {
    // Each case is compared with its own output alone, not with what the run before left in the
    // file.
    std::filesystem::remove(dir.File("LPT1.PRN"));
    // No keys are supplied, so a job that paused would end with 3 instead of 0.
    const auto r = RunHeadless(dir, c.args, "");
    EXPECT_EQ(r.exitCode, 0) << testing::PrintToString(c.args) << r.stderrText;
    // One letterhead, without form length or form feed; the screen is
    // cleared at the end.
    EXPECT_TRUE(SameStream(r.printer, c.printed)) << testing::PrintToString(c.args);
    for (const std::string& line : DumpLines(r.screen)) EXPECT_EQ(line, std::string(80, ' '));
  }
}

TEST_F(CommandLine, EWithALetterFindsEachInsideAddress) {
  // One Enter for the pause before each of the two envelopes. In the expected stream the nine
  // feeds for the second envelope come before the kMailStyleOff that follows the first.
  const auto r = RunHeadless(dir, {"E", "letter.txt"}, "\r\r");
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  EXPECT_TRUE(SameStream(r.printer, kInsertFeeds + Envelope({"Mr A", "1 Road"}) + kInsertFeeds + kMailStyleOff +
                                        Envelope({"Ms B", "2 Lane"}) + kMailStyleOff));
  // The pause before the first envelope, as the user sees it.
  const auto waiting = RunHeadless(dir, {"E", "letter.txt"}, "");
  EXPECT_EQ(waiting.exitCode, 3);
  EXPECT_NE(waiting.screen.find("Please insert an envelope - Press Enter when ready..."), std::string::npos);
  EXPECT_NE(waiting.screen.find("Vellumate  3.0C"), std::string::npos);
}

TEST_F(CommandLine, TwoJobsInOneRun) {
  dir.Write("x", Lines({"text x"}));
  dir.Write("Y", Lines({"Mr Y", "Y Street"}));
  // The jobs run in the order of the parameters. "y" finds the file Y, and the single Enter is for
  // the one envelope, as L does not pause.
  const auto r = RunHeadless(dir, {"L", "x", "E", "y"}, "\r");
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  // SkipLines 5 leaves nothing of the short text x.
  EXPECT_TRUE(SameStream(
      r.printer, kLetterhead + kTextStart + kDc2 + kInsertFeeds + Envelope({"Mr Y", "Y Street"}) + kMailStyleOff));
}

// Nothing printed is a failure, said on standard error.
TEST_F(CommandLine, AMissingLogoPrintsNothing) {
  std::filesystem::remove(dir.File("quodline.ptn"));
  const auto r = RunHeadless(dir, {"L", "letter.txt", "E"}, "\r\r");
  EXPECT_EQ(r.exitCode, 1) << r.stderrText;
  EXPECT_EQ(r.stderrText,
            "Nothing printed: quodline.PTN cannot be found\nNothing printed: quodline.PTN cannot be found\n");
  EXPECT_EQ(r.printer, "");
}

}  // namespace
