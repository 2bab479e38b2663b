// quodedit in a real terminal: tmux runs it on a pseudo-terminal, the test
// types keys with send-keys and reads the screen back with capture-pane.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "support/test_support.h"

namespace {

using testing_support::DumpLines;
using testing_support::TempDir;

// Runs a program without a shell and collects its standard output.
std::string Run(const std::vector<std::string>& argv, int* exitCode = nullptr) {
  int out[2];
  if (pipe(out) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    close(out[0]);
    close(out[1]);
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  close(out[1]);
  std::string output;
  char buffer[4096];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) output.append(buffer, static_cast<std::size_t>(n));
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (exitCode != nullptr) *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return output;
}

bool TmuxInstalled() {
  int code = -1;
  Run({"tmux", "-V"}, &code);
  return code == 0;
}

bool WaitUntil(const std::function<bool()>& ready, std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    if (ready()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
  }
  return ready();
}

std::atomic<int> sessionCounter{0};

// A tmux server of its own for one test, killed when the test ends.
class Tmux {
 public:
  Tmux() : socket_("quodedit-" + std::to_string(getpid()) + "-" + std::to_string(sessionCounter++)) {}
  ~Tmux() { Run({"tmux", "-L", socket_, "kill-server"}); }

  // Starts the program in dir through a wrapper that records the terminal
  // modes before and after it, and its exit code.
  void Start(const TempDir& dir, const std::vector<std::string>& program, int width = 80, int height = 25) {
    dir.Write("tmux.conf",
              "set -g remain-on-exit on\nset -g status off\nset -g default-terminal tmux-256color\n"
              "set -g escape-time 0\n");
    dir.Write("run.sh", "stty -g > stty.before\n\"$@\"\necho $? > exit.code\nstty -g > stty.after\n");
    std::vector<std::string> command = {
        "tmux", "-u", "-L", socket_, "-f", dir.File("tmux.conf"), "new-session", "-d", "-x", std::to_string(width),
        "-y", std::to_string(height), "-c", dir.Path().string(), "sh", "run.sh", "env", "-u", "QUODLINE_VIDEO_MODE",
        "-u", "QUODLINE_SCREEN", "-u", "QUODLINE_SCREEN_ATTRS", "LANG=C.UTF-8", "LC_ALL=C.UTF-8",
        "HOME=" + dir.Path().string(), "QUODLINE_CONSOLE=terminal", "QUODLINE_PRINTER=" + dir.File("LPT1.PRN")};
    command.insert(command.end(), program.begin(), program.end());
    int code = -1;
    Run(command, &code);
    ASSERT_EQ(code, 0) << "tmux did not start";
  }

  void Keys(const std::vector<std::string>& keys) {
    std::vector<std::string> command = {"tmux", "-L", socket_, "send-keys", "-t", "0"};
    command.insert(command.end(), keys.begin(), keys.end());
    Run(command);
  }
  // Pastes text as a terminal does, marked as a paste when the program asked
  // for bracketed paste.
  void Paste(const std::string& text) {
    Run({"tmux", "-L", socket_, "set-buffer", "-b", "logo", "--", text});
    Run({"tmux", "-L", socket_, "paste-buffer", "-p", "-d", "-b", "logo", "-t", "0"});
  }
  std::string Text() { return Run({"tmux", "-L", socket_, "capture-pane", "-p", "-t", "0"}); }
  bool Shows(const std::string& text) { return Text().find(text) != std::string::npos; }
  bool WaitFor(const std::string& text) {
    return WaitUntil([&] { return Shows(text); });
  }
  void Resize(int width, int height) {
    Run({"tmux", "-L", socket_, "resize-window", "-t", "0", "-x", std::to_string(width), "-y",
         std::to_string(height)});
  }
  // The process that the wrapper shell started.
  pid_t ProgramPid() {
    const std::string shell = Run({"tmux", "-L", socket_, "display-message", "-p", "-t", "0", "#{pane_pid}"});
    const int pid = std::atoi(shell.c_str());
    std::ifstream children("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
    pid_t child = 0;
    children >> child;
    return child;
  }

 private:
  std::string socket_;
};

constexpr const char* kLegend = " <F1> Help  <F2> Display Logo  <F3> Print Logo  <F9> Abandon  <F10> Save File";

bool Ended(const TempDir& dir) { return dir.Exists("stty.after"); }
int ExitCode(const TempDir& dir) { return std::atoi(dir.Read("exit.code").c_str()); }

void PrepareData(const TempDir& dir) {
  dir.Write("Quodline.def", testing_support::ControlFileBytes());
  dir.Write("quodline.ptn", " ##\r\n#  #\r\n");
}

std::vector<std::string> Quodedit(const std::string& file) { return {QUODEDIT_BIN, file}; }

TEST(QuodeditTmux, FromTheMainMenuIntoTheEditorAndBack) {
  if (!TmuxInstalled()) GTEST_SKIP() << "tmux is not installed";
  TempDir dir;
  PrepareData(dir);
  Tmux tmux;
  // quodline finds quodedit beside itself.
  tmux.Start(dir, {QUODLINE_BIN});
  ASSERT_TRUE(tmux.WaitFor("Select Item Number:")) << tmux.Text();
  ASSERT_TRUE(tmux.WaitFor("and 0 ends the program.")) << tmux.Text();
  const std::string mainMenu = tmux.Text();
  tmux.Keys({"1", "Enter"});
  ASSERT_TRUE(tmux.WaitFor("[ Display/Edit ]")) << tmux.Text();
  const std::string displayEdit = tmux.Text();
  tmux.Keys({"2", "Enter"});
  ASSERT_TRUE(tmux.WaitFor("Press Enter to edit QUODLINE.PTN")) << tmux.Text();
  tmux.Keys({"Enter"});
  ASSERT_TRUE(tmux.WaitFor(kLegend)) << tmux.Text();
  const auto lines = DumpLines(tmux.Text());
  ASSERT_GE(lines.size(), 24u);
  EXPECT_EQ(lines[0].rfind("╒═", 0), 0u) << lines[0];
  EXPECT_EQ(lines[23].rfind("╘═", 0), 0u) << lines[23];
  EXPECT_TRUE(tmux.Shows("│#  #")) << tmux.Text();

  tmux.Keys({"C-PgDn", "#"});
  tmux.Keys({"F2"});
  ASSERT_TRUE(WaitUntil([&] { return !tmux.Shows(kLegend); })) << tmux.Text();
  tmux.Keys({"z"});
  ASSERT_TRUE(tmux.WaitFor(kLegend)) << tmux.Text();
  tmux.Keys({"F10"});
  ASSERT_TRUE(tmux.WaitFor("[ Display/Edit ]")) << tmux.Text();
  EXPECT_EQ(tmux.Text(), displayEdit);
  EXPECT_EQ(dir.Read("quodline.ptn"), " ##\r\n#  #\r\n#\x1a");
  EXPECT_EQ(dir.Read("QUODLINE.BAK"), " ##\r\n#  #\r\n");

  tmux.Keys({"0", "Enter"});
  ASSERT_TRUE(WaitUntil([&] { return !tmux.Shows("[ Display/Edit ]"); })) << tmux.Text();
  EXPECT_EQ(tmux.Text(), mainMenu);
  tmux.Keys({"0", "Enter"});
  ASSERT_TRUE(WaitUntil([&] { return Ended(dir); })) << tmux.Text();
  EXPECT_EQ(ExitCode(dir), 0);
  EXPECT_EQ(dir.Read("stty.after"), dir.Read("stty.before"));
}

// Many terminals keep F1 and F10 for themselves.
TEST(QuodeditTmux, AltDigitsActAsFunctionKeys) {
  if (!TmuxInstalled()) GTEST_SKIP() << "tmux is not installed";
  TempDir dir;
  PrepareData(dir);
  Tmux tmux;
  tmux.Start(dir, Quodedit("quodline.ptn"));
  ASSERT_TRUE(tmux.WaitFor("Press Enter to edit QUODLINE.PTN")) << tmux.Text();
  tmux.Keys({"Enter"});
  ASSERT_TRUE(tmux.WaitFor(kLegend)) << tmux.Text();
  tmux.Keys({"M-1"});
  ASSERT_TRUE(tmux.WaitFor("[ Editor Commands ]")) << tmux.Text();
  tmux.Keys({"z"});
  ASSERT_TRUE(WaitUntil([&] { return !tmux.Shows("[ Editor Commands ]"); })) << tmux.Text();
  tmux.Keys({"M-2"});
  ASSERT_TRUE(WaitUntil([&] { return !tmux.Shows(kLegend); })) << tmux.Text();
  tmux.Keys({"z"});
  ASSERT_TRUE(tmux.WaitFor(kLegend)) << tmux.Text();
  tmux.Keys({"M-3"});
  ASSERT_TRUE(WaitUntil([&] { return dir.Read("LPT1.PRN").size() > 200; })) << tmux.Text();
  tmux.Keys({"X", "M-9"});
  ASSERT_TRUE(tmux.WaitFor("File modified. Save it? (Y/N)")) << tmux.Text();
  tmux.Keys({"n"});
  ASSERT_TRUE(WaitUntil([&] { return Ended(dir); })) << tmux.Text();
  EXPECT_EQ(dir.Read("quodline.ptn"), " ##\r\n#  #\r\n");

  TempDir again;
  PrepareData(again);
  Tmux second;
  second.Start(again, Quodedit("quodline.ptn"));
  ASSERT_TRUE(second.WaitFor("Press Enter to edit")) << second.Text();
  second.Keys({"Enter"});
  ASSERT_TRUE(second.WaitFor(kLegend)) << second.Text();
  second.Keys({"M-0"});
  ASSERT_TRUE(WaitUntil([&] { return Ended(again); })) << second.Text();
  EXPECT_EQ(ExitCode(again), 0);
  EXPECT_EQ(again.Read("quodline.ptn"), " ##\r\n#  #\r\n\x1a");
}

TEST(QuodeditTmux, ASmallTerminalAsksForTheSize) {
  if (!TmuxInstalled()) GTEST_SKIP() << "tmux is not installed";
  TempDir dir;
  PrepareData(dir);
  Tmux tmux;
  tmux.Start(dir, Quodedit("quodline.ptn"), 70, 20);
  ASSERT_TRUE(tmux.WaitFor("needs a terminal of at least 80 x 25 characters")) << tmux.Text();
  tmux.Resize(80, 25);
  ASSERT_TRUE(tmux.WaitFor("Press Enter to edit QUODLINE.PTN")) << tmux.Text();
  tmux.Keys({"Enter"});
  ASSERT_TRUE(tmux.WaitFor(kLegend)) << tmux.Text();
  tmux.Keys({"F9"});
  ASSERT_TRUE(WaitUntil([&] { return Ended(dir); })) << tmux.Text();
  EXPECT_EQ(ExitCode(dir), 0);
}

// With automatic indentation on, typed line ends indent; pasted ones must
// not, and pasted tabs stay tabs.
TEST(QuodeditTmux, AnIndentedLogoPastedArrivesExactly) {
  if (!TmuxInstalled()) GTEST_SKIP() << "tmux is not installed";
  TempDir dir;
  PrepareData(dir);
  dir.Write("paste.ptn", "");
  Tmux tmux;
  tmux.Start(dir, Quodedit("paste.ptn"));
  ASSERT_TRUE(tmux.WaitFor("Press Enter to edit PASTE.PTN")) << tmux.Text();
  tmux.Keys({"Enter"});
  ASSERT_TRUE(tmux.WaitFor(kLegend)) << tmux.Text();
  tmux.Paste("    ####\n  ##    ##\n\t##\n  ##    ##\n    ####\n");
  ASSERT_TRUE(tmux.WaitFor("    ####")) << tmux.Text();
  tmux.Keys({"F10"});
  ASSERT_TRUE(WaitUntil([&] { return Ended(dir); })) << tmux.Text();
  EXPECT_EQ(dir.Read("paste.ptn"), "    ####\r\n  ##    ##\r\n\t##\r\n  ##    ##\r\n    ####\r\n\x1a");
  EXPECT_EQ(dir.Read("stty.after"), dir.Read("stty.before"));
}

TEST(QuodeditTmux, AHangUpKeepsTheUnsavedTextAndGivesTheTerminalBack) {
  if (!TmuxInstalled()) GTEST_SKIP() << "tmux is not installed";
  for (int sig : {SIGHUP, SIGTERM}) {
    SCOPED_TRACE(sig);
    TempDir dir;
    PrepareData(dir);
    Tmux tmux;
    tmux.Start(dir, Quodedit("quodline.ptn"));
    ASSERT_TRUE(tmux.WaitFor("Press Enter to edit")) << tmux.Text();
    tmux.Keys({"Enter"});
    ASSERT_TRUE(tmux.WaitFor(kLegend)) << tmux.Text();
    tmux.Keys({"X", "Y"});
    ASSERT_TRUE(tmux.WaitFor("│XY ##")) << tmux.Text();
    const pid_t pid = tmux.ProgramPid();
    ASSERT_GT(pid, 0);
    kill(pid, sig);
    ASSERT_TRUE(WaitUntil([&] { return Ended(dir); })) << tmux.Text();
    EXPECT_EQ(ExitCode(dir), 128 + sig);
    EXPECT_EQ(dir.Read("stty.after"), dir.Read("stty.before"));
    EXPECT_EQ(dir.Read("quodline.ptn"), " ##\r\n#  #\r\n");
    EXPECT_EQ(dir.Read("quodline.ptn.save").rfind("XY ##", 0), 0u) << dir.Read("quodline.ptn.save");
  }
}

}  // namespace
