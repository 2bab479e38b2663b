#include "platform/file_replace.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "support/test_support.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using testing_support::TempDir;

std::span<const std::uint8_t> Bytes(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::vector<std::string> Entries(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

mode_t Mode(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

// ---- Link chains ------------------------------------------------------------

struct LinkCase {
  const char* what;
  std::vector<std::pair<std::string, std::string>> links;  // name, what it names; "@" is the directory
  std::string start;
  std::string end;  // "" when the chain does not end
};

TEST(FinalLinkTarget, FollowsTheChainToItsEnd) {
  const LinkCase cases[] = {
      {"a plain file", {}, "plain", "plain"},
      {"a name not yet made", {}, "new", "new"},
      {"a relative link", {{"a", "plain"}}, "a", "plain"},
      {"an absolute link", {{"a", "@/plain"}}, "a", "plain"},
      {"a chain through a directory", {{"a", "sub/b"}, {"sub/b", "../sub/c"}, {"sub/c", "d"}}, "a", "sub/d"},
      {"a link to a file not yet made", {{"a", "sub/new"}}, "a", "sub/new"},
      {"a link to itself", {{"a", "a"}}, "a", ""},
      {"a loop of two", {{"a", "b"}, {"b", "a"}}, "a", ""},
  };
  for (const LinkCase& c : cases) {
    TempDir dir;
    const std::string root = dir.Path().string();
    fs::create_directory(dir.Path() / "sub");
    dir.Write("plain", "x");
    dir.Write("sub/d", "x");
    for (const auto& [name, target] : c.links) {
      fs::create_symlink(target[0] == '@' ? root + target.substr(1) : target, dir.Path() / name);
    }
    const auto end = FinalLinkTarget(dir.File(c.start));
    if (c.end.empty()) {
      EXPECT_FALSE(end.has_value()) << c.what;
    } else {
      ASSERT_TRUE(end.has_value()) << c.what;
      EXPECT_EQ(fs::path(*end).lexically_normal(), fs::path(dir.File(c.end)).lexically_normal()) << c.what;
    }
  }
}

TEST(FinalLinkTarget, FollowsUpTo40Links) {
  TempDir dir;
  dir.Write("l40", "x");
  for (int i = 0; i < 40; ++i) fs::create_symlink("l" + std::to_string(i + 1), dir.Path() / ("l" + std::to_string(i)));
  EXPECT_EQ(FinalLinkTarget(dir.File("l0")), dir.File("l40"));
  fs::create_symlink("l0", dir.Path() / "m");
  EXPECT_FALSE(FinalLinkTarget(dir.File("m")).has_value());
}

// ---- Replacing --------------------------------------------------------------

TEST(ReplaceFile, NewFileGetsTheGivenModeAndAnOldOneKeepsItsOwn) {
  TempDir dir;
  ReplaceOptions options;
  options.newFileMode = 0604;
  ASSERT_TRUE(ReplaceFile(dir.File("new"), Bytes("fresh"), options).Done());
  EXPECT_EQ(dir.Read("new"), "fresh");
  EXPECT_EQ(Mode(dir.File("new")), 0604u);

  dir.Write("old", "old");
  chmod(dir.File("old").c_str(), 0640);
  ASSERT_TRUE(ReplaceFile(dir.File("old"), Bytes("newer"), options).Done());
  EXPECT_EQ(dir.Read("old"), "newer");
  EXPECT_EQ(Mode(dir.File("old")), 0640u);
  EXPECT_EQ(Entries(dir.Path()), (std::vector<std::string>{"new", "old"}));
}

// Whether the directory can hold an unnamed file.
bool MakesUnnamedFiles(const TempDir& dir) {
  const int fd = open(dir.Path().c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  close(fd);
  return true;
}

TEST(ReplaceFile, NewBytesHaveNoNameUntilTheyTakeTheOldPlace) {
  TempDir dir;
  if (!MakesUnnamedFiles(dir)) GTEST_SKIP() << "the test directory's file system makes no unnamed files";
  dir.Write("file", "old");
  std::vector<std::string> seen;
  ReplaceOptions options;
  options.tempStem = ".stem.";
  options.keepOld = [&](bool) {
    seen = Entries(dir.Path());
    return true;
  };
  ASSERT_TRUE(ReplaceFile(dir.File("file"), Bytes("new"), options).Done());
  EXPECT_EQ(seen, std::vector<std::string>{"file"});
  EXPECT_EQ(Entries(dir.Path()), std::vector<std::string>{"file"});
  EXPECT_EQ(dir.Read("file"), "new");
}

volatile sig_atomic_t termsSeen = 0;
void CountTerm(int) { termsSeen = termsSeen + 1; }

bool Held(int sig) {
  sigset_t now;
  pthread_sigmask(SIG_SETMASK, nullptr, &now);
  return sigismember(&now, sig) == 1;
}

// What the process's open file in dir other than "file" holds: the new
// bytes, named or not yet.
std::string OpenTempFileBytes(const TempDir& dir) {
  const std::string prefix = dir.Path().string() + "/";
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    const std::string opened = fs::read_symlink(entry.path(), error).string();
    if (!error && opened.rfind(prefix, 0) == 0 && opened != prefix + "file") {
      return testing_support::ReadFile(entry.path().string());
    }
  }
  return {};
}

TEST(ReplaceFile, KeepOldRunsWithTheNewBytesOnDiskAndTheEndingSignalsHeld) {
  TempDir dir;
  dir.Write("file", "old");
  std::string tempBytes;
  std::string oldBytes;
  std::vector<int> held;
  termsSeen = 0;
  const auto previous = signal(SIGTERM, CountTerm);
  ReplaceOptions options;
  options.keepOld = [&](bool) {
    tempBytes = OpenTempFileBytes(dir);
    oldBytes = dir.Read("file");
    for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
      if (Held(sig)) held.push_back(sig);
    }
    raise(SIGTERM);
    return termsSeen == 0;
  };
  const ReplaceResult result = ReplaceFile(dir.File("file"), Bytes("new"), options);
  const int termsAfter = termsSeen;
  const bool heldAfter = Held(SIGTERM);
  signal(SIGTERM, previous);
  EXPECT_TRUE(result.Done());
  EXPECT_EQ(tempBytes, "new");
  EXPECT_EQ(oldBytes, "old");
  EXPECT_EQ(held, (std::vector<int>{SIGTERM, SIGHUP, SIGINT, SIGQUIT}));
  // The signal that came meanwhile arrives once the file is replaced.
  EXPECT_EQ(termsAfter, 1);
  EXPECT_FALSE(heldAfter);
  EXPECT_EQ(dir.Read("file"), "new");
}

TEST(ReplaceFile, KeepOldDoesNotRunWithoutAnOldFile) {
  TempDir dir;
  bool ran = false;
  ReplaceOptions options;
  options.keepOld = [&](bool) { return ran = true; };
  EXPECT_TRUE(ReplaceFile(dir.File("file"), Bytes("new"), options).Done());
  EXPECT_FALSE(ran);
}

// Makes one step fail while it lives.
class Obstacle {
 public:
  explicit Obstacle(std::function<void()> undo) : undo_(std::move(undo)) {}
  ~Obstacle() { undo_(); }
  Obstacle(const Obstacle&) = delete;
  Obstacle& operator=(const Obstacle&) = delete;

 private:
  std::function<void()> undo_;
};

// Permission bits do not stop root; the immutable flag does.
Obstacle ReadOnlyDirectory(const TempDir& dir) {
  const std::string path = dir.Path().string();
  chmod(path.c_str(), 0555);
  const bool root = geteuid() == 0;
  if (root) {
    EXPECT_EQ(std::system(("chattr +i '" + path + "'").c_str()), 0);
  }
  return Obstacle([path, root] {
    if (root) {
      EXPECT_EQ(std::system(("chattr -i '" + path + "'").c_str()), 0);
    }
    chmod(path.c_str(), 0755);
  });
}

// A file size limit makes the write fail as a full disk would.
Obstacle FileSizeLimit(const TempDir&) {
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  const auto previous = signal(SIGXFSZ, SIG_IGN);
  rlimit limit = old;
  limit.rlim_cur = 2;
  setrlimit(RLIMIT_FSIZE, &limit);
  return Obstacle([old, previous] {
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, previous);
  });
}

struct FailureCase {
  const char* what;
  Obstacle (*obstacle)(const TempDir&);
  bool keepOld;
  bool directoryTarget;
  ReplaceStep step;
};

TEST(ReplaceFile, FailureAtEachStepLeavesTheOldFileAndNoTempFile) {
  const auto none = [](const TempDir&) { return Obstacle([] {}); };
  const FailureCase cases[] = {
      {"read-only directory", ReadOnlyDirectory, true, false, ReplaceStep::kCreate},
      {"full disk", FileSizeLimit, true, false, ReplaceStep::kWrite},
      {"old file not kept", none, false, false, ReplaceStep::kKeepOld},
      {"a directory in the way", none, true, true, ReplaceStep::kNotRegular},
  };
  for (const FailureCase& c : cases) {
    TempDir dir;
    if (c.directoryTarget) {
      fs::create_directories(dir.Path() / "file" / "inside");
    } else {
      dir.Write("file", "old");
    }
    ReplaceOptions options;
    options.keepOld = [&c](bool) { return c.keepOld; };
    ReplaceResult result;
    {
      const Obstacle obstacle = c.obstacle(dir);
      result = ReplaceFile(dir.File("file"), Bytes("new bytes"), options);
    }
    EXPECT_EQ(result.step, c.step) << c.what;
    EXPECT_NE(result.error, 0) << c.what;
    EXPECT_EQ(Entries(dir.Path()), std::vector<std::string>{"file"}) << c.what;
    if (c.directoryTarget) {
      EXPECT_TRUE(fs::is_directory(dir.Path() / "file" / "inside")) << c.what;
    } else {
      EXPECT_EQ(dir.Read("file"), "old") << c.what;
    }
  }
}

// ---- Files of other users, devices, kills ----------------------------------

constexpr uid_t kNobody = 65534;

// Runs body in a child as the user nobody, with a file-size limit when one
// is given; the child's exit code (body's result), or -1 when it did not end
// normally.
int AsNobody(const std::function<int()>& body, rlim_t fileSizeLimit = RLIM_INFINITY) {
  const pid_t pid = fork();
  if (pid == 0) {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{fileSizeLimit, fileSizeLimit};
    if (fileSizeLimit != RLIM_INFINITY) setrlimit(RLIMIT_FSIZE, &limit);
    if (setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(125);
    _exit(body());
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

uid_t Owner(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
  return st.st_uid;
}

// A file of another user in a sticky directory (mode 1777): it may be
// written, but renaming over it is forbidden and would take it from its
// owner. It is overwritten where it lies and keeps its owner; when the new
// bytes cannot all be written, the old ones are put back. Either way no
// other name is left in the directory.
TEST(ReplaceFile, AnotherUsersWritableFileIsOverwrittenWhereItLies) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  struct Case {
    const char* what;
    rlim_t fileSizeLimit;
    ReplaceStep step;
    std::string after;
  };
  const Case cases[] = {
      {"saved", RLIM_INFINITY, ReplaceStep::kDone, "the new, longer bytes"},
      {"the file-size limit meets the write", 12, ReplaceStep::kWrite, "old bytes"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    chmod(dir.Path().c_str(), 01777);
    dir.Write("file", "old bytes");
    chmod(dir.File("file").c_str(), 0666);
    bool copyAsked = false;
    const int result = AsNobody(
        [&] {
          ReplaceOptions options;
          options.keepOld = [&](bool mustCopy) { return copyAsked = mustCopy; };
          const ReplaceResult r = ReplaceFile(dir.File("file"), Bytes("the new, longer bytes"), options);
          return static_cast<int>(r.step) * 2 + (copyAsked ? 1 : 0);
        },
        c.fileSizeLimit);
    EXPECT_EQ(result, static_cast<int>(c.step) * 2 + 1) << c.what;
    EXPECT_EQ(dir.Read("file"), c.after) << c.what;
    EXPECT_EQ(Owner(dir.File("file")), 0u) << c.what;
    EXPECT_EQ(Entries(dir.Path()), std::vector<std::string>{"file"}) << c.what;
  }
}

// Devices, FIFOs, sockets and directories are never replaced, and files
// the user may not write are refused, before anything is written.
TEST(ReplaceFile, WhatIsNoRegularFileOrMayNotBeWrittenIsLeftAsItIs) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to make a device node";
  TempDir dir;
  ASSERT_TRUE(testing_support::MakeSpecialFile(dir.File("device"), S_IFCHR));
  ASSERT_TRUE(testing_support::MakeSpecialFile(dir.File("fifo"), S_IFIFO));
  ASSERT_TRUE(testing_support::MakeSpecialFile(dir.File("socket"), S_IFSOCK));
  dir.Write("readonly", "kept");
  chmod(dir.File("readonly").c_str(), 0444);
  struct Case {
    const char* name;
    ReplaceStep step;
    unsigned type;
  };
  const Case cases[] = {
      {"device", ReplaceStep::kNotRegular, S_IFCHR},
      {"fifo", ReplaceStep::kNotRegular, S_IFIFO},
      {"socket", ReplaceStep::kNotRegular, S_IFSOCK},
      {"readonly", ReplaceStep::kRefused, S_IFREG},
  };
  for (const Case& c : cases) {
    const ReplaceResult result = ReplaceFile(dir.File(c.name), Bytes("new"), ReplaceOptions{});
    EXPECT_EQ(result.step, c.step) << c.name;
    EXPECT_EQ(testing_support::FileType(dir.File(c.name)), c.type) << c.name;
  }
  EXPECT_EQ(dir.Read("readonly"), "kept");
  EXPECT_EQ(Entries(dir.Path()), (std::vector<std::string>{"device", "fifo", "readonly", "socket"}));
}

// A kill when the new bytes are complete, just before they take the old
// file's place (where a backup is made), leaves no file of them behind.
TEST(ReplaceFile, AKillBeforeTheRenameLeavesNothingBehind) {
  TempDir dir;
  if (!MakesUnnamedFiles(dir)) GTEST_SKIP() << "the test directory's file system makes no unnamed files";
  dir.Write("file", "old");
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    ReplaceOptions options;
    options.tempStem = ".stem.";
    options.keepOld = [&](bool) {
      const ssize_t n = write(ready[1], "k", 1);
      (void)n;
      pause();
      return true;
    };
    ReplaceFile(dir.File("file"), Bytes(std::string(100000, 'n')), options);
    _exit(0);
  }
  close(ready[1]);
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  close(ready[0]);
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  EXPECT_EQ(Entries(dir.Path()), std::vector<std::string>{"file"});
  EXPECT_EQ(dir.Read("file"), "old");
}

// ---- What the file was ------------------------------------------------------

ino_t Inode(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
  return st.st_ino;
}

// A file with several names stays one file: overwritten where it lies, all
// its names show the new bytes, and the old ones are kept (asked of keepOld
// as a copy) until the new ones are on the disk.
TEST(ReplaceFile, AFileWithSeveralHardLinksKeepsThemAll) {
  TempDir dir;
  dir.Write("file", "old bytes");
  ASSERT_EQ(link(dir.File("file").c_str(), dir.File("other").c_str()), 0);
  const ino_t inode = Inode(dir.File("file"));
  std::string keptWhenAsked;
  bool mustCopy = false;
  ReplaceOptions options;
  options.keepOld = [&](bool copy) {
    mustCopy = copy;
    keptWhenAsked = dir.Read("file");
    return true;
  };
  ASSERT_TRUE(ReplaceFile(dir.File("file"), Bytes("the new bytes"), options).Done());
  EXPECT_TRUE(mustCopy);
  EXPECT_EQ(keptWhenAsked, "old bytes");
  EXPECT_EQ(dir.Read("other"), "the new bytes");
  EXPECT_EQ(Inode(dir.File("file")), inode);
  EXPECT_EQ(Entries(dir.Path()), (std::vector<std::string>{"file", "other"}));
}

// A writable file in a directory the user may not write takes no new name
// there: it is overwritten where it lies, and its old bytes stay in keepDir
// under its name, keepOld not asked; without keepDir it is refused.
TEST(ReplaceFile, AFileInADirectoryThatCannotBeWrittenIsOverwrittenItsOldBytesKeptElsewhere) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  struct Case {
    const char* what;
    bool keepDir;
    ReplaceStep step;
    std::string after;
  };
  const Case cases[] = {
      {"with a place to keep the old bytes", true, ReplaceStep::kDone, "the new bytes"},
      {"without one", false, ReplaceStep::kCreate, "old bytes"},
  };
  for (const Case& c : cases) {
    TempDir dir, state;
    fs::create_directories(dir.Path() / "art");
    dir.Write("art/file", "old bytes");
    ASSERT_EQ(chown(dir.File("art/file").c_str(), kNobody, kNobody), 0);
    chmod(dir.File("art").c_str(), 0755);
    chmod(state.Path().c_str(), 0777);
    const std::string keepDir = (state.Path() / "quodline").string();
    const int result = AsNobody([&] {
      ReplaceOptions options;
      if (c.keepDir) options.keepDir = keepDir;
      bool asked = false;
      options.keepOld = [&](bool) { return asked = true; };
      const ReplaceResult r = ReplaceFile(dir.File("art/file"), Bytes("the new bytes"), options);
      const bool keptRight = r.keptCopy == (c.keepDir ? keepDir + "/file" : std::string());
      return static_cast<int>(r.step) * 4 + (asked ? 2 : 0) + (keptRight ? 1 : 0);
    });
    EXPECT_EQ(result, static_cast<int>(c.step) * 4 + 1) << c.what;
    EXPECT_EQ(dir.Read("art/file"), c.after) << c.what;
    EXPECT_EQ(Entries(dir.Path() / "art"), std::vector<std::string>{"file"}) << c.what;
    if (c.keepDir) {
      EXPECT_EQ(testing_support::ReadFile(keepDir + "/file"), "old bytes") << c.what;
      EXPECT_EQ(Mode(keepDir), 0700u) << c.what;
    }
  }
}

// An access ACL as the kernel stores it: version 2, then entries of tag,
// permissions and id. The owner may read and write, the user nobody read.
std::string AccessAcl() {
  std::string acl;
  const auto add32 = [&acl](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) acl += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  const auto entry = [&](std::uint16_t tag, std::uint16_t perm, std::uint32_t id) {
    acl += static_cast<char>(tag & 0xFF);
    acl += static_cast<char>(tag >> 8);
    acl += static_cast<char>(perm & 0xFF);
    acl += static_cast<char>(perm >> 8);
    add32(id);
  };
  add32(2);
  entry(0x01, 6, 0xFFFFFFFF);  // the owner
  entry(0x02, 4, kNobody);     // a named user
  entry(0x04, 4, 0xFFFFFFFF);  // the owning group
  entry(0x10, 4, 0xFFFFFFFF);  // the mask
  entry(0x20, 0, 0xFFFFFFFF);  // others
  return acl;
}

std::string Attribute(const std::string& path, const char* name) {
  char value[256];
  const ssize_t n = getxattr(path.c_str(), name, value, sizeof value);
  return n < 0 ? std::string("(none)") : std::string(value, static_cast<std::size_t>(n));
}

// The rename path gives the new file the old one's group, ACL and other
// extended attributes.
TEST(ReplaceFile, TheNewFileTakesTheGroupTheAclAndTheExtendedAttributes) {
  TempDir dir;
  dir.Write("file", "old");
  const std::string file = dir.File("file");
  if (setxattr(file.c_str(), "user.origin", "scanner", 7, 0) != 0) GTEST_SKIP() << "no extended attributes here";
  const std::string acl = AccessAcl();
  const bool acls = setxattr(file.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) == 0;
  const bool group = geteuid() == 0 && chown(file.c_str(), static_cast<uid_t>(-1), kNobody) == 0;
  const ino_t inode = Inode(file);
  ASSERT_TRUE(ReplaceFile(file, Bytes("new"), ReplaceOptions{}).Done());
  EXPECT_NE(Inode(file), inode) << "not the rename path";
  EXPECT_EQ(dir.Read("file"), "new");
  EXPECT_EQ(Attribute(file, "user.origin"), "scanner");
  if (acls) {
    EXPECT_EQ(Attribute(file, "system.posix_acl_access"), acl);
  }
  if (group) {
    struct stat st {};
    stat(file.c_str(), &st);
    EXPECT_EQ(st.st_gid, kNobody);
  }
}

// The temporary files that stopped replacements of a file left: its name
// between a dot and six letters or digits, the newest first; nothing else.
TEST(ReplaceFile, LeftoversOfStoppedReplacementsAreFoundNewestFirst) {
  TempDir dir;
  const std::pair<const char*, time_t> files[] = {
      {".logo.ptn.Ab12Cd", 2000},  {".logo.ptn.zz99zz", 3000},  {".logo.ptn.short", 4000},
      {".logo.ptn.toolong", 4000}, {".other.ptn.Ab12Cd", 4000}, {"logo.ptn", 4000},
  };
  for (const auto& [name, seconds] : files) {
    dir.Write(name, "x");
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    utimensat(AT_FDCWD, dir.File(name).c_str(), times, 0);
  }
  fs::create_directory(dir.Path() / ".logo.ptn.dir123");
  const std::vector<ReplaceLeftover> found = FindReplaceLeftovers(dir.File("logo.ptn"));
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].name, ".logo.ptn.zz99zz");
  EXPECT_EQ(found[0].modified.tv_sec, 3000);
  EXPECT_EQ(found[1].name, ".logo.ptn.Ab12Cd");
  EXPECT_EQ(Entries(dir.Path()).size(), 7u);
}

}  // namespace
}  // namespace platform
