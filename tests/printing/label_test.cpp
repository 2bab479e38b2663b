/*
 * Runs LabelJob inside a test rig and compares the exact bytes it prints with streams put together
 * by the helpers here. A test writes its files and adjusts the record before it calls Start, which
 * queues the keystrokes and may name another output; the job then gets the resulting state. A full
 * stream is the form length once, then the lineup labels, then the labels, each closed by a form
 * feed. Tests of error boxes also check the screen, the menu choice or the keys left over.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "printing/print_jobs.h"
#include "printing/print_rig.h"

namespace printing {
namespace {

using print_test::kBandSpacing;
using print_test::kCompressedOn;
using print_test::kCrLf;
using print_test::kDc2;
using print_test::kFormFeed;
using print_test::kPlain;
using print_test::Lines;
using print_test::Repeat;
using print_test::Rig;
using print_test::RunsOutOfKeys;
using print_test::SameStream;
using print_test::SteppedBand;
using print_test::SteppedLogo;

// The closing form feed is part of the string, so repeating it gives whole lineup labels, one per
// form.
const std::string kLineupLabel = "First line of Label     \r\nAlign Form - Press Enter\r\nVellumate Program\r\n\x0c";

// ESC C counts lines at the spacing in force, so ESC 0 (1/8 inch) has to come first: a 1.5-inch
// label is 1.5 * 8 = 12 lines. The codes after it set the spacing to 12/72 inch, the same as 1/6.
// The result is 10 bytes long.
std::string FormLength(int lines) {
  return std::string("\x1b\x30\x1b\x43") + static_cast<char>(lines) + "\x1b\x41\x0c\x1b\x32";
}

// One label of a SteppedLogo with the label lines beside the first ten bands
// in the Compressed style, and what follows the bands.
std::string Label(int bands, const std::vector<std::string>& side, const std::string& underLogo = "") {
  // side is indexed unchecked and needs at least min(bands, 10) entries; surplus ones are ignored,
  // so a one-band case may pass ten. The form feed is left to the caller.
  std::string out = kBandSpacing + kPlain;
  for (int b = 1; b <= bands; ++b) {
    out += SteppedBand(b);
    if (b <= 10) out += kCompressedOn + side[static_cast<std::size_t>(b - 1)];
    out += kCrLf;
  }
  return out + underLogo + kDc2;
}

// With no lineup labels the alignment question does not come up, so a test needs keys only when it
// asks for such labels or provokes an error box.
struct LabelRig : Rig {
  LabelRig(int bands = 1) {
    dir.Write("QUODLINE.PTN", SteppedLogo(bands));
    dir.Write("QUODLINE.LBL", Lines({"FRAGILE"}));
    record.LineupLabels = 0;
  }
};

TEST(Label, OneLabelWithItsFormLength) {
  LabelRig rig;
  rig.record.LabelSize = 1.5;
  LabelJob(rig.Start(), rig.jobs);
  EXPECT_TRUE(SameStream(rig.Printed(), FormLength(12) + kBandSpacing + kPlain + SteppedBand(1) + kCompressedOn +
                                            "FRAGILE" + kCrLf + kDc2 + kFormFeed));
  EXPECT_EQ(rig.state->windows.Depth(), 0u);
}

TEST(Label, CopiesBandsAndTheReturnAddress) {
  struct Case {
    const char* what;
    int bands, count;
    bool envUnderLogo;
    int returnStyle;
    std::string labelFile;
    std::vector<std::string> side;
    std::string underLogo;
  };
  const std::vector<std::string> tenBlanksButFirst = {"FRAGILE", " ", " ", " ", " ", " ", " ", " ", " ", " "};
  std::vector<std::string> eleven;
  for (int i = 1; i <= 11; ++i) eleven.push_back("info " + std::to_string(i));
  const std::vector<std::string> ten(eleven.begin(), eleven.begin() + 10);
  // The return-address file has two lines but six are printed, each missing one as a single blank.
  const std::string returnLines = Lines({"Jane", "Row 12", " ", " ", " ", " "});
  // Miniature is condensed subscript at 15/216-inch spacing, and all three settings are taken back
  // after the address. An empty logo still sends its opening codes, DC2 and a form feed for every
  // copy.
  const Case cases[] = {
      {"three copies", 1, 3, false, 3, Lines({"FRAGILE"}), tenBlanksButFirst, ""},
      {"twelve bands", 12, 1, false, 3, Lines(eleven), ten, ""},
      {"return address in Normal", 2, 1, true, 2, Lines({"FRAGILE"}), tenBlanksButFirst,
       kPlain + "\x1b\x32\x12" + returnLines + kDc2},
      {"return address in Miniature", 1, 2, true, 3, Lines({"FRAGILE"}), tenBlanksButFirst,
       kPlain + "\x0f\x1b\x53\x01\x1b\x33\x0f" + returnLines + "\x12\x1b\x54\x1b\x32"},
      {"empty label file", 2, 1, false, 3, "", {" ", " "}, ""},
      {"empty logo", 0, 2, false, 3, Lines({"FRAGILE"}), {}, ""},
  };
  for (const Case& c : cases) {
    LabelRig rig(c.bands);
    rig.dir.Write("QUODLINE.LBL", c.labelFile);
    rig.dir.Write("QUODLINE.ENV", Lines({"Jane", "Row 12"}));
    rig.record.LabelCount = static_cast<std::int16_t>(c.count);
    rig.record.EnvUnderLogo = c.envUnderLogo;
    rig.record.ReturnStyle = static_cast<std::int16_t>(c.returnStyle);
    LabelJob(rig.Start(), rig.jobs);
    // The form length stands outside Repeat because it is sent once per job, not per copy.
    EXPECT_TRUE(
        SameStream(rig.Printed(), FormLength(8) + Repeat(Label(c.bands, c.side, c.underLogo) + kFormFeed, c.count)))
        << c.what;
  }
}

TEST(Label, LineupPassesRepeatUntilTheAnswerIsYes) {
  struct Case {
    int lineup;
    std::string keys;
    int passes;
  };
  // Only an answer starting with y or Y in these cases ends the passes. In the last one Enter, x
  // and N each cause another pass before Y, so 3 lineup labels * 4 passes = 12 are expected.
  for (const Case& c : {Case{2, "n\ry\r", 2}, {1, "Yes\r", 1}, {3, "\rx\rN\rY\r", 4}}) {
    LabelRig rig;
    rig.record.LineupLabels = static_cast<std::int16_t>(c.lineup);
    rig.record.LabelCount = 2;
    LabelJob(rig.Start(c.keys), rig.jobs);
    const std::string label = Label(1, {"FRAGILE", " ", " ", " ", " ", " ", " ", " ", " ", " "}) + kFormFeed;
    EXPECT_TRUE(SameStream(rig.Printed(), FormLength(8) + Repeat(kLineupLabel, c.lineup * c.passes) + label + label))
        << c.keys;
    EXPECT_FALSE(rig.KeysLeft()) << c.keys;
  }
}

TEST(Label, TheLineupQuestionWaitsWithTheLabelsPrinted) {
  LabelRig rig;
  rig.record.LineupLabels = 2;
  common::ProgramState& state = rig.Start("n\r");
  // The single "n" leads to a second pass, whose question finds no key. At that point 2 * 2 = 4
  // lineup labels must already be in the output file, or the user would be asked about labels
  // still held back.
  EXPECT_TRUE(RunsOutOfKeys([&] { LabelJob(state, rig.jobs); }));
  EXPECT_NE(testing_support::ScreenText(*rig.pc).find("Is label properly aligned (y or n)"), std::string::npos);
  EXPECT_NE(testing_support::ScreenText(*rig.pc).find("[ Printing ]"), std::string::npos);
  EXPECT_EQ(rig.dir.Read("LPT1.PRN"), FormLength(8) + Repeat(kLineupLabel, 4));
}

TEST(Label, ASpoolerPrintsTheLineupLabelsBeforeTheQuestion) {
  LabelRig rig;
  rig.record.LineupLabels = 1;
  const std::string out = rig.dir.File("spooled");
  // The command appends its input and then an end mark, so the marks show where one spooler run
  // stops. Each pass must be a run of its own, finished before the question; the form length goes
  // with the first run only.
  LabelJob(rig.Start("n\ry\r", "|cat >> '" + out + "'; echo '<end>' >> '" + out + "'"), rig.jobs);
  const std::string end = "<end>\n";
  const std::string label = Label(1, {"FRAGILE", " ", " ", " ", " ", " ", " ", " ", " ", " "}) + kFormFeed;
  EXPECT_TRUE(SameStream(testing_support::ReadFile(out),
                         FormLength(8) + kLineupLabel + end + kLineupLabel + end + label + end));
  EXPECT_FALSE(rig.KeysLeft());
}

TEST(Label, AbortAtTheRefusalBoxAsksNothingAboutTheAlignment) {
  LabelRig rig;
  rig.record.LineupLabels = 2;
  rig.record.LabelCount = 3;
  // /dev/full refuses every write, which brings up the error box that "a" answers. Running out of
  // keys afterwards would mean that the job had asked something more.
  common::ProgramState& state = rig.Start("a\r", "/dev/full");
  const std::string before = rig.Screen();
  EXPECT_FALSE(RunsOutOfKeys([&] { LabelJob(state, rig.jobs); }));
  EXPECT_EQ(rig.Screen(), before);
  EXPECT_EQ(state.windows.Depth(), 0u);
}

TEST(Label, MissingFiles) {
  {
    // Without the pattern not even the form length or a lineup label goes out, and one Enter is
    // enough for three copies.
    LabelRig rig;
    std::filesystem::remove(rig.dir.File("QUODLINE.PTN"));
    rig.record.LineupLabels = 2;
    rig.record.LabelCount = 3;
    common::ProgramState& state = rig.Start("\r");
    state.MenuChoice = "4";
    LabelJob(state, rig.jobs);
    EXPECT_EQ(rig.Printed(), "");
    EXPECT_EQ(state.MenuChoice, "9");
    EXPECT_FALSE(rig.KeysLeft());
  }
  {
    // The rig never writes a return-address file, so two files are missing here. With no keys the
    // job stops at the first box, which shows the order of the reports.
    LabelRig rig(2);
    std::filesystem::remove(rig.dir.File("QUODLINE.LBL"));
    rig.record.EnvUnderLogo = true;
    rig.record.ReturnStyle = 2;
    common::ProgramState& state = rig.Start();
    EXPECT_TRUE(RunsOutOfKeys([&] { LabelJob(state, rig.jobs); }));
    // The return-address file is reported first.
    EXPECT_EQ(testing_support::ScreenRow(*rig.pc, 12).substr(5, 37), "File - quodline.ENV - cannot be found");
  }
  {
    // Once both boxes are answered the label still prints, with a blank beside each band and six
    // blank address lines.
    LabelRig rig(2);
    std::filesystem::remove(rig.dir.File("QUODLINE.LBL"));
    rig.record.EnvUnderLogo = true;
    rig.record.ReturnStyle = 2;
    LabelJob(rig.Start("\r\r"), rig.jobs);
    EXPECT_TRUE(SameStream(
        rig.Printed(),
        FormLength(8) + Label(2, {" ", " "}, kPlain + "\x1b\x32\x12" + Repeat(" " + kCrLf, 6) + kDc2) + kFormFeed));
    EXPECT_FALSE(rig.KeysLeft());
  }
}

// Mailing labels: one label per address of the merge file.
struct MergeLabelRig : LabelRig {
  explicit MergeLabelRig(int bands) : LabelRig(bands) {
    // Every MailLines lines of the merge file make one address. The label file from LabelRig still
    // exists, but its text must not appear in these streams.
    common::WriteSpareSettings(record, {common::CharacterTable::Pc437, common::LabelSource::MergeFile});
    record.MailLines = 3;
  }
};

// A label of a SteppedLogo of logoBands bands with the address lines beside
// it; bands without dots carry the lines the logo has no band for.
std::string MergeLabel(int logoBands, const std::vector<std::string>& lines) {
  // The style code is sent beside each of the first ten bands even when no line is left, followed
  // by nothing rather than by a blank as in Label. The form feed is included here.
  std::string out = kBandSpacing + kPlain;
  const int bands = std::max(logoBands, static_cast<int>(lines.size()));
  for (int b = 1; b <= bands; ++b) {
    out += b <= logoBands ? SteppedBand(b) : print_test::Band();
    if (b <= 10)
      out += kCompressedOn + (b <= static_cast<int>(lines.size()) ? lines[static_cast<std::size_t>(b - 1)] : "");
    out += kCrLf;
  }
  return out + kDc2 + kFormFeed;
}

TEST(Label, MergeFileLabelsEveryAddressItsCopiesAfterTheLineup) {
  MergeLabelRig rig(3);
  rig.record.LabelCount = 2;
  rig.record.LineupLabels = 1;
  // The second address has an empty middle line, the third is cut short by
  // the end of the file.
  rig.dir.Write("QUODLINE.MRG", Lines({"Ann Lee", "1 Elm St", "Leeds", "Bob Roe", "", "York", "Cy Dunn"}));
  // Seven lines at three per address make three addresses. Empty lines are closed up, so York
  // moves to band 2. Two copies of each address follow one another, and the lineup question comes
  // once, before the first.
  LabelJob(rig.Start("y\r"), rig.jobs);
  const std::string ann = MergeLabel(3, {"Ann Lee", "1 Elm St", "Leeds"});
  const std::string bob = MergeLabel(3, {"Bob Roe", "York"});
  const std::string cy = MergeLabel(3, {"Cy Dunn"});
  EXPECT_TRUE(SameStream(rig.Printed(), FormLength(8) + kLineupLabel + ann + ann + bob + bob + cy + cy));
  EXPECT_FALSE(rig.KeysLeft());
}

TEST(Label, MergeFileAddressLongerThanTheLogoGoesOnBesideBlankBands) {
  MergeLabelRig rig(1);
  rig.record.MailLines = 4;
  rig.dir.Write("QUODLINE.MRG", Lines({"Ann Lee", "Flat 2", "1 Elm St", "Leeds"}));
  LabelJob(rig.Start(), rig.jobs);
  EXPECT_TRUE(SameStream(rig.Printed(), FormLength(8) + MergeLabel(1, {"Ann Lee", "Flat 2", "1 Elm St", "Leeds"})));
}

TEST(Label, MergeFileMissingOrEmptyPrintsNothing) {
  {
    MergeLabelRig rig(1);
    common::ProgramState& state = rig.Start("\r");
    state.MenuChoice = "4";
    LabelJob(state, rig.jobs);
    EXPECT_EQ(rig.Printed(), "");
    EXPECT_EQ(state.MenuChoice, "9");
    EXPECT_FALSE(state.FileFound);
    EXPECT_FALSE(rig.KeysLeft());
  }
  {
    // An empty merge file brings up no box: no key is queued, and the job must still return by
    // itself.
    MergeLabelRig rig(1);
    rig.dir.Write("QUODLINE.MRG", "");
    LabelJob(rig.Start(), rig.jobs);
    EXPECT_EQ(rig.Printed(), "");
  }
}

}  // namespace
}  // namespace printing
