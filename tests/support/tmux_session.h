#pragma once
// A program in a real terminal: tmux runs it on a pseudo-terminal, the test
// types keys with send-keys and reads the screen back with capture-pane.
#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace testing_support {

struct CommandResult {
  int exitCode = -1;
  std::string output;
};

// Runs a program without a shell and collects its standard output.
CommandResult RunCommand(const std::vector<std::string>& argv);

bool TmuxInstalled();

// Polls ready until it holds or the time is up.
bool WaitUntil(const std::function<bool()>& ready, std::chrono::milliseconds timeout = std::chrono::seconds(20));

// Tests of a program in tmux; skipped where tmux is not installed.
class TmuxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxInstalled()) GTEST_SKIP() << "tmux is not installed";
  }
};

// One cell of the captured screen with the attributes tmux reported.
struct Cell {
  std::string glyph;
  int fg = -1;  // -1: the terminal's default
  int bg = -1;
  bool bold = false;
  bool reverse = false;
};

// The cells of a capture-pane -e text, row by row.
std::vector<std::vector<Cell>> ParseCapture(const std::string& text);

// The first child process of pid.
pid_t ChildOf(pid_t pid);

// program as env runs it on the terminal: UTF-8, the console on the
// terminal, printing to printer, with the extra settings; the test's own
// video mode and screen dumps are not passed on.
std::vector<std::string> OnTheTerminal(const std::string& printer, const std::vector<std::string>& program,
                                       const std::vector<std::string>& settings = {});

// command run through a wrapper in dir that records the terminal modes
// before and after it (stty.before, stty.after) and its exit code
// (exit.code). While the file "hold" is in dir, the wrapper waits before it
// starts the command.
std::vector<std::string> Recorded(const TempDir& dir, const std::vector<std::string>& command);
// Whether the recorded command has ended, and its exit code.
bool Ended(const TempDir& dir);
int ExitCode(const TempDir& dir);

// A captured main menu with the given text on its line row (window row 11,
// screen row 12), where the menu says what a job did.
std::string WithMenuLine(const std::string& screen, const std::string& text);

// A tmux server of its own for one test, killed when the object dies.
class TmuxSession {
 public:
  TmuxSession();
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  // A detached session of the given size in dir that runs command on the
  // terminal type given.
  void Start(const TempDir& dir, const std::vector<std::string>& command, const std::string& terminal, int width = 80,
             int height = 25);

  void Keys(const std::vector<std::string>& keys);
  std::string Text();
  // The screen with the lines scrolled off it.
  std::string TextWithHistory();
  std::vector<std::vector<Cell>> Cells();
  bool Shows(const std::string& text);
  bool WaitFor(const std::string& text);
  std::string Format(const std::string& format);
  // Copies what the program sends to the terminal into a file, or stops.
  void PipeOutput(const std::string& path);
  // Pastes a file's bytes, marked as a paste or not.
  void PasteFile(const std::string& path, bool bracketed);
  // Pastes text as a terminal does, marked as a paste when the program asked
  // for bracketed paste.
  void PasteText(const std::string& text);
  void Resize(int width, int height);
  // The process that the pane's shell started.
  pid_t ProgramPid();

 private:
  CommandResult Tmux(std::vector<std::string> arguments);

  std::string socket_;
};

}  // namespace testing_support
