#pragma once
#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace platform {

// The file that the chain of symbolic links starting at path ends at, so
// that replacing a file writes through a link instead of replacing the link:
// path itself when it is no link, and the named file when the last link
// names one not yet made. None when the chain does not end within 40 links.
std::optional<std::string> FinalLinkTarget(std::string path);

// The permissions the process's umask gives a new file.
mode_t UmaskedFileMode();

// 0 when the existing file may be written, else the reason's errno. A file
// whose owner took away its write permission counts as write-protected even
// for a user whom the system would let write it.
int WriteRefusal(const std::string& path, const struct stat& st);

// A copy of the file under a name beside it that no file had: stem (a path
// prefix) and a random ending. Its name, or none with errno set. A failed
// copy leaves nothing behind.
std::optional<std::string> CopyToFreshName(const std::string& from, const std::string& stem);
// A hard link to the file under a fresh name made the same way.
std::optional<std::string> LinkToFreshName(const std::string& from, const std::string& stem);

// Keeps the file under the backup name (a keepOld step): a hard link where
// the file is replaced by a new one, else a copy, made under a fresh name
// beside the backup and renamed into place, so that an older backup is
// replaced whole and no name is ever opened for writing. A file named as its
// own backup keeps none. False with errno.
bool KeepAsBackup(const std::string& file, const std::string& backup, bool mustCopy);

// The step at which replacing a file stopped. kNotRegular and kRefused come
// before anything is written: the target is a device, FIFO, socket or
// directory, or one the user may not write. At kWrite the new content could
// not all be read or written.
enum class ReplaceStep { kDone, kNotRegular, kRefused, kCreate, kWrite, kClose, kKeepOld, kRename };

struct ReplaceResult {
  ReplaceResult() = default;
  ReplaceResult(ReplaceStep failedStep, int failedError) : step(failedStep), error(failedError) {}
  ReplaceStep step = ReplaceStep::kDone;
  int error = 0;  // errno of the step that failed
  // Where the old bytes were kept when they went to ReplaceOptions::keepDir;
  // that copy stays, whether or not the file was replaced.
  std::string keptCopy;
  bool Done() const { return step == ReplaceStep::kDone; }
};

struct ReplaceOptions {
  // The temporary file's name without its random ending; "." with the
  // target's name and "." when empty.
  std::string tempStem;
  mode_t newFileMode = 0644;
  // When there is an old file: runs once the new bytes are sure to be
  // written, before they take the old file's place (a backup, say). With
  // mustCopy the old file is then overwritten where it lies, so that only a
  // copy of it keeps the old bytes, never a link. False stops.
  std::function<bool(bool mustCopy)> keepOld;
  // A file that is overwritten where it lies keeps a copy of its old bytes
  // beside it until the new ones are on the disk. Where its directory takes
  // no copy, the copy goes into this directory (made when missing, for the
  // user only) under the file's name, and is left there, keepOld not being
  // asked; empty: such a file is refused at kCreate.
  std::string keepDir;
};

// Replaces target completely or leaves it as it was, and leaves no
// temporary file behind. A file of the user's own is replaced by a new one
// written unnamed where the file system allows it and named only when it is
// complete on the disk; it keeps its permissions, its group where the user
// may give it, and its extended attributes (ACLs among them) where the file
// system takes them. A file that renaming would change (another user's,
// which would lose its owner; one with several hard links, which would lose
// them; one in a directory the user may not write, which takes no new name)
// is overwritten where it lies, with a copy of it kept until the new bytes
// are on the disk (and written back if they could not all be). The ending
// signals wait meanwhile. target is a final link target.
ReplaceResult ReplaceFile(const std::string& target, std::span<const std::uint8_t> bytes,
                          const ReplaceOptions& options);
// The same with the new content read from source, from where it stands to
// its end, a block at a time: content of any size takes no memory. source
// may be a pipe; it is read once.
ReplaceResult ReplaceFileFrom(const std::string& target, int source, const ReplaceOptions& options);

// A temporary file that a replacement of target (with the default stem)
// left when it was stopped before its end: a kill, a crash, a power cut.
struct ReplaceLeftover {
  std::string name;  // the name in target's directory
  timespec modified{};
};

// Those of target, the newest first; nothing is removed.
std::vector<ReplaceLeftover> FindReplaceLeftovers(const std::string& target);

}  // namespace platform
