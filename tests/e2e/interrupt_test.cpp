// ^C where a program waits for a typed line ends it at once with exit code
// 130 and saves nothing; inside the editor ^C stays a command.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

using testing_support::RunHeadless;
using testing_support::RunResult;
using testing_support::TempDir;

constexpr int kInterrupted = 130;
const std::string kF10("\0D", 2);
const std::string kCtrlBreak("\0\0", 2);

struct InterruptSession : ::testing::Test {
  TempDir dir;
  std::string created;
  void SetUp() override {
    dir.Write("quodline.ptn", "#\r\n");
    dir.Write("logo.ptn", "AB\r\n");
    dir.Write("quodline.env", "Ann Example\r\n1 High Street\r\n");
    ASSERT_EQ(RunHeadless(dir, {}, "y\r0\r").exitCode, 0);
    created = dir.Read("Quodline.def");
  }
};

TEST_F(InterruptSession, AtEveryLinePromptTheProgramEndsAndKeepsItsFiles) {
  struct Case {
    const char* where;
    std::string binary;
    std::vector<std::string> args;
    std::string keys;
  };
  const Case cases[] = {
      {"main menu", QUODLINE_BIN, {}, "\x03"},
      {"main menu, Ctrl-Break", QUODLINE_BIN, {}, kCtrlBreak},
      {"main menu, an entry half typed", QUODLINE_BIN, {}, "2\x03"},
      {"a name half typed in the settings", QUODLINE_BIN, {}, "5\r1\r4\rADDR\x03"},
      {"the save prompt after a change", QUODLINE_BIN, {}, "5\r1\r4\rADDR\r0\r0\r\x03"},
      {"the pause before an envelope", QUODLINE_BIN, {}, "3\r\x03"},
      {"the file prompt with a name given", QUODEDIT_BIN, {"logo.ptn"}, "\x03"},
      {"the file prompt under the title", QUODEDIT_BIN, {}, "other\x03"},
  };
  for (const Case& c : cases) {
    const RunResult r = RunHeadless(dir, c.args, c.keys, {}, c.binary);
    EXPECT_EQ(r.exitCode, kInterrupted) << c.where << ": " << r.stderrText;
    EXPECT_EQ(r.stderrText, "") << c.where;
    EXPECT_EQ(dir.Read("Quodline.def"), created) << c.where;
    EXPECT_EQ(dir.Read("logo.ptn"), "AB\r\n") << c.where;
    EXPECT_FALSE(dir.Exists("LPT1.PRN")) << c.where;
  }
  EXPECT_FALSE(dir.Exists("other.ptn"));
  EXPECT_FALSE(dir.Exists("LOGO.BAK"));
}

TEST_F(InterruptSession, TheControlFileDialogueEndsWithoutCreatingTheFile) {
  std::filesystem::remove(dir.File("Quodline.def"));
  const RunResult r = RunHeadless(dir, {}, "\x03");
  EXPECT_EQ(r.exitCode, kInterrupted) << r.stderrText;
  EXPECT_FALSE(dir.Exists("Quodline.def"));
}

// In the editor ^C pages down, and the editing goes on to the save.
TEST_F(InterruptSession, InsideTheEditorCtrlCIsPageDown) {
  std::string text;
  for (int line = 1; line <= 40; ++line) text += "line " + std::to_string(line) + "\r\n";
  dir.Write("logo.ptn", text);
  const RunResult r = RunHeadless(dir, {"logo.ptn"}, "\r\x03x" + kF10, {}, QUODEDIT_BIN);
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  // The x went to the start of a later line: the text is otherwise as it was.
  std::string saved = dir.Read("logo.ptn");
  const std::size_t x = saved.find('x');
  ASSERT_NE(x, std::string::npos);
  EXPECT_GT(x, 0u);
  EXPECT_EQ(saved[x - 1], '\n');
  EXPECT_EQ(saved.erase(x, 1), text);
}

}  // namespace
