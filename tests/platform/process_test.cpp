/*
 * Starts real programs to check the code returned for a start and what a started child receives.
 * The child shell copies its argument and the screen descriptor into files, which the test reads
 * as soon as RunProgram returns, so the call must last until the child is done.
 */
#include "platform/process.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/test_support.h"

namespace platform {
namespace {

using testing_support::TempDir;

TEST(RunProgram, ReportsDosCodesForFailedStarts) {
  TempDir dir;
  ScreenMemory screen;
  EXPECT_EQ(RunProgram(dir.File("missing"), {}, screen), kDosFileNotFound);
  dir.Write("plain", "not a program");
  EXPECT_EQ(RunProgram(dir.File("plain"), {}, screen), kDosFileNotFound);
  EXPECT_EQ(RunProgram(dir.Path().string(), {}, screen), kDosFileNotFound);
  EXPECT_EQ(RunProgram("/bin/false", {}, screen), 0);  // the child's own code is not read
}

TEST(RunProgram, PassesArgumentsWithoutAShellAndHandsOverTheScreen) {
  TempDir dir;
  ScreenMemory screen;
  screen.Put(80, 24, 'Z', 0x1E);
  screen.cursorColumn = 7;
  screen.cursorRow = 9;
  const std::string out = dir.File("out");
  const std::string script = "printf '%s' \"$1\" > '" + out + ".arg'; cat <&\"$QUODLINE_SCREEN_FD\" > '" + out + "'";
  ASSERT_EQ(RunProgram("/bin/sh", {"-c", script, "sh", "B:\\LOGOS\\a b;$(x).PTN"}, screen), 0);
  EXPECT_EQ(testing_support::ReadFile(out + ".arg"), "B:\\LOGOS\\a b;$(x).PTN");
  const std::string handed = testing_support::ReadFile(out);
  ASSERT_EQ(handed.size(), kScreenBytes + 2);
  // A cell is two bytes, character 'Z' then attribute 0x1E. The two bytes after all cells are the
  // cursor's column 7 and row 9.
  EXPECT_EQ(handed.substr(ScreenMemory::Offset(80, 24), 2), "Z\x1e");
  EXPECT_EQ(handed.substr(kScreenBytes), "\x07\x09");
}

}  // namespace
}  // namespace platform
