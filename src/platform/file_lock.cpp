#include "platform/file_lock.h"

#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>

#include "platform/fd_io.h"

namespace platform {

namespace {

// How often a lock with a bounded wait is tried again.
constexpr std::chrono::milliseconds kRetryEvery{20};

// Takes the lock, waiting as long as it takes or at most until the deadline;
// false with errno.
bool TakeLock(int fd, std::optional<std::chrono::steady_clock::time_point> deadline) {
  for (;;) {
    if (flock(fd, deadline ? LOCK_EX | LOCK_NB : LOCK_EX) == 0) return true;
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK || std::chrono::steady_clock::now() >= *deadline) return false;
    std::this_thread::sleep_for(
        std::min<std::chrono::steady_clock::duration>(kRetryEvery, *deadline - std::chrono::steady_clock::now()));
  }
}

}  // namespace

LockedFile::LockedFile(const std::string& path, std::optional<std::chrono::milliseconds> wait) {
  std::optional<std::chrono::steady_clock::time_point> deadline;
  if (wait) deadline = std::chrono::steady_clock::now() + *wait;
  for (;;) {
    const int fd = OpenRegularForReading(path);
    if (fd < 0) return;
    if (!TakeLock(fd, deadline)) {
      const int error = errno;
      close(fd);
      errno = error;
      return;
    }
    struct stat held {};
    struct stat named {};
    if (fstat(fd, &held) == 0 && stat(path.c_str(), &named) == 0 && named.st_ino == held.st_ino &&
        named.st_dev == held.st_dev) {
      fd_ = fd;
      return;
    }
    close(fd);
  }
}

LockedFile::~LockedFile() {
  if (fd_ >= 0) close(fd_);
}

}  // namespace platform
