#include "platform/file_identity.h"

#include <sys/stat.h>

namespace platform {

namespace {

// Only a regular file can be overwritten by an output; a FIFO or a device
// read as input is never the file an output replaces.
FileIdentity IdentityOfStat(const struct stat& st) {
  if (!S_ISREG(st.st_mode)) return {};
  return {static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino), true};
}

}  // namespace

FileIdentity IdentityOfPath(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return {};
  return IdentityOfStat(st);
}

FileIdentity IdentityOfDescriptor(int fd) {
  struct stat st {};
  if (fstat(fd, &st) != 0) return {};
  return IdentityOfStat(st);
}

bool SameFile(const FileIdentity& a, const FileIdentity& b) {
  return a.known && b.known && a.device == b.device && a.inode == b.inode;
}

}  // namespace platform
