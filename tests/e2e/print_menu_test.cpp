// Whole-program runs of the three print jobs from the main menu.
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
using print_test::kSheetForm;
using print_test::Lines;
using print_test::Repeat;
using print_test::SameStream;
using testing_support::DumpLines;
using testing_support::RunHeadless;
using testing_support::TempDir;

// Two bands: a dot in column 1 of the first, column 2 of the second.
const std::string kLogo = print_test::SteppedLogo(2);
// The return address takes six lines: two of text here, so four of a single blank follow.
const std::string kReturnBlock = kPlain + "\x0f\x1b\x53\x01\x1b\x33\x0f" +
                                 Lines({"Jane Sample", "12 Printers Row", " ", " ", " ", " "}) + "\x12\x1b\x54\x1b\x32";

// Each address line stands beside its band on the same printed line, so the two-band logo carries
// two lines of text.
std::string Letterhead(const std::string& lineA, const std::string& lineB) {
  return kBandSpacing + kPlain + Band({{1, 64}}) + kCompressedOn + lineA + kCrLf + Band({{2, 64}}) + kCompressedOn +
         lineB + kCrLf + kDc2;
}

// SetUp writes no Quodline.def. Each test calls Settings before its run, because without that file
// the program would first ask about creating it and take the keys meant for the menu.
struct MenuRun : ::testing::Test {
  TempDir dir;
  void SetUp() override {
    dir.Write("QUODLINE.PTN", kLogo);
    dir.Write("QUODLINE.ADR", Lines({"Jane Sample", "12 Printers Row"}));
    dir.Write("QUODLINE.ENV", Lines({"Jane Sample", "12 Printers Row"}));
    dir.Write("QUODLINE.LBL", Lines({"FRAGILE"}));
  }
  template <typename Edit>
  void Settings(Edit&& edit) {
    dir.Write("Quodline.def", ControlFileBytes(edit));
  }
};

TEST_F(MenuRun, OptionTwoPrintsTheCopiesWithTheLetterAndItsPages) {
  Settings([](common::ControlRecord& r) {
    r.LetterheadCount = 2;
    r.PrintText = true;
    r.SkipLines = 1;
    r.LeftMargin = 4;
    r.TextName.Set("Letter.TXT");
  });
  dir.Write("letter.txt", Lines({"(logo)", "Dear Ann,", "!!QUODLINE!!", "(logo)", "Page two."}));
  const auto r = RunHeadless(dir, {}, "2\r0\r");
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  const std::string logo = Letterhead("Jane Sample", "12 Printers Row");
  // SkipLines 1 drops the first "(logo)". After the marker a blank line is printed and the second
  // "(logo)" stays, which agrees with SkipLines - 1 lines dropped there, 0 in this case. The form
  // feed ends the whole copy, not each of its pages.
  const std::string page = logo + kDc2 + "\x1b\x41\x0c\x1b\x32" + kDc2 + "    Dear Ann,\r\n" + kDc2 + kCompressedOn +
                           logo + kDc2 + "\x1b\x41\x0c\x1b\x32" + kDc2 + " \r\n    (logo)\r\n    Page two.\r\n" + kDc2 +
                           kFormFeed;
  EXPECT_TRUE(SameStream(r.printer, kSheetForm + kCrLf + page + page));
}

TEST_F(MenuRun, OptionTwoWithoutTheLogoIsRefused) {
  Settings([](common::ControlRecord& r) { r.PatternName.Set("missing"); });
  // The first Enter answers the report of the missing logo. Options 2 and 3 then come back to the
  // menu without a further key, so that the 0 can end the program.
  const auto r = RunHeadless(dir, {}, "\r2\r3\r0\r");
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  EXPECT_EQ(r.printer, "");
}

TEST_F(MenuRun, OptionThreeWithTypedAddressesAndPauses) {
  Settings([](common::ControlRecord& r) {
    r.MailLines = 2;
    r.MailColumn = 5;
    r.InsertFeeds = 2;
    r.EjectFeeds = 3;
    r.EnvelopeCount = 2;
    r.EnvelopeSize = 4.125;
  });
  // After the 3 comes one Enter for the pause, then the two lines of an address (MailLines 2), and
  // the same again for the second envelope.
  const auto r = RunHeadless(dir, {}, "3\r\rAnn\r1 Road\r\rBob\r2 Lane\r");
  // The keys run out at the menu, which is back with the entry blanked.
  EXPECT_EQ(r.exitCode, 3) << r.stderrText;
  const auto envelope = [](const std::string& name, const std::string& street) {
    return Repeat(kCrLf, 2) + "\x1b\x38" + kBandSpacing + Band({{1, 64}}) + kCrLf + Band({{2, 64}}) + kCrLf +
           kReturnBlock + Repeat(kCrLf, 2) + kDc2 + kCrLf + "     " + name + kCrLf + "     " + street + kCrLf +
           Repeat(kCrLf, 3) + kDc2 + kCrLf + kFormFeed;
  };
  // The form length is EnvelopeSize in lines of 1/8 inch: 4.125 x 8 = 33, sent as 0x21.
  EXPECT_TRUE(SameStream(r.printer, std::string("\x1b\x30\x1b\x43\x21\x1b\x41\x0c\x1b\x32") +
                                        envelope("Ann", "1 Road") + envelope("Bob", "2 Lane")));
  EXPECT_EQ(DumpLines(r.screen)[10],
            "│             Select Item Number:                                              │");
  // The cursor is given as column and row counted from 1, so row 11 is the line with index 10
  // above.
  EXPECT_EQ(DumpLines(r.attrs).back(), "cursor 35 11");
}

TEST_F(MenuRun, OptionThreeStopsAtThePauseWithTheEnvelopeBefore) {
  Settings([](common::ControlRecord& r) {
    r.MailSource = 1;
    r.MailLines = 2;
    r.InsertFeeds = 0;
    r.EjectFeeds = 0;
  });
  // MailSource 1 takes the addresses from this file, two lines for each envelope.
  dir.Write("quodline.mrg", Lines({"Ann", "1 Road", "Bob", "2 Lane"}));
  const auto r = RunHeadless(dir, {}, "3\r\r");
  EXPECT_EQ(r.exitCode, 3);
  const auto lines = DumpLines(r.screen);
  EXPECT_NE(lines[3].find("╒══════════════════[ Printing ]═══"), std::string::npos);
  EXPECT_NE(lines[5].find("│ Printing..... Please wait...      "), std::string::npos);
  EXPECT_NE(lines[7].find("│Please insert an envelope - Press Enter when ready... │"), std::string::npos);
  // The first envelope reached the printer before the pause.
  EXPECT_NE(r.printer.find(std::string(30, ' ') + "Ann\r\n" + std::string(30, ' ') + "1 Road\r\n"), std::string::npos);
  EXPECT_EQ(r.printer.find("Bob"), std::string::npos);
}

TEST_F(MenuRun, OptionFourWithLineupLabels) {
  Settings([](common::ControlRecord& r) {
    r.LineupLabels = 1;
    r.LabelCount = 2;
    r.LabelSize = 1.5;
    r.EnvUnderLogo = true;
  });
  // n prints the lineup label again and Y goes on, which gives two lineups and, with LabelCount 2,
  // two labels.
  const auto r = RunHeadless(dir, {}, "4\rn\rY\r0\r");
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  const std::string lineup = "First line of Label     \r\nAlign Form - Press Enter\r\nVellumate Program\r\n\x0c";
  // QUODLINE.LBL has one line, so the second band gets a single blank beside it. EnvUnderLogo adds
  // the return address below the bands.
  const std::string label = kBandSpacing + kPlain + Band({{1, 64}}) + kCompressedOn + "FRAGILE" + kCrLf +
                            Band({{2, 64}}) + kCompressedOn + " " + kCrLf + kReturnBlock + kDc2 + kFormFeed;
  // The form length again counts eighths of an inch: 1.5 x 8 = 12, so the 0x0c after ESC C is a
  // number and no form feed.
  EXPECT_TRUE(
      SameStream(r.printer, std::string("\x1b\x30\x1b\x43\x0c\x1b\x41\x0c\x1b\x32") + lineup + lineup + label + label));
}

TEST_F(MenuRun, OptionFourRunsWithoutTheLogoButPrintsNothing) {
  Settings([](common::ControlRecord& r) { r.PatternName.Set("missing"); });
  // The menu's check and the job each report the logo.
  const auto r = RunHeadless(dir, {}, "\r4\r\r0\r");
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  EXPECT_EQ(r.printer, "");
}

TEST_F(MenuRun, APrinterThatRefusesIsReportedAndTheMenuGoesOn) {
  Settings([](common::ControlRecord& r) { r.LetterheadCount = 1; });
  // The device fails when it is written to, the command behind | by its exit code. Both have to be
  // handled on the screen, with nothing on standard error.
  for (const char* target : {"/dev/full", "|exit 3"}) {
    // Retry once, then abort; then print again after answering abort.
    const auto r = RunHeadless(dir, {}, "2\rr\ra\r2\ra\r0\r", {std::string("QUODLINE_PRINTER=") + target});
    EXPECT_EQ(r.exitCode, 0) << target << r.stderrText;
    EXPECT_EQ(r.stderrText, "") << target;
  }
  // The box as the user sees it.
  const auto r = RunHeadless(dir, {}, "2\r", {"QUODLINE_PRINTER=/dev/full"});
  EXPECT_EQ(r.exitCode, 3);
  EXPECT_EQ(r.stderrText, "headless: out of keys\n");
  const auto lines = DumpLines(r.screen);
  ASSERT_EQ(lines.size(), 25u);
  EXPECT_NE(lines[10].find("│   ╒═══════════════[ Printer ERROR ]═══"), std::string::npos);
  EXPECT_NE(lines[12].find("│   │Printer - No space left on device      "), std::string::npos);
  EXPECT_NE(lines[14].find("│   │   Retry or Abort (r/a)?    "), std::string::npos);
}

}  // namespace
