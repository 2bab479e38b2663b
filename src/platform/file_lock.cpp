#include "platform/file_lock.h"

#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/fd_io.h"

namespace platform {
namespace {

// Closes a descriptor on every way out, a wait that throws among them.
struct ClosedUnlessKept {
  int fd;
  ~ClosedUnlessKept() {
    if (fd >= 0) {
      const int error = errno;
      close(fd);
      errno = error;
    }
  }
};

}  // namespace

bool LockedFile::Lock(int fd, const LockWait& waitWhileTaken) {
  const int how = waitWhileTaken ? LOCK_EX | LOCK_NB : LOCK_EX;
  while (flock(fd, how) != 0) {
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK || !waitWhileTaken) return false;
    if (!waitWhileTaken()) {
      gaveUp_ = true;
      errno = EWOULDBLOCK;
      return false;
    }
  }
  return true;
}

LockedFile::LockedFile(const std::string& path, const LockWait& waitWhileTaken) {
  for (;;) {
    ClosedUnlessKept file{OpenRegularForReading(path)};
    if (file.fd < 0 || !Lock(file.fd, waitWhileTaken)) return;
    struct stat held {};
    struct stat named {};
    if (fstat(file.fd, &held) == 0 && stat(path.c_str(), &named) == 0 && named.st_ino == held.st_ino &&
        named.st_dev == held.st_dev) {
      fd_ = file.fd;
      file.fd = -1;
      return;
    }
  }
}

LockedFile::~LockedFile() {
  if (fd_ >= 0) close(fd_);
}

}  // namespace platform
