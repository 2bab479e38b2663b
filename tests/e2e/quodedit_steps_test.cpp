// quodedit runs whose keys arrive in steps, so that the test can change the
// world between them: a save that fails until its cause is gone, and the
// program ended by a hang-up or a termination request.
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

#include "support/piped_run.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using testing_support::DumpLines;
using testing_support::TempDir;

const std::string kF1("\0;", 2), kF9("\0C", 2), kF10("\0D", 2);
constexpr const char* kLegend = " <F1> Help  <F2> Display Logo  <F3> Print Logo  <F9> Abandon  <F10> Save File";
constexpr int kNobody = 65534;

// How the program is started: as another user, with a limit on file sizes.
struct Start {
  uid_t user = 0;
  rlim_t fileSizeLimit = RLIM_INFINITY;
};

// quodedit headless in a directory of its own, its keys through a pipe.
class SteppedRun {
 public:
  SteppedRun(const fs::path& workDir, const fs::path& dumpDir, const std::vector<std::string>& args,
             const Start& start = {})
      : dumps_(dumpDir), run_(Piped(workDir, dumpDir, args, start)) {}

  // Sends keys and waits until the program has read them and is waiting
  // for the next one.
  void Keys(const std::string& keys) {
    run_.Keys(keys);
    if (!::testing::Test::HasFatalFailure()) WaitUntilReadingKeys();
  }
  // Ends the input: the program writes its dumps and ends if still waiting.
  int Finish() { return run_.Finish(); }
  int Signal(int sig) { return run_.Signal(sig); }
  // The limit on file sizes is lifted while the program runs.
  void LiftFileSizeLimit() {
    const rlimit none{RLIM_INFINITY, RLIM_INFINITY};
    ASSERT_EQ(prlimit(run_.Pid(), RLIMIT_FSIZE, &none, nullptr), 0);
  }
  std::string Screen() const { return testing_support::ReadFile((dumps_ / "screen").string()); }
  std::string Stderr() const { return testing_support::ReadFile((dumps_ / "stderr").string()); }

 private:
  static testing_support::PipedStart Piped(const fs::path& workDir, const fs::path& dumpDir,
                                           const std::vector<std::string>& args, const Start& start) {
    return {QUODEDIT_BIN,
            args,
            workDir.string(),
            (dumpDir / "stderr").string(),
            {{"QUODLINE_SCREEN", (dumpDir / "screen").string()},
             {"QUODLINE_PRINTER", (dumpDir / "LPT1.PRN").string()},
             {"HOME", (dumpDir / "home").string()},
             {"XDG_STATE_HOME", (dumpDir / "home" / "state").string()}},
            [start] {
              if (start.fileSizeLimit != RLIM_INFINITY) {
                // Only the soft limit, so that the test may lift it again. SIGXFSZ
                // keeps its default: the program has to keep it from ending it.
                const rlimit limit{start.fileSizeLimit, RLIM_INFINITY};
                setrlimit(RLIMIT_FSIZE, &limit);
              }
              if (start.user != 0 && (setgid(start.user) != 0 || setuid(start.user) != 0)) _exit(125);
            }};
  }

  // The program blocks in a read of its keys once the last key's work is
  // done; where the kernel does not tell, a pause stands in.
  void WaitUntilReadingKeys() {
    const std::string wchan = "/proc/" + std::to_string(run_.Pid()) + "/wchan";
    const auto reading = [&] { return testing_support::ReadFile(wchan).find("pipe_read") != std::string::npos; };
    if (!reading() && testing_support::ReadFile(wchan).find_first_not_of('0') == std::string::npos) {
      std::this_thread::sleep_for(std::chrono::milliseconds(400));
      return;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    int seen = 0;
    while (seen < 2 && std::chrono::steady_clock::now() < deadline) {
      seen = reading() ? seen + 1 : 0;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

  fs::path dumps_;
  testing_support::PipedRun run_;
};

mode_t ModeOf(const fs::path& path) {
  struct stat st {};
  stat(path.c_str(), &st);
  return st.st_mode & 07777;
}

// A work directory art/ with the control file and the logo, and a
// directory for the dumps and the home directory that anyone may write.
struct Stepped : ::testing::Test {
  TempDir dir;
  fs::path art, dumps;
  void SetUp() override {
    art = dir.Path() / "art";
    dumps = dir.Path() / "dumps";
    fs::create_directories(art);
    fs::create_directories(dumps / "home");
    for (const fs::path& p : {dumps, dumps / "home"}) fs::permissions(p, fs::perms::all);
    testing_support::WriteFile((art / "Quodline.def").string(), testing_support::ControlFileBytes());
    testing_support::WriteFile((art / "logo.ptn").string(), "AB\r\n");
  }
  std::string Art(const std::string& name) const { return testing_support::ReadFile((art / name).string()); }
  std::string Row25(const SteppedRun& run) const {
    const auto lines = DumpLines(run.Screen());
    return lines.size() == 25 ? lines[24] : "(no screen)";
  }
};

::testing::AssertionResult StartsWith(const std::string& line, const std::string& prefix) {
  if (line.compare(0, prefix.size(), prefix) == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "\n  line: " << line << "\nprefix: " << prefix;
}

// A failed save goes back to editing with the message on row 25; the file
// stays as it was, and once the cause is gone the next save succeeds.
TEST_F(Stepped, AFailedSaveKeepsEditingAndALaterSaveSucceeds) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user and to lift limits";
  struct Case {
    const char* name;
    Start start;
    std::function<void(Stepped&)> cause;
    std::function<void(Stepped&, SteppedRun&)> mend;
    std::string message;
  };
  std::string big;
  for (int i = 0; i < 400; ++i) big += std::string(50, '#') + "\r\n";
  const Case cases[] = {
      {"a full disk",
       {0, 16384},
       [&big](Stepped& s) { testing_support::WriteFile((s.art / "logo.ptn").string(), big); },
       [](Stepped&, SteppedRun& run) { run.LiftFileSizeLimit(); },
       "Error while writing output to "},
      {"a backup that cannot be made",
       {},
       [](Stepped& s) { fs::create_directories(s.art / "LOGO.BAK" / "inside"); },
       [](Stepped& s, SteppedRun&) { fs::remove_all(s.art / "LOGO.BAK"); },
       "Unable to create output file "},
  };
  for (const Case& c : cases) {
    SetUp();
    c.cause(*this);
    const std::string before = Art("logo.ptn");
    {
      SteppedRun failed(art, dumps, {"logo.ptn"}, c.start);
      failed.Keys("\rX" + kF10);
      EXPECT_EQ(failed.Finish(), 3) << c.name << failed.Stderr();
      EXPECT_TRUE(StartsWith(Row25(failed), c.message)) << c.name;
      EXPECT_EQ(Art("logo.ptn"), before) << c.name;
    }
    SteppedRun run(art, dumps, {"logo.ptn"}, c.start);
    run.Keys("\rX" + kF10 + kF10);
    EXPECT_EQ(Art("logo.ptn"), before) << c.name;
    c.mend(*this, run);
    // Another command between the failure and the save that works.
    run.Keys(kF1 + "z" + kF10);
    EXPECT_EQ(run.Finish(), 0) << c.name << run.Stderr();
    EXPECT_EQ(Art("logo.ptn"), "X" + before) << c.name;
    fs::remove_all(art);
    fs::remove_all(dumps);
  }
}

TEST_F(Stepped, TheFailureMessageStandsUntilTheNextCommand) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  fs::permissions(art, fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
  SteppedRun run(art, dumps, {"logo.ptn"}, {kNobody, RLIM_INFINITY});
  run.Keys("\rX" + kF10 + "more typing");
  EXPECT_EQ(run.Finish(), 3);
  EXPECT_TRUE(StartsWith(Row25(run), "Unable to create output file C:\\")) << Row25(run);
  EXPECT_EQ(Art("logo.ptn"), "AB\r\n");

  SteppedRun again(art, dumps, {"logo.ptn"}, {kNobody, RLIM_INFINITY});
  again.Keys("\rX" + kF10 + kF1 + "z");
  EXPECT_EQ(again.Finish(), 3);
  EXPECT_EQ(Row25(again), kLegend + std::string(80 - std::string(kLegend).size(), ' '));
}

// The test for a new file creates the file and removes it again; a file
// that exists but cannot be read must survive it.
TEST_F(Stepped, AFileThatCannotBeReadIsNeitherEmptiedNorRemoved) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  fs::permissions(art, fs::perms::all);
  // Its owner may write it but not read it.
  ASSERT_EQ(chown((art / "logo.ptn").c_str(), kNobody, kNobody), 0);
  fs::permissions(art / "logo.ptn", fs::perms::owner_write);
  SteppedRun run(art, dumps, {"logo.ptn"}, {kNobody, RLIM_INFINITY});
  run.Keys("\r");
  EXPECT_EQ(run.Finish(), 1);
  EXPECT_TRUE(StartsWith(Row25(run), "Illegal file name C:\\")) << Row25(run);
  EXPECT_EQ(Art("logo.ptn"), "AB\r\n");
}

// The unsaved text goes beside the file as .save, .save.1, ...; the file
// itself is never touched, and nothing is written without changes.
TEST_F(Stepped, AHangUpOrTerminationKeepsUnsavedChangesBesideTheFile) {
  struct Case {
    const char* name;
    int sig;
    std::string keys;
    std::string saved;  // the start of the .save file; empty: none
  };
  const Case cases[] = {
      {"hang-up while editing", SIGHUP, "\rX\rY", "X\r\nYAB\r\n"},
      {"termination while editing", SIGTERM, "\rX\rY", "X\r\nYAB\r\n"},
      {"hang-up in the help window", SIGHUP, "\rX\rY" + kF1, "X\r\nYAB\r\n"},
      {"hang-up after an undo", SIGHUP, "\rX\rY\x15", "X\r\nAB\r\n"},
      {"hang-up after undoing everything", SIGHUP, "\rX\rY\x15\x15\x15", ""},
      {"nothing changed", SIGTERM, "\r", ""},
  };
  for (const Case& c : cases) {
    SetUp();
    SteppedRun run(art, dumps, {"logo.ptn"});
    run.Keys(c.keys);
    EXPECT_EQ(run.Signal(c.sig), 128 + c.sig) << c.name;
    EXPECT_EQ(Art("logo.ptn"), "AB\r\n") << c.name;
    EXPECT_EQ(fs::exists(art / "logo.ptn.save"), !c.saved.empty()) << c.name;
    if (!c.saved.empty()) {
      EXPECT_TRUE(StartsWith(Art("logo.ptn.save"), c.saved)) << c.name;
      EXPECT_EQ(ModeOf(art / "logo.ptn.save"), 0600u) << c.name;
    }
    fs::remove_all(art);
    fs::remove_all(dumps);
  }
}

TEST_F(Stepped, AnExistingSaveFileIsKeptAndTheNextNumberTaken) {
  testing_support::WriteFile((art / "logo.ptn.save").string(), "first");
  testing_support::WriteFile((art / "logo.ptn.save.1").string(), "second");
  SteppedRun run(art, dumps, {"logo.ptn"});
  run.Keys("\rZ");
  EXPECT_EQ(run.Signal(SIGHUP), 128 + SIGHUP);
  EXPECT_EQ(Art("logo.ptn.save"), "first");
  EXPECT_EQ(Art("logo.ptn.save.1"), "second");
  EXPECT_TRUE(StartsWith(Art("logo.ptn.save.2"), "ZAB\r\n"));
}

TEST_F(Stepped, AHangUpGoesHomeWhenTheDirectoryCannotBeWritten) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  fs::permissions(art, fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
  SteppedRun run(art, dumps, {"logo.ptn"}, {kNobody, RLIM_INFINITY});
  run.Keys("\rZ");
  EXPECT_EQ(run.Signal(SIGHUP), 128 + SIGHUP);
  EXPECT_FALSE(fs::exists(art / "logo.ptn.save"));
  EXPECT_TRUE(StartsWith(testing_support::ReadFile((dumps / "home" / "logo.ptn.save").string()), "ZAB\r\n"));
  EXPECT_EQ(Art("logo.ptn"), "AB\r\n");
}

// A copy that cannot be written whole beside the file goes home, or to the
// temporary directory, and standard error says where; under a soft limit
// on file sizes the copy is whole beside the file.
TEST_F(Stepped, AHangUpOnAFullDiskKeepsAWholeCopyElsewhereAndSaysWhere) {
  std::string big;
  for (int i = 0; i < 400; ++i) big += std::string(50, '#') + "\r\n";
  struct Case {
    const char* name;
    rlim_t fileSizeLimit;
    bool fullDisk;
    std::string where;
  };
  const Case cases[] = {
      {"a soft limit on file sizes", 16384, false, "art/logo.ptn.save"},
      {"a full disk", RLIM_INFINITY, true, "dumps/home/logo.ptn.save"},
  };
  for (const Case& c : cases) {
    SetUp();
    if (c.fullDisk) {
      if (geteuid() != 0) continue;
      if (mount("tmpfs", art.c_str(), "tmpfs", 0, "size=64k") != 0) {
        ADD_FAILURE() << "no tmpfs: " << strerror(errno);
        continue;
      }
      testing_support::WriteFile((art / "Quodline.def").string(), testing_support::ControlFileBytes());
    }
    testing_support::WriteFile((art / "logo.ptn").string(), big);
    // Fills what is left of the disk.
    if (c.fullDisk) testing_support::WriteFile((art / "filler").string(), std::string(65536, 'f'));
    ASSERT_TRUE(Art("logo.ptn") == big) << c.name;
    {
      SteppedRun run(art, dumps, {"logo.ptn"}, {0, c.fileSizeLimit});
      run.Keys("\rZ");
      EXPECT_EQ(run.Signal(SIGHUP), 128 + SIGHUP) << c.name;
      const fs::path copy = dir.Path() / c.where;
      const std::string copied = testing_support::ReadFile(copy.string());
      EXPECT_TRUE(copied == "Z" + big) << c.name << ": " << copied.size() << " bytes";
      EXPECT_NE(run.Stderr().find("quodedit: the unsaved changes are kept in " + copy.string() + "\n"),
                std::string::npos)
          << c.name << ": " << run.Stderr();
      if (c.fullDisk) {
        EXPECT_FALSE(fs::exists(art / "logo.ptn.save")) << c.name;
      }
      EXPECT_TRUE(Art("logo.ptn") == big) << c.name;
    }
    if (c.fullDisk) umount(art.c_str());
    fs::remove_all(art);
    fs::remove_all(dumps);
  }
}

// A file that renaming would change is overwritten where it lies: one with
// a second name keeps it (the old text in the .BAK), one in a folder that
// takes no new name keeps its old text in the state directory, and the
// user is told where.
TEST_F(Stepped, SavingKeepsHardLinksAndSavesInAFolderThatCannotBeWritten) {
  {
    ASSERT_EQ(link((art / "logo.ptn").c_str(), (art / "other.ptn").c_str()), 0);
    SteppedRun run(art, dumps, {"logo.ptn"});
    run.Keys("\rX" + kF10);
    EXPECT_EQ(run.Finish(), 0) << run.Stderr();
    EXPECT_EQ(Art("other.ptn"), "XAB\r\n");
    EXPECT_EQ(Art("LOGO.BAK"), "AB\r\n");
    EXPECT_EQ(fs::hard_link_count(art / "logo.ptn"), 2u);
  }
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  fs::remove_all(art);
  fs::remove_all(dumps);
  SetUp();
  ASSERT_EQ(chown((art / "logo.ptn").c_str(), kNobody, kNobody), 0);
  fs::permissions(art, fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
  SteppedRun run(art, dumps, {"logo.ptn"}, {kNobody, RLIM_INFINITY});
  run.Keys("\rX" + kF10);
  EXPECT_EQ(run.Finish(), 0) << run.Stderr();
  EXPECT_EQ(Art("logo.ptn"), "XAB\r\n");
  EXPECT_FALSE(fs::exists(art / "LOGO.BAK"));
  const fs::path kept = dumps / "home" / "state" / "quodline" / "logo.ptn";
  EXPECT_EQ(testing_support::ReadFile(kept.string()), "AB\r\n");
  EXPECT_NE(run.Stderr().find("the old version is kept in " + kept.string()), std::string::npos) << run.Stderr();
}

// Two instances on one logo: the later save asks before it replaces what
// the other saved meanwhile; "n" keeps the other's text and goes on editing.
TEST_F(Stepped, ASaveOverAnotherInstancesSaveAsksFirst) {
  struct Case {
    const char* name;
    std::string answer;
    int exit;
    std::string row25;  // the start of row 25 at the end; empty: not looked at
    std::string file;
  };
  const Case cases[] = {
      {"the question", "", 3, "File changed on disk since it was loaded. Replace it (y/n)?", "YAB\r\n"},
      {"no", "n", 3, "Not saved: changed on disk: C:\\", "YAB\r\n"},
      {"yes", "y", 0, "", "XAB\r\n"},
  };
  for (const Case& c : cases) {
    SetUp();
    fs::create_directories(dumps / "first");
    fs::create_directories(dumps / "second");
    SteppedRun first(art, dumps / "first", {"logo.ptn"});
    first.Keys("\rX");
    {
      SteppedRun second(art, dumps / "second", {"logo.ptn"});
      second.Keys("\rY" + kF10);
      EXPECT_EQ(second.Finish(), 0) << c.name;
    }
    ASSERT_EQ(Art("logo.ptn"), "YAB\r\n");
    first.Keys(kF10 + c.answer);
    EXPECT_EQ(first.Finish(), c.exit) << c.name;
    if (!c.row25.empty()) {
      EXPECT_TRUE(StartsWith(DumpLines(first.Screen()).back(), c.row25)) << c.name;
    }
    EXPECT_EQ(Art("logo.ptn"), c.file) << c.name;
    fs::remove_all(art);
    fs::remove_all(dumps);
  }
}

}  // namespace
