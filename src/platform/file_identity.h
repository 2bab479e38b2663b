#pragma once
#include <string>

namespace platform {

// Which file a name or a descriptor reaches: its device and inode, so that
// two names (a hard link, a symbolic link, a redirected standard input) are
// known to be one file. A pipe, a terminal or a name that reaches nothing
// has no identity and matches nothing.
struct FileIdentity {
  unsigned long long device = 0;
  unsigned long long inode = 0;
  bool known = false;
};

FileIdentity IdentityOfPath(const std::string& path);
FileIdentity IdentityOfDescriptor(int fd);

// True when both are the same existing regular file.
bool SameFile(const FileIdentity& a, const FileIdentity& b);

}  // namespace platform
