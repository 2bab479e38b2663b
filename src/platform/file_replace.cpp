#include "platform/file_replace.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/ending_signals.h"
#include "platform/fd_io.h"

namespace platform {
namespace {

constexpr int kLinkLimit = 40;

std::string Directory(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseName(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

// The new name is on the disk too.
void SyncDirectory(const std::string& dir) {
  const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

ReplaceResult Failed(ReplaceStep step, int error, const std::string& temp) {
  unlink(temp.c_str());
  return {step, error};
}

// The steps from the temporary file to the rename, with the ending signals
// held by the caller.
ReplaceResult WriteAndRename(const std::string& target, std::span<const std::uint8_t> bytes,
                             const ReplaceOptions& options) {
  struct stat old {};
  const bool hadOld = stat(target.c_str(), &old) == 0;
  std::string temp = Directory(target) + "/";
  if (options.tempStem.empty()) {
    temp += '.';
    temp += BaseName(target);
    temp += '.';
  } else {
    temp += options.tempStem;
  }
  temp += "XXXXXX";
  const int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return {ReplaceStep::kCreate, errno};
  fchmod(fd, hadOld ? (old.st_mode & 07777) : options.newFileMode);
  if (!WriteFully(fd, bytes.data(), bytes.size()) || fsync(fd) != 0) {
    const int error = errno;
    close(fd);
    return Failed(ReplaceStep::kWrite, error, temp);
  }
  if (close(fd) != 0) return Failed(ReplaceStep::kClose, errno, temp);
  if (hadOld && options.keepOld && !options.keepOld()) return Failed(ReplaceStep::kKeepOld, errno, temp);
  if (rename(temp.c_str(), target.c_str()) != 0) return Failed(ReplaceStep::kRename, errno, temp);
  return {};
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

ReplaceResult ReplaceFile(const std::string& target, std::span<const std::uint8_t> bytes,
                          const ReplaceOptions& options) {
  ReplaceResult result;
  {
    // Between creating the temporary file and renaming or removing it.
    const EndingSignalsHeld held;
    result = WriteAndRename(target, bytes, options);
  }
  if (result.Done()) SyncDirectory(Directory(target));
  return result;
}

}  // namespace platform
