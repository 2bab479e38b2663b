/*
 * Checks where rescued text is saved and under which name. The targets are prepared first from the
 * host path, the DOS name and the home directory; creating the file then tries numbered names
 * beside the original and falls back to the home directory. The result is a descriptor that the
 * caller writes to and closes, or -1 if no place works. The tests use temporary directories and
 * real file system calls.
 */
#include "logoedit/rescue_file.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "support/test_support.h"

namespace logoedit {
namespace {

namespace fs = std::filesystem;
using testing_support::TempDir;

std::string WriteRescue(const RescueTargets& targets, const std::string& text) {
  const int fd = CreateRescueFile(targets);
  if (fd < 0) return "";
  const ssize_t n = write(fd, text.data(), text.size());
  close(fd);
  return n == static_cast<ssize_t>(text.size()) ? "ok" : "";
}

// The mask cuts off the file type and keeps the permission bits. The struct starts zeroed, so a
// failed stat gives 0.
mode_t ModeOf(const std::string& path) {
  struct stat st {};
  stat(path.c_str(), &st);
  return st.st_mode & 07777;
}

TEST(RescueFile, NumberedBesideTheFileOwnerOnlyAndTheFileUntouched) {
  TempDir dir;
  TempDir home;
  dir.Write("logo.ptn", "old");
  RescueTargets targets;
  PrepareRescueTargets(targets, dir.File("logo.ptn"), "C:\\X\\LOGO.PTN", home.Path().string());
  // With an empty mask the 0600 checked below has to come from the creation itself.
  const mode_t oldMask = umask(0);
  const char* names[] = {"logo.ptn.save", "logo.ptn.save.1", "logo.ptn.save.2"};
  for (int i = 0; i < 3; ++i) ASSERT_EQ(WriteRescue(targets, "text " + std::to_string(i)), "ok");
  umask(oldMask);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(dir.Read(names[i]), "text " + std::to_string(i)) << names[i];
    EXPECT_EQ(ModeOf(dir.File(names[i])), 0600u) << names[i];
  }
  EXPECT_EQ(dir.Read("logo.ptn"), "old");
  EXPECT_TRUE(fs::is_empty(home.Path()));
}

TEST(RescueFile, ANameThatExistsAsALinkIsPassedOver) {
  TempDir dir;
  // The link points to a file that does not exist, so following it would create that file.
  fs::create_symlink(dir.File("elsewhere"), dir.File("logo.ptn.save"));
  RescueTargets targets;
  PrepareRescueTargets(targets, dir.File("logo.ptn"), "", "");
  ASSERT_EQ(WriteRescue(targets, "t"), "ok");
  EXPECT_FALSE(dir.Exists("elsewhere"));
  EXPECT_EQ(dir.Read("logo.ptn.save.1"), "t");
}

TEST(RescueFile, GoesHomeWhenTheDirectoryIsMissing) {
  struct Case {
    const char* name;
    std::string hostPath;
    std::string dosName;
    std::string homeFile;
  };
  TempDir home;
  // In the first case both names are given, and the host path's lower-case one wins.
  const Case cases[] = {
      {"directory gone", home.File("gone/logo.ptn"), "C:\\GONE\\LOGO.PTN", "logo.ptn.save"},
      {"no host path: the DOS name's last element", "", "Q:\\ART\\LOGO.PTN", "LOGO.PTN.save"},
  };
  for (const Case& c : cases) {
    RescueTargets targets;
    PrepareRescueTargets(targets, c.hostPath, c.dosName, home.Path().string());
    ASSERT_EQ(WriteRescue(targets, c.name), "ok") << c.name;
    EXPECT_EQ(home.Read(c.homeFile), c.name) << c.name;
    fs::remove(home.File(c.homeFile));
  }
}

TEST(RescueFile, NothingIsCreatedWithoutAnyWritablePlace) {
  TempDir dir;
  RescueTargets targets;
  PrepareRescueTargets(targets, dir.File("gone/logo.ptn"), "", "");
  EXPECT_EQ(CreateRescueFile(targets), -1);
  EXPECT_TRUE(fs::is_empty(dir.Path()));
}

// A directory that its user cannot write: only a user other than root
// meets one, so the child takes the identity of nobody.
TEST(RescueFile, GoesHomeWhenTheDirectoryCannotBeWritten) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  TempDir dir;
  TempDir home;
  fs::create_directories(dir.Path() / "art");
  dir.Write("art/logo.ptn", "old");
  // The child is another user, so the home directory has to be opened to everyone.
  fs::permissions(home.Path(), fs::perms::all);
  RescueTargets targets;
  PrepareRescueTargets(targets, dir.File("art/logo.ptn"), "", home.Path().string());
  const pid_t pid = fork();
  if (pid == 0) {
    // The group is changed first, because the right to change it is lost with the root user. _exit
    // ends the child at once, without running the exit handlers or writing out the buffers it
    // inherited from the parent.
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
    _exit(WriteRescue(targets, "rescued") == "ok" ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(home.Read("logo.ptn.save"), "rescued");
  EXPECT_FALSE(dir.Exists("art/logo.ptn.save"));
  EXPECT_EQ(dir.Read("art/logo.ptn"), "old");
}

}  // namespace
}  // namespace logoedit
