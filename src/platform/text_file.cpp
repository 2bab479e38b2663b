#include "platform/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "platform/fd_io.h"

namespace platform {
namespace {
constexpr std::size_t kBufferSize = 64 * 1024;
constexpr int kCtrlZ = 26;
bool IsLineStop(char c) { return c == '\r' || c == '\n' || c == kCtrlZ; }

// The first carriage return, line feed or Ctrl-Z in [p, end), eight bytes at
// a time: all three are below 27, and a word without such a byte is passed
// over whole.
const char* FindLineStop(const char* p, const char* end) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL, kHighs = 0x8080808080808080ULL;
  while (end - p >= 8) {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    if (((word - kOnes * (kCtrlZ + 1)) & ~word & kHighs) != 0) {
      for (int i = 0; i < 8; ++i) {
        if (IsLineStop(p[i])) return p + i;
      }
    }
    p += 8;
  }
  while (p < end && !IsLineStop(*p)) ++p;
  return p;
}

}  // namespace

bool DosTextFile::Open(const DosFiles& files, std::string_view dosName) {
  Close();
  const auto path = files.Resolve(dosName);
  return path && OpenHost(*path);
}

bool DosTextFile::OpenHost(const std::string& hostPath) {
  Close();
  const int fd = OpenRegularForReading(hostPath);
  if (fd < 0) return false;
  struct stat st {};
  if (fstat(fd, &st) != 0) {
    close(fd);
    return false;
  }
  fd_ = fd;
  // Filled by read(2) before it is looked at, so it needs no clearing.
  if (!buffer_) buffer_.reset(new char[kBufferSize]);
  regularSize_ = S_ISREG(st.st_mode) ? st.st_size : -1;
  pos_ = end_ = 0;
  offset_ = 0;
  atPhysicalEnd_ = false;
  return true;
}

void DosTextFile::Close() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  pos_ = end_ = 0;
}

void DosTextFile::Rewind() {
  if (fd_ < 0) return;
  pos_ = 0;
  // A file that came in one read is still all in the buffer.
  if (offset_ == static_cast<off_t>(end_)) return;
  lseek(fd_, 0, SEEK_SET);
  end_ = 0;
  offset_ = 0;
  atPhysicalEnd_ = false;
}

bool DosTextFile::Fill() {
  if (fd_ < 0 || atPhysicalEnd_) return false;
  for (;;) {
    const ssize_t n = read(fd_, buffer_.get(), kBufferSize);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      atPhysicalEnd_ = true;
      return false;
    }
    pos_ = 0;
    end_ = static_cast<std::size_t>(n);
    offset_ += n;
    // A regular file read to its size needs no further read to find its end.
    if (regularSize_ >= 0 && offset_ >= regularSize_) atPhysicalEnd_ = true;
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
    if (pos_ >= end_ && !Fill()) return line;
    const char* begin = buffer_.get() + pos_;
    const char* last = buffer_.get() + end_;
    const char* stop = FindLineStop(begin, last);
    const auto run = static_cast<std::size_t>(stop - begin);
    if (line.size() < limit) line.append(begin, std::min(run, limit - line.size()));
    pos_ += run;
    if (stop == last) continue;
    if (*stop == kCtrlZ) return line;
    ++pos_;
    if (*stop == '\r' && Peek() == '\n') ++pos_;
    return line;
  }
}

}  // namespace platform
