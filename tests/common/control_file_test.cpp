/*
 * Saves control records into temporary directories and checks what is then on the disk: the bytes
 * of the file, whether a link is still a link, and that no temporary file remains. The tests give
 * a record with a chosen letterhead count to the save, then compare the file with bytes built
 * separately from the same change. One test also goes through the program's own save and reads the
 * error box off the screen; another forks a child that saves until a signal ends it.
 */
#include "common/control_file.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "common/program_state.h"
#include "platform/program_exit.h"
#include "support/test_support.h"

namespace common {
namespace {

namespace fs = std::filesystem;
using testing_support::ControlFileBytes;
using testing_support::TempDir;

platform::DosFiles FilesIn(const TempDir& dir) {
  platform::DriveMap drives;
  drives.roots['C' - 'A'] = "/";
  return platform::DosFiles(drives, dir.Path().string());
}

// Starting from the defaults leaves the count as the one difference, so the result can be compared
// with ControlFileBytes changed in the same way.
ControlRecord Saved(int letterheads) {
  ControlRecord record;
  SetDefaults(record);
  record.LetterheadCount = static_cast<std::int16_t>(letterheads);
  return record;
}

// Names of the temporary files a save leaves behind.
std::vector<std::string> Leftovers(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    // rfind with position 0 matches at the start of the name only, so Quodline.def itself is not
    // counted.
    if (name.rfind(".quodline.def.", 0) == 0) names.push_back(name);
  }
  return names;
}

TEST(ControlFileSave, WritesThroughSymbolicLinksToTheirTarget) {
  struct Case {
    const char* what;
    std::string link;  // relative to the data directory
    bool targetExists;
  };
  // The empty link stands for the absolute one, whose path is known only once the loop has made
  // its directory.
  const Case cases[] = {
      {"a relative link", "settings/Quodline.def", true},
      {"an absolute link", "", true},
      {"a link to a file not yet made", "settings/new.def", false},
  };
  for (const Case& c : cases) {
    TempDir dir;
    fs::create_directory(dir.File("settings"));
    const std::string target = c.link.empty() ? dir.File("settings/Quodline.def") : dir.File(c.link);
    // Without this write the link dangles, and the save has to create the target.
    if (c.targetExists) dir.Write("settings/" + fs::path(target).filename().string(), ControlFileBytes());
    fs::create_symlink(c.link.empty() ? target : c.link, dir.File("Quodline.def"));
    ControlFile file;
    std::string error;
    ASSERT_TRUE(file.Save(FilesIn(dir), Saved(7), error)) << c.what << ": " << error;
    // A file renamed over the link itself would leave a regular file here and the target
    // unchanged.
    EXPECT_TRUE(fs::is_symlink(dir.File("Quodline.def"))) << c.what;
    EXPECT_EQ(testing_support::ReadFile(target), ControlFileBytes([](ControlRecord& r) { r.LetterheadCount = 7; }))
        << c.what;
    EXPECT_TRUE(Leftovers(dir.Path()).empty() && Leftovers(dir.File("settings")).empty()) << c.what;
  }
}

TEST(ControlFileSave, AFileItsOwnerMadeReadOnlyIsNotReplaced) {
  TempDir dir;
  dir.Write("Quodline.def", ControlFileBytes());
  fs::permissions(dir.File("Quodline.def"), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  ControlFile file;
  std::string error;
  EXPECT_FALSE(file.Save(FilesIn(dir), Saved(7), error));
  EXPECT_EQ(error, "Permission denied");
  EXPECT_EQ(dir.Read("Quodline.def"), ControlFileBytes());
  EXPECT_TRUE(Leftovers(dir.Path()).empty());

  // From the settings: the "File ERROR" box gives the reason.
  auto pc = testing_support::HeadlessPC(dir, "");
  ProgramState state(*pc);
  ResetWindowStack(state);
  bool waited = false;
  try {
    SaveControlFile(state);
  } catch (const platform::ProgramExit&) {
    // A normal return from the save leaves this false and fails the test.
    waited = true;
  }
  ASSERT_TRUE(waited);
  const std::string screen = testing_support::ScreenText(*pc);
  EXPECT_NE(screen.find("[ File ERROR ]"), std::string::npos);
  EXPECT_NE(screen.find("File - Quodline.def - cannot be written"), std::string::npos);
  EXPECT_NE(screen.find("Permission denied"), std::string::npos);
}

// A program saving over and over is ended by the signal; whenever it lands,
// no temporary file is left.
TEST(ControlFileSave, EndingSignalsLeaveNoTemporaryFile) {
  for (int sig : {SIGTERM, SIGHUP}) {
    for (int round = 0; round < 5; ++round) {
      TempDir dir;
      const pid_t child = fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        ControlFile file;
        std::string error;
        // The child never leaves this loop, so nothing but the signal ends it; the count runs from
        // 1 to 999, as 998 gives 999 and 999 gives 1.
        for (int n = 1;; ++n) file.Save(FilesIn(dir), Saved(n % 999 + 1), error);
      }
      // Waits of 20, 27, 34, 41 and 48 ms let the signal land at different points of a save.
      std::this_thread::sleep_for(std::chrono::milliseconds(20 + 7 * round));
      kill(child, sig);
      int status = 0;
      waitpid(child, &status, 0);
      // The child must die of the signal itself; an ordinary exit after tidying up would fail
      // here.
      ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig);
      EXPECT_TRUE(Leftovers(dir.Path()).empty()) << "signal " << sig << ", round " << round;
      // The signal may come before the first save is complete, so the file may be absent, but
      // never partly written.
      if (dir.Exists("Quodline.def")) {
        EXPECT_EQ(fs::file_size(dir.File("Quodline.def")), kControlRecordSize);
      }
    }
  }
}

}  // namespace
}  // namespace common
