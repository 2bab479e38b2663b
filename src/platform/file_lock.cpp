#include "platform/file_lock.h"

#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/fd_io.h"

namespace platform {

LockedFile::LockedFile(const std::string& path) {
  for (;;) {
    const int fd = OpenRegularForReading(path);
    if (fd < 0) return;
    while (flock(fd, LOCK_EX) != 0) {
      if (errno != EINTR) {
        const int error = errno;
        close(fd);
        errno = error;
        return;
      }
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
