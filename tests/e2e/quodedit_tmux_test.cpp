// quodedit in a real terminal: tmux runs it on a pseudo-terminal, the test
// types keys with send-keys and reads the screen back with capture-pane.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "support/tmux_session.h"

namespace {

using testing_support::DumpLines;
using testing_support::Ended;
using testing_support::ExitCode;
using testing_support::TempDir;
using testing_support::TmuxSession;
using testing_support::WaitUntil;

class QuodeditTmux : public testing_support::TmuxTest {};

// Starts the program in dir through the recording wrapper, with dir as its
// home.
void Start(TmuxSession& tmux, const TempDir& dir, const std::vector<std::string>& program, int width = 80,
           int height = 25) {
  const std::vector<std::string> command =
      testing_support::OnTheTerminal(dir.File("LPT1.PRN"), program, {"HOME=" + dir.Path().string()});
  tmux.Start(dir, testing_support::Recorded(dir, command), "tmux-256color", width, height);
}

constexpr const char* kLegend = " <F1> Help  <F2> Display Logo  <F3> Print Logo  <F9> Abandon  <F10> Save File";

void PrepareData(const TempDir& dir) {
  dir.Write("Quodline.def", testing_support::ControlFileBytes());
  dir.Write("quodline.ptn", " ##\r\n#  #\r\n");
}

std::vector<std::string> Quodedit(const std::string& file) { return {QUODEDIT_BIN, file}; }

// Starts quodedit on file and, once it shows the prompt, enters the editor.
void Edit(TmuxSession& tmux, const TempDir& dir, const std::string& file, const std::string& prompt) {
  ASSERT_NO_FATAL_FAILURE(Start(tmux, dir, Quodedit(file)));
  ASSERT_TRUE(tmux.WaitFor(prompt)) << tmux.Text();
  tmux.Keys({"Enter"});
  ASSERT_TRUE(tmux.WaitFor(kLegend)) << tmux.Text();
}

// The example logo in the editor with "XY" typed and not saved.
void EditWithUnsavedChange(TmuxSession& tmux, const TempDir& dir) {
  PrepareData(dir);
  ASSERT_NO_FATAL_FAILURE(Edit(tmux, dir, "quodline.ptn", "Press Enter to edit"));
  tmux.Keys({"X", "Y"});
  ASSERT_TRUE(tmux.WaitFor("│XY ##")) << tmux.Text();
}

// The file as it was, and the unsaved text beside it as a hang-up keeps it.
void ExpectUnsavedTextKept(const TempDir& dir) {
  EXPECT_EQ(dir.Read("quodline.ptn"), " ##\r\n#  #\r\n");
  EXPECT_EQ(dir.Read("quodline.ptn.save").rfind("XY ##", 0), 0u) << dir.Read("quodline.ptn.save");
}

TEST_F(QuodeditTmux, FromTheMainMenuIntoTheEditorAndBack) {
  TempDir dir;
  PrepareData(dir);
  TmuxSession tmux;
  // quodline finds quodedit beside itself.
  Start(tmux, dir, {QUODLINE_BIN});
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
  EXPECT_EQ(dir.Read("quodline.ptn"), " ##\r\n#  #\r\n#");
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
TEST_F(QuodeditTmux, AltDigitsActAsFunctionKeys) {
  TempDir dir;
  PrepareData(dir);
  TmuxSession tmux;
  ASSERT_NO_FATAL_FAILURE(Edit(tmux, dir, "quodline.ptn", "Press Enter to edit QUODLINE.PTN"));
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
  TmuxSession second;
  ASSERT_NO_FATAL_FAILURE(Edit(second, again, "quodline.ptn", "Press Enter to edit"));
  second.Keys({"M-0"});
  ASSERT_TRUE(WaitUntil([&] { return Ended(again); })) << second.Text();
  EXPECT_EQ(ExitCode(again), 0);
  EXPECT_EQ(again.Read("quodline.ptn"), " ##\r\n#  #\r\n");
}

// The picture library is loaded at the first picture; one that cannot be
// loaded puts the reason where the logo would be, and the next key goes
// back to the editor as ever.
TEST_F(QuodeditTmux, APictureLibraryThatCannotBeLoadedIsNamedInThePicturesPlace) {
  TempDir dir;
  PrepareData(dir);
  std::filesystem::create_directories(dir.Path() / "libraries");
  std::filesystem::copy_file(STAND_IN_LIBRARY, dir.Path() / "libraries/libchafa.so.0");
  const std::vector<std::string> command =
      testing_support::OnTheTerminal(dir.File("LPT1.PRN"), Quodedit("quodline.ptn"),
                                     {"HOME=" + dir.Path().string(), "LD_LIBRARY_PATH=" + dir.File("libraries")});
  TmuxSession tmux;
  ASSERT_NO_FATAL_FAILURE(tmux.Start(dir, testing_support::Recorded(dir, command), "tmux-256color", 80, 25));
  ASSERT_TRUE(tmux.WaitFor("Press Enter to edit")) << tmux.Text();
  tmux.Keys({"Enter"});
  ASSERT_TRUE(tmux.WaitFor(kLegend)) << tmux.Text();
  tmux.Keys({"F2"});
  ASSERT_TRUE(tmux.WaitFor("The graphics screen cannot be shown: libchafa.so.0 has no chafa_")) << tmux.Text();
  tmux.Keys({"Escape"});
  ASSERT_TRUE(tmux.WaitFor(kLegend)) << tmux.Text();
  tmux.Keys({"F9"});
  ASSERT_TRUE(WaitUntil([&] { return Ended(dir); })) << tmux.Text();
  EXPECT_EQ(ExitCode(dir), 0);
  EXPECT_EQ(dir.Read("stty.after"), dir.Read("stty.before"));
}

TEST_F(QuodeditTmux, ADeletedBlockComesBackWithUndo) {
  TempDir dir;
  PrepareData(dir);
  TmuxSession tmux;
  ASSERT_NO_FATAL_FAILURE(Edit(tmux, dir, "quodline.ptn", "Press Enter to edit QUODLINE.PTN"));
  tmux.Keys({"C-k", "b", "Down", "Down", "C-k", "k", "C-k", "y"});
  ASSERT_TRUE(WaitUntil([&] { return !tmux.Shows("│#  #"); })) << tmux.Text();
  tmux.Keys({"C-u"});
  ASSERT_TRUE(tmux.WaitFor("│#  #")) << tmux.Text();
  // ^^ takes the deletion again, Alt+Backspace back.
  tmux.Keys({"-H", "1e"});
  ASSERT_TRUE(WaitUntil([&] { return !tmux.Shows("│#  #"); })) << tmux.Text();
  tmux.Keys({"M-BSpace"});
  ASSERT_TRUE(tmux.WaitFor("│#  #")) << tmux.Text();
  EXPECT_TRUE(tmux.Shows("│ ##")) << tmux.Text();
  tmux.Keys({"F9"});
  ASSERT_TRUE(WaitUntil([&] { return Ended(dir); })) << tmux.Text();
  EXPECT_EQ(ExitCode(dir), 0);
  EXPECT_EQ(dir.Read("quodline.ptn"), " ##\r\n#  #\r\n");
}

TEST_F(QuodeditTmux, ASmallTerminalAsksForTheSize) {
  TempDir dir;
  PrepareData(dir);
  TmuxSession tmux;
  Start(tmux, dir, Quodedit("quodline.ptn"), 70, 20);
  ASSERT_TRUE(tmux.WaitFor("needs a terminal of at least 80 x 25 characters")) << tmux.Text();
  tmux.Resize(80, 25);
  ASSERT_TRUE(tmux.WaitFor("Press Enter to edit QUODLINE.PTN")) << tmux.Text();
  tmux.Keys({"Enter"});
  ASSERT_TRUE(tmux.WaitFor(kLegend)) << tmux.Text();
  tmux.Keys({"F9"});
  ASSERT_TRUE(WaitUntil([&] { return Ended(dir); })) << tmux.Text();
  EXPECT_EQ(ExitCode(dir), 0);
}

// The window shrinks while a change is unsaved: ^C at the notice ends the
// program and the text is kept as a hang-up keeps it, the file untouched.
TEST_F(QuodeditTmux, CtrlCAtTheSizeNoticeKeepsTheUnsavedText) {
  TempDir dir;
  TmuxSession tmux;
  ASSERT_NO_FATAL_FAILURE(EditWithUnsavedChange(tmux, dir));
  tmux.Resize(70, 20);
  ASSERT_TRUE(tmux.WaitFor("needs a terminal of at least 80 x 25 characters")) << tmux.Text();
  tmux.Keys({"C-c"});
  ASSERT_TRUE(WaitUntil([&] { return Ended(dir); })) << tmux.Text();
  EXPECT_EQ(ExitCode(dir), 130);
  EXPECT_EQ(dir.Read("stty.after"), dir.Read("stty.before"));
  ExpectUnsavedTextKept(dir);
}

// With automatic indentation on, typed line ends indent; pasted ones must
// not, and pasted tabs stay tabs.
TEST_F(QuodeditTmux, AnIndentedLogoPastedArrivesExactly) {
  TempDir dir;
  PrepareData(dir);
  dir.Write("paste.ptn", "");
  TmuxSession tmux;
  ASSERT_NO_FATAL_FAILURE(Edit(tmux, dir, "paste.ptn", "Press Enter to edit PASTE.PTN"));
  tmux.PasteText("    ####\n  ##    ##\n\t##\n  ##    ##\n    ####\n");
  ASSERT_TRUE(tmux.WaitFor("    ####")) << tmux.Text();
  tmux.Keys({"F10"});
  ASSERT_TRUE(WaitUntil([&] { return Ended(dir); })) << tmux.Text();
  EXPECT_EQ(dir.Read("paste.ptn"), "    ####\r\n  ##    ##\r\n\t##\r\n  ##    ##\r\n    ####\r\n");
  EXPECT_EQ(dir.Read("stty.after"), dir.Read("stty.before"));
}

// Every pasted character that the full line refuses would sound a 50 ms
// bell: 1,000 of them must not keep the editor from answering.
TEST_F(QuodeditTmux, APasteIntoAFullLineLeavesTheEditorAnswering) {
  TempDir dir;
  PrepareData(dir);
  const std::string full(248, '#');
  dir.Write("full.ptn", full + "\r\n");
  TmuxSession tmux;
  ASSERT_NO_FATAL_FAILURE(Edit(tmux, dir, "full.ptn", "Press Enter to edit FULL.PTN"));
  tmux.PasteText(std::string(1000, 'x'));
  tmux.Keys({"F10"});
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(WaitUntil([&] { return Ended(dir); }, std::chrono::seconds(5))) << tmux.Text();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  EXPECT_EQ(ExitCode(dir), 0);
  EXPECT_EQ(dir.Read("full.ptn"), full + "\r\n");
  EXPECT_EQ(dir.Read("stty.after"), dir.Read("stty.before"));
}

TEST_F(QuodeditTmux, AHangUpKeepsTheUnsavedTextAndGivesTheTerminalBack) {
  // And every other signal that ends the program from outside but a
  // deliberate stop.
  for (int sig : {SIGHUP, SIGTERM, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2, SIGVTALRM, SIGPROF, SIGXCPU, SIGSYS}) {
    SCOPED_TRACE(sig);
    TempDir dir;
    TmuxSession tmux;
    ASSERT_NO_FATAL_FAILURE(EditWithUnsavedChange(tmux, dir));
    const pid_t pid = tmux.ProgramPid();
    ASSERT_GT(pid, 0);
    kill(pid, sig);
    ASSERT_TRUE(WaitUntil([&] { return Ended(dir); })) << tmux.Text();
    EXPECT_EQ(ExitCode(dir), 128 + sig);
    EXPECT_EQ(dir.Read("stty.after"), dir.Read("stty.before"));
    EXPECT_EQ(tmux.Format("#{alternate_on} #{keypad_flag}"), "0 0\n");
    ExpectUnsavedTextKept(dir);
    // Said on the terminal given back, where it can be read (in lines of
    // 80 columns).
    std::string said = tmux.TextWithHistory();
    std::erase(said, '\n');
    EXPECT_NE(said.find("unsaved changes are kept in " + dir.File("quodline.ptn.save")), std::string::npos) << said;
  }
}

}  // namespace
