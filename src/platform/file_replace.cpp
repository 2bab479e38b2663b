#include "platform/file_replace.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/random.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/ending_signals.h"
#include "platform/fd_io.h"

namespace platform {
namespace {

constexpr int kLinkLimit = 40;
// Fresh names are tried until one is free; a directory full of our own
// leftovers cannot keep a save from its name for long.
constexpr int kNameTries = 100;

std::string Directory(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseName(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

// The hidden name a temporary file of target starts with unless told
// otherwise: ".name."; the leftovers are found by it.
std::string HiddenStem(const std::string& target) { return "." + BaseName(target) + "."; }

// The random letters that end a fresh name, as mkstemp's "XXXXXX" does.
constexpr std::size_t kFreshLetters = 6;

std::string FreshName(const std::string& stem) {
  static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char random[kFreshLetters] = {};
  if (getrandom(random, sizeof random, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof random)) {
    for (unsigned char& byte : random) byte = static_cast<unsigned char>(std::rand());
  }
  std::string name = stem;
  for (unsigned char byte : random) name += kLetters[byte % (sizeof kLetters - 1)];
  return name;
}

// The new name is on the disk too.
void SyncDirectory(const std::string& dir) {
  const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

// Writes the whole new content into a file from where it stands; false
// with errno set. The content is a span of bytes or what a descriptor reads,
// and is asked for once.
using ContentWriter = std::function<bool(int fd)>;

ContentWriter CopyOf(int from) {
  return [from](int fd) { return CopyToEnd(from, fd); };
}

// The file holds the content and nothing after it, and that is on the disk.
bool Overwrite(int fd, const ContentWriter& write) {
  if (lseek(fd, 0, SEEK_SET) != 0 || !write(fd)) return false;
  const off_t end = lseek(fd, 0, SEEK_CUR);
  return end >= 0 && ftruncate(fd, end) == 0 && fsync(fd) == 0;
}

std::string TempStem(const std::string& target, const ReplaceOptions& options) {
  std::string stem = Directory(target) + "/";
  if (options.tempStem.empty()) return stem + HiddenStem(target);
  return stem + options.tempStem;
}

ReplaceResult Failed(ReplaceStep step, int error, const std::string& name) {
  if (!name.empty()) unlink(name.c_str());
  return {step, error};
}

// The temporary file: unnamed where the file system makes such files, so
// that a kill leaves nothing; else named from the stem. Readable, so that
// an unnamed one that cannot be named can be copied into a named one.
struct TempFile {
  int fd = -1;
  std::string name;
};

TempFile CreateTemp(const std::string& target, const std::string& stem, mode_t mode, bool unnamed) {
  TempFile temp;
  if (unnamed) {
    temp.fd = open(Directory(target).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
    if (temp.fd >= 0) return temp;
  }
  temp.name = stem + "XXXXXX";
  temp.fd = mkostemp(temp.name.data(), O_CLOEXEC);
  if (temp.fd < 0) temp.name.clear();
  return temp;
}

// The extended attributes of the old file (its ACLs among them) on the new
// one; those the file system or the user cannot set are left out.
void CopyExtendedAttributes(const std::string& from, int to) {
  const ssize_t size = listxattr(from.c_str(), nullptr, 0);
  if (size <= 0) return;
  std::vector<char> names(static_cast<std::size_t>(size));
  const ssize_t listed = listxattr(from.c_str(), names.data(), names.size());
  if (listed <= 0) return;
  std::vector<char> value;
  for (std::size_t at = 0; at < static_cast<std::size_t>(listed); at += std::strlen(names.data() + at) + 1) {
    const char* name = names.data() + at;
    const ssize_t length = getxattr(from.c_str(), name, nullptr, 0);
    if (length < 0) continue;
    value.resize(static_cast<std::size_t>(length));
    const ssize_t got = getxattr(from.c_str(), name, value.data(), value.size());
    if (got >= 0) fsetxattr(to, name, value.data(), static_cast<std::size_t>(got), 0);
  }
}

// What the new file takes over from the old one besides its mode.
void CarryOver(int fd, const std::string& target, const struct stat& old) {
  if (old.st_gid != getegid() && fchown(fd, static_cast<uid_t>(-1), old.st_gid) == 0) {
    // A change of group may clear the set-group-ID bit.
    fchmod(fd, old.st_mode & 07777);
  }
  CopyExtendedAttributes(target, fd);
}

// Gives the complete unnamed file a fresh name from the stem.
bool NameTemp(TempFile& temp, const std::string& stem) {
  const std::string self = "/proc/self/fd/" + std::to_string(temp.fd);
  for (int tries = 0; tries < kNameTries; ++tries) {
    const std::string name = FreshName(stem);
    if (linkat(temp.fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0 ||
        linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      temp.name = name;
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

// The new file with the content in it and on disk, unnamed when asked and
// the file system allows it.
ReplaceResult CreateAndWrite(TempFile& temp, const std::string& target, const std::string& stem, mode_t mode,
                             bool unnamed, const ContentWriter& write, const struct stat* old) {
  temp = CreateTemp(target, stem, mode, unnamed);
  if (temp.fd < 0) return {ReplaceStep::kCreate, errno};
  fchmod(temp.fd, mode);
  if (old != nullptr) CarryOver(temp.fd, target, *old);
  if (!Overwrite(temp.fd, write)) {
    const int error = errno;
    close(temp.fd);
    return Failed(ReplaceStep::kWrite, error, temp.name);
  }
  return {};
}

// A file of the user's own: a new file takes the old one's place.
ReplaceResult WriteAndRename(const std::string& target, const ContentWriter& write, const ReplaceOptions& options,
                             const struct stat* old) {
  const std::string stem = TempStem(target, options);
  const mode_t mode = old != nullptr ? (old->st_mode & 07777) : options.newFileMode;
  TempFile temp;
  if (ReplaceResult written = CreateAndWrite(temp, target, stem, mode, true, write, old); !written.Done()) {
    return written;
  }
  if (old != nullptr && options.keepOld && !options.keepOld(false)) {
    const int error = errno;
    close(temp.fd);
    return Failed(ReplaceStep::kKeepOld, error, temp.name);
  }
  if (temp.name.empty() && !NameTemp(temp, stem)) {
    // No way to name an unnamed file here (no /proc): the named way, its
    // bytes from the unnamed file, as the content is not asked for twice.
    const int unnamed = temp.fd;
    const auto copyUnnamed = [unnamed](int fd) { return lseek(unnamed, 0, SEEK_SET) == 0 && CopyToEnd(unnamed, fd); };
    ReplaceResult written = CreateAndWrite(temp, target, stem, mode, false, copyUnnamed, old);
    close(unnamed);
    if (!written.Done()) return written;
  }
  if (close(temp.fd) != 0) return Failed(ReplaceStep::kClose, errno, temp.name);
  if (rename(temp.name.c_str(), target.c_str()) != 0) return Failed(ReplaceStep::kRename, errno, temp.name);
  return {};
}

// Puts the kept copy's bytes back into the file after a failed overwrite.
bool WriteBack(int fd, const std::string& copy) {
  const int in = open(copy.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  const bool ok = Overwrite(fd, CopyOf(in));
  close(in);
  return ok;
}

// Makes the directory and those above it that are missing, for the user only.
bool MakeDirectories(const std::string& dir) {
  struct stat st {};
  if (stat(dir.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  const std::string parent = Directory(dir);
  if (parent != dir && !MakeDirectories(parent)) return false;
  return mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST;
}

// A copy of the old bytes under the target's name in keepDir, replacing an
// older one there: its name, or none with errno set.
std::optional<std::string> CopyIntoKeepDir(const std::string& target, const std::string& keepDir) {
  if (keepDir.empty() || !MakeDirectories(keepDir)) return std::nullopt;
  const std::string name = keepDir + "/" + BaseName(target);
  const auto copy = CopyToFreshName(target, keepDir + "/" + HiddenStem(target));
  if (!copy) return std::nullopt;
  if (rename(copy->c_str(), name.c_str()) != 0) {
    const int error = errno;
    unlink(copy->c_str());
    errno = error;
    return std::nullopt;
  }
  return name;
}

// A file that renaming would change: overwritten where it lies, with a copy
// beside it until that is done, or, where its directory takes none, one in
// keepDir that stays.
ReplaceResult WriteInPlace(const std::string& target, const ContentWriter& write, const ReplaceOptions& options,
                           const struct stat& old) {
  auto copy = CopyToFreshName(target, TempStem(target, options));
  std::string kept;
  if (!copy) {
    const int error = errno;
    copy = CopyIntoKeepDir(target, options.keepDir);
    if (!copy) return {ReplaceStep::kCreate, options.keepDir.empty() ? error : errno};
    kept = *copy;
  }
  // A copy that stays is removed by nothing here.
  const std::string besideCopy = kept.empty() ? *copy : std::string();
  if (kept.empty() && options.keepOld && !options.keepOld(true)) {
    return Failed(ReplaceStep::kKeepOld, errno, besideCopy);
  }
  const int fd = open(target.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return Failed(ReplaceStep::kCreate, errno, besideCopy);
  struct stat now {};
  if (fstat(fd, &now) != 0 || now.st_dev != old.st_dev || now.st_ino != old.st_ino) {
    close(fd);
    return Failed(ReplaceStep::kCreate, EAGAIN, besideCopy);
  }
  if (!Overwrite(fd, write)) {
    const int error = errno;
    // Only a file that holds its old bytes again lets the copy go.
    const bool restored = WriteBack(fd, *copy);
    close(fd);
    ReplaceResult failed = Failed(ReplaceStep::kWrite, error, restored ? besideCopy : std::string());
    failed.keptCopy = kept;
    return failed;
  }
  // fsync has put the new bytes on the disk: the copy beside can go either way.
  const bool closed = close(fd) == 0;
  const int error = errno;
  if (!besideCopy.empty()) unlink(besideCopy.c_str());
  ReplaceResult result;
  if (!closed) result = {ReplaceStep::kClose, error};
  result.keptCopy = kept;
  return result;
}

bool DirectoryTakesNames(const std::string& target) {
  return faccessat(AT_FDCWD, Directory(target).c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

ReplaceResult Replace(const std::string& target, const ContentWriter& write, const ReplaceOptions& options) {
  struct stat old {};
  if (stat(target.c_str(), &old) != 0) return WriteAndRename(target, write, options, nullptr);
  if (!S_ISREG(old.st_mode)) return {ReplaceStep::kNotRegular, S_ISDIR(old.st_mode) ? EISDIR : EINVAL};
  if (const int refusal = WriteRefusal(target, old); refusal != 0) return {ReplaceStep::kRefused, refusal};
  if (old.st_uid != geteuid() || old.st_nlink > 1 || !DirectoryTakesNames(target)) {
    return WriteInPlace(target, write, options, old);
  }
  return WriteAndRename(target, write, options, &old);
}

ReplaceResult ReplaceHoldingSignals(const std::string& target, const ContentWriter& write,
                                    const ReplaceOptions& options) {
  ReplaceResult result;
  {
    // From the first file made to the last one named or removed.
    const EndingSignalsHeld held;
    result = Replace(target, write, options);
  }
  if (result.Done()) SyncDirectory(Directory(target));
  return result;
}

}  // namespace

std::optional<std::string> FinalLinkTarget(std::string path) {
  for (int links = 0; links <= kLinkLimit; ++links) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    std::string target(PATH_MAX, '\0');
    const ssize_t n = readlink(path.c_str(), target.data(), target.size());
    if (n <= 0) return path;
    target.resize(static_cast<std::size_t>(n));
    path = target[0] == '/' ? target : Directory(path) + "/" + target;
  }
  return std::nullopt;
}

mode_t UmaskedFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return static_cast<mode_t>(0666 & ~mask);
}

int WriteRefusal(const std::string& path, const struct stat& st) {
  if ((st.st_mode & S_IWUSR) == 0) return EACCES;
  return access(path.c_str(), W_OK) == 0 ? 0 : errno;
}

std::optional<std::string> CopyToFreshName(const std::string& from, const std::string& stem) {
  const int in = open(from.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (in < 0) return std::nullopt;
  struct stat st {};
  std::string name = stem + "XXXXXX";
  const int out = fstat(in, &st) == 0 && S_ISREG(st.st_mode) ? mkostemp(name.data(), O_CLOEXEC) : -1;
  if (out < 0) {
    const int error = S_ISREG(st.st_mode) ? errno : EINVAL;
    close(in);
    errno = error;
    return std::nullopt;
  }
  fchmod(out, st.st_mode & 0777);
  bool ok = CopyToEnd(in, out) && fsync(out) == 0;
  int error = errno;
  close(in);
  if (close(out) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (ok) return name;
  unlink(name.c_str());
  errno = error;
  return std::nullopt;
}

std::optional<std::string> LinkToFreshName(const std::string& from, const std::string& stem) {
  for (int tries = 0; tries < kNameTries; ++tries) {
    std::string name = FreshName(stem);
    if (link(from.c_str(), name.c_str()) == 0) return name;
    if (errno != EEXIST) return std::nullopt;
  }
  return std::nullopt;
}

bool KeepAsBackup(const std::string& file, const std::string& backup, bool mustCopy) {
  // A file named as its own backup (X.BAK) takes the new bytes under that
  // name: no old ones can be kept there, and a copy renamed onto it would
  // take the place of the file that is being overwritten.
  if (std::filesystem::path(file).lexically_normal() == std::filesystem::path(backup).lexically_normal()) return true;
  struct stat fileStat {};
  struct stat backupStat {};
  if (stat(file.c_str(), &fileStat) == 0 && stat(backup.c_str(), &backupStat) == 0 &&
      fileStat.st_dev == backupStat.st_dev && fileStat.st_ino == backupStat.st_ino && !mustCopy) {
    // The backup name is the file itself, which a new file replaces; a file
    // overwritten where it lies needs the backup to be a copy.
    return true;
  }
  const std::size_t slash = backup.find_last_of('/');
  const std::string stem = backup.substr(0, slash + 1) + "." + backup.substr(slash + 1) + ".";
  auto staging = mustCopy ? std::nullopt : LinkToFreshName(file, stem);
  if (!staging) staging = CopyToFreshName(file, stem);
  if (!staging) return false;
  if (rename(staging->c_str(), backup.c_str()) != 0) {
    const int error = errno;
    unlink(staging->c_str());
    errno = error;
    return false;
  }
  return true;
}

std::vector<ReplaceLeftover> FindReplaceLeftovers(const std::string& target) {
  std::vector<ReplaceLeftover> found;
  const std::string prefix = HiddenStem(target);
  const std::string dir = Directory(target);
  DIR* listing = opendir(dir.c_str());
  if (listing == nullptr) return found;
  while (const dirent* entry = readdir(listing)) {
    const std::string_view name = entry->d_name;
    if (name.size() != prefix.size() + kFreshLetters || !name.starts_with(prefix)) continue;
    const std::string_view ending = name.substr(prefix.size());
    if (!std::all_of(ending.begin(), ending.end(),
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)); })) {
      continue;
    }
    struct stat st {};
    if (lstat((dir + "/" + std::string(name)).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    found.push_back({std::string(name), st.st_mtim});
  }
  closedir(listing);
  std::sort(found.begin(), found.end(), [](const ReplaceLeftover& a, const ReplaceLeftover& b) {
    return a.modified.tv_sec != b.modified.tv_sec ? a.modified.tv_sec > b.modified.tv_sec
                                                  : a.modified.tv_nsec > b.modified.tv_nsec;
  });
  return found;
}

ReplaceResult ReplaceFile(const std::string& target, std::span<const std::uint8_t> bytes,
                          const ReplaceOptions& options) {
  return ReplaceHoldingSignals(
      target, [bytes](int fd) { return WriteFully(fd, bytes.data(), bytes.size()); }, options);
}

ReplaceResult ReplaceFileFrom(const std::string& target, int source, const ReplaceOptions& options) {
  return ReplaceHoldingSignals(target, CopyOf(source), options);
}

}  // namespace platform
