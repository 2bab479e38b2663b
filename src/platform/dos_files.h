#pragma once
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace platform {

// Host directories that the drive letters A: to Z: stand for.
struct DriveMap {
  std::array<std::optional<std::string>, 26> roots;
  static DriveMap FromEnvironment();
};

// DOS file names on the host: a drive letter picks a host directory, "\" and
// "/" both separate, and every element is matched without regard to case.
// The current drive is C:; its current directory is the process's working
// directory. A drive that is not mapped has no disk in it.
//
// As on DOS, ".." never climbs above a drive's root: a name that would is
// not found, and cannot be created. ".." is taken element by element, so a
// link inside the drive is followed into, but "LINK\.." is the directory
// that holds the link. When the working directory lies outside drive C's
// host directory, a relative name starts there and ".." may not climb above
// it either. A drive whose host directory is "/" has nothing above it: ".."
// at its root stays there, as on the host.
class DosFiles {
 public:
  DosFiles(DriveMap drives, std::string workingDirectory);
  static DosFiles FromEnvironment();

  // The host path of an existing file or directory.
  std::optional<std::string> Resolve(std::string_view dosName) const;
  // The host path at which a file of this name is created: the directories
  // must exist; an existing file of the name in any case is the one used.
  std::optional<std::string> ResolveForCreate(std::string_view dosName) const;

  // The current drive's letter.
  static constexpr char CurrentDrive() { return 'C'; }
  // The current directory of a drive as a DOS path without its leading "\"
  // ("" for the root); none when the drive is not mapped or the working
  // directory lies outside the drive's host directory.
  std::optional<std::string> CurrentDirectory(char drive) const;

 private:
  // Where a walk through a name starts: the host directory, and how many
  // levels ".." may climb from it (none: no bound).
  struct WalkStart {
    std::string path;
    std::optional<std::size_t> climbable;
  };
  std::optional<WalkStart> StartOf(int drive, bool absolute, bool onCurrentDrive) const;
  // The working directory's path elements below the host directory root,
  // or none when it lies outside.
  std::optional<std::vector<std::string_view>> WorkingElementsBelow(const std::string& root) const;
  std::optional<std::string> ResolvePath(std::string_view dosName, bool forCreate) const;
  // The entry of dir named name, preferring an exact match.
  std::optional<std::string> FindEntry(const std::string& dir, std::string_view name) const;

  DriveMap drives_;
  std::string workingDirectory_;
  // Host paths of names found without regard to case, by directory and
  // lower-case name.
  mutable std::unordered_map<std::string, std::string> caseMatches_;
};

}  // namespace platform
