/*
 * Runs the program's startup on a headless PC whose keys are scripted and whose files lie in a
 * temporary directory. Some tests go through RunQuodline from start to exit; others build a
 * MainProgram and call ProcessCommandLine alone, after SetDefaults has filled the record it
 * changes.
 */
#include <gtest/gtest.h>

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

TEST_F(Startup, AMissingLogoRefusesOptionsOneToThree) {
  dir.Write("Quodline.def", ControlFileBytes());
  std::filesystem::remove(dir.File("QUODLINE.PTN"));
  // Enter for the "File ERROR" box, then 1, 2, 3 refused, 0 quits.
  auto pc = HeadlessPC(dir, "\r1\r2\r3\r0\r");
  EXPECT_EQ(RunQuodline(*pc, {}), 0);
  EXPECT_FALSE(dir.Exists("LPT1.PRN"));
}

}  // namespace
}  // namespace mainprog
