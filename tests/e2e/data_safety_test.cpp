// Whole runs in the corners where data was lost or a program hung: a logo
// of another user in a shared directory, files the user may not write, a
// FIFO in the place of a file the programs read, a control file that cannot
// be read, and a printer that refuses while keys are typed ahead.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/control_record.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using testing_support::DumpLines;
using testing_support::RunHeadless;
using testing_support::RunResult;
using testing_support::TempDir;

const std::string kF9("\0C", 2), kF10("\0D", 2);
constexpr const char* kNobody = "65534";

// quodedit on logo.ptn in dir, as the user nobody when asked.
RunResult Edit(const TempDir& dir, bool asNobody, const std::string& keys) {
  if (!asNobody) return RunHeadless(dir, {"logo.ptn"}, "\r" + keys, {}, QUODEDIT_BIN);
  return RunHeadless(dir,
                     {std::string("--reuid=") + kNobody, std::string("--regid=") + kNobody, "--clear-groups",
                      QUODEDIT_BIN, "logo.ptn"},
                     "\r" + keys, {}, "/usr/bin/setpriv");
}

uid_t Owner(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
  return st.st_uid;
}

// The entries of dir other than the dumps and key files of the runs.
std::vector<std::string> DataEntries(const TempDir& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir.Path())) {
    const std::string name = entry.path().filename().string();
    if (name != ".keys" && name != ".stderr" && name != ".screen" && name != ".attrs") names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string Row25(const RunResult& r) {
  const auto lines = DumpLines(r.screen);
  return lines.size() == 25 ? lines[24] : "(no screen)";
}

// ---- Shared directories and files the user may not write ------------------

// Another user's logo that anyone may write, in a sticky directory: each
// save keeps the old text as the backup and the logo its owner, and leaves
// no other name behind.
TEST(SharedDirectory, TwoSavesOfAnotherUsersLogoKeepItAndItsBackup) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run the editor as another user";
  TempDir dir;
  chmod(dir.Path().c_str(), 01777);
  dir.Write("Quodline.def", testing_support::ControlFileBytes());
  dir.Write("logo.ptn", "AB\r\n");
  chmod(dir.File("logo.ptn").c_str(), 0666);
  // What an earlier save left: a link to the logo that the sticky bit keeps
  // the user from removing. It is stepped around, never opened.
  fs::create_hard_link(dir.File("logo.ptn"), dir.File("LOGO.BAK.tmp-backup"));
  std::string before = "AB\r\n";
  for (const std::string typed : {"X", "Y"}) {
    const RunResult r = Edit(dir, true, typed + kF10);
    EXPECT_EQ(r.exitCode, 0) << typed << r.stderrText;
    // The logo came without the end mark and is saved without it.
    const std::string after = typed + before;
    EXPECT_EQ(dir.Read("logo.ptn"), after) << typed;
    EXPECT_EQ(Owner(dir.File("logo.ptn")), 0u) << typed;
    EXPECT_EQ(dir.Read("LOGO.BAK"), before) << typed;
    EXPECT_EQ(DataEntries(dir),
              (std::vector<std::string>{"LOGO.BAK", "LOGO.BAK.tmp-backup", "Quodline.def", "logo.ptn"}))
        << typed;
    before = after;
  }
}

// Where the save would have to replace a file the user may not write, or
// cannot keep the backup, it is refused with the editor's message and the
// edit goes on (the keys then run out while editing); nothing changes.
TEST(SharedDirectory, ASaveThatIsNotAllowedLeavesEveryFileAsItWas) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run the editor as another user";
  struct Case {
    const char* what;
    mode_t dirMode;
    mode_t logoMode;
    bool otherUsersBackup;
    bool asNobody;
  };
  const Case cases[] = {
      {"the backup name is another user's in a sticky directory", 01777, 0666, true, true},
      {"another user's logo that only its owner may write", 0777, 0644, false, true},
      {"the user's own logo made read-only", 0755, 0444, false, false},
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.Write("Quodline.def", testing_support::ControlFileBytes());
    dir.Write("logo.ptn", "AB\r\n");
    chmod(dir.File("logo.ptn").c_str(), c.logoMode);
    if (c.otherUsersBackup) dir.Write("LOGO.BAK", "older");
    chmod(dir.Path().c_str(), c.dirMode);
    const RunResult r = Edit(dir, c.asNobody, "X" + kF10);
    EXPECT_EQ(r.exitCode, 3) << c.what << r.stderrText;
    EXPECT_EQ(Row25(r).rfind("Unable to create output file C:\\", 0), 0u) << c.what << "\n" << Row25(r);
    EXPECT_EQ(dir.Read("logo.ptn"), "AB\r\n") << c.what;
    EXPECT_EQ(Owner(dir.File("logo.ptn")), 0u) << c.what;
    struct stat st {};
    stat(dir.File("logo.ptn").c_str(), &st);
    EXPECT_EQ(st.st_mode & 07777, c.logoMode) << c.what;
    std::vector<std::string> expected = {"Quodline.def", "logo.ptn"};
    if (c.otherUsersBackup) {
      EXPECT_EQ(dir.Read("LOGO.BAK"), "older") << c.what;
      expected.insert(expected.begin(), "LOGO.BAK");
    }
    EXPECT_EQ(DataEntries(dir), expected) << c.what;
  }
}

// The settings saved by a user who may write the control file but not its
// folder: the record is overwritten where it lies, and the old one is kept
// in the user's state directory until the new one is on disk.
TEST(SharedDirectory, TheSettingsSaveInAFolderThatTakesNoNewName) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run quodline as another user";
  TempDir dir;
  const std::string before = testing_support::ControlFileBytes();
  dir.Write("Quodline.def", before);
  chmod(dir.File("Quodline.def").c_str(), 0666);
  // Leaving the settings looks for the logo.
  dir.Write("quodline.PTN", "X\r\n");
  const std::string state = dir.File(".state");
  fs::create_directory(state);
  ASSERT_EQ(chown(state.c_str(), 65534, 65534), 0);
  chmod(dir.Path().c_str(), 0755);
  // The screen is dumped where the user may write.
  TempDir dumps;
  chmod(dumps.Path().c_str(), 0777);
  const std::string screen = "QUODLINE_SCREEN=" + dumps.File("screen");
  const RunResult r = RunHeadless(
      dir, {std::string("--reuid=") + kNobody, std::string("--regid=") + kNobody, "--clear-groups", QUODLINE_BIN},
      "5\r3\r1\r7\r0\r0\ry\r0\r", {screen}, "/usr/bin/setpriv");
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  EXPECT_EQ(dir.Read("Quodline.def"), testing_support::ControlFileBytes([](common::ControlRecord& c) {
              c.DisplayKind.Set("C");
              c.LetterheadCount = 7;
            }));
  EXPECT_EQ(Owner(dir.File("Quodline.def")), 0u);
  EXPECT_EQ(DataEntries(dir), (std::vector<std::string>{".state", "Quodline.def", "quodline.PTN"}));
}

// ---- FIFOs ----------------------------------------------------------------

struct FifoCase {
  const char* what;
  const char* file;  // the name the program reads
  std::string binary;
  std::vector<std::string> args;
  std::string keys;
};

// A FIFO in the place of a file the programs read is a file that cannot be
// read: the run ends within seconds and goes exactly as with a directory in
// its place, which was always refused.
TEST(FifoInPlace, EveryFileTheProgramsReadIsNeverWaitedOn) {
  const FifoCase cases[] = {
      {"quodline's control file", "Quodline.def", QUODLINE_BIN, {}, "n\r0\r"},
      {"the logo", "QUODLINE.PTN", QUODLINE_BIN, {}, "2\r"},
      {"the address file", "QUODLINE.ADR", QUODLINE_BIN, {}, "2\r"},
      {"the letter", "LETTER.DOC", QUODLINE_BIN, {}, "2\r"},
      {"the return-address file", "QUODLINE.ENV", QUODLINE_BIN, {}, "3\r"},
      {"the merge file", "QUODLINE.MRG", QUODLINE_BIN, {}, "3\r"},
      {"the label file", "QUODLINE.LBL", QUODLINE_BIN, {}, "4\r"},
      {"the letter searched for the address", "SEARCH.DOC", QUODLINE_BIN, {"E", "search.doc"}, ""},
      {"the file given to quodedit", "logo.ptn", QUODEDIT_BIN, {"logo.ptn"}, "\r" + kF9},
      {"quodedit's control file", "Quodline.def", QUODEDIT_BIN, {"logo.ptn"}, "\r" + kF9},
  };
  for (const FifoCase& c : cases) {
    TempDir dir;
    dir.Write("Quodline.def", testing_support::ControlFileBytes([](common::ControlRecord& r) {
                r.PrintText = true;
                r.TextName.Set("letter.doc");
                r.LetterheadCount = 1;
                r.LabelCount = 1;
                r.EnvelopeCount = 1;
                r.MailSource = 1;
              }));
    for (const char* name : {"QUODLINE.PTN", "logo.ptn"}) dir.Write(name, "#\r\n");
    for (const char* name :
         {"QUODLINE.ADR", "QUODLINE.ENV", "QUODLINE.LBL", "QUODLINE.MRG", "LETTER.DOC", "SEARCH.DOC"}) {
      dir.Write(name, "Jane Sample\r\n12 Printers Row\r\n");
    }
    fs::remove(dir.File(c.file));
    RunResult runs[2];
    for (int fifo = 0; fifo < 2; ++fifo) {
      fs::remove(dir.File(c.file));
      fs::remove(dir.File("LPT1.PRN"));
      if (fifo == 1) {
        ASSERT_TRUE(testing_support::MakeSpecialFile(dir.File(c.file), S_IFIFO)) << c.what;
      } else {
        fs::create_directory(dir.File(c.file));
      }
      std::vector<std::string> args = {"-s", "KILL", "20", c.binary};
      args.insert(args.end(), c.args.begin(), c.args.end());
      runs[fifo] = RunHeadless(dir, args, c.keys, {}, "/usr/bin/timeout");
    }
    EXPECT_NE(runs[1].exitCode, 128 + SIGKILL) << c.what << ": the run waited on the FIFO";
    EXPECT_EQ(runs[1].exitCode, runs[0].exitCode) << c.what << runs[1].stderrText;
    EXPECT_EQ(runs[1].screen, runs[0].screen) << c.what;
    EXPECT_EQ(runs[1].printer, runs[0].printer) << c.what;
  }
}

// ---- The control file as quodedit reads it -------------------------------

// quodedit ends with code 100 when it cannot read the control file, and
// says why.
TEST(EditorControlFile, TheRealCauseIsNamed) {
  struct Case {
    const char* what;
    std::function<void(const TempDir&)> make;
    bool asNobody;
    std::string message;
  };
  const Case cases[] = {
      {"a short file", [](const TempDir& d) { d.Write("Quodline.def", std::string(100, 'Q')); }, false,
       "quodedit: cannot read Quodline.def: it holds less than one control record (275 bytes)\n"},
      {"a directory", [](const TempDir& d) { fs::create_directory(d.File("Quodline.def")); }, false,
       "quodedit: cannot read Quodline.def: Is a directory\n"},
      {"a FIFO",
       [](const TempDir& d) { ASSERT_TRUE(testing_support::MakeSpecialFile(d.File("Quodline.def"), S_IFIFO)); }, false,
       "quodedit: cannot read Quodline.def: it is not a regular file\n"},
      {"a file the user may not read",
       [](const TempDir& d) {
         d.Write("Quodline.def", testing_support::ControlFileBytes());
         chmod(d.File("Quodline.def").c_str(), 0600);
       },
       true, "quodedit: cannot read Quodline.def: Permission denied\n"},
  };
  for (const Case& c : cases) {
    if (c.asNobody && geteuid() != 0) continue;
    TempDir dir;
    c.make(dir);
    dir.Write("logo.ptn", "AB\r\n");
    chmod(dir.Path().c_str(), 0777);
    const RunResult r = Edit(dir, c.asNobody, kF9);
    EXPECT_EQ(r.exitCode, 100) << c.what;
    EXPECT_EQ(r.stderrText, c.message) << c.what;
  }
}

// ---- A printer that refuses while keys are typed ahead --------------------

// The refusal is answered before anything else reads a key: "a" aborts the
// job, and "0" then ends the program at the menu. Had a prompt of the job
// taken "a", the box would wait for an answer when the keys ran out.
TEST(TypedAhead, ThePrinterErrorBoxComesBeforeTheNextQuestion) {
  struct Case {
    const char* what;
    bool pause;
    double size;
    std::string keys;
  };
  const Case cases[] = {
      {"envelope size sent first, no pause", false, 4.125, "3\ra\r0\r"},
      {"no size, the address asked first", false, 0, "3\ra\r0\r"},
      {"a pause for the envelope", true, 4.125, "3\ra\r0\r"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.Write("Quodline.def", testing_support::ControlFileBytes([&c](common::ControlRecord& r) {
                r.EnvelopeCount = 1;
                r.EnvelopeSize = c.size;
                r.PauseEach = c.pause;
                r.MailLines = 2;
              }));
    dir.Write("QUODLINE.PTN", "#\r\n");
    dir.Write("QUODLINE.ENV", "Jane Sample\r\n");
    const RunResult r = RunHeadless(dir, {}, c.keys, {"QUODLINE_PRINTER=/dev/full"});
    EXPECT_EQ(r.exitCode, 0) << c.what << r.stderrText;
    EXPECT_EQ(r.stderrText, "") << c.what;
  }
}

// ---- A spooler that never finishes ----------------------------------------

// The print server has stopped answering: after 30 s of waiting for the
// spooler, not for ever, the "Printer ERROR" box gives the reason.
TEST(Spooler, OneThatNeverFinishesIsARefusalAfterThirtySeconds) {
  TempDir dir;
  dir.Write("Quodline.def", testing_support::ControlFileBytes([](common::ControlRecord& r) { r.LetterheadCount = 1; }));
  dir.Write("QUODLINE.PTN", "#\r\n");
  dir.Write("QUODLINE.ADR", "Jane Sample\r\n");
  const auto start = std::chrono::steady_clock::now();
  const RunResult asked = RunHeadless(dir, {}, "2\r", {"QUODLINE_PRINTER=|cat > /dev/null; exec sleep 60"});
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(asked.exitCode, 3) << asked.stderrText;
  EXPECT_GE(waited, std::chrono::seconds(30));
  EXPECT_LT(waited, std::chrono::seconds(45));
  EXPECT_NE(asked.screen.find("[ Printer ERROR ]"), std::string::npos) << asked.screen;
  EXPECT_NE(asked.screen.find("the spooler has not finished"), std::string::npos) << asked.screen;
}

}  // namespace
