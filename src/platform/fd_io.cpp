/*
 * Byte transfer and file opening on raw descriptors. The loops repeat a call that a signal
 * interrupted and go on after a short transfer, so callers see only success or failure. CopyToEnd
 * passes each block it reads through WriteFully, and ReadInputFile collects its bytes through
 * ReadToEnd.
 */
#include "platform/fd_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/environment.h"

namespace platform {

bool ReadFully(int fd, std::uint8_t* data, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = read(fd, data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    // The end of the file before size bytes is a failure too, but one that leaves errno as it was.
    if (n <= 0) return false;
    // With size 10 and a first read of 4, the next one asks for 6 bytes at data + 4.
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool WriteFully(int fd, const std::uint8_t* data, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = write(fd, data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

std::string TemporaryDirectory() { return EnvironmentOr("TMPDIR", "/tmp"); }

int OpenUnnamedTemporary(const std::string& directory) {
  const int fd = open(directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
  std::string name = directory + "/quodline-XXXXXX";
  const int named = mkostemp(name.data(), O_CLOEXEC);
  // mkostemp has put the real letters into name, so this removes the file just made; the
  // descriptor keeps it usable.
  if (named >= 0) unlink(name.c_str());
  return named;
}

int OpenRegularForReading(const std::string& path) {
  const auto refused = [](const struct stat& st) {
    errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    return -1;
  };
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return -1;
  if (!S_ISREG(st.st_mode)) return refused(st);
  // What was a regular file a moment ago may be a FIFO by now.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -1;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    // errno is set after the close, which could change it.
    return refused(st);
  }
  // Only the open had to be kept from waiting; later reads block as usual.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

bool ReadToEnd(int fd, std::string& bytes) {
  char buffer[65536];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
}

bool CopyToEnd(int from, int to) {
  std::uint8_t buffer[65536];
  for (;;) {
    const ssize_t n = read(from, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n == 0;
    if (!WriteFully(to, buffer, static_cast<std::size_t>(n))) return false;
  }
}

bool ReadInputFile(const std::string& name, std::string& bytes, std::string& reason) {
  if (name == "-") {
    if (ReadToEnd(STDIN_FILENO, bytes)) return true;
    reason = std::strerror(errno);
    return false;
  }
  const int fd = open(name.c_str(), O_RDONLY | O_CLOEXEC);
  bool ok = fd >= 0 && ReadToEnd(fd, bytes);
  // Taken before the close below, which could overwrite errno.
  if (!ok) reason = std::strerror(errno);
  if (fd >= 0) close(fd);
  return ok;
}

}  // namespace platform
