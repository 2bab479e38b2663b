// --help and --version of every program answer on standard output and end,
// without a terminal and without starting the menus or the editor.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/test_support.h"

namespace {

using testing_support::TempDir;

// An exitCode of -1 means there is no exit status to report: popen failed, or what it started was
// ended by a signal.
struct Outcome {
  int exitCode = -1;
  std::string output;
};

// Runs a program headless in dir with no keys at all: a run that reached a
// menu or a prompt would end with "headless: out of keys".
Outcome RunProgram(const TempDir& dir, const std::string& binary, const std::string& args,
                   const std::string& redirect = "") {
  // The cd comes first so that the relative names screen.txt and stderr.txt land in dir, where the
  // tests look for them. args stays unquoted, so the shell splits "L letter.txt --help" into three
  // parameters. redirect comes last and can take standard output away from the pipe, which leaves
  // output empty.
  const std::string command = "cd '" + dir.Path().string() +
                              "' && QUODLINE_CONSOLE=headless QUODLINE_SCREEN=screen.txt '" + binary + "' " + args +
                              " </dev/null 2>stderr.txt" + redirect;
  Outcome outcome;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return outcome;
  char buffer[4096];
  // Reading goes on to the end of the output before pclose, so a long answer cannot block the
  // program on a full pipe.
  for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) outcome.output.append(buffer, n);
  const int status = pclose(pipe);
  // pclose returns a wait status, from which the exit code must be unpacked before it can be
  // compared with 0 or 3.
  outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return outcome;
}

Outcome RunQuodline(const TempDir& dir, const std::string& args) { return RunProgram(dir, QUODLINE_BIN, args); }

TEST(InformationOptions, AnswerWithoutStartingTheMenus) {
  struct Case {
    const char* binary;
    const char* args;
    const char* firstLine;
  };
  // The mixed cases fix the rules of order: an option is answered even after a job or a file name,
  // and of two options the first one wins.
  const Case cases[] = {
      {QUODLINE_BIN, "--help", "Usage: quodline [parameter ...]"},
      {QUODLINE_BIN, "--version", "quodline 3.0C"},
      {QUODLINE_BIN, "L letter.txt --help", "Usage: quodline [parameter ...]"},
      {QUODLINE_BIN, "--version --help", "quodline 3.0C"},
      {QUODEDIT_BIN, "--help", "Usage: quodedit [file]"},
      {QUODEDIT_BIN, "--version", "quodedit 3.0C"},
      {QUODEDIT_BIN, "logo.ptn --version", "quodedit 3.0C"},
      {QUODPRINT_BIN, "--help", "Usage: quodprint [-o NAME.pdf] [--png PATTERN] [--dpi N] [--table pc437|italic]"},
      {QUODPRINT_BIN, "--version", "quodprint 3.0C"},
      {QUODLOGO_BIN, "--help", "Usage: quodlogo [OPTIONS] [-o NAME.PTN] [IMAGE]"},
      {QUODLOGO_BIN, "--version", "quodlogo 3.0C"},
      {QUODMERGE_BIN, "--help", "Usage: quodmerge [OPTIONS] [FILE...] -o NAME.MRG"},
      {QUODMERGE_BIN, "--version", "quodmerge 3.0C"},
  };
  for (const Case& c : cases) {
    // Each case gets a new directory, so a screen.txt or LPT1.PRN found below can only come from
    // this run.
    TempDir dir;
    // quodedit would go on to its file prompt with a control file.
    dir.Write("Quodline.def", testing_support::ControlFileBytes());
    const Outcome outcome = RunProgram(dir, c.binary, c.args);
    EXPECT_EQ(outcome.exitCode, 0) << c.binary << ' ' << c.args;
    // Without a line end find gives npos, and substr then compares the whole output.
    EXPECT_EQ(outcome.output.substr(0, outcome.output.find('\n')), c.firstLine) << c.binary << ' ' << c.args;
    EXPECT_EQ(dir.Read("stderr.txt"), "") << c.binary << ' ' << c.args;
    EXPECT_FALSE(dir.Exists("screen.txt")) << c.binary << ' ' << c.args;
    EXPECT_FALSE(dir.Exists("LPT1.PRN")) << c.binary << ' ' << c.args;
  }
}

// Without QUODLINE_CONSOLE the programs would need a terminal; the answers do not.
TEST(InformationOptions, NeedNoTerminal) {
  for (const char* binary : {QUODLINE_BIN, QUODEDIT_BIN}) {
    TempDir dir;
    for (const char* option : {"--help", "--version"}) {
      // env -u drops a QUODLINE_CONSOLE inherited from the test's own environment, and none of the
      // three standard streams is a terminal.
      const std::string command = "cd '" + dir.Path().string() + "' && env -u QUODLINE_CONSOLE '" + binary + "' " +
                                  option + " </dev/null >out.txt 2>stderr.txt";
      EXPECT_EQ(std::system(command.c_str()), 0) << binary << ' ' << option;
      EXPECT_NE(dir.Read("out.txt"), "") << binary << ' ' << option;
      EXPECT_EQ(dir.Read("stderr.txt"), "") << binary << ' ' << option;
    }
  }
}

TEST(InformationOptions, TheSummaryNamesEveryParameter) {
  TempDir dir;
  const std::string help = RunQuodline(dir, "--help").output;
  // The line feed and two spaces tie each item to the start of a summary line, so a mention within
  // a sentence does not count.
  for (const char* item : {"\n  L [file]", "\n  E [file]", "\n  F name", "\n  R ", "\n  M, C, B", "\n  --version"}) {
    EXPECT_NE(help.find(item), std::string::npos) << item;
  }
}

TEST(InformationOptions, AnOutputThatCannotBeWrittenIsAFailure) {
  for (const char* binary : {QUODLINE_BIN, QUODEDIT_BIN, QUODPRINT_BIN, QUODLOGO_BIN, QUODMERGE_BIN}) {
    for (const char* option : {"--help", "--version"}) {
      TempDir dir;
      // Every write to /dev/full fails as on a full disk, so the program has to notice the lost
      // answer and report it in its exit code.
      EXPECT_NE(RunProgram(dir, binary, option, " >/dev/full").exitCode, 0) << binary << ' ' << option;
    }
  }
}

TEST(InformationOptions, OtherDoubleDashWordsStillReachTheMenu) {
  TempDir dir;
  dir.Write("Quodline.def", testing_support::ControlFileBytes());
  // "--helpful" begins with "--help", so matching by prefix would print the summary and exit with
  // 0. Exit code 3 with "out of keys" shows that the program went on to wait for input.
  const Outcome outcome = RunQuodline(dir, "--helpful");
  EXPECT_EQ(outcome.exitCode, 3);
  EXPECT_EQ(dir.Read("stderr.txt"), "headless: out of keys\n");
}

}  // namespace
