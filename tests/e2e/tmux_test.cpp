// quodline in a real terminal: tmux runs it on a pseudo-terminal, the test
// types keys with send-keys and reads the screen back with capture-pane.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/test_support.h"
#include "support/tmux_session.h"

namespace {

using testing_support::Cell;
using testing_support::ChildOf;
using testing_support::Ended;
using testing_support::ExitCode;
using testing_support::TempDir;
using testing_support::TmuxSession;
using testing_support::WaitUntil;

class TmuxTerminal : public testing_support::TmuxTest {};

std::vector<std::string> QuodlineCommand(const TempDir& dir) {
  return testing_support::Recorded(dir, testing_support::OnTheTerminal(dir.File("LPT1.PRN"), {QUODLINE_BIN}));
}

// Starts quodline in dir through the recording wrapper.
void Start(TmuxSession& tmux, const TempDir& dir, const std::string& terminal, int width = 80, int height = 25) {
  tmux.Start(dir, QuodlineCommand(dir), terminal, width, height);
}

// Types the command into an interactive shell instead, which has job control.
void StartInAShell(TmuxSession& tmux, const TempDir& dir, const std::string& terminal) {
  ASSERT_NO_FATAL_FAILURE(tmux.Start(dir, {"env", "PS1=$ ", "sh", "-i"}, terminal));
  std::string line;
  for (const std::string& word : QuodlineCommand(dir)) line += word + " ";
  tmux.Keys({"-l", line});
  tmux.Keys({"Enter"});
}

// A directory with a control file (created by a first headless run that
// answers the dialogue) and a small logo.
void PrepareData(const TempDir& dir) {
  testing_support::RunHeadless(dir, {}, "y\r");
  ASSERT_TRUE(dir.Exists("Quodline.def"));
  dir.Write("quodline.ptn", "  ####  \r\n ##  ## \r\n ##  ## \r\n  ####  \r\n");
}

// Starts quodline on prepared data.
void StartPrepared(TmuxSession& tmux, const TempDir& dir, const std::string& terminal) {
  ASSERT_NO_FATAL_FAILURE(PrepareData(dir));
  Start(tmux, dir, terminal);
}

// Starts quodline on prepared data and waits for the main menu's prompt.
void StartAtTheMenu(TmuxSession& tmux, const TempDir& dir, const std::string& terminal = "tmux-256color") {
  ASSERT_NO_FATAL_FAILURE(StartPrepared(tmux, dir, terminal));
  ASSERT_TRUE(tmux.WaitFor("Select Item Number:")) << tmux.Text();
}

// Types the keys that end the program; it must end normally.
void QuitWith(TmuxSession& tmux, const TempDir& dir, const std::vector<std::string>& keys) {
  tmux.Keys(keys);
  ASSERT_TRUE(WaitUntil([&] { return Ended(dir); })) << tmux.Text();
  EXPECT_EQ(ExitCode(dir), 0);
}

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

TEST_F(TmuxTerminal, MainMenuTextFrameAndColours) {
  const TerminalCase cases[] = {
      {"tmux-256color", 11, false, 0},  // 16 colours and more: bright yellow
      {"screen", 3, true, 0},           // 8 colours: bold brown
      {"vt100", -1, true, -1},          // no colours: bold
  };
  for (const TerminalCase& c : cases) {
    SCOPED_TRACE(c.terminal);
    TempDir dir;
    TmuxSession tmux;
    ASSERT_NO_FATAL_FAILURE(StartAtTheMenu(tmux, dir, c.terminal));
    ASSERT_TRUE(tmux.WaitFor("and 0 ends the program.")) << tmux.Text();

    const std::vector<std::string> lines = testing_support::DumpLines(tmux.Text());
    ASSERT_GE(lines.size(), 24u);
    EXPECT_EQ(lines[0].rfind("╒═", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find("[ Main Menu ]"), std::string::npos);
    EXPECT_NE(lines[0].find("═╕"), std::string::npos);
    EXPECT_EQ(lines[23].rfind("╘═", 0), 0u) << lines[23];
    EXPECT_NE(lines[23].find("═╛"), std::string::npos);
    for (std::size_t i = 0; i < std::size(kMenuRows); ++i)
      EXPECT_EQ(lines[3 + i].rfind(kMenuRows[i], 0), 0u) << lines[3 + i];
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

    ASSERT_NO_FATAL_FAILURE(QuitWith(tmux, dir, {"0", "Enter"}));
    EXPECT_EQ(dir.Read("stty.after"), dir.Read("stty.before"));
  }
}

TEST_F(TmuxTerminal, ControlKeysArriveAsKeys) {
  TempDir dir;
  TmuxSession tmux;
  ASSERT_NO_FATAL_FAILURE(StartPrepared(tmux, dir, "tmux-256color"));
  ASSERT_TRUE(tmux.WaitFor("and 0 ends the program.")) << tmux.Text();
  // As signals, ^Z would stop the program and ^S stop its output.
  tmux.Keys({"C-z", "C-s", "C-q", "Escape", "Enter", "7", "Enter"});
  tmux.Keys({"x"});
  ASSERT_TRUE(tmux.WaitFor("Select Item Number: x")) << tmux.Text();
  EXPECT_FALSE(Ended(dir));
  // ^C is the program's own way out at a prompt, with the terminal given back.
  tmux.Keys({"C-c"});
  ASSERT_TRUE(WaitUntil([&] { return Ended(dir); })) << tmux.Text();
  EXPECT_EQ(ExitCode(dir), 130);
  EXPECT_EQ(dir.Read("stty.after"), dir.Read("stty.before"));
}

TEST_F(TmuxTerminal, ATypedKeySendsOnlyTheChangedCell) {
  TempDir dir;
  TmuxSession tmux;
  ASSERT_NO_FATAL_FAILURE(StartAtTheMenu(tmux, dir));
  ASSERT_TRUE(tmux.WaitFor("and 0 ends the program.")) << tmux.Text();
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
void StartWatched(TmuxSession& tmux, const TempDir& dir, const std::string& terminal, int width = 80, int height = 25) {
  dir.Write("hold", "");
  dir.Write("sent", "");
  Start(tmux, dir, terminal, width, height);
  tmux.PipeOutput(dir.File("sent"));
  std::filesystem::remove(dir.File("hold"));
}

// tmux does not take the size it is asked for, like any terminal that does not.
TEST_F(TmuxTerminal, SmallTerminalAsksForTheSizeThenShowsTheNoticeAndDropsKeysTypedMeanwhile) {
  TempDir dir;
  PrepareData(dir);
  TmuxSession tmux;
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
  ASSERT_NO_FATAL_FAILURE(QuitWith(tmux, dir, {"BSpace", "0", "Enter"}));
  const std::string sent = dir.Read("sent");
  EXPECT_EQ(Count(sent, kSizeRequest), 1u);
  EXPECT_EQ(sent.find("\x1b[8;20;70t"), std::string::npos) << "a size restored that was never changed";
}

TEST_F(TmuxTerminal, CtrlCEndsTheProgramFromTheSizeNotice) {
  TempDir dir;
  PrepareData(dir);
  TmuxSession tmux;
  StartWatched(tmux, dir, "tmux-256color", 70, 20);
  ASSERT_TRUE(tmux.WaitFor("(Ctrl-C ends quodline.)")) << tmux.Text();
  tmux.Keys({"4", "Enter"});
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(Ended(dir));
  tmux.Keys({"C-c"});
  ASSERT_TRUE(WaitUntil([&] { return Ended(dir); })) << tmux.Text();
  EXPECT_EQ(ExitCode(dir), 130);
  EXPECT_EQ(dir.Read("stty.after"), dir.Read("stty.before"));
}

// The test stands in for a terminal that takes the size: it resizes the
// window when the request comes.
TEST_F(TmuxTerminal, ATerminalThatTakesTheSizeShowsNoNoticeAndGetsItsSizeBack) {
  TempDir dir;
  PrepareData(dir);
  TmuxSession tmux;
  StartWatched(tmux, dir, "tmux-256color", 80, 24);
  const auto asked = [&] { return dir.Read("sent").find(kSizeRequest) != std::string::npos; };
  ASSERT_TRUE(WaitUntil(asked, std::chrono::seconds(20))) << tmux.Text();
  tmux.Resize(80, 25);
  ASSERT_TRUE(tmux.WaitFor("Select Item Number:")) << tmux.Text();
  EXPECT_EQ(dir.Read("sent").find("Please make it larger."), std::string::npos) << "the notice was shown";
  ASSERT_NO_FATAL_FAILURE(QuitWith(tmux, dir, {"0", "Enter"}));
  const std::string sent = dir.Read("sent");
  const std::size_t restore = sent.rfind("\x1b[8;24;80t");
  ASSERT_NE(restore, std::string::npos) << "the old size was not asked for at the end";
  EXPECT_GT(restore, sent.find(kSizeRequest));
}

// The drawing fills cells with colour 3 (cyan) or, without colours, with
// block symbols; no text is left.
bool LogoShown(TmuxSession& tmux) {
  if (tmux.Shows("[ Display/Edit ]") || tmux.Shows("[ Main Menu ]")) return false;
  for (const auto& row : tmux.Cells()) {
    for (const Cell& cell : row) {
      if (cell.glyph.rfind("\xe2\x96", 0) == 0) return true;  // U+2580 to U+25BF: blocks
      if ((cell.fg > 0 && cell.fg != 16 && cell.glyph != " ") || (cell.bg > 0 && cell.bg != 16)) return true;
    }
  }
  return false;
}

void ShowTheLogo(TmuxSession& tmux) {
  ASSERT_TRUE(tmux.WaitFor("Select Item Number:")) << tmux.Text();
  tmux.Keys({"1", "Enter"});
  ASSERT_TRUE(tmux.WaitFor("[ Display/Edit ]")) << tmux.Text();
  tmux.Keys({"1", "Enter"});
  ASSERT_TRUE(WaitUntil([&] { return LogoShown(tmux); })) << tmux.Text();
}

TEST_F(TmuxTerminal, LogoShowsOnTheTerminalAndTheTextScreenComesBack) {
  // vt100's strings carry padding, which must not reach the screen.
  for (const char* terminal : {"tmux-256color", "vt100"}) {
    SCOPED_TRACE(terminal);
    TempDir dir;
    TmuxSession tmux;
    ASSERT_NO_FATAL_FAILURE(StartPrepared(tmux, dir, terminal));
    ShowTheLogo(tmux);
    EXPECT_FALSE(tmux.Shows("$<")) << tmux.Text();
    tmux.Keys({"0"});
    ASSERT_TRUE(tmux.WaitFor("Select Item Number: 0")) << tmux.Text();
    EXPECT_TRUE(tmux.Shows("[ Main Menu ]"));
    EXPECT_FALSE(tmux.Shows("$<")) << tmux.Text();
    tmux.Keys({"Enter"});
    ASSERT_TRUE(WaitUntil([&] { return !tmux.Shows("[ Display/Edit ]"); })) << tmux.Text();
    ASSERT_NO_FATAL_FAILURE(QuitWith(tmux, dir, {"0", "Enter"}));
    EXPECT_FALSE(tmux.Shows("$<")) << tmux.Text();
  }
}

// Every way out gives the terminal back in the modes it had: the ending
// signals, and the signals of a crash (which a sanitizer may report before
// the program ends).
TEST_F(TmuxTerminal, SignalsRestoreTheTerminal) {
  struct SignalCase {
    int sig;
    bool crash;
  };
  const SignalCase cases[] = {{SIGTERM, false}, {SIGHUP, false},  {SIGPIPE, false},   {SIGALRM, false},
                              {SIGUSR1, false}, {SIGUSR2, false}, {SIGVTALRM, false}, {SIGPROF, false},
                              {SIGXCPU, false}, {SIGSYS, false},  {SIGSEGV, true},    {SIGBUS, true},
                              {SIGABRT, true}};
  for (const SignalCase& c : cases) {
    SCOPED_TRACE(c.sig);
    TempDir dir;
    TmuxSession tmux;
    ASSERT_NO_FATAL_FAILURE(StartAtTheMenu(tmux, dir));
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

// Under a file-size limit (ulimit -f) the program is not ended: saving the
// settings shows "File too large" in the "File ERROR" box, a printer file
// that meets the limit is a refusal in the "Printer ERROR" box, and the
// program goes on to its normal end.
TEST_F(TmuxTerminal, TheFileSizeLimitIsAFailureShownNotTheEnd) {
  struct Case {
    const char* what;
    std::vector<std::string> keys;
    const char* box;
    std::vector<std::string> answer;
  };
  const Case cases[] = {
      {"saving the settings", {"5", "Enter", "0", "Enter", "y", "Enter"}, "[ File ERROR ]", {"Enter"}},
      {"a printer file", {"2", "Enter"}, "[ Printer ERROR ]", {"a", "Enter"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    ASSERT_NO_FATAL_FAILURE(PrepareData(dir));
    dir.Write("quodline.adr", "Jane Sample\r\n");
    const std::string settings = dir.Read("Quodline.def");
    TmuxSession tmux;
    tmux.Start(dir,
               testing_support::Recorded(
                   dir, testing_support::OnTheTerminal(dir.File("LPT1.PRN"), {"prlimit", "--fsize=200", QUODLINE_BIN})),
               "tmux-256color");
    ASSERT_TRUE(tmux.WaitFor("Select Item Number:")) << tmux.Text();
    tmux.Keys(c.keys);
    ASSERT_TRUE(tmux.WaitFor(c.box)) << tmux.Text();
    EXPECT_TRUE(tmux.Shows("File too large")) << tmux.Text();
    tmux.Keys(c.answer);
    ASSERT_TRUE(tmux.WaitFor("Select Item Number:")) << tmux.Text();
    ASSERT_NO_FATAL_FAILURE(QuitWith(tmux, dir, {"0", "Enter"}));
    EXPECT_EQ(dir.Read("stty.after"), dir.Read("stty.before"));
    EXPECT_EQ(dir.Read("Quodline.def"), settings);
  }
}

// The creation dialogue names the copy it keeps of a damaged control file.
TEST_F(TmuxTerminal, TheDialogueSaysWhereTheReplacedControlFileIsKept) {
  TempDir dir;
  dir.Write("Quodline.def", std::string(100, 'Q'));
  dir.Write("quodline.ptn", "#\r\n");
  TmuxSession tmux;
  Start(tmux, dir, "tmux-256color");
  ASSERT_TRUE(tmux.WaitFor("Is it OK to create it (y or n)?")) << tmux.Text();
  tmux.Keys({"y", "Enter"});
  ASSERT_TRUE(tmux.WaitFor("Old file kept as Quodline.def.old-")) << tmux.Text();
  ASSERT_TRUE(tmux.WaitFor("Select Item Number:")) << tmux.Text();
  ASSERT_NO_FATAL_FAILURE(QuitWith(tmux, dir, {"0", "Enter"}));
}

// The terminal's modes while the program is stopped, read from outside.
std::string PaneModes(TmuxSession& tmux) {
  std::string tty = tmux.Format("#{pane_tty}");
  if (!tty.empty()) tty.pop_back();
  return testing_support::RunCommand({"stty", "-g", "-F", tty}).output;
}

char ProcessState(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const std::size_t close = text.rfind(')');
  return close == std::string::npos || close + 2 >= text.size() ? '?' : text[close + 2];
}

// A stop from a shell's job control gives the terminal back; after `fg`
// the screen that was shown comes back by itself.
TEST_F(TmuxTerminal, StopAndContinueDuringTheLogoRedrawsIt) {
  TempDir dir;
  PrepareData(dir);
  TmuxSession tmux;
  StartInAShell(tmux, dir, "tmux-256color");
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
  ASSERT_NO_FATAL_FAILURE(QuitWith(tmux, dir, {"0", "Enter"}));
  EXPECT_EQ(dir.Read("stty.after"), dir.Read("stty.before"));
}

TEST_F(TmuxTerminal, TerminalsThatCannotShowTheScreenAreRefused) {
  for (const std::string terminal : {"dumb", "no-such-terminal"}) {
    SCOPED_TRACE(terminal);
    TempDir dir;
    TmuxSession tmux;
    ASSERT_NO_FATAL_FAILURE(StartPrepared(tmux, dir, terminal));
    ASSERT_TRUE(WaitUntil([&] { return Ended(dir); })) << tmux.Text();
    EXPECT_EQ(ExitCode(dir), 1);
    EXPECT_NE(tmux.TextWithHistory().find("terminal: cannot use the terminal type " + terminal), std::string::npos)
        << tmux.TextWithHistory();
    EXPECT_EQ(dir.Read("stty.after"), dir.Read("stty.before"));
  }
}

// Keypad keys send their own sequences while the program runs (so that the
// keypad's Enter is not Ctrl+J) and act as the PC's keypad keys.
TEST_F(TmuxTerminal, KeypadKeys) {
  TempDir dir;
  TmuxSession tmux;
  ASSERT_NO_FATAL_FAILURE(StartAtTheMenu(tmux, dir));
  EXPECT_EQ(tmux.Format("#{keypad_flag}"), "1\n");
  for (const std::string key : {"KP7", "KP*", "KP."}) {
    tmux.Keys({key});
    ASSERT_TRUE(tmux.WaitFor("Select Item Number: " + key.substr(2))) << tmux.Text();
    tmux.Keys({"BSpace"});
  }
  ASSERT_NO_FATAL_FAILURE(QuitWith(tmux, dir, {"KP0", "KPEnter"}));
  EXPECT_EQ(tmux.Format("#{keypad_flag}"), "0\n");
}

// Pasted text is text: an Escape in it starts no key. The paste marks are
// asked for while the program runs and turned off when it ends.
TEST_F(TmuxTerminal, BracketedPaste) {
  TempDir dir;
  PrepareData(dir);
  TmuxSession tmux;
  StartWatched(tmux, dir, "tmux-256color");
  ASSERT_TRUE(tmux.WaitFor("Select Item Number:")) << tmux.Text();
  EXPECT_NE(dir.Read("sent").find("\x1b[?2004h"), std::string::npos);
  // clang-format off
  dir.Write("paste", "\x1b" "7\x1b[A");
  // clang-format on
  tmux.PasteFile(dir.File("paste"), true);
  ASSERT_TRUE(tmux.WaitFor("Select Item Number: 7")) << tmux.Text();
  ASSERT_NO_FATAL_FAILURE(QuitWith(tmux, dir, {"BSpace", "0", "Enter"}));
  const std::string sent = dir.Read("sent");
  const std::size_t off = sent.rfind("\x1b[?2004l");
  ASSERT_NE(off, std::string::npos);
  EXPECT_GT(off, sent.rfind("\x1b[?2004h"));
}

// A paste of 100,000 Escape bytes (line noise, a stuck key) is taken in
// stride: the program still answers typed keys and ends normally.
TEST_F(TmuxTerminal, AHundredThousandPastedEscapes) {
  TempDir dir;
  TmuxSession tmux;
  ASSERT_NO_FATAL_FAILURE(StartAtTheMenu(tmux, dir));
  // The run ends in rxvt's Alt+Up, so nothing is left waiting for more.
  dir.Write("paste", std::string(100'000, '\x1b') + "\x1b[A");
  tmux.PasteFile(dir.File("paste"), false);
  tmux.Keys({"7"});
  ASSERT_TRUE(tmux.WaitFor("Select Item Number: 7")) << tmux.Text();
  ASSERT_NO_FATAL_FAILURE(QuitWith(tmux, dir, {"BSpace", "0", "Enter"}));
  EXPECT_EQ(dir.Read("stty.after"), dir.Read("stty.before"));
}

}  // namespace
