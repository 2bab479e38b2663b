// quodline --help and --version answer and end without starting the menus.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "support/test_support.h"

namespace {

using testing_support::TempDir;

struct Outcome {
  int exitCode = -1;
  std::string output;
};

// Runs quodline headless in dir with no keys at all: a run that reached a
// menu would end with "headless: out of keys".
Outcome RunQuodline(const TempDir& dir, const std::string& args, const std::string& redirect = "") {
  const std::string command = "cd '" + dir.Path().string() + "' && QUODLINE_CONSOLE=headless QUODLINE_SCREEN=screen.txt '" +
                              QUODLINE_BIN + "' " + args + " </dev/null 2>stderr.txt" + redirect;
  Outcome outcome;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return outcome;
  char buffer[4096];
  for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) outcome.output.append(buffer, n);
  const int status = pclose(pipe);
  outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return outcome;
}

TEST(InformationOptions, AnswerWithoutStartingTheMenus) {
  struct Case {
    const char* args;
    const char* firstLine;
  };
  const Case cases[] = {
      {"--help", "Usage: quodline [parameter ...]"},
      {"--version", "quodline 3.0C"},
      {"L letter.txt --help", "Usage: quodline [parameter ...]"},
      {"--version --help", "quodline 3.0C"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const Outcome outcome = RunQuodline(dir, c.args);
    EXPECT_EQ(outcome.exitCode, 0) << c.args;
    EXPECT_EQ(outcome.output.substr(0, outcome.output.find('\n')), c.firstLine) << c.args;
    EXPECT_EQ(dir.Read("stderr.txt"), "") << c.args;
    EXPECT_FALSE(dir.Exists("screen.txt")) << c.args;
    EXPECT_FALSE(dir.Exists("LPT1.PRN")) << c.args;
  }
}

TEST(InformationOptions, TheSummaryNamesEveryParameter) {
  TempDir dir;
  const std::string help = RunQuodline(dir, "--help").output;
  for (const char* item : {"\n  L [file]", "\n  E [file]", "\n  F name", "\n  R ", "\n  M, C, B", "\n  --version"}) {
    EXPECT_NE(help.find(item), std::string::npos) << item;
  }
}

TEST(InformationOptions, AnOutputThatCannotBeWrittenIsAFailure) {
  TempDir dir;
  EXPECT_NE(RunQuodline(dir, "--help", " >/dev/full").exitCode, 0);
}

TEST(InformationOptions, OtherDoubleDashWordsStillReachTheMenu) {
  TempDir dir;
  dir.Write("Quodline.def", testing_support::ControlFileBytes());
  const Outcome outcome = RunQuodline(dir, "--helpful");
  EXPECT_EQ(outcome.exitCode, 3);
  EXPECT_EQ(dir.Read("stderr.txt"), "headless: out of keys\n");
}

}  // namespace
