#include "platform/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace platform {
namespace {
constexpr std::size_t kBufferSize = 64 * 1024;
constexpr int kCtrlZ = 26;
}  // namespace

bool DosTextFile::Open(const DosFiles& files, std::string_view dosName) {
  Close();
  const auto path = files.Resolve(dosName);
  return path && OpenHost(*path);
}

bool DosTextFile::OpenHost(const std::string& hostPath) {
  Close();
  const int fd = open(hostPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    close(fd);
    return false;
  }
  fd_ = fd;
  buffer_.resize(kBufferSize);
  pos_ = end_ = 0;
  return true;
}

void DosTextFile::Close() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  pos_ = end_ = 0;
}

void DosTextFile::Rewind() {
  if (fd_ < 0) return;
  lseek(fd_, 0, SEEK_SET);
  pos_ = end_ = 0;
}

bool DosTextFile::Fill() {
  if (fd_ < 0) return false;
  for (;;) {
    const ssize_t n = read(fd_, buffer_.data(), buffer_.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    pos_ = 0;
    end_ = static_cast<std::size_t>(n);
    return true;
  }
}

int DosTextFile::Peek() {
  if (pos_ >= end_ && !Fill()) return -1;
  return static_cast<unsigned char>(buffer_[pos_]);
}

bool DosTextFile::Eof() {
  const int c = Peek();
  return c < 0 || c == kCtrlZ;
}

std::string DosTextFile::ReadLine(std::size_t limit) {
  std::string line;
  for (;;) {
    const int c = Peek();
    if (c < 0 || c == kCtrlZ) return line;
    ++pos_;
    if (c == '\r') {
      if (Peek() == '\n') ++pos_;
      return line;
    }
    if (c == '\n') return line;
    if (line.size() < limit) line += static_cast<char>(c);
  }
}

}  // namespace platform
