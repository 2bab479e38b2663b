// A new user's first runs: an empty folder that leads to a logo and a
// letterhead, and the word the main menu says after every job.
#include <gtest/gtest.h>

#include <filesystem>

#include "printing/print_rig.h"

namespace {

namespace fs = std::filesystem;
using print_test::Band;
using print_test::ControlFileBytes;
using print_test::kBandSpacing;
using print_test::kCompressedOn;
using print_test::kCrLf;
using print_test::kDc2;
using print_test::kPlain;
using print_test::kSheetForm;
using print_test::Lines;
using print_test::SameStream;
using testing_support::DumpLines;
using testing_support::RunHeadless;
using testing_support::RunResult;
using testing_support::TempDir;

const std::string kF10("\0D", 2), kEscape("\x1b");
// The printer file of the printer menu, LPT1.PRN in the current directory,
// in place of the test's own printer.
const std::vector<std::string> kPrinterFile = {"QUODLINE_PRINTER="};

// Window row 11 of the main menu: screen row 12, inside the frame.
std::string LineRow(const RunResult& r) {
  const auto lines = DumpLines(r.screen);
  if (lines.size() != 25) return "(no screen)";
  const std::string& row = lines[11];
  const std::string frame = "│";
  if (!row.starts_with(frame) || !row.ends_with(frame)) return "(no frame) " + row;
  std::string inside = row.substr(frame.size(), row.size() - 2 * frame.size());
  while (!inside.empty() && inside.back() == ' ') inside.pop_back();
  return inside;
}

bool Shows(const RunResult& r, const std::string& text) { return r.screen.find(text) != std::string::npos; }

// A folder that holds only the sender's address, and quodline with the logo
// editor beside it.
struct NewFolder : ::testing::Test {
  TempDir dir;
  fs::path bin;
  void SetUp() override {
    bin = dir.Path() / "bin";
    fs::create_directories(bin);
    for (const auto& [from, to] : {std::pair{QUODLINE_BIN, "quodline"}, std::pair{QUODEDIT_BIN, "quodedit"}}) {
      fs::copy_file(from, bin / to);
      fs::permissions(bin / to, fs::perms::owner_all, fs::perm_options::add);
    }
    dir.Write("QUODLINE.ADR", Lines({"Jane Sample"}));
  }
  RunResult Run(const std::string& keys) {
    return RunHeadless(dir, {}, keys, kPrinterFile, (bin / "quodline").string());
  }
};

// "y" creates the control file; Enter closes the box that misses the logo.
const std::string kFirstStart = "y\r\r";

TEST_F(NewFolder, BeforeTheLogoExistsTheMenuSaysWhatHelps) {
  const RunResult refused = Run(kFirstStart + "2\r");
  EXPECT_EQ(refused.exitCode, 3) << refused.stderrText;
  EXPECT_EQ(LineRow(refused), "No logo quodline.PTN yet: 1 makes one, 5 names another");
  fs::remove(dir.File("Quodline.def"));

  // 0 leaves Program Variables (after the box and the save question), and
  // the main menu waits with nothing on its line row.
  const RunResult left = Run(kFirstStart + "5\r0\r\rn\r");
  EXPECT_EQ(left.exitCode, 3) << left.stderrText;
  EXPECT_FALSE(Shows(left, "[ Program Variables ]"));
  EXPECT_TRUE(Shows(left, "Select Item Number:"));
  EXPECT_EQ(LineRow(left), "");
  EXPECT_EQ(DumpLines(left.attrs).back(), "cursor 35 11");

  // An empty name leaves the pattern prompt: the Data File menu is back.
  const RunResult empty = Run("\r5\r1\r3\r\r");
  EXPECT_EQ(empty.exitCode, 3) << empty.stderrText;
  EXPECT_TRUE(Shows(empty, "[ Data File Variables ]"));
  EXPECT_FALSE(Shows(empty, "Enter New Pattern File Name"));
  EXPECT_FALSE(dir.Exists("LPT1.PRN"));
}

TEST_F(NewFolder, OneMakesTheLogoAndTwoPrintsTheLetterheadWithIt) {
  // Display/Edit, "Edit the Logo": the editor asks, shows the new file,
  // takes three dots and saves them with F10; back in the main menu the
  // letterhead prints. The editor, looking whether a key waits, may take
  // the key after F10 with it: an empty line that the menu would ignore.
  const RunResult r = Run(kFirstStart + "1\r2\r" + "\r###" + kF10 + "\r0\r2\r");
  EXPECT_EQ(r.exitCode, 3) << r.stderrText;
  EXPECT_EQ(dir.Read("QUODLINE.PTN"), "###\x1a") << r.screen;
  EXPECT_TRUE(SameStream(r.printer, kSheetForm + kCrLf + kBandSpacing + kPlain + Band({{1, 64}, {2, 64}, {3, 64}}) +
                                        kCompressedOn + "Jane Sample" + kCrLf + kDc2));
  EXPECT_EQ(LineRow(r), "1 letterhead sent to LPT1.PRN") << r.screen;
  // The next entry clears the line.
  const RunResult next = Run("7\r");
  EXPECT_EQ(LineRow(next), "");
}

// The data of the example jobs in a folder of their own.
struct Jobs : ::testing::Test {
  TempDir dir;
  void SetUp() override {
    dir.Write("QUODLINE.PTN", print_test::SteppedLogo(2));
    dir.Write("QUODLINE.ADR", Lines({"Jane Sample"}));
    dir.Write("QUODLINE.ENV", Lines({"Jane Sample"}));
    dir.Write("QUODLINE.LBL", Lines({"FRAGILE"}));
    dir.Write("QUODLINE.MRG", Lines({"Ann", "1 Road", "Bob", "2 Lane"}));
    dir.Write("Quodline.def", ControlFileBytes([](common::ControlRecord& r) {
                r.LetterheadCount = 3;
                r.EnvelopeCount = 2;
                r.MailSource = 1;
                r.MailLines = 2;
                r.PauseEach = false;
                r.LabelCount = 2;
                r.LineupLabels = 0;
              }));
  }
};

TEST_F(Jobs, EveryJobEndsWithAWordOnWhatWentWhere) {
  fs::create_directories(dir.Path() / ".config/quodline");
  struct Case {
    const char* what;
    std::string printer;  // the settings file's printer line
    std::vector<std::string> env;
    std::string keys;
    std::string line;
  };
  const std::vector<std::string> fileEnv = kPrinterFile;
  const Case cases[] = {
      {"letterheads to the file", "file", fileEnv, "2\r", "3 letterheads sent to LPT1.PRN"},
      {"envelopes of two runs", "file", fileEnv, "3\r", "4 envelopes sent to LPT1.PRN"},
      {"labels to the file", "file", fileEnv, "4\r", "2 labels sent to LPT1.PRN"},
      {"labels on the screen", "screen", fileEnv, "4\r" + kEscape, "Labels shown on the screen"},
      {"a printer that refuses, aborted",
       "file",
       {"QUODLINE_PRINTER=/dev/full"},
       "2\ra\r",
       "Printing aborted: /dev/full refused the letterhead job"},
  };
  for (const Case& c : cases) {
    dir.Write(".config/quodline/settings", "quodline settings 1\nprinter=" + c.printer + "\n");
    const RunResult r = RunHeadless(dir, {}, c.keys, c.env);
    EXPECT_EQ(r.exitCode, 3) << c.what << r.stderrText;
    EXPECT_EQ(LineRow(r), c.line) << c.what;
  }
}

TEST_F(Jobs, AMissingFileIsNamedAndTheRefusalAfterItToo) {
  fs::remove(dir.File("QUODLINE.MRG"));
  const RunResult missing = RunHeadless(dir, {}, "3\r\r", kPrinterFile);
  EXPECT_EQ(missing.exitCode, 3) << missing.stderrText;
  EXPECT_EQ(LineRow(missing), "Nothing printed: quodline.MRG cannot be found");
  EXPECT_EQ(missing.printer, "");
  // The merge file's failure refuses the jobs until it is there.
  const RunResult refused = RunHeadless(dir, {}, "3\r\r2\r", kPrinterFile);
  EXPECT_EQ(LineRow(refused), "quodline.MRG cannot be found: make it, or 5 names another");
  EXPECT_EQ(refused.printer, "");
}

// The command-line jobs say the same on standard error, and a job that
// could not do what it was asked fails.
TEST_F(Jobs, CommandLineJobsTellTheirLineAndFailWhenAFileIsMissing) {
  dir.Write("letter.txt", Lines({"", "", "", "", "", "Dear Ann,"}));
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> env;
    std::string keys;
    int exitCode;
    std::string stderrText;
  };
  const Case cases[] = {
      {{"L"}, kPrinterFile, "", 0, "1 letterhead sent to LPT1.PRN\n"},
      {{"L", "letter.txt"}, kPrinterFile, "", 0, "1 letterhead sent to LPT1.PRN\n"},
      {{"L", "nosuch.txt"}, kPrinterFile, "\r", 1, "1 letterhead sent to LPT1.PRN; nosuch.txt cannot be found\n"},
      {{"E"}, kPrinterFile, "", 0, "2 envelopes sent to LPT1.PRN\n"},
      {{"L", "x", "E"},
       kPrinterFile,
       "\r",
       1,
       "1 letterhead sent to LPT1.PRN; x cannot be found\n2 envelopes sent to LPT1.PRN\n"},
      {{"L"}, {"QUODLINE_PRINTER=/dev/full"}, "a\r", 1, "Printing aborted: /dev/full refused the letterhead job\n"},
  };
  for (const Case& c : cases) {
    fs::remove(dir.File("LPT1.PRN"));
    const RunResult r = RunHeadless(dir, c.args, c.keys, c.env);
    EXPECT_EQ(r.exitCode, c.exitCode) << testing::PrintToString(c.args);
    EXPECT_EQ(r.stderrText, c.stderrText) << testing::PrintToString(c.args);
  }
  // The paper is as it was: the logo and the address before the missing
  // letter.
  fs::remove(dir.File("LPT1.PRN"));
  const RunResult alone = RunHeadless(dir, {"L"}, "", kPrinterFile);
  const RunResult missing = RunHeadless(dir, {"L", "nosuch.txt"}, "\r", kPrinterFile);
  EXPECT_FALSE(alone.printer.empty());
  EXPECT_EQ(missing.printer, alone.printer + alone.printer);
}

}  // namespace
