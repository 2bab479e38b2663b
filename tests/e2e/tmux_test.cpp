// quodline in a real terminal: tmux runs it on a pseudo-terminal, the test
// types keys with send-keys and reads the screen back with capture-pane.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/test_support.h"

namespace {

using testing_support::TempDir;

struct CommandResult {
  int exitCode = -1;
  std::string output;
};

// Runs a program without a shell and collects its standard output.
CommandResult Run(const std::vector<std::string>& argv) {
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
  CommandResult result;
  char buffer[4096];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) result.output.append(buffer, static_cast<std::size_t>(n));
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

bool TmuxInstalled() { return Run({"tmux", "-V"}).exitCode == 0; }

bool WaitUntil(const std::function<bool()>& ready, std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    if (ready()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
  }
  return ready();
}

// One cell of the captured screen with the attributes tmux reported.
struct Cell {
  std::string glyph;
  int fg = -1;  // -1: the terminal's default
  int bg = -1;
  bool bold = false;
  bool reverse = false;
};

struct Attributes {
  int fg = -1, bg = -1;
  bool bold = false, reverse = false;
};

// SGR parameters as tmux writes them: 0-7 and 90-97 colours, 38;5;n and
// 38;2;r;g;b, bold and reverse on and off.
void ApplySgr(const std::string& parameters, Attributes& a) {
  std::vector<int> p;
  std::stringstream in(parameters);
  for (std::string field; std::getline(in, field, ';');) p.push_back(field.empty() ? 0 : std::stoi(field));
  if (p.empty()) p.push_back(0);
  for (std::size_t i = 0; i < p.size(); ++i) {
    const int v = p[i];
    if (v == 0) a = {};
    if (v == 1) a.bold = true;
    if (v == 22) a.bold = false;
    if (v == 7) a.reverse = true;
    if (v == 27) a.reverse = false;
    if (v >= 30 && v <= 37) a.fg = v - 30;
    if (v >= 40 && v <= 47) a.bg = v - 40;
    if (v >= 90 && v <= 97) a.fg = v - 90 + 8;
    if (v >= 100 && v <= 107) a.bg = v - 100 + 8;
    if (v == 39) a.fg = -1;
    if (v == 49) a.bg = -1;
    if ((v == 38 || v == 48) && i + 1 < p.size()) {
      int colour = 256;  // a direct colour: none of the indexed ones
      if (p[i + 1] == 5 && i + 2 < p.size()) colour = p[i + 2];
      (v == 38 ? a.fg : a.bg) = colour;
      i += p[i + 1] == 5 ? 2 : 4;
    }
  }
}

std::vector<std::vector<Cell>> ParseCapture(const std::string& text) {
  std::vector<std::vector<Cell>> rows;
  Attributes a;
  std::stringstream in(text);
  for (std::string line; std::getline(in, line);) {
    std::vector<Cell> row;
    for (std::size_t i = 0; i < line.size();) {
      if (line[i] == '\x1b' && i + 1 < line.size() && line[i + 1] == '[') {
        const std::size_t end = line.find_first_of("ABCDEFGHJKSTfmhlsu", i + 2);
        if (end == std::string::npos) break;
        if (line[end] == 'm') ApplySgr(line.substr(i + 2, end - i - 2), a);
        i = end + 1;
        continue;
      }
      std::size_t length = 1;
      const auto lead = static_cast<unsigned char>(line[i]);
      if (lead >= 0xF0) length = 4;
      else if (lead >= 0xE0) length = 3;
      else if (lead >= 0xC0) length = 2;
      row.push_back({line.substr(i, length), a.fg, a.bg, a.bold, a.reverse});
      i += length;
    }
    rows.push_back(row);
  }
  return rows;
}

pid_t ChildOf(pid_t pid) {
  std::ifstream children("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
  pid_t child = 0;
  children >> child;
  return child;
}

std::atomic<int> sessionCounter{0};

// A tmux server of its own for one test, killed when the test ends.
class Tmux {
 public:
  Tmux() : socket_("quodline-" + std::to_string(getpid()) + "-" + std::to_string(sessionCounter++)) {}
  ~Tmux() { Run({"tmux", "-L", socket_, "kill-server"}); }

  // Starts quodline in dir through a wrapper that records the terminal
  // modes before and after it, and its exit code. While the file "hold" is
  // there, the wrapper waits before it starts the program.
  void Start(const TempDir& dir, const std::string& terminal, int width = 80, int height = 25) {
    dir.Write("tmux.conf", "set -g remain-on-exit on\nset -g status off\nset -g default-terminal " + terminal +
                               "\nset -g escape-time 0\n");
    dir.Write("run.sh",
              "ulimit -c 0\nwhile [ -e hold ]; do sleep 0.02; done\nstty -g > stty.before\n\"$@\"\n"
              "echo $? > exit.code\nstty -g > stty.after\n");
    std::vector<std::string> command = {"tmux", "-u", "-L", socket_, "-f", dir.File("tmux.conf"), "new-session",
                                        "-d", "-x", std::to_string(width), "-y", std::to_string(height), "-c",
                                        dir.Path().string()};
    if (!interactiveShell_) {
      const std::vector<std::string> program = ProgramCommand(dir);
      command.insert(command.end(), program.begin(), program.end());
    } else {
      command.insert(command.end(), {"env", "PS1=$ ", "sh", "-i"});
    }
    ASSERT_EQ(Run(command).exitCode, 0) << "tmux did not start";
    if (!interactiveShell_) return;
    std::string line;
    for (const std::string& word : ProgramCommand(dir)) line += word + " ";
    Run({"tmux", "-L", socket_, "send-keys", "-t", "0", "-l", line});
    Keys({"Enter"});
  }
  // Start types the command into an interactive shell instead, which has
  // job control.
  void UseInteractiveShell() { interactiveShell_ = true; }

  void Keys(const std::vector<std::string>& keys) {
    std::vector<std::string> command = {"tmux", "-L", socket_, "send-keys", "-t", "0"};
    command.insert(command.end(), keys.begin(), keys.end());
    Run(command);
  }

  std::string Text() { return Run({"tmux", "-L", socket_, "capture-pane", "-p", "-t", "0"}).output; }
  // The screen with the lines scrolled off it.
  std::string TextWithHistory() {
    return Run({"tmux", "-L", socket_, "capture-pane", "-p", "-S", "-", "-t", "0"}).output;
  }
  std::vector<std::vector<Cell>> Cells() {
    return ParseCapture(Run({"tmux", "-L", socket_, "capture-pane", "-p", "-e", "-t", "0"}).output);
  }
  bool Shows(const std::string& text) { return Text().find(text) != std::string::npos; }
  bool WaitFor(const std::string& text) {
    return WaitUntil([&] { return Shows(text); });
  }
  std::string Format(const std::string& format) {
    return Run({"tmux", "-L", socket_, "display-message", "-p", "-t", "0", format}).output;
  }
  // Copies what the program sends to the terminal into a file, or stops.
  void PipeOutput(const std::string& path) {
    std::vector<std::string> command = {"tmux", "-L", socket_, "pipe-pane", "-t", "0"};
    if (!path.empty()) command.push_back("cat >> " + path);
    Run(command);
  }
  void Paste(const std::string& path, bool bracketed) {
    Run({"tmux", "-L", socket_, "load-buffer", path});
    std::vector<std::string> command = {"tmux", "-L", socket_, "paste-buffer", "-d", "-t", "0"};
    if (bracketed) command.push_back("-p");
    Run(command);
  }
  void Resize(int width, int height) {
    Run({"tmux", "-L", socket_, "resize-window", "-t", "0", "-x", std::to_string(width), "-y",
         std::to_string(height)});
  }
  // The process that the pane's shell started.
  pid_t ProgramPid() { return ChildOf(std::atoi(Format("#{pane_pid}").c_str())); }

 private:
  static std::vector<std::string> ProgramCommand(const TempDir& dir) {
    return {"sh", "run.sh", "env", "-u", "QUODLINE_VIDEO_MODE", "-u", "QUODLINE_SCREEN", "-u", "QUODLINE_SCREEN_ATTRS",
            "LANG=C.UTF-8", "LC_ALL=C.UTF-8", "QUODLINE_CONSOLE=terminal", "QUODLINE_PRINTER=" + dir.File("LPT1.PRN"),
            QUODLINE_BIN};
  }

  std::string socket_;
  bool interactiveShell_ = false;
};

// A directory with a control file (created by a first headless run that
// answers the dialogue) and a small logo.
void PrepareData(const TempDir& dir) {
  testing_support::RunHeadless(dir, {}, "y\r");
  ASSERT_TRUE(dir.Exists("Quodline.def"));
  dir.Write("quodline.ptn", "  ####  \r\n ##  ## \r\n ##  ## \r\n  ####  \r\n");
}

bool Ended(const TempDir& dir) { return dir.Exists("stty.after"); }

int ExitCode(const TempDir& dir) { return std::atoi(dir.Read("exit.code").c_str()); }

constexpr const char* kMenuRows[] = {
    "│               1.  Display/Edit the Logo ",
    "│               2.  Print Letterhead",
    "│               3.  Print Envelopes",
    "│               4.  Print Labels",
    "│               5.  Change Program Default Settings",
    "│               0.  Quit",
};

// What yellow (14) on black looks like in each kind of terminal.
struct TerminalCase {
  const char* terminal;
  int yellowFg;     // colour index tmux reports
  bool yellowBold;  // bright shown as bold
  int blackBg;
};

TEST(TmuxTerminal, MainMenuTextFrameAndColours) {
  if (!TmuxInstalled()) GTEST_SKIP() << "tmux is not installed";
  const TerminalCase cases[] = {
      {"tmux-256color", 11, false, 0},  // 16 colours and more: bright yellow
      {"screen", 3, true, 0},           // 8 colours: bold brown
      {"vt100", -1, true, -1},          // no colours: bold
  };
  for (const TerminalCase& c : cases) {
    SCOPED_TRACE(c.terminal);
    TempDir dir;
    PrepareData(dir);
    Tmux tmux;
    tmux.Start(dir, c.terminal);
    ASSERT_TRUE(tmux.WaitFor("and 0 ends the program.")) << tmux.Text();
    ASSERT_TRUE(tmux.WaitFor("Select Item Number:")) << tmux.Text();

    const std::vector<std::string> lines = testing_support::DumpLines(tmux.Text());
    ASSERT_GE(lines.size(), 24u);
    EXPECT_EQ(lines[0].rfind("╒═", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find("[ Main Menu ]"), std::string::npos);
    EXPECT_NE(lines[0].find("═╕"), std::string::npos);
    EXPECT_EQ(lines[23].rfind("╘═", 0), 0u) << lines[23];
    EXPECT_NE(lines[23].find("═╛"), std::string::npos);
    for (std::size_t i = 0; i < std::size(kMenuRows); ++i) EXPECT_EQ(lines[3 + i].rfind(kMenuRows[i], 0), 0u) << lines[3 + i];
    EXPECT_EQ(lines[10].rfind("│             Select Item Number: ", 0), 0u) << lines[10];
    EXPECT_EQ(tmux.Format("#{cursor_x},#{cursor_y} #{cursor_flag}"), "34,10 1\n") << "cursor behind the prompt";

    const auto cells = tmux.Cells();
    ASSERT_GE(cells.size(), 24u);
    ASSERT_EQ(cells[0].size(), 80u);
    const Cell corners[] = {cells[0][0], cells[0][79], cells[23][0], cells[23][79], cells[5][79]};
    const char* glyphs[] = {"╒", "╕", "╘", "╛", "│"};
    for (std::size_t i = 0; i < std::size(corners); ++i) {
      EXPECT_EQ(corners[i].glyph, glyphs[i]);
      EXPECT_EQ(corners[i].fg, c.yellowFg) << glyphs[i];
      EXPECT_EQ(corners[i].bold, c.yellowBold) << glyphs[i];
      EXPECT_EQ(corners[i].bg, c.blackBg) << glyphs[i];
      EXPECT_FALSE(corners[i].reverse);
    }
    const Cell& menuDigit = cells[3][16];  // the "1" of "1.  Display/Edit the Logo"
    EXPECT_EQ(menuDigit.glyph, "1");
    EXPECT_EQ(menuDigit.fg, c.yellowFg);
    EXPECT_EQ(menuDigit.bold, c.yellowBold);

    tmux.Keys({"0", "Enter"});
    ASSERT_TRUE(WaitUntil([&] { return Ended(dir); })) << tmux.Text();
    EXPECT_EQ(ExitCode(dir), 0);
    EXPECT_EQ(dir.Read("stty.after"), dir.Read("stty.before"));
  }
}

TEST(TmuxTerminal, ControlKeysArriveAsKeys) {
  if (!TmuxInstalled()) GTEST_SKIP() << "tmux is not installed";
  TempDir dir;
  PrepareData(dir);
  Tmux tmux;
  tmux.Start(dir, "tmux-256color");
  ASSERT_TRUE(tmux.WaitFor("and 0 ends the program.")) << tmux.Text();
  // As signals, ^C would end the program, ^Z stop it and ^S stop its output.
  tmux.Keys({"C-c", "C-z", "C-s", "C-q", "Escape", "Enter", "7", "Enter"});
  tmux.Keys({"x"});
  ASSERT_TRUE(tmux.WaitFor("Select Item Number: x")) << tmux.Text();
  EXPECT_FALSE(Ended(dir));
  tmux.Keys({"BSpace", "0", "Enter"});
  ASSERT_TRUE(WaitUntil([&] { return Ended(dir); })) << tmux.Text();
  EXPECT_EQ(ExitCode(dir), 0);
}

TEST(TmuxTerminal, ATypedKeySendsOnlyTheChangedCell) {
  if (!TmuxInstalled()) GTEST_SKIP() << "tmux is not installed";
  TempDir dir;
  PrepareData(dir);
  Tmux tmux;
  tmux.Start(dir, "tmux-256color");
  ASSERT_TRUE(tmux.WaitFor("and 0 ends the program.")) << tmux.Text();
  ASSERT_TRUE(tmux.WaitFor("Select Item Number:")) << tmux.Text();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  tmux.PipeOutput(dir.File("sent"));
  tmux.Keys({"7"});
  ASSERT_TRUE(tmux.WaitFor("Select Item Number: 7")) << tmux.Text();
  ASSERT_TRUE(WaitUntil([&] { return dir.Read("sent").find('7') != std::string::npos; }));
  tmux.PipeOutput("");
  // The echoed digit with its colour and the attribute reset; a redraw of
  // the screen would be thousands of bytes.
  EXPECT_LT(dir.Read("sent").size(), 80u) << dir.Read("sent");
  tmux.Keys({"BSpace", "0", "Enter"});
  ASSERT_TRUE(WaitUntil([&] { return Ended(dir); })) << tmux.Text();
}

constexpr const char* kSizeRequest = "\x1b[8;25;80t";

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// Starts quodline with everything it sends copied to dir/sent from its
// first byte on.
void StartWatched(Tmux& tmux, const TempDir& dir, const std::string& terminal, int width = 80, int height = 25) {
  dir.Write("hold", "");
  dir.Write("sent", "");
  tmux.Start(dir, terminal, width, height);
  tmux.PipeOutput(dir.File("sent"));
  std::filesystem::remove(dir.File("hold"));
}

// tmux does not take the size it is asked for, like any terminal that does not.
TEST(TmuxTerminal, SmallTerminalAsksForTheSizeThenShowsTheNoticeAndDropsKeysTypedMeanwhile) {
  if (!TmuxInstalled()) GTEST_SKIP() << "tmux is not installed";
  TempDir dir;
  PrepareData(dir);
  Tmux tmux;
  StartWatched(tmux, dir, "tmux-256color", 70, 20);
  ASSERT_TRUE(tmux.WaitFor("needs a terminal of at least 80 x 25 characters")) << tmux.Text();
  EXPECT_TRUE(tmux.Shows("this one has 70 x 20.")) << tmux.Text();
  EXPECT_EQ(Count(dir.Read("sent"), kSizeRequest), 1u);
  // Keys typed blind while the notice is up are not acted on later.
  tmux.Keys({"4", "Enter"});
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  tmux.Resize(100, 30);
  ASSERT_TRUE(tmux.WaitFor("Select Item Number:")) << tmux.Text();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(tmux.Shows("Select Item Number: 4")) << tmux.Text();
  EXPECT_TRUE(tmux.Shows("[ Main Menu ]")) << tmux.Text();
  EXPECT_EQ(tmux.Text().rfind("╒═", 0), 0u);
  // Made smaller by hand later: the notice again, and no further request.
  tmux.Resize(80, 24);
  ASSERT_TRUE(tmux.WaitFor("this one has 80 x 24.")) << tmux.Text();
  tmux.Resize(80, 25);
  ASSERT_TRUE(tmux.WaitFor("Select Item Number:")) << tmux.Text();
  tmux.Keys({"7"});
  ASSERT_TRUE(tmux.WaitFor("Select Item Number: 7")) << tmux.Text();
  tmux.Keys({"BSpace", "0", "Enter"});
  ASSERT_TRUE(WaitUntil([&] { return Ended(dir); })) << tmux.Text();
  EXPECT_EQ(ExitCode(dir), 0);
  const std::string sent = dir.Read("sent");
  EXPECT_EQ(Count(sent, kSizeRequest), 1u);
  EXPECT_EQ(sent.find("\x1b[8;20;70t"), std::string::npos) << "a size restored that was never changed";
}

// The test stands in for a terminal that takes the size: it resizes the
// window when the request comes.
TEST(TmuxTerminal, ATerminalThatTakesTheSizeShowsNoNoticeAndGetsItsSizeBack) {
  if (!TmuxInstalled()) GTEST_SKIP() << "tmux is not installed";
  TempDir dir;
  PrepareData(dir);
  Tmux tmux;
  StartWatched(tmux, dir, "tmux-256color", 80, 24);
  const auto asked = [&] { return dir.Read("sent").find(kSizeRequest) != std::string::npos; };
  ASSERT_TRUE(WaitUntil(asked, std::chrono::seconds(20))) << tmux.Text();
  tmux.Resize(80, 25);
  ASSERT_TRUE(tmux.WaitFor("Select Item Number:")) << tmux.Text();
  EXPECT_EQ(dir.Read("sent").find("Please make it larger."), std::string::npos) << "the notice was shown";
  tmux.Keys({"0", "Enter"});
  ASSERT_TRUE(WaitUntil([&] { return Ended(dir); })) << tmux.Text();
  EXPECT_EQ(ExitCode(dir), 0);
  const std::string sent = dir.Read("sent");
  const std::size_t restore = sent.rfind("\x1b[8;24;80t");
  ASSERT_NE(restore, std::string::npos) << "the old size was not asked for at the end";
  EXPECT_GT(restore, sent.find(kSizeRequest));
}

// The drawing fills cells with colour 3 (cyan) or, without colours, with
// block symbols; no text is left.
bool LogoShown(Tmux& tmux) {
  if (tmux.Shows("[ Display/Edit ]") || tmux.Shows("[ Main Menu ]")) return false;
  for (const auto& row : tmux.Cells()) {
    for (const Cell& cell : row) {
      if (cell.glyph.rfind("\xe2\x96", 0) == 0) return true;  // U+2580 to U+25BF: blocks
      if ((cell.fg > 0 && cell.fg != 16 && cell.glyph != " ") || (cell.bg > 0 && cell.bg != 16)) return true;
    }
  }
  return false;
}

void ShowTheLogo(Tmux& tmux) {
  ASSERT_TRUE(tmux.WaitFor("Select Item Number:")) << tmux.Text();
  tmux.Keys({"1", "Enter"});
  ASSERT_TRUE(tmux.WaitFor("[ Display/Edit ]")) << tmux.Text();
  tmux.Keys({"1", "Enter"});
  ASSERT_TRUE(WaitUntil([&] { return LogoShown(tmux); })) << tmux.Text();
}

TEST(TmuxTerminal, LogoShowsOnTheTerminalAndTheTextScreenComesBack) {
  if (!TmuxInstalled()) GTEST_SKIP() << "tmux is not installed";
  // vt100's strings carry padding, which must not reach the screen.
  for (const char* terminal : {"tmux-256color", "vt100"}) {
    SCOPED_TRACE(terminal);
    TempDir dir;
    PrepareData(dir);
    Tmux tmux;
    tmux.Start(dir, terminal);
    ShowTheLogo(tmux);
    EXPECT_FALSE(tmux.Shows("$<")) << tmux.Text();
    tmux.Keys({"0"});
    ASSERT_TRUE(tmux.WaitFor("Select Item Number: 0")) << tmux.Text();
    EXPECT_TRUE(tmux.Shows("[ Main Menu ]"));
    EXPECT_FALSE(tmux.Shows("$<")) << tmux.Text();
    tmux.Keys({"Enter"});
    ASSERT_TRUE(WaitUntil([&] { return !tmux.Shows("[ Display/Edit ]"); })) << tmux.Text();
    tmux.Keys({"0", "Enter"});
    ASSERT_TRUE(WaitUntil([&] { return Ended(dir); })) << tmux.Text();
    EXPECT_EQ(ExitCode(dir), 0);
    EXPECT_FALSE(tmux.Shows("$<")) << tmux.Text();
  }
}

// Every way out gives the terminal back in the modes it had: the ending
// signals, and the signals of a crash (which a sanitizer may report before
// the program ends).
TEST(TmuxTerminal, SignalsRestoreTheTerminal) {
  if (!TmuxInstalled()) GTEST_SKIP() << "tmux is not installed";
  struct SignalCase {
    int sig;
    bool crash;
  };
  const SignalCase cases[] = {{SIGTERM, false}, {SIGHUP, false}, {SIGSEGV, true}, {SIGBUS, true}, {SIGABRT, true}};
  for (const SignalCase& c : cases) {
    SCOPED_TRACE(c.sig);
    TempDir dir;
    PrepareData(dir);
    Tmux tmux;
    tmux.Start(dir, "tmux-256color");
    ASSERT_TRUE(tmux.WaitFor("Select Item Number:")) << tmux.Text();
    const pid_t pid = tmux.ProgramPid();
    ASSERT_GT(pid, 0);
    kill(pid, c.sig);
    ASSERT_TRUE(WaitUntil([&] { return Ended(dir); })) << tmux.Text();
    if (c.crash) {
      EXPECT_NE(ExitCode(dir), 0);
    } else {
      EXPECT_EQ(ExitCode(dir), 128 + c.sig);
    }
    EXPECT_EQ(dir.Read("stty.after"), dir.Read("stty.before"));
    EXPECT_FALSE(tmux.Shows("Main Menu")) << "the alternate screen was left";
    EXPECT_EQ(tmux.Format("#{alternate_on} #{keypad_flag}"), "0 0\n");
  }
}

// The terminal's modes while the program is stopped, read from outside.
std::string PaneModes(Tmux& tmux) {
  std::string tty = tmux.Format("#{pane_tty}");
  if (!tty.empty()) tty.pop_back();
  return Run({"stty", "-g", "-F", tty}).output;
}

char ProcessState(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const std::size_t close = text.rfind(')');
  return close == std::string::npos || close + 2 >= text.size() ? '?' : text[close + 2];
}

// A stop from a shell's job control gives the terminal back; after `fg`
// the screen that was shown comes back by itself.
TEST(TmuxTerminal, StopAndContinueDuringTheLogoRedrawsIt) {
  if (!TmuxInstalled()) GTEST_SKIP() << "tmux is not installed";
  TempDir dir;
  PrepareData(dir);
  Tmux tmux;
  tmux.UseInteractiveShell();
  tmux.Start(dir, "tmux-256color");
  ShowTheLogo(tmux);
  // The job is the wrapper shell and the program. The program stops first,
  // then the wrapper, as when the program is the job itself: the shell
  // waits for it to stop before it takes the terminal.
  const pid_t job = tmux.ProgramPid();
  ASSERT_GT(job, 0);
  const pid_t program = ChildOf(job);
  ASSERT_GT(program, 0);
  kill(program, SIGTSTP);
  ASSERT_TRUE(WaitUntil([&] { return ProcessState(program) == 'T'; }));
  kill(job, SIGTSTP);
  ASSERT_TRUE(tmux.WaitFor("Stopped")) << tmux.Text();
  ASSERT_TRUE(WaitUntil([&] { return tmux.Format("#{alternate_on}") == "0\n"; })) << tmux.Text();
  EXPECT_EQ(tmux.Format("#{keypad_flag} #{cursor_flag}"), "0 1\n");
  EXPECT_EQ(PaneModes(tmux), dir.Read("stty.before"));
  tmux.Keys({"fg", "Enter"});
  ASSERT_TRUE(WaitUntil([&] { return LogoShown(tmux); })) << "no redraw after the stop:\n" << tmux.Text();
  EXPECT_EQ(tmux.Format("#{alternate_on} #{keypad_flag} #{cursor_flag}"), "1 1 0\n");
  EXPECT_NE(PaneModes(tmux), dir.Read("stty.before"));
  tmux.Keys({"0"});
  ASSERT_TRUE(tmux.WaitFor("Select Item Number: 0")) << tmux.Text();
  tmux.Keys({"Enter"});
  ASSERT_TRUE(WaitUntil([&] { return !tmux.Shows("[ Display/Edit ]"); })) << tmux.Text();
  tmux.Keys({"0", "Enter"});
  ASSERT_TRUE(WaitUntil([&] { return Ended(dir); })) << tmux.Text();
  EXPECT_EQ(ExitCode(dir), 0);
  EXPECT_EQ(dir.Read("stty.after"), dir.Read("stty.before"));
}

TEST(TmuxTerminal, TerminalsThatCannotShowTheScreenAreRefused) {
  if (!TmuxInstalled()) GTEST_SKIP() << "tmux is not installed";
  for (const std::string terminal : {"dumb", "no-such-terminal"}) {
    SCOPED_TRACE(terminal);
    TempDir dir;
    PrepareData(dir);
    Tmux tmux;
    tmux.Start(dir, terminal);
    ASSERT_TRUE(WaitUntil([&] { return Ended(dir); })) << tmux.Text();
    EXPECT_EQ(ExitCode(dir), 1);
    EXPECT_NE(tmux.TextWithHistory().find("terminal: cannot use the terminal type " + terminal), std::string::npos)
        << tmux.TextWithHistory();
    EXPECT_EQ(dir.Read("stty.after"), dir.Read("stty.before"));
  }
}

// Keypad keys send their own sequences while the program runs (so that the
// keypad's Enter is not Ctrl+J) and act as the PC's keypad keys.
TEST(TmuxTerminal, KeypadKeys) {
  if (!TmuxInstalled()) GTEST_SKIP() << "tmux is not installed";
  TempDir dir;
  PrepareData(dir);
  Tmux tmux;
  tmux.Start(dir, "tmux-256color");
  ASSERT_TRUE(tmux.WaitFor("Select Item Number:")) << tmux.Text();
  EXPECT_EQ(tmux.Format("#{keypad_flag}"), "1\n");
  for (const std::string key : {"KP7", "KP*", "KP."}) {
    tmux.Keys({key});
    ASSERT_TRUE(tmux.WaitFor("Select Item Number: " + key.substr(2))) << tmux.Text();
    tmux.Keys({"BSpace"});
  }
  tmux.Keys({"KP0", "KPEnter"});
  ASSERT_TRUE(WaitUntil([&] { return Ended(dir); })) << tmux.Text();
  EXPECT_EQ(ExitCode(dir), 0);
  EXPECT_EQ(tmux.Format("#{keypad_flag}"), "0\n");
}

// Pasted text is text: an Escape in it starts no key. The paste marks are
// asked for while the program runs and turned off when it ends.
TEST(TmuxTerminal, BracketedPaste) {
  if (!TmuxInstalled()) GTEST_SKIP() << "tmux is not installed";
  TempDir dir;
  PrepareData(dir);
  Tmux tmux;
  StartWatched(tmux, dir, "tmux-256color");
  ASSERT_TRUE(tmux.WaitFor("Select Item Number:")) << tmux.Text();
  EXPECT_NE(dir.Read("sent").find("\x1b[?2004h"), std::string::npos);
  dir.Write("paste", "\x1b" "7\x1b[A");
  tmux.Paste(dir.File("paste"), true);
  ASSERT_TRUE(tmux.WaitFor("Select Item Number: 7")) << tmux.Text();
  tmux.Keys({"BSpace", "0", "Enter"});
  ASSERT_TRUE(WaitUntil([&] { return Ended(dir); })) << tmux.Text();
  EXPECT_EQ(ExitCode(dir), 0);
  const std::string sent = dir.Read("sent");
  const std::size_t off = sent.rfind("\x1b[?2004l");
  ASSERT_NE(off, std::string::npos);
  EXPECT_GT(off, sent.rfind("\x1b[?2004h"));
}

// A paste of 100,000 Escape bytes (line noise, a stuck key) is taken in
// stride: the program still answers typed keys and ends normally.
TEST(TmuxTerminal, AHundredThousandPastedEscapes) {
  if (!TmuxInstalled()) GTEST_SKIP() << "tmux is not installed";
  TempDir dir;
  PrepareData(dir);
  Tmux tmux;
  tmux.Start(dir, "tmux-256color");
  ASSERT_TRUE(tmux.WaitFor("Select Item Number:")) << tmux.Text();
  // The run ends in rxvt's Alt+Up, so nothing is left waiting for more.
  dir.Write("paste", std::string(100'000, '\x1b') + "\x1b[A");
  tmux.Paste(dir.File("paste"), false);
  tmux.Keys({"7"});
  ASSERT_TRUE(tmux.WaitFor("Select Item Number: 7")) << tmux.Text();
  tmux.Keys({"BSpace", "0", "Enter"});
  ASSERT_TRUE(WaitUntil([&] { return Ended(dir); })) << tmux.Text();
  EXPECT_EQ(ExitCode(dir), 0);
  EXPECT_EQ(dir.Read("stty.after"), dir.Read("stty.before"));
}

}  // namespace
