/*
 * Holds the bytes of a print job part in a temporary file that the first non-empty Append opens.
 * Writes and reads pass explicit offsets, so the file position plays no part: size_ marks where
 * the next bytes go, and ReadAt can start anywhere below it. Clear empties the file for reuse.
 */
#include "platform/part_spool.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/fd_io.h"

namespace platform {

PartSpool::~PartSpool() {
  if (fd_ >= 0) close(fd_);
}

bool PartSpool::Create(std::string& error) {
  const std::string directory = TemporaryDirectory();
  fd_ = OpenUnnamedTemporary(directory);
  if (fd_ >= 0) return true;
  error = "no room to keep the print job in " + directory + ": " + std::strerror(errno);
  return false;
}

bool PartSpool::Append(const std::uint8_t* data, std::size_t size, std::string& error) {
  if (size == 0) return true;
  if (fd_ < 0 && !Create(error)) return false;
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = pwrite(fd_, data + done, size - done, static_cast<off_t>(size_ + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = std::string("the print job cannot be kept: ") + std::strerror(n < 0 ? errno : ENOSPC);
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  // Grows only once every byte is written. If 30 of 50 bytes go out at size_ 100 and then the
  // write fails, size_ stays 100 and the next Append writes over them.
  size_ += size;
  return true;
}

bool PartSpool::ReadAt(std::uint64_t offset, std::uint8_t* buffer, std::size_t capacity, std::size_t& got) const {
  got = 0;
  if (offset >= size_ || capacity == 0) return true;
  for (;;) {
    const ssize_t n = pread(fd_, buffer, capacity, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    got = static_cast<std::size_t>(n);
    return true;
  }
}

void PartSpool::Clear() {
  if (fd_ >= 0 && ftruncate(fd_, 0) != 0) {
    // A file that cannot be cut is given up: the next part starts another.
    close(fd_);
    fd_ = -1;
  }
  size_ = 0;
}

}  // namespace platform
