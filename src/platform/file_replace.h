#pragma once
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

namespace platform {

// The file that the chain of symbolic links starting at path ends at, so
// that replacing a file writes through a link instead of replacing the link:
// path itself when it is no link, and the named file when the last link
// names one not yet made. None when the chain does not end within 40 links.
std::optional<std::string> FinalLinkTarget(std::string path);

// The permissions the process's umask gives a new file.
mode_t UmaskedFileMode();

// The step at which replacing a file stopped.
enum class ReplaceStep { kDone, kCreate, kWrite, kClose, kKeepOld, kRename };

struct ReplaceResult {
  ReplaceStep step = ReplaceStep::kDone;
  int error = 0;  // errno of the step that failed
  bool Done() const { return step == ReplaceStep::kDone; }
};

struct ReplaceOptions {
  // The temporary file's name without its random ending; "." with the
  // target's name and "." when empty.
  std::string tempStem;
  mode_t newFileMode = 0644;
  // When there is an old file: runs once the new bytes are on the disk,
  // before they take the old file's place (a backup, say). False stops.
  std::function<bool()> keepOld;
};

// Writes the bytes to a temporary file beside target and renames it over
// target only once they are all on the disk, so that target is replaced
// completely or left as it was, and no temporary file stays behind. An
// existing target's permissions are kept. The ending signals wait meanwhile.
// target is a final link target.
ReplaceResult ReplaceFile(const std::string& target, std::span<const std::uint8_t> bytes,
                          const ReplaceOptions& options);

}  // namespace platform
