#include <gtest/gtest.h>

#include <filesystem>

#include "common/control_record.h"
#include "main/main_program.h"
#include "support/test_support.h"

namespace mainprog {
namespace {

using testing_support::ControlFileBytes;
using testing_support::HeadlessPC;
using testing_support::ScreenRow;
using testing_support::TempDir;

struct Startup : ::testing::Test {
  TempDir dir;
  // Runs before each test, so a test that wants the logo missing has to remove it again.
  void SetUp() override { dir.Write("QUODLINE.PTN", "##\r\n"); }
};

TEST_F(Startup, AnsweringNoRunsOnDefaultsAndWritesNothing) {
  // The default logo name finds QUODLINE.PTN, so no "File ERROR" box waits.
  auto pc = HeadlessPC(dir, "n\r0\r");
  EXPECT_EQ(RunQuodline(*pc, {}), 0);
  EXPECT_FALSE(dir.Exists("Quodline.def"));
}

TEST_F(Startup, ResetModeDecidesWhenThePrinterIsInitialised) {
  struct Case {
    std::uint8_t mode;
    int resets;
  };
  // Modes 1 and 2 both give one reset, so the count does not tell them apart; mode 3 gives two.
  for (const Case& c : {Case{0, 0}, {1, 1}, {2, 1}, {3, 2}}) {
    dir.Write("Quodline.def", ControlFileBytes([&](common::ControlRecord& r) { r.ResetMode = c.mode; }));
    // A new PC for each mode starts the count afresh.
    auto pc = HeadlessPC(dir, "0\r");
    EXPECT_EQ(RunQuodline(*pc, {}), 0);
    EXPECT_EQ(pc->printer->InitialiseCount(), c.resets) << "ResetMode " << int{c.mode};
    // The printer is reset without a byte being sent.
    EXPECT_FALSE(dir.Exists("LPT1.PRN"));
  }
}

TEST_F(Startup, TheExitClearsTheScreen) {
  dir.Write("Quodline.def", ControlFileBytes());
  auto pc = HeadlessPC(dir, "0\r");
  EXPECT_EQ(RunQuodline(*pc, {}), 0);
  for (int row = 1; row <= 24; ++row) EXPECT_EQ(ScreenRow(*pc, row), std::string(80, ' ')) << row;
}

struct DisplayCase {
  std::vector<std::string> args;
  int videoMode;
  char letter;
};

// A last parameter that is no display letter leaves the choice to the video mode: 7 gives M and 3
// gives C. So "b", "x" in mode 3 ends as C, although b alone would give B.
TEST_F(Startup, TheLastParameterDecidesTheDisplayLetter) {
  dir.Write("Quodline.def", ControlFileBytes());
  const DisplayCase cases[] = {
      {{"B"}, 3, 'B'}, {{"m"}, 3, 'M'}, {{"b", "x"}, 3, 'C'}, {{"c", "x"}, 7, 'M'}, {{"C"}, 7, 'C'}, {{"BB"}, 3, 'C'},
  };
  for (const DisplayCase& c : cases) {
    auto pc = HeadlessPC(dir, "");
    pc->biosVideoMode = c.videoMode;
    MainProgram program(*pc);
    common::SetDefaults(program.state.record);
    ProcessCommandLine(program, c.args);
    EXPECT_EQ(program.state.record.DisplayKind.Get(), std::string(1, c.letter))
        << testing::PrintToString(c.args) << " mode " << c.videoMode;
  }
}

TEST_F(Startup, ParameterFRenamesEveryDataFile) {
  auto pc = HeadlessPC(dir, "");
  MainProgram program(*pc);
  common::ControlRecord& r = program.state.record;
  common::SetDefaults(r);
  ProcessCommandLine(program, {"f", "logo"});
  for (const auto* field : {&r.PatternName, &r.AddressName, &r.EnvelopeName, &r.LabelName, &r.MergeName}) {
    EXPECT_EQ(field->Get(), "logo");
  }
  EXPECT_EQ(r.TextName.Get(), "logo.DOC");

  // Restoring the defaults keeps "logo" from being carried over into the F without a name.
  common::SetDefaults(r);
  ProcessCommandLine(program, {"F"});
  EXPECT_EQ(r.PatternName.Get(), "quodline");
  EXPECT_EQ(r.TextName.Get(), "quodline.txt");

  // Names hold 30 characters. The text name is cut at the same length, which leaves no room for
  // its extension.
  ProcessCommandLine(program, {"F", std::string(40, 'n')});
  EXPECT_EQ(r.PatternName.Get(), std::string(30, 'n'));
  EXPECT_EQ(r.TextName.Get(), std::string(30, 'n'));
}

// Without the logo the jobs of options 2 and 3 are refused, and the line
// under the prompt says why until the next entry is read; option 1 leads to
// the Display/Edit menu, where the logo is made.
TEST_F(Startup, AMissingLogoRefusesTheJobsAndSaysWhy) {
  dir.Write("Quodline.def", ControlFileBytes());
  std::filesystem::remove(dir.File("QUODLINE.PTN"));
  const std::string why = "No logo quodline.PTN yet: 1 makes one, 5 names another";
  struct Case {
    std::string keys;  // after the Enter for the "File ERROR" box
    std::string row12;
  };
  const Case cases[] = {
      {"2\r", why},
      {"3\r", why},
      {"2\r7\r", ""},
      // The label job runs, finds neither its label file nor the logo.
      {"4\r\r\r", "Nothing printed: quodline.PTN cannot be found"},
  };
  for (const Case& c : cases) {
    auto pc = HeadlessPC(dir, "\r" + c.keys);
    EXPECT_EQ(RunQuodline(*pc, {}), 3) << c.keys;
    EXPECT_EQ(testing_support::ScreenRow(*pc, 12).substr(1, 78), c.row12 + std::string(78 - c.row12.size(), ' '))
        << c.keys;
    EXPECT_FALSE(dir.Exists("LPT1.PRN")) << c.keys;
  }
  auto pc = HeadlessPC(dir, "\r1\r");
  EXPECT_EQ(RunQuodline(*pc, {}), 3);
  EXPECT_NE(testing_support::ScreenRow(*pc, 5).find("[ Display/Edit ]"), std::string::npos)
      << testing_support::ScreenText(*pc);
}

// The file whose open failed last is looked for again without a box; once
// it is there it counts as found.
TEST_F(Startup, TheFailedFileIsLookedForAgain) {
  std::filesystem::remove(dir.File("QUODLINE.PTN"));
  auto pc = HeadlessPC(dir, "");
  MainProgram program(*pc);
  common::ProgramState& state = program.state;
  common::SetDefaults(state.record);
  state.FileFound = false;
  state.FailedFile = "quodline.PTN";
  RecheckFailedFile(state);
  EXPECT_FALSE(state.FileFound);
  EXPECT_EQ(state.FailedFile, "quodline.PTN");
  dir.Write("QUODLINE.PTN", "#\r\n");
  RecheckFailedFile(state);
  EXPECT_TRUE(state.FileFound);
  EXPECT_EQ(state.FailedFile, "");
  EXPECT_EQ(state.windows.Depth(), 0u) << "no box";
}

}  // namespace
}  // namespace mainprog
