// A drive mapped to a folder: no name that climbs above its root with ".."
// opens or saves anything, in the editor or in a print job, and nothing
// above the folder is as much as opened.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/outside_watch.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using testing_support::DumpLines;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

// The length is given because the key starts with a zero byte, at which a plain C string would
// end.
const std::string kF10("\0D", 2);

struct Outcome {
  int exitCode = -1;
  std::vector<std::string> screen;
  std::string printer;
};

// Drive C in top/mid/drive, files above it, top/elsewhere beside it, and the
// run's dumps and home out of the way in dumps/.
struct MappedDrive : ::testing::Test {
  TempDir dir;
  // Members are initialised in the order they are declared, and each path is built from earlier
  // ones, so dir must stay first and this order must be kept.
  fs::path dumps = dir.Path() / "dumps", top = dir.Path() / "top", mid = top / "mid", drive = mid / "drive",
           sub = drive / "sub", elsewhere = top / "elsewhere";
  void SetUp() override {
    fs::create_directories(dumps / "home");
    fs::create_directories(sub / "deeper");
    fs::create_directories(elsewhere);
    // These two files are the bait: OLD.PTN lies one level above the drive's root and letter.txt
    // two levels above. Runs start either in sub, inside the drive, or in elsewhere, outside it,
    // so both folders need a control file.
    WriteFile((mid / "OLD.PTN").string(), "above\r\n");
    WriteFile((top / "letter.txt").string(), "SECRET LETTER\r\n");
    WriteFile((drive / "IN.PTN").string(), "in\r\n");
    for (const fs::path& cwd : {sub, elsewhere}) {
      WriteFile((cwd / "Quodline.def").string(), testing_support::ControlFileBytes());
    }
  }

  // A headless run in cwd with the keys on standard input.
  Outcome Run(const std::string& binary, const fs::path& cwd, const std::vector<std::string>& args,
              const std::string& keys) {
    const std::string keysPath = (dumps / "keys").string();
    WriteFile(keysPath, keys);
    // Old dumps are removed so that a run which writes none cannot be judged by the output of the
    // run before.
    fs::remove(dumps / "screen");
    fs::remove(dumps / "LPT1.PRN");
    const std::string errPath = (dumps / "stderr").string();
    const testing_support::ProgramLaunch launch(
        binary, args,
        {"QUODLINE_CONSOLE=headless", "QUODLINE_DRIVE_C=" + drive.string(),
         "QUODLINE_SCREEN=" + (dumps / "screen").string(), "QUODLINE_PRINTER=" + (dumps / "LPT1.PRN").string(),
         "HOME=" + (dumps / "home").string(), "XDG_CONFIG_HOME=" + (dumps / "home" / "config").string(),
         "XDG_STATE_HOME=" + (dumps / "home" / "state").string()});
    const pid_t pid = fork();
    if (pid == 0) {
      // _exit leaves the forked copy at once, without running the exit handlers or flushing the
      // buffers it inherited from the test process.
      if (chdir(cwd.c_str()) != 0) _exit(126);
      const int in = open(keysPath.c_str(), O_RDONLY);
      const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(in, 0);
      dup2(err, 2);
      launch.Exec();
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return {testing_support::ExitCodeOf(status), DumpLines(ReadFile((dumps / "screen").string())),
            ReadFile((dumps / "LPT1.PRN").string())};
  }

  // What exists above the drive, by name.
  std::vector<std::string> AboveTheDrive() const {
    // Only the entries directly in top and mid are listed, sorted because a directory is read in
    // no fixed order. A new file inside elsewhere would not show, which is why the editor test
    // looks for X.PTN itself.
    std::vector<std::string> names;
    for (const fs::path& d : {top, mid}) {
      for (const auto& entry : fs::directory_iterator(d)) names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
};

std::string Trimmed(std::string line) {
  // For a line of nothing but spaces the search gives npos, and adding 1 wraps it to 0, so the
  // whole line is erased.
  line.erase(line.find_last_not_of(' ') + 1);
  return line;
}

TEST_F(MappedDrive, TheEditorRefusesANameThatClimbsAboveTheDrive) {
  struct Case {
    fs::path cwd;
    std::string name;
    std::string shown;  // the full name in the editor's message
  };
  // From sub the first ".." reaches the root of the drive and the second would leave it. In
  // elsewhere there is no folder on the drive to start from, so one ".." is already too many, even
  // where the name leads back to the same folder. The message keeps every ".." as typed.
  const Case cases[] = {
      {sub, "..\\..\\OUT1.PTN", "C:\\SUB\\..\\..\\OUT1.PTN"},        {sub, "C:\\..\\OUT2.PTN", "C:\\..\\OUT2.PTN"},
      {sub, "..\\..\\OLD.PTN", "C:\\SUB\\..\\..\\OLD.PTN"},          {elsewhere, "..\\OUT3.PTN", "C:..\\OUT3.PTN"},
      {elsewhere, "..\\elsewhere\\X.PTN", "C:..\\ELSEWHERE\\X.PTN"},
  };
  // The listing is taken before the watch starts and repeated after its last check, so the test's
  // own reading of these folders is not among the accesses it judges.
  const auto before = AboveTheDrive();
  testing_support::OutsideWatch watch({top, mid}, {"mid", "drive", "elsewhere"});
  for (const Case& c : cases) {
    // The same keys save a changed logo in the next test, so an accepted name would leave a file
    // behind here.
    const Outcome r = Run(QUODEDIT_BIN, c.cwd, {c.name}, "\rZ" + kF10);
    EXPECT_EQ(r.exitCode, 1) << c.name;
    ASSERT_EQ(r.screen.size(), 25u) << c.name;
    EXPECT_EQ(Trimmed(r.screen[24]), "Illegal file name " + c.shown) << c.name;
    EXPECT_EQ(watch.Seen(), std::vector<std::string>()) << c.name;
  }
  EXPECT_EQ(AboveTheDrive(), before);
  EXPECT_EQ(ReadFile((mid / "OLD.PTN").string()), "above\r\n");
  EXPECT_FALSE(fs::exists(elsewhere / "X.PTN"));
}

// Inside the drive ".." goes on working, and the backup's name is made from
// the name as typed.
TEST_F(MappedDrive, TheEditorSavesThroughDotDotInsideTheDrive) {
  testing_support::OutsideWatch watch({top, mid}, {"mid", "drive", "elsewhere"});
  // From sub the name goes down into deeper, back to sub and up to the root of the drive, where it
  // finds IN.PTN despite the different case.
  const Outcome r = Run(QUODEDIT_BIN, sub, {"deeper\\..\\..\\in.ptn"}, "\rZ" + kF10);
  EXPECT_EQ(r.exitCode, 0) << ReadFile((dumps / "stderr").string());
  EXPECT_EQ(ReadFile((drive / "IN.PTN").string()), "Zin\r\n");
  EXPECT_EQ(ReadFile((drive / "IN.BAK").string()), "in\r\n");
  EXPECT_EQ(watch.Seen(), std::vector<std::string>());
}

TEST_F(MappedDrive, ALetterFromAboveTheDriveIsAFileThatCannotBeFound) {
  for (const char* name : {"quodline.ptn", "quodline.adr"}) WriteFile((sub / name).string(), "#\r\n");
  // The logo and the address have full names inside the drive, so the climbing directory applies
  // to the letter alone. Two levels up from the root is top, where a letter.txt really exists; a
  // program that followed the name would print it.
  WriteFile((sub / "Quodline.def").string(), testing_support::ControlFileBytes([](common::ControlRecord& r) {
              r.PatternName.Set("C:\\SUB\\quodline");
              r.AddressName.Set("C:\\SUB\\quodline");
              r.Directory.Set("\\..\\..\\");
              r.TextName.Set("letter.txt");
              r.PrintText = true;
              r.SkipLines = 0;
            }));
  testing_support::OutsideWatch watch({top, mid}, {"mid", "drive", "elsewhere"});
  const Outcome r = Run(QUODLINE_BIN, sub, {}, "2\r");
  ASSERT_EQ(r.screen.size(), 25u);
  bool reported = false;
  for (const std::string& line : r.screen) {
    reported = reported || line.find("File - \\..\\..\\letter.txt - cannot be found") != std::string::npos;
  }
  EXPECT_TRUE(reported);
  // The message alone would not prove that nothing leaked, so the printed output is searched for
  // the letter's text as well.
  EXPECT_EQ(r.printer.find("SECRET"), std::string::npos);
  EXPECT_EQ(watch.Seen(), std::vector<std::string>());
}

}  // namespace
