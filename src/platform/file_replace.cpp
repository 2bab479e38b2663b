#include "platform/file_replace.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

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

std::string FreshName(const std::string& stem) {
  static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char random[6] = {};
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

bool CopyBytes(int in, int out) {
  std::uint8_t buffer[8192];
  for (;;) {
    const ssize_t n = read(in, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n == 0;
    if (!WriteFully(out, buffer, static_cast<std::size_t>(n))) return false;
  }
}

std::string TempStem(const std::string& target, const ReplaceOptions& options) {
  std::string stem = Directory(target) + "/";
  if (options.tempStem.empty()) return stem + "." + BaseName(target) + ".";
  return stem + options.tempStem;
}

ReplaceResult Failed(ReplaceStep step, int error, const std::string& name) {
  if (!name.empty()) unlink(name.c_str());
  return {step, error};
}

// The temporary file: unnamed where the file system makes such files, so
// that a kill leaves nothing; else named from the stem.
struct TempFile {
  int fd = -1;
  std::string name;
};

TempFile CreateTemp(const std::string& target, const std::string& stem, mode_t mode, bool unnamed) {
  TempFile temp;
  if (unnamed) {
    temp.fd = open(Directory(target).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (temp.fd >= 0) return temp;
  }
  temp.name = stem + "XXXXXX";
  temp.fd = mkostemp(temp.name.data(), O_CLOEXEC);
  if (temp.fd < 0) temp.name.clear();
  return temp;
}

bool WriteAndSync(int fd, std::span<const std::uint8_t> bytes) {
  return WriteFully(fd, bytes.data(), bytes.size()) && fsync(fd) == 0;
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

// The new file with the bytes in it and on disk, unnamed when asked and the
// file system allows it.
ReplaceResult CreateAndWrite(TempFile& temp, const std::string& target, const std::string& stem, mode_t mode,
                             bool unnamed, std::span<const std::uint8_t> bytes) {
  temp = CreateTemp(target, stem, mode, unnamed);
  if (temp.fd < 0) return {ReplaceStep::kCreate, errno};
  fchmod(temp.fd, mode);
  if (!WriteAndSync(temp.fd, bytes)) {
    const int error = errno;
    close(temp.fd);
    return Failed(ReplaceStep::kWrite, error, temp.name);
  }
  return {};
}

// A file of the user's own: a new file takes the old one's place.
ReplaceResult WriteAndRename(const std::string& target, std::span<const std::uint8_t> bytes,
                             const ReplaceOptions& options, const struct stat* old) {
  const std::string stem = TempStem(target, options);
  const mode_t mode = old != nullptr ? (old->st_mode & 07777) : options.newFileMode;
  TempFile temp;
  if (ReplaceResult written = CreateAndWrite(temp, target, stem, mode, true, bytes); !written.Done()) return written;
  if (old != nullptr && options.keepOld && !options.keepOld(false)) {
    const int error = errno;
    close(temp.fd);
    return Failed(ReplaceStep::kKeepOld, error, temp.name);
  }
  if (temp.name.empty() && !NameTemp(temp, stem)) {
    // No way to name an unnamed file here (no /proc): the named way.
    close(temp.fd);
    if (ReplaceResult written = CreateAndWrite(temp, target, stem, mode, false, bytes); !written.Done()) {
      return written;
    }
  }
  if (close(temp.fd) != 0) return Failed(ReplaceStep::kClose, errno, temp.name);
  if (rename(temp.name.c_str(), target.c_str()) != 0) return Failed(ReplaceStep::kRename, errno, temp.name);
  return {};
}

// Puts the kept copy's bytes back into the file after a failed overwrite.
bool WriteBack(int fd, const std::string& copy) {
  const int in = open(copy.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  const bool ok =
      lseek(fd, 0, SEEK_SET) == 0 && CopyBytes(in, fd) && ftruncate(fd, lseek(fd, 0, SEEK_CUR)) == 0 && fsync(fd) == 0;
  close(in);
  return ok;
}

// Another user's file that the user may write: renaming over it would take
// it from its owner (and a sticky directory forbids it), so it is
// overwritten where it lies, with a copy beside it until that is done.
ReplaceResult WriteInPlace(const std::string& target, std::span<const std::uint8_t> bytes,
                           const ReplaceOptions& options, const struct stat& old) {
  const auto copy = CopyToFreshName(target, TempStem(target, options));
  if (!copy) return {ReplaceStep::kCreate, errno};
  if (options.keepOld && !options.keepOld(true)) return Failed(ReplaceStep::kKeepOld, errno, *copy);
  const int fd = open(target.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return Failed(ReplaceStep::kCreate, errno, *copy);
  struct stat now {};
  if (fstat(fd, &now) != 0 || now.st_dev != old.st_dev || now.st_ino != old.st_ino) {
    close(fd);
    return Failed(ReplaceStep::kCreate, EAGAIN, *copy);
  }
  if (!WriteFully(fd, bytes.data(), bytes.size()) || ftruncate(fd, static_cast<off_t>(bytes.size())) != 0 ||
      fsync(fd) != 0) {
    const int error = errno;
    // Only a file that holds its old bytes again lets the copy go.
    const bool restored = WriteBack(fd, *copy);
    close(fd);
    return Failed(ReplaceStep::kWrite, error, restored ? *copy : std::string());
  }
  // fsync has put the new bytes on the disk: the copy can go either way.
  const bool closed = close(fd) == 0;
  const int error = errno;
  unlink(copy->c_str());
  if (!closed) return {ReplaceStep::kClose, error};
  return {};
}

ReplaceResult Replace(const std::string& target, std::span<const std::uint8_t> bytes, const ReplaceOptions& options) {
  struct stat old {};
  if (stat(target.c_str(), &old) != 0) return WriteAndRename(target, bytes, options, nullptr);
  if (!S_ISREG(old.st_mode)) return {ReplaceStep::kNotRegular, S_ISDIR(old.st_mode) ? EISDIR : EINVAL};
  if (const int refusal = WriteRefusal(target, old); refusal != 0) return {ReplaceStep::kRefused, refusal};
  if (old.st_uid != geteuid()) return WriteInPlace(target, bytes, options, old);
  return WriteAndRename(target, bytes, options, &old);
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
  bool ok = CopyBytes(in, out) && fsync(out) == 0;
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

ReplaceResult ReplaceFile(const std::string& target, std::span<const std::uint8_t> bytes,
                          const ReplaceOptions& options) {
  ReplaceResult result;
  {
    // From the first file made to the last one named or removed.
    const EndingSignalsHeld held;
    result = Replace(target, bytes, options);
  }
  if (result.Done()) SyncDirectory(Directory(target));
  return result;
}

}  // namespace platform
