// Print jobs in a real terminal against printers that keep the program
// waiting or refuse it: tmux runs quodline, the test reads the screen back
// while the job runs.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "printing/print_rig.h"

namespace {

using testing_support::TempDir;
using Ms = std::chrono::milliseconds;

// Runs a program without a shell; returns its exit code and collects its
// standard output when asked.
int Run(const std::vector<std::string>& argv, std::string* output = nullptr) {
  int out[2];
  if (pipe(out) != 0) return -1;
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
  char buffer[4096];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) {
    if (output != nullptr) output->append(buffer, static_cast<std::size_t>(n));
  }
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool WaitUntil(const std::function<bool()>& ready, Ms timeout = Ms(20000)) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    if (ready()) return true;
    std::this_thread::sleep_for(Ms(40));
  }
  return ready();
}

std::atomic<int> sessionCounter{0};

// quodline in a tmux server of its own, printing to the given target.
class PrintingTerminal {
 public:
  PrintingTerminal(const TempDir& dir, const std::string& printer)
      : socket_("quodprint-" + std::to_string(getpid()) + "-" + std::to_string(sessionCounter++)) {
    dir.Write("tmux.conf", "set -g remain-on-exit on\nset -g status off\nset -g escape-time 0\n");
    started_ = Run({"tmux", "-u", "-L", socket_, "-f", dir.File("tmux.conf"), "new-session", "-d", "-x", "80", "-y",
                    "25", "-c", dir.Path().string(), "env", "LANG=C.UTF-8", "LC_ALL=C.UTF-8", "TERM=tmux-256color",
                    "QUODLINE_CONSOLE=terminal", "QUODLINE_PRINTER=" + printer, QUODLINE_BIN}) == 0;
  }
  ~PrintingTerminal() { Run({"tmux", "-L", socket_, "kill-server"}); }
  PrintingTerminal(const PrintingTerminal&) = delete;
  PrintingTerminal& operator=(const PrintingTerminal&) = delete;

  bool Started() const { return started_; }
  void Keys(const std::vector<std::string>& keys) {
    std::vector<std::string> command = {"tmux", "-L", socket_, "send-keys", "-t", "0"};
    command.insert(command.end(), keys.begin(), keys.end());
    Run(command);
  }
  std::string Text() {
    std::string text;
    Run({"tmux", "-L", socket_, "capture-pane", "-p", "-t", "0"}, &text);
    return text;
  }
  bool Shows(const std::string& text) { return Text().find(text) != std::string::npos; }
  bool WaitFor(const std::string& text) {
    return WaitUntil([&] { return Shows(text); });
  }

 private:
  std::string socket_;
  bool started_ = false;
};

bool TmuxInstalled() { return Run({"tmux", "-V"}) == 0; }

// The data of a letterhead job long enough to fill any pipe: a four-band
// logo, 99 copies.
void PrepareLongJob(const TempDir& dir) {
  dir.Write("Quodline.def", testing_support::ControlFileBytes([](common::ControlRecord& r) {
              r.LetterheadCount = 99;
              r.DisplayKind.Set("C");
            }));
  dir.Write("QUODLINE.PTN", print_test::SteppedLogo(4));
  dir.Write("QUODLINE.ADR", print_test::Lines({"Jane Sample", "12 Printers Row"}));
}

TEST(PrintingInATerminal, ASlowPrinterShowsThePrintingBoxWhileItPrints) {
  if (!TmuxInstalled()) GTEST_SKIP() << "tmux is not installed";
  TempDir dir;
  PrepareLongJob(dir);
  const std::string fifo = dir.File("printer");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  PrintingTerminal terminal(dir, fifo);
  ASSERT_TRUE(terminal.Started());
  ASSERT_TRUE(terminal.WaitFor("and 0 ends the program.")) << terminal.Text();
  ASSERT_TRUE(terminal.WaitFor("Select Item Number:")) << terminal.Text();
  terminal.Keys({"2", "Enter"});
  // Nothing is read yet: the printer keeps the program waiting.
  EXPECT_TRUE(terminal.WaitFor("[ Printing ]")) << terminal.Text();
  EXPECT_TRUE(terminal.Shows("Printing.....   Please wait...")) << terminal.Text();
  // Then the printer takes everything, and the menu is back.
  std::size_t received = 0;
  const auto readAll = [&] {
    char buffer[65536];
    ssize_t n;
    while ((n = read(reader, buffer, sizeof buffer)) > 0) received += static_cast<std::size_t>(n);
    return n == 0;
  };
  EXPECT_TRUE(WaitUntil([&] { return readAll() && !terminal.Shows("[ Printing ]"); })) << terminal.Text();
  close(reader);
  EXPECT_GT(received, 99u * 4 * 204);
  terminal.Keys({"0", "Enter"});
}

TEST(PrintingInATerminal, ASpoolerThatIsNotFoundIsShownInTheBoxAndNowhereElse) {
  if (!TmuxInstalled()) GTEST_SKIP() << "tmux is not installed";
  TempDir dir;
  PrepareLongJob(dir);
  PrintingTerminal terminal(dir, "|nosuchspooler");
  ASSERT_TRUE(terminal.Started());
  ASSERT_TRUE(terminal.WaitFor("and 0 ends the program.")) << terminal.Text();
  ASSERT_TRUE(terminal.WaitFor("Select Item Number:")) << terminal.Text();
  const std::string menu = terminal.Text();
  terminal.Keys({"2", "Enter"});
  ASSERT_TRUE(terminal.WaitFor("[ Printer ERROR ]")) << terminal.Text();
  EXPECT_TRUE(terminal.Shows("│Printer - sh: 1: nosuchspooler: not found    ")) << terminal.Text();
  terminal.Keys({"a", "Enter"});
  // After the abort the menu is as it was, with nothing written across it.
  EXPECT_TRUE(WaitUntil([&] { return terminal.Text() == menu; })) << terminal.Text() << "\nbefore:\n" << menu;
  EXPECT_EQ(terminal.Text().find("not found"), std::string::npos);
}

}  // namespace
