/*
 * Checks how a rescue copy of an edited text is placed and written: beside the file, else in the
 * home directory, else in a temporary one, under a numbered name where the plain one is taken.
 * Each test first fills a RescueTargets through PrepareRescueTargets, then calls WriteRescueCopy,
 * which hands a context pointer and an open descriptor to a writer callback and reports the path
 * it used. WriteString is the plain writer, while WriteText can fail on purpose. Tests that change
 * the user or the file-size limit do so in a forked child, because such a change could not always
 * be taken back in the test process.
 */
#include "logoedit/rescue_file.h"

#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/fd_io.h"
#include "support/test_support.h"

namespace logoedit {
namespace {

namespace fs = std::filesystem;
using testing_support::TempDir;

// The context must point to a std::string that outlives the call. False means that the bytes did
// not all reach the descriptor.
bool WriteString(const void* context, int fd) {
  const auto& text = *static_cast<const std::string*>(context);
  return platform::WriteFully(fd, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

// Gives "ok" or an empty string. The path goes into a local buffer and is dropped, so tests look
// for the copy in the directories themselves.
std::string WriteRescue(const RescueTargets& targets, const std::string& text) {
  char where[kRescuePathLimit];
  return WriteRescueCopy(targets, WriteString, &text, where) ? "ok" : "";
}

// The mask drops the file type and keeps the permission bits with setuid, setgid and sticky, so a
// plain owner-only file gives exactly 0600.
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
  // With an empty umask nothing is taken from the mode asked for at creation, so 0600 can only
  // come from the rescue code and not from the user's settings.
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
  // The link's target does not exist. Opening the name through the link would create "elsewhere",
  // which is how a followed link would show.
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
  const Case cases[] = {
      {"directory gone", home.File("gone/logo.ptn"), "C:\\GONE\\LOGO.PTN", "logo.ptn.save"},
      {"no host path: the DOS name's last element", "", "Q:\\ART\\LOGO.PTN", "LOGO.PTN.save"},
  };
  for (const Case& c : cases) {
    RescueTargets targets;
    // The two cases spell the name in different case, so the file found at home tells whether the
    // host path or the DOS name supplied it.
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
  EXPECT_EQ(WriteRescue(targets, "t"), "");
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
  // The child creates its copy here as user 65534, so home is opened to everyone, while art keeps
  // the mode it was created with.
  fs::permissions(home.Path(), fs::perms::all);
  RescueTargets targets;
  PrepareRescueTargets(targets, dir.File("art/logo.ptn"), "", home.Path().string());
  const pid_t pid = fork();
  if (pid == 0) {
    // The group goes first: once root's user id is given up, the process may no longer change its
    // group.
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
    // _exit skips the exit handlers and buffered output inherited from the test process. Status 1
    // means no copy, 2 that the identity could not be changed.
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

struct Text {
  std::string bytes;
  // The first writes end in a write error halfway, as a failing disk gives.
  int failingWrites = 0;
  // Counts the calls of WriteText. It is mutable because the context arrives as const, and a
  // forked child counts in its own copy.
  mutable int writes = 0;
};

// With 4000 bytes and failingWrites 1, the first call writes 2000 bytes and fails (0 < 1), and the
// second writes all 4000 (1 < 1 is false).
bool WriteText(const void* context, int fd) {
  const Text& text = *static_cast<const Text*>(context);
  const bool fail = text.writes++ < text.failingWrites;
  const std::size_t size = fail ? text.bytes.size() / 2 : text.bytes.size();
  if (!platform::WriteFully(fd, reinterpret_cast<const std::uint8_t*>(text.bytes.data()), size)) return false;
  if (!fail) return true;
  // The half write itself succeeded, so errno has to be set by hand to look like a disk error.
  errno = EIO;
  return false;
}

// Runs the rescue in a child under a file-size limit: "beside", "home",
// "temp" or "none" for where the copy went.
std::string RescueUnderLimit(const RescueTargets& targets, const Text& text, rlim_t soft, rlim_t hard) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return "no pipe";
  const pid_t pid = fork();
  if (pid == 0) {
    // By default SIGXFSZ ends a process that writes past its limit. Ignored, it lets the write
    // fail with EFBIG, which the rescue can handle.
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{soft, hard};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(2);
    char where[kRescuePathLimit];
    const bool kept = WriteRescueCopy(targets, WriteText, &text, where);
    // The path is looked at only when a copy was kept. One that is neither beside nor home counts
    // as "temp".
    const std::string answer = !kept                                  ? "none"
                               : std::string(where) == targets.beside ? "beside"
                               : std::string(where) == targets.home   ? "home"
                                                                      : "temp";
    if (write(pipeFds[1], answer.data(), answer.size()) < 0) _exit(3);
    _exit(0);
  }
  // The parent's write end must be closed before reading, or a child that dies without an answer
  // would leave read waiting forever instead of giving 0, "child failed".
  close(pipeFds[1]);
  char buffer[16] = {};
  const ssize_t n = read(pipeFds[0], buffer, sizeof buffer - 1);
  close(pipeFds[0]);
  waitpid(pid, nullptr, 0);
  return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : "child failed";
}

// A copy that cannot be written whole is removed and written in the next
// place; a soft file-size limit is lifted for it, a hard one keeps every
// copy from being whole, and then none is left anywhere.
TEST(RescueFile, OnlyAWholeCopyIsKeptAndTheNextPlaceTakesIt) {
  struct Case {
    const char* name;
    int failingWrites;
    rlim_t soft, hard;
    std::string where;
  };
  const Case cases[] = {
      {"a write error beside the file", 1, RLIM_INFINITY, RLIM_INFINITY, "home"},
      {"write errors beside the file and at home", 2, RLIM_INFINITY, RLIM_INFINITY, "temp"},
      {"write errors everywhere", 3, RLIM_INFINITY, RLIM_INFINITY, "none"},
      {"a soft file-size limit", 0, 1000, RLIM_INFINITY, "beside"},
      {"a hard file-size limit", 0, 1000, 1000, "none"},
      {"no limit", 0, RLIM_INFINITY, RLIM_INFINITY, "beside"},
  };
  for (const Case& c : cases) {
    TempDir dir, home, temp;
    RescueTargets targets;
    PrepareRescueTargets(targets, dir.File("logo.ptn"), "", home.Path().string(), temp.Path().string());
    // The 4000 bytes exceed the 1000-byte limits. A fresh Text for each case starts the count of
    // writes at zero.
    const Text text{std::string(4000, 'x'), c.failingWrites};
    EXPECT_EQ(RescueUnderLimit(targets, text, c.soft, c.hard), c.where) << c.name;
    const std::string* whole = nullptr;
    // All three places are searched, so a half copy of 2000 bytes left behind fails even when the
    // next place took a whole one.
    for (const TempDir* d : {&dir, &home, &temp}) {
      for (const auto& entry : fs::directory_iterator(d->Path())) {
        EXPECT_EQ(testing_support::ReadFile(entry.path().string()), text.bytes) << c.name << ": " << entry.path();
        whole = &text.bytes;
      }
    }
    EXPECT_EQ(whole != nullptr, c.where != "none") << c.name;
  }
}

// A file system that is full: the copy goes home, whole, and the full one
// keeps nothing of it.
TEST(RescueFile, AFullDiskSendsTheCopyHome) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to mount a small file system";
  TempDir dir, home;
  const fs::path small = dir.Path() / "small";
  fs::create_directories(small);
  if (mount("tmpfs", small.c_str(), "tmpfs", 0, "size=16k") != 0) GTEST_SKIP() << "no tmpfs: " << strerror(errno);
  RescueTargets targets;
  PrepareRescueTargets(targets, (small / "logo.ptn").string(), "", home.Path().string());
  // 40000 bytes cannot fit in the 16k file system, so the write there runs out of space partway.
  const Text text{std::string(40000, 'x')};
  char where[kRescuePathLimit];
  const bool kept = WriteRescueCopy(targets, WriteText, &text, where);
  // Looked at before unmounting, since afterwards the path shows the empty directory underneath.
  // The assertions wait until after umount, so that a failing one does not leave the file system
  // mounted.
  const bool emptied = fs::is_empty(small);
  umount(small.c_str());
  ASSERT_TRUE(kept);
  EXPECT_EQ(std::string(where), home.File("logo.ptn.save"));
  EXPECT_EQ(home.Read("logo.ptn.save"), text.bytes);
  EXPECT_TRUE(emptied);
}

}  // namespace
}  // namespace logoedit
