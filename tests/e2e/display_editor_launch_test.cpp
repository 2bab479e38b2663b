#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "common/control_record.h"
#include "platform/ending_signals.h"
#include "support/piped_run.h"
#include "support/process_probe.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using testing_support::DumpLines;
using testing_support::Repeat;
using testing_support::RunHeadless;
using testing_support::RunResult;
using testing_support::TempDir;

// Only these three fields differ from the default control record, so a test that writes this file
// changes nothing but where the logo is looked for.
std::string RecordFile(const std::string& drive, const std::string& directory, const std::string& pattern) {
  return testing_support::ControlFileBytes([&](common::ControlRecord& r) {
    r.Drive.Set(drive);
    r.Directory.Set(directory);
    r.PatternName.Set(pattern);
  });
}

// An older copy at the same place is overwritten. The owner's bits are added afterwards, so the
// copy can be run whatever mode the source file had.
void InstallProgram(const std::string& from, const fs::path& to) {
  fs::create_directories(to.parent_path());
  fs::copy_file(from, to, fs::copy_options::overwrite_existing);
  fs::permissions(to, fs::perms::owner_all, fs::perm_options::add);
}

// A copy of quodline in bin/ of the test directory, with the test editor
// beside it as quodedit when wanted.
struct LaunchSession : ::testing::Test {
  TempDir dir;
  fs::path bin;
  void SetUp() override {
    // The copy matters: quodline looks for quodedit beside its own binary, so each test decides
    // what is found there by what it puts in bin.
    bin = dir.Path() / "bin";
    InstallProgram(QUODLINE_BIN, bin / "quodline");
    dir.Write("Quodline.def", RecordFile("", "", "quodline"));
    dir.Write("quodline.ptn", "#\r\n");
  }
  void InstallEditor() { InstallProgram(QUODLINE_FAKE_EDITOR, bin / "quodedit"); }
  // When the keys run out before the program is left, the run ends with code 3 and the dump shows
  // the screen of that moment. Several tests stop on purpose this way.
  RunResult Run(const std::string& keys, const std::vector<std::string>& env = {}) {
    return RunHeadless(dir, {}, keys, env, (bin / "quodline").string());
  }
  std::vector<std::string> EditorLog() { return DumpLines(dir.Read("fake_editor.log")); }
};

// The padding counts bytes, so the text must be plain ASCII of at most 78 characters; a longer one
// would wrap the unsigned subtraction. "Dos Error # 2" has 13 characters and gets 65 spaces.
std::string Framed(const std::string& text) { return "│" + text + std::string(78 - text.size(), ' ') + "│"; }

TEST_F(LaunchSession, TheEditorGetsTheLogoFileAndTheEmptyFramedScreen) {
  InstallEditor();
  // "1" and "2" lead to the editor, which takes "hello" as its line of input. The two "0" entries
  // are left for quodline, to go back from the inner menu and then end the program.
  const RunResult r = Run("1\r2\rhello\r0\r0\r");
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  const auto log = EditorLog();
  // One count of arguments, one argument, 25 screen rows, the cursor and the line read: 1 + 1 + 25
  // + 1 + 1 = 29. Screen row n is therefore at index n + 1.
  ASSERT_EQ(log.size(), 29u);
  EXPECT_EQ(log[0], "args 1");
  EXPECT_EQ(log[1], "arg quodline.PTN");
  // The screen it was handed: the whole-screen window without a title.
  EXPECT_EQ(log[2], "screen \xd5" + std::string(78, '\xcd') + "\xb8");
  for (int row = 2; row <= 23; ++row) {
    EXPECT_EQ(log[static_cast<std::size_t>(row + 1)], "screen \xb3" + std::string(78, ' ') + "\xb3") << row;
  }
  EXPECT_EQ(log[25], "screen \xd4" + std::string(78, '\xcd') + "\xbe");
  EXPECT_EQ(log[27], "cursor 2 2");
  // The keys after the menu entry reached the editor.
  EXPECT_EQ(log[28], "line hello");
}

TEST_F(LaunchSession, TheArgumentIsTheFullNameOfTheLogoFile) {
  InstallEditor();
  struct Case {
    std::string drive, directory, pattern, logoFile;
    std::vector<std::string> env;
    std::string argument;
  };
  const std::string b = "QUODLINE_DRIVE_B=" + dir.Path().string();
  const std::string a = "QUODLINE_DRIVE_A=" + (dir.Path() / "floppy").string();
  // The drive and directory of the control file go before a bare pattern name. A pattern with a
  // drive of its own, "A:mine", drops both of them, and with both empty the name stands alone.
  const Case cases[] = {
      {"B:", "\\LOGOS\\", "quodline", "LOGOS/quodline.ptn", {b}, "B:\\LOGOS\\quodline.PTN"},
      {"B:", "\\LOGOS\\", "A:mine", "floppy/MINE.PTN", {a}, "A:mine.PTN"},
      {"", "", "quodline", "quodline.ptn", {}, "quodline.PTN"},
  };
  for (const Case& c : cases) {
    // Without this, a run that never started the editor would pass on the log of the case before.
    fs::remove(dir.File("fake_editor.log"));
    fs::create_directories((dir.Path() / c.logoFile).parent_path());
    dir.Write(c.logoFile, "#\r\n");
    dir.Write("Quodline.def", RecordFile(c.drive, c.directory, c.pattern));
    const RunResult r = Run("1\r2\r\r0\r0\r", c.env);
    EXPECT_EQ(r.exitCode, 0) << c.argument << r.stderrText;
    const auto log = EditorLog();
    ASSERT_GE(log.size(), 2u) << c.argument;
    EXPECT_EQ(log[1], "arg " + c.argument);
  }
}

TEST_F(LaunchSession, AfterTheEditorTheScreenIsAsItWas) {
  InstallEditor();
  // Both runs stop for want of keys at the same menu, one of them after a visit to the editor, so
  // text and attributes must match exactly.
  const RunResult menu = Run("1\r");
  const RunResult edited = Run("1\r2\rhello\r");
  EXPECT_EQ(edited.exitCode, 3);
  EXPECT_EQ(edited.screen, menu.screen);
  EXPECT_EQ(edited.attrs, menu.attrs);
}

TEST_F(LaunchSession, AnEditorThatCannotBeStartedIsReported) {
  const RunResult menu = Run("1\r");
  struct Case {
    const char* what;
    void (*setUp)(LaunchSession&);
  };
  // All four must give the same message. The second shows that the current directory is not
  // searched, and the last two that a name which exists but cannot be run counts as not found.
  const Case cases[] = {
      {"absent", [](LaunchSession&) {}},
      {"only in the current directory",
       [](LaunchSession& s) { InstallProgram(QUODLINE_FAKE_EDITOR, s.dir.Path() / "quodedit"); }},
      {"not executable",
       [](LaunchSession& s) {
         s.InstallEditor();
         fs::permissions(s.bin / "quodedit", fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                         fs::perm_options::remove);
       }},
      {"a directory", [](LaunchSession& s) { fs::create_directories(s.bin / "quodedit"); }},
  };
  for (const Case& c : cases) {
    // The case before may have left a file where this one needs a directory, or an editor in the
    // current directory, so both places are emptied first.
    fs::remove_all(bin / "quodedit");
    fs::remove_all(dir.Path() / "quodedit");
    c.setUp(*this);
    const RunResult shown = Run("1\r2\r");
    EXPECT_EQ(shown.exitCode, 3) << c.what;
    const auto lines = DumpLines(shown.screen);
    ASSERT_EQ(lines.size(), 25u) << c.what;
    EXPECT_EQ(lines[0], "╒" + Repeat("═", 78) + "╕") << c.what;
    EXPECT_EQ(lines[1], Framed("Dos Error # 2")) << c.what;
    EXPECT_EQ(lines[2], Framed("")) << c.what;
    EXPECT_EQ(lines[3], Framed("Program QuodEdit.EXE not found")) << c.what;
    EXPECT_EQ(lines[4], Framed("")) << c.what;
    EXPECT_FALSE(dir.Exists("fake_editor.log")) << c.what;

    // Enter brings the menu back unchanged.
    const RunResult back = Run("1\r2\r\r");
    // The first run ended with the message still up; this one has one more Enter and must match
    // the menu dumped before any failed start.
    EXPECT_EQ(back.screen, menu.screen) << c.what;
    EXPECT_EQ(back.attrs, menu.attrs) << c.what;
  }
}

// The logo editor does not outlive quodline: a signal that ends quodline
// hangs the editor up first, which keeps its unsaved text; a quodline
// killed outright leaves it a hang-up all the same.
TEST_F(LaunchSession, TheEditorEndsWithQuodlineAndKeepsItsText) {
  // The real editor is needed here, since the test looks at the text it keeps when it is hung up.
  InstallProgram(QUODEDIT_BIN, bin / "quodedit");
  struct Case {
    const char* what;
    int sig;
  };
  const Case cases[] = {
      {"quodline killed", SIGKILL},
      {"quodline terminated", SIGTERM},
      {"quodline hung up", SIGHUP},
      {"quodline interrupted", SIGINT},
  };
  using std::chrono::milliseconds;
  for (const Case& c : cases) {
    fs::remove(dir.File("quodline.ptn.save"));
    testing_support::PipedRun run({(bin / "quodline").string(),
                                   {},
                                   dir.Path().string(),
                                   dir.File(".stderr"),
                                   {{"HOME", dir.File("home")},
                                    {"XDG_STATE_HOME", dir.File(".state")},
                                    {"XDG_CONFIG_HOME", dir.File(".config")},
                                    {"QUODLINE_PRINTER", dir.File("LPT1.PRN")}},
                                   {}});
    run.Keys("1\r2\r\rX");
    pid_t editor = -1;
    // All keys are already sent, so an editor waiting on its pipe has taken the "X". A signal sent
    // earlier could arrive before there was any unsaved text to keep.
    ASSERT_TRUE(testing_support::WaitFor(
        [&] {
          const auto children = testing_support::ChildrenOf(run.Pid());
          editor = children.empty() ? -1 : children.front();
          return editor > 0 && testing_support::ReadingAPipe(editor);
        },
        milliseconds(20000)))
        << c.what;
    const auto start = std::chrono::steady_clock::now();
    // An end by signal is reported as 128 plus its number, so SIGTERM, 15, gives 143.
    EXPECT_EQ(run.Signal(c.sig), 128 + c.sig) << c.what;
    // quodline waited for the editor; killed, it could not.
    if (c.sig != SIGKILL) {
      EXPECT_TRUE(testing_support::ProcessEnded(editor)) << c.what;
      EXPECT_LT(std::chrono::steady_clock::now() - start, milliseconds(platform::kChildEndLimitMs + 2000)) << c.what;
    }
    EXPECT_TRUE(testing_support::WaitFor([&] { return testing_support::ProcessEnded(editor); }, milliseconds(1000)))
        << c.what;
    // A failed expectation does not stop the test, so an editor still alive is killed here rather
    // than left running after it.
    if (!testing_support::ProcessEnded(editor)) kill(editor, SIGKILL);
    // The "X" was typed in front of the "#". Only the first four bytes are compared, and the logo
    // itself must still be without the edit.
    EXPECT_EQ(dir.Read("quodline.ptn.save").substr(0, 4), "X#\r\n") << c.what;
    EXPECT_EQ(dir.Read("quodline.ptn"), "#\r\n") << c.what;
  }
}

}  // namespace
