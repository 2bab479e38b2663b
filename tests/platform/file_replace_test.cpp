#include "platform/file_replace.h"

#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <ostream>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/fd_io.h"
#include "support/test_support.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using testing_support::TempDir;

// The span only points into text, so the string must outlive its use. A temporary in the argument
// list of ReplaceFile does, as it lives until the whole call expression ends.
std::span<const std::uint8_t> Bytes(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::vector<std::string> Entries(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  // The directory iterator gives names in no fixed order; sorting makes the lists comparable.
  std::sort(names.begin(), names.end());
  return names;
}

mode_t Mode(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
  // The mask keeps the permission bits with set-user-ID, set-group-ID and sticky, and drops the
  // file type.
  return st.st_mode & 07777;
}

ino_t Inode(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
  return st.st_ino;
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
      // An "@" is replaced by the directory's path, so "@/plain" becomes an absolute target. Other
      // targets are stored as they stand and count from the directory of the link, not from the
      // root of the test.
      fs::create_symlink(target[0] == '@' ? root + target.substr(1) : target, dir.Path() / name);
    }
    const auto end = FinalLinkTarget(dir.File(c.start));
    if (c.end.empty()) {
      EXPECT_FALSE(end.has_value()) << c.what;
    } else {
      ASSERT_TRUE(end.has_value()) << c.what;
      // Both sides are normalised because following "../sub/c" from sub may leave a path such as
      // sub/../sub/d, which names the same file as sub/d.
      EXPECT_EQ(fs::path(*end).lexically_normal(), fs::path(dir.File(c.end)).lexically_normal()) << c.what;
    }
  }
}

TEST(FinalLinkTarget, FollowsUpTo40Links) {
  TempDir dir;
  dir.Write("l40", "x");
  // Link l0 names l1 and so on up to l39, which names the file l40: exactly 40 links.
  for (int i = 0; i < 40; ++i) fs::create_symlink("l" + std::to_string(i + 1), dir.Path() / ("l" + std::to_string(i)));
  EXPECT_EQ(FinalLinkTarget(dir.File("l0")), dir.File("l40"));
  // Starting at m adds a 41st link, one more than is followed.
  fs::create_symlink("l0", dir.Path() / "m");
  EXPECT_FALSE(FinalLinkTarget(dir.File("m")).has_value());
}

// ---- Replacing --------------------------------------------------------------

// The two ways the new content comes: as a span of bytes, or read from a
// descriptor.
enum class Form { kSpan, kDescriptor };

const char* FormName(Form form) { return form == Form::kSpan ? "FromBytes" : "FromDescriptor"; }
void PrintTo(Form form, std::ostream* out) { *out << FormName(form); }

// The new content in one form. The descriptor's file stands after bytes
// that are no content, as it is read from where it stands; it is made
// before any obstacle, as a file-size limit would stop it too.
class NewContent {
 public:
  NewContent(Form form, std::string text) : text_(std::move(text)) {
    if (form == Form::kSpan) return;
    fd_ = memfd_create("new content", MFD_CLOEXEC);
    const std::string written = std::string(kNoContent) + text_;
    EXPECT_TRUE(fd_ >= 0 && WriteFully(fd_, Bytes(written).data(), written.size()));
  }
  ~NewContent() {
    if (fd_ >= 0) close(fd_);
  }
  NewContent(const NewContent&) = delete;
  NewContent& operator=(const NewContent&) = delete;

  ReplaceResult Into(const std::string& target, const ReplaceOptions& options) const {
    if (fd_ < 0) return ReplaceFile(target, Bytes(text_), options);
    lseek(fd_, static_cast<off_t>(std::strlen(kNoContent)), SEEK_SET);
    return ReplaceFileFrom(target, fd_, options);
  }

 private:
  static constexpr const char* kNoContent = "before the content";
  std::string text_;
  int fd_ = -1;
};

// Each replacing test runs with both forms.
class Replacing : public testing::TestWithParam<Form> {
 protected:
  NewContent Content(std::string text) const { return NewContent(GetParam(), std::move(text)); }
  ReplaceResult Replace(const std::string& target, std::string text, const ReplaceOptions& options) const {
    return Content(std::move(text)).Into(target, options);
  }
};

INSTANTIATE_TEST_SUITE_P(BothForms, Replacing, testing::Values(Form::kSpan, Form::kDescriptor),
                         [](const testing::TestParamInfo<Form>& form) { return FormName(form.param); });

TEST_P(Replacing, NewFileGetsTheGivenModeAndAnOldOneKeepsItsOwn) {
  TempDir dir;
  ReplaceOptions options;
  options.newFileMode = 0604;
  ASSERT_TRUE(Replace(dir.File("new"), "fresh", options).Done());
  EXPECT_EQ(dir.Read("new"), "fresh");
  EXPECT_EQ(Mode(dir.File("new")), 0604u);

  dir.Write("old", "old");
  chmod(dir.File("old").c_str(), 0640);
  ASSERT_TRUE(Replace(dir.File("old"), "newer", options).Done());
  EXPECT_EQ(dir.Read("old"), "newer");
  EXPECT_EQ(Mode(dir.File("old")), 0640u);
  EXPECT_EQ(Entries(dir.Path()), (std::vector<std::string>{"new", "old"}));
}

// Whether the directory can hold an unnamed file.
bool MakesUnnamedFiles(const TempDir& dir) {
  // O_TMPFILE opens a file without a directory entry. Not every file system offers it, and the
  // tests that depend on it are skipped there.
  const int fd = open(dir.Path().c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  close(fd);
  return true;
}

TEST_P(Replacing, NewBytesHaveNoNameUntilTheyTakeTheOldPlace) {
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
  ASSERT_TRUE(Replace(dir.File("file"), "new", options).Done());
  EXPECT_EQ(seen, std::vector<std::string>{"file"});
  EXPECT_EQ(Entries(dir.Path()), std::vector<std::string>{"file"});
  EXPECT_EQ(dir.Read("file"), "new");
}

// A signal handler may write to this type, and volatile makes the test read the count afresh each
// time.
volatile sig_atomic_t termsSeen = 0;
void CountTerm(int) { termsSeen = termsSeen + 1; }

bool Held(int sig) {
  sigset_t now;
  // With a null set nothing is changed; the call only reports the current mask.
  pthread_sigmask(SIG_SETMASK, nullptr, &now);
  return sigismember(&now, sig) == 1;
}

// What the process's open file in dir other than "file" holds: the new
// bytes, named or not yet.
std::string OpenTempFileBytes(const TempDir& dir) {
  const std::string prefix = dir.Path().string() + "/";
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    // A descriptor may be gone by the time its link is read, so an error skips the entry instead
    // of throwing.
    std::error_code error;
    const std::string opened = fs::read_symlink(entry.path(), error).string();
    // The link of an unnamed file still shows a path under its directory, so the prefix finds it
    // as well as a named one.
    if (!error && opened.rfind(prefix, 0) == 0 && opened != prefix + "file") {
      // Reading through the /proc entry reaches the open file itself, even when no name leads to
      // it.
      return testing_support::ReadFile(entry.path().string());
    }
  }
  return {};
}

TEST_P(Replacing, KeepOldRunsWithTheNewBytesOnDiskAndTheEndingSignalsHeld) {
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
  const ReplaceResult result = Replace(dir.File("file"), "new", options);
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

TEST_P(Replacing, KeepOldDoesNotRunWithoutAnOldFile) {
  TempDir dir;
  bool ran = false;
  ReplaceOptions options;
  options.keepOld = [&](bool) { return ran = true; };
  EXPECT_TRUE(Replace(dir.File("file"), "new", options).Done());
  EXPECT_FALSE(ran);
}

// Makes one step fail while it lives.
class Obstacle {
 public:
  // Takes the action that lifts the obstacle; the function creating an Obstacle has already put it
  // in place.
  explicit Obstacle(std::function<void()> undo) : undo_(std::move(undo)) {}
  ~Obstacle() { undo_(); }
  // A copy would run the undo a second time. The functions below can still return an Obstacle by
  // value, because it is built directly in the caller's variable.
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
    // The immutable flag must be set after the chmod, since it also forbids changes of mode. The
    // undo goes the other way round for the same reason.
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
  // Unless ignored, SIGXFSZ would end the test process at the write instead of letting the write
  // fail.
  const auto previous = signal(SIGXFSZ, SIG_IGN);
  rlimit limit = old;
  // Only the soft limit is lowered, so that even an ordinary user can raise it again in the undo.
  limit.rlim_cur = 2;
  setrlimit(RLIMIT_FSIZE, &limit);
  return Obstacle([old, previous] {
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, previous);
  });
}

struct FailureCase {
  const char* what;
  // Puts the obstacle in place for the given directory; the returned object must be kept for as
  // long as the step should fail.
  Obstacle (*obstacle)(const TempDir&);
  bool keepOld;
  bool directoryTarget;
  // The step at which ReplaceFile is expected to report its failure.
  ReplaceStep step;
};

TEST_P(Replacing, FailureAtEachStepLeavesTheOldFileAndNoTempFile) {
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
    const NewContent content = Content("new bytes");
    ReplaceResult result;
    {
      const Obstacle obstacle = c.obstacle(dir);
      result = content.Into(dir.File("file"), options);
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
    // The child must see a failed write and report it; death by the signal would give the parent
    // only -1.
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{fileSizeLimit, fileSizeLimit};
    if (fileSizeLimit != RLIM_INFINITY) setrlimit(RLIMIT_FSIZE, &limit);
    // The group goes first, because after setuid the process no longer has the right to change it.
    // Code 125 marks a failure here, apart from the values body returns.
    if (setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(125);
    _exit(body());
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // An exit status carries only 8 bits, so body's result has to lie between 0 and 255.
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
TEST_P(Replacing, AnotherUsersWritableFileIsOverwrittenWhereItLies) {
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
    const NewContent content = Content("the new, longer bytes");
    const int result = AsNobody(
        [&] {
          ReplaceOptions options;
          options.keepOld = [&](bool mustCopy) { return copyAsked = mustCopy; };
          const ReplaceResult r = content.Into(dir.File("file"), options);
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
TEST_P(Replacing, WhatIsNoRegularFileOrMayNotBeWrittenIsLeftAsItIs) {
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
    const ReplaceResult result = Replace(dir.File(c.name), "new", ReplaceOptions{});
    EXPECT_EQ(result.step, c.step) << c.name;
    EXPECT_EQ(testing_support::FileType(dir.File(c.name)), c.type) << c.name;
  }
  EXPECT_EQ(dir.Read("readonly"), "kept");
  EXPECT_EQ(Entries(dir.Path()), (std::vector<std::string>{"device", "fifo", "readonly", "socket"}));
}

// A kill when the new bytes are complete, just before they take the old
// file's place (where a backup is made), leaves no file of them behind.
TEST_P(Replacing, AKillBeforeTheRenameLeavesNothingBehind) {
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
    Replace(dir.File("file"), std::string(100000, 'n'), options);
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

// The exit code of a child that could not set itself up.
constexpr int kNoSuchChild = 124;

// Runs body in a child whose every linkat fails, as it does where /proc is
// missing and the user may not link an open file; the child's exit code.
int WithoutLinkingOpenFiles(const std::function<int()>& body) {
  const pid_t pid = fork();
  if (pid == 0) {
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_linkat, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOENT),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    const sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0) {
      _exit(kNoSuchChild);
    }
    _exit(body());
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// An unnamed new file that cannot be named has its bytes copied into a
// named one, which takes the old file's place.
TEST_P(Replacing, AnUnnamedFileThatCannotBeNamedIsCopiedIntoANamedOne) {
  TempDir dir;
  if (!MakesUnnamedFiles(dir)) GTEST_SKIP() << "the test directory's file system makes no unnamed files";
  dir.Write("file", "old bytes");
  const ino_t inode = Inode(dir.File("file"));
  const std::string text(100000, 'n');
  const NewContent content = Content(text);
  const int result = WithoutLinkingOpenFiles([&] {
    ReplaceOptions options;
    options.tempStem = ".stem.";
    return static_cast<int>(content.Into(dir.File("file"), options).step);
  });
  if (result == kNoSuchChild) GTEST_SKIP() << "no system call filter here";
  EXPECT_EQ(result, static_cast<int>(ReplaceStep::kDone));
  EXPECT_EQ(dir.Read("file"), text);
  EXPECT_NE(Inode(dir.File("file")), inode);
  EXPECT_EQ(Entries(dir.Path()), std::vector<std::string>{"file"});
}

// ---- What the file was ------------------------------------------------------

// A file with several names stays one file: overwritten where it lies, all
// its names show the new bytes, and the old ones are kept (asked of keepOld
// as a copy) until the new ones are on the disk.
TEST_P(Replacing, AFileWithSeveralHardLinksKeepsThemAll) {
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
  ASSERT_TRUE(Replace(dir.File("file"), "the new bytes", options).Done());
  EXPECT_TRUE(mustCopy);
  EXPECT_EQ(keptWhenAsked, "old bytes");
  EXPECT_EQ(dir.Read("other"), "the new bytes");
  EXPECT_EQ(Inode(dir.File("file")), inode);
  EXPECT_EQ(Entries(dir.Path()), (std::vector<std::string>{"file", "other"}));
}

// A writable file in a directory the user may not write takes no new name
// there: it is overwritten where it lies, and its old bytes stay in keepDir
// under its name, keepOld not asked; without keepDir it is refused.
TEST_P(Replacing, AFileInADirectoryThatCannotBeWrittenIsOverwrittenItsOldBytesKeptElsewhere) {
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
    const NewContent content = Content("the new bytes");
    const int result = AsNobody([&] {
      ReplaceOptions options;
      if (c.keepDir) options.keepDir = keepDir;
      bool asked = false;
      options.keepOld = [&](bool) { return asked = true; };
      const ReplaceResult r = content.Into(dir.File("art/file"), options);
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
TEST_P(Replacing, TheNewFileTakesTheGroupTheAclAndTheExtendedAttributes) {
  TempDir dir;
  dir.Write("file", "old");
  const std::string file = dir.File("file");
  if (setxattr(file.c_str(), "user.origin", "scanner", 7, 0) != 0) GTEST_SKIP() << "no extended attributes here";
  const std::string acl = AccessAcl();
  const bool acls = setxattr(file.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) == 0;
  const bool group = geteuid() == 0 && chown(file.c_str(), static_cast<uid_t>(-1), kNobody) == 0;
  const ino_t inode = Inode(file);
  ASSERT_TRUE(Replace(file, "new", ReplaceOptions{}).Done());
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

// ---- Large content ----------------------------------------------------------

// A field of /proc/self/status in kB, -1 when there is none.
long StatusKilobytes(const std::string& field) {
  const std::string status = testing_support::ReadFile("/proc/self/status");
  const std::size_t at = status.find("\n" + field + ":");
  return at == std::string::npos ? -1 : std::strtol(status.c_str() + at + field.size() + 2, nullptr, 10);
}

// The peak of resident memory starts again from what is resident now.
bool ResetPeakMemory() {
  const int fd = open("/proc/self/clear_refs", O_WRONLY | O_CLOEXEC);
  const bool reset = fd >= 0 && write(fd, "5", 1) == 1;
  if (fd >= 0) close(fd);
  return reset && StatusKilobytes("VmHWM") >= 0;
}

constexpr std::size_t kLargeBlock = 1 << 20;
constexpr std::size_t kLargeBlocks = 50;

// The large content's bytes from offset on; no block repeats another.
std::string LargeBlock(std::size_t offset) {
  std::string block(kLargeBlock, '\0');
  for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>((offset + i) % 251);
  return block;
}

// 50 MB from a pipe, which cannot go back, fill the file while the memory
// in use grows by no more than a few blocks.
TEST(ReplaceFileFrom, FiftyMegabytesFromAPipeTakeNoMemoryOfTheirSize) {
  TempDir dir;
  dir.Write("file", "old");
  if (!ResetPeakMemory()) GTEST_SKIP() << "the system keeps no resettable peak of memory";
  int pipeFds[2];
  ASSERT_EQ(pipe2(pipeFds, O_CLOEXEC), 0);
  const pid_t writer = fork();
  if (writer == 0) {
    close(pipeFds[0]);
    for (std::size_t n = 0; n < kLargeBlocks; ++n) {
      const std::string block = LargeBlock(n * kLargeBlock);
      if (!WriteFully(pipeFds[1], Bytes(block).data(), block.size())) _exit(1);
    }
    _exit(0);
  }
  close(pipeFds[1]);
  ASSERT_TRUE(ResetPeakMemory());
  const long before = StatusKilobytes("VmRSS");
  const ReplaceResult result = ReplaceFileFrom(dir.File("file"), pipeFds[0], ReplaceOptions{});
  const long rise = StatusKilobytes("VmHWM") - before;
  close(pipeFds[0]);
  int status = 0;
  waitpid(writer, &status, 0);
  ASSERT_TRUE(result.Done()) << result.error;
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_LT(rise, 8 * 1024) << "kB more than before";
  ASSERT_EQ(fs::file_size(dir.File("file")), kLargeBlock * kLargeBlocks);
  const int in = open(dir.File("file").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(in, 0);
  std::string block(kLargeBlock, '\0');
  for (std::size_t n = 0; n < kLargeBlocks; ++n) {
    ASSERT_TRUE(ReadFully(in, reinterpret_cast<std::uint8_t*>(block.data()), block.size()));
    ASSERT_EQ(block, LargeBlock(n * kLargeBlock)) << "block " << n;
  }
  close(in);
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
