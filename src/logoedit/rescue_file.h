#pragma once
#include <cstddef>
#include <string>

namespace logoedit {

inline constexpr std::size_t kRescuePathLimit = 4096;

// Where the text goes when a hang-up ends the program with unsaved changes:
// beside the file as its name on disk followed by ".save", or, when that
// directory cannot be written, in the home directory. Prepared while the
// program runs normally, since the signal handler that uses it may not
// allocate.
struct RescueTargets {
  char beside[kRescuePathLimit] = {};
  char home[kRescuePathLimit] = {};
};

// The targets for the file at hostPath (its directory need not exist, and
// the path may be empty when the name reaches no host directory), with the
// file's DOS name giving the name when there is no host path. home is the
// home directory, empty for none.
void PrepareRescueTargets(RescueTargets& targets, const std::string& hostPath, const std::string& dosName,
                          const std::string& home);

// Creates a file that did not exist before: "<base>.save", else
// "<base>.save.1", "<base>.save.2" and so on, beside the file and then at
// home, readable and writable by the owner only. Returns its descriptor, or
// -1. Uses only async-signal-safe calls.
int CreateRescueFile(const RescueTargets& targets);

}  // namespace logoedit
