#pragma once
#include <functional>
#include <string>

namespace platform {

// What a lock taken by another process is waited for with: called each time
// the lock is found taken, it waits a while and says whether to try again
// (false gives up).
using LockWait = std::function<bool()>;

// A regular file opened for reading and locked against the other runs that
// lock it (flock, exclusive) for as long as the object lives. A file that is
// replaced by rename leaves its old inode behind, so once the lock is held
// the name is checked to still lead to the inode locked, and opened again
// when it does not. Held() is false when the file is missing or no regular
// file (errno tells), or when the wait gave up (GaveUp()). Without a wait,
// a lock taken by another process is waited for as long as it is held.
class LockedFile {
 public:
  explicit LockedFile(const std::string& path, const LockWait& waitWhileTaken = {});
  ~LockedFile();
  LockedFile(const LockedFile&) = delete;
  LockedFile& operator=(const LockedFile&) = delete;

  bool Held() const { return fd_ >= 0; }
  bool GaveUp() const { return gaveUp_; }
  int Descriptor() const { return fd_; }

 private:
  // Locks fd, waiting as told; false with errno when it could not.
  bool Lock(int fd, const LockWait& waitWhileTaken);

  int fd_ = -1;
  bool gaveUp_ = false;
};

}  // namespace platform
