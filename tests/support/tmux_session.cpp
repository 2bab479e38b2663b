/*
 * Runs a program inside a tmux server and reads back what its terminal shows. The session's
 * methods go through Tmux, which adds the session's own socket name and runs a tmux client by
 * RunCommand; Start has to come first, as it makes the pane the others act on. The screen comes
 * back as plain text, or with escape sequences that ParseCapture turns into cells. Recorded wraps
 * a command in a script that leaves its exit code and terminal modes in files, which Ended and
 * ExitCode look at.
 */
#include "support/tmux_session.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace testing_support {
namespace {

// With the pid it makes every socket name differ, so that sessions alive at the same time have
// separate servers.
std::atomic<int> sessionCounter{0};

// The state that SGR sequences build up: -1 is the default colour, and 256 stands for a direct
// colour, whose components are not kept.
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
  // ESC[m has no parameters and means a reset, the same as 0.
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
    // The bright colours follow the eight normal ones: 91 becomes 9, and 107 becomes 15.
    if (v >= 90 && v <= 97) a.fg = v - 90 + 8;
    if (v >= 100 && v <= 107) a.bg = v - 100 + 8;
    if (v == 39) a.fg = -1;
    if (v == 49) a.bg = -1;
    if ((v == 38 || v == 48) && i + 1 < p.size()) {
      int colour = 256;  // a direct colour: none of the indexed ones
      if (p[i + 1] == 5 && i + 2 < p.size()) colour = p[i + 2];
      (v == 38 ? a.fg : a.bg) = colour;
      // Steps over the colour's own parameters, two after 38;5 and four after 38;2, lest they be
      // read as attributes: in 38;5;1;7 the 1 is the colour and not bold, and the 7 is then read
      // as reverse.
      i += p[i + 1] == 5 ? 2 : 4;
    }
  }
}

}  // namespace

CommandResult RunCommand(const std::vector<std::string>& argv) {
  int out[2];
  // Close-on-exec, so that a program another thread starts meanwhile gets
  // neither end: holding the write end, it would keep this read from its
  // end until it ends itself.
  if (pipe2(out, O_CLOEXEC) != 0) return {};
  // Made before the fork: the child of a process with threads must not
  // allocate, since another thread may hold the allocator's lock.
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  const pid_t pid = fork();
  if (pid < 0) {
    close(out[0]);
    close(out[1]);
    return {};
  }
  if (pid == 0) {
    // The copy on descriptor 1 does not take over close-on-exec, so it is the one write end that
    // the program keeps.
    dup2(out[1], 1);
    close(out[0]);
    close(out[1]);
    execvp(args[0], args.data());
    _exit(127);
  }
  // With a write end still open in this process, the loop below would never reach the end of the
  // output.
  close(out[1]);
  CommandResult result;
  char buffer[4096];
  // The output is drained before waitpid: a program that writes more than the pipe holds would
  // block and never end.
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;)
    result.output.append(buffer, static_cast<std::size_t>(n));
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  // An end by a signal gives -1 here, unlike the 128 and signal of ExitCodeOf.
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// Without tmux the exec fails and the child ends with 127, so this is false.
bool TmuxInstalled() { return RunCommand({"tmux", "-V"}).exitCode == 0; }

bool WaitUntil(const std::function<bool()>& ready, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    if (ready()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
  }
  // One more try after the deadline, for a condition that came to hold during the last pause; it
  // also makes a timeout of 0 a single check.
  return ready();
}

std::vector<std::vector<Cell>> ParseCapture(const std::string& text) {
  std::vector<std::vector<Cell>> rows;
  // Kept outside the loop over lines, because attributes set in one row hold in the next until a
  // sequence changes them.
  Attributes a;
  std::stringstream in(text);
  for (std::string line; std::getline(in, line);) {
    std::vector<Cell> row;
    for (std::size_t i = 0; i < line.size();) {
      if (line[i] == '\x1b' && i + 1 < line.size() && line[i + 1] == '[') {
        // Finds the letter that ends the sequence. In ESC[1;31m it is at i + 6, and the four
        // characters "1;31" go to ApplySgr; sequences ending in another letter are skipped.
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
  // Stays 0 when there is no child or the file cannot be read.
  children >> child;
  return child;
}

std::vector<std::string> OnTheTerminal(const std::string& printer, const std::vector<std::string>& program,
                                       const std::vector<std::string>& settings) {
  // clang-format off
  std::vector<std::string> command = {"env", "-u", "QUODLINE_VIDEO_MODE", "-u", "QUODLINE_SCREEN", "-u",
                                      "QUODLINE_SCREEN_ATTRS", "LANG=C.UTF-8", "LC_ALL=C.UTF-8"};
  // clang-format on
  command.insert(command.end(), settings.begin(), settings.end());
  // env lets a later assignment win, so these two hold whatever the settings say. Each setting
  // must be NAME=value, since env takes the first word without '=' for the program.
  command.insert(command.end(), {"QUODLINE_CONSOLE=terminal", "QUODLINE_PRINTER=" + printer});
  command.insert(command.end(), program.begin(), program.end());
  return command;
}

std::vector<std::string> Recorded(const TempDir& dir, const std::vector<std::string>& command) {
  // The script uses relative names, so it must be started in dir, as Start does. The quoted "$@"
  // keeps arguments with blanks whole, $? is saved before another command replaces it, and the
  // core limit of 0 keeps a crash from leaving a core file.
  dir.Write("run.sh",
            "ulimit -c 0\nwhile [ -e hold ]; do sleep 0.02; done\nstty -g > stty.before\n\"$@\"\n"
            "echo $? > exit.code\nstty -g > stty.tmp\nmv stty.tmp stty.after\n");
  std::vector<std::string> wrapped = {"sh", "run.sh"};
  wrapped.insert(wrapped.end(), command.begin(), command.end());
  return wrapped;
}

// stty.after appears whole (renamed into place), after exit.code.
bool Ended(const TempDir& dir) { return dir.Exists("stty.after"); }

// A missing file gives 0 too, which looks like success, so the answer counts only once Ended is
// true.
int ExitCode(const TempDir& dir) { return std::atoi(dir.Read("exit.code").c_str()); }

TmuxSession::TmuxSession() : socket_("quodtest-" + std::to_string(getpid()) + "-" + std::to_string(sessionCounter++)) {}

TmuxSession::~TmuxSession() { Tmux({"kill-server"}); }

CommandResult TmuxSession::Tmux(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), {"tmux", "-L", socket_});
  return RunCommand(arguments);
}

void TmuxSession::Start(const TempDir& dir, const std::vector<std::string>& command, const std::string& terminal,
                        int width, int height) {
  // remain-on-exit keeps the pane, so that the last screen can be captured after the program's
  // end. Without the status line every row belongs to the program, and the escape time of 0 passes
  // a lone ESC on without a delay.
  dir.Write("tmux.conf", "set -g remain-on-exit on\nset -g status off\nset -g default-terminal " + terminal +
                             "\nset -g escape-time 0\n");
  // clang-format off
  std::vector<std::string> arguments = {"-u", "-f", dir.File("tmux.conf"), "new-session", "-d", "-x",
                                        std::to_string(width), "-y", std::to_string(height), "-c",
                                        dir.Path().string()};
  // clang-format on
  arguments.insert(arguments.end(), command.begin(), command.end());
  ASSERT_EQ(Tmux(arguments).exitCode, 0) << "tmux did not start";
}

void TmuxSession::Keys(const std::vector<std::string>& keys) {
  // Without -l tmux takes a word that names a key, such as Enter, as that key and types other
  // words character by character.
  std::vector<std::string> arguments = {"send-keys", "-t", "0"};
  arguments.insert(arguments.end(), keys.begin(), keys.end());
  Tmux(arguments);
}

std::string WithMenuLine(const std::string& screen, const std::string& text) {
  constexpr int kLineRow = 12;
  constexpr std::size_t kInside = 78;
  std::size_t start = 0;
  // Steps over 11 newlines to the start of row 12; a screen with fewer is returned unchanged.
  for (int row = 1; row < kLineRow && start != std::string::npos; ++row) {
    start = screen.find('\n', start);
    if (start != std::string::npos) ++start;
  }
  if (start == std::string::npos) return screen;
  const std::size_t end = screen.find('\n', start);
  // The width is counted in bytes, so it comes out right for ASCII: 8 characters get 70 blanks
  // between the bars. Text over 78 bytes gets none and is not cut.
  const std::string row = "\u2502" + text + std::string(kInside - std::min(kInside, text.size()), ' ') + "\u2502";
  return screen.substr(0, start) + row + (end == std::string::npos ? "" : screen.substr(end));
}

std::string TmuxSession::Text() { return Tmux({"capture-pane", "-p", "-t", "0"}).output; }

// "-S -" starts the capture at the oldest line of the history.
std::string TmuxSession::TextWithHistory() { return Tmux({"capture-pane", "-p", "-S", "-", "-t", "0"}).output; }

std::vector<std::vector<Cell>> TmuxSession::Cells() {
  return ParseCapture(Tmux({"capture-pane", "-p", "-e", "-t", "0"}).output);
}

bool TmuxSession::Shows(const std::string& text) { return Text().find(text) != std::string::npos; }

bool TmuxSession::WaitFor(const std::string& text) {
  return WaitUntil([&] { return Shows(text); });
}

std::string TmuxSession::Format(const std::string& format) {
  return Tmux({"display-message", "-p", "-t", "0", format}).output;
}

void TmuxSession::PipeOutput(const std::string& path) {
  std::vector<std::string> arguments = {"pipe-pane", "-t", "0"};
  // Without a command pipe-pane ends the copying; with one, >> keeps what the file already holds.
  if (!path.empty()) arguments.push_back("cat >> " + path);
  Tmux(arguments);
}

void TmuxSession::PasteFile(const std::string& path, bool bracketed) {
  Tmux({"load-buffer", path});
  // -d deletes the buffer once pasted, so pastes do not pile up on the server.
  std::vector<std::string> arguments = {"paste-buffer", "-d", "-t", "0"};
  if (bracketed) arguments.push_back("-p");
  Tmux(arguments);
}

void TmuxSession::PasteText(const std::string& text) {
  // The "--" keeps text that begins with a dash from being read as an option.
  Tmux({"set-buffer", "-b", "logo", "--", text});
  Tmux({"paste-buffer", "-p", "-d", "-b", "logo", "-t", "0"});
}

void TmuxSession::Resize(int width, int height) {
  Tmux({"resize-window", "-t", "0", "-x", std::to_string(width), "-y", std::to_string(height)});
}

// pane_pid is the pane's first process. Under Recorded that is the script's shell, whose child is
// the program, or a sleep while "hold" exists; the result is 0 once the shell has no child.
pid_t TmuxSession::ProgramPid() { return ChildOf(std::atoi(Format("#{pane_pid}").c_str())); }

}  // namespace testing_support
