#pragma once
#include <chrono>
#include <optional>
#include <string>

namespace platform {

// A regular file opened for reading and locked against the other runs that
// lock it (flock, exclusive) for as long as the object lives. A file that is
// replaced by rename leaves its old inode behind, so once the lock is held
// the name is checked to still lead to the inode locked, and opened again
// when it does not. Held() is false when the file is missing or no regular
// file (errno tells).
class LockedFile {
 public:
  // With a wait, another holder is waited for at most that long; past it
  // Held() is false and errno EWOULDBLOCK.
  explicit LockedFile(const std::string& path, std::optional<std::chrono::milliseconds> wait = std::nullopt);
  ~LockedFile();
  LockedFile(const LockedFile&) = delete;
  LockedFile& operator=(const LockedFile&) = delete;

  bool Held() const { return fd_ >= 0; }
  int Descriptor() const { return fd_; }

 private:
  int fd_ = -1;
};

}  // namespace platform
