#pragma once
#include <cstddef>
#include <string>

namespace logoedit {

inline constexpr std::size_t kRescuePathLimit = 4096;

// Where the text goes when a hang-up ends the program with unsaved changes:
// beside the file as its name on disk followed by ".save", or, when it
// cannot be written there whole, in the home directory, and then in the
// temporary directory. Prepared while the program runs normally, since the
// signal handler that uses it may not allocate.
struct RescueTargets {
  char beside[kRescuePathLimit] = {};
  char home[kRescuePathLimit] = {};
  char temp[kRescuePathLimit] = {};
};

// The targets for the file at hostPath (its directory need not exist, and
// the path may be empty when the name reaches no host directory), with the
// file's DOS name giving the name when there is no host path. home is the
// home directory and temp the temporary one, empty for none.
void PrepareRescueTargets(RescueTargets& targets, const std::string& hostPath, const std::string& dosName,
                          const std::string& home, const std::string& temp = "");

// Writes the copy into a file that did not exist before: "<base>.save", else
// "<base>.save.1", "<base>.save.2" and so on, readable and writable by the
// owner only; true and where when write gave all of it to the disk. A copy that could
// not be written whole (a full disk, the file-size limit, a write error) is
// removed and the next place tried; a file-size limit that is only soft is
// lifted for it. Uses only async-signal-safe calls.
using RescueWriter = bool (*)(const void* context, int fd);
bool WriteRescueCopy(const RescueTargets& targets, RescueWriter write, const void* context,
                     char (&where)[kRescuePathLimit]);

}  // namespace logoedit
