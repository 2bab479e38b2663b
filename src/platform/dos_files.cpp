/*
 * Turns DOS file names into paths of the host system. A name is split at either slash and walked
 * element by element from a drive's root or the working directory, each element matched exactly
 * first and then without regard to case. DriveMap supplies the roots, StartOf the starting point
 * and how far up the name may climb, and FindEntry the match in each directory, remembering those
 * that needed a scan.
 */
#include "platform/dos_files.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <vector>

namespace platform {
namespace {

// stat follows links, so a link whose target is gone counts as missing.
bool Exists(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0;
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // The casts are needed because tolower is undefined for negative values, which a plain char
    // above 127 may have.
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

std::string Join(const std::string& dir, std::string_view name) {
  std::string path = dir;
  // The test keeps the root from giving a double slash: "/" and "a" join to "/a".
  if (path.empty() || path.back() != '/') path += '/';
  path += name;
  return path;
}

std::string Lowered(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lowered;
}

// The entry of dir whose name matches name without regard to case.
std::optional<std::string> ScanDirectory(const std::string& dir, std::string_view name) {
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return std::nullopt;
  std::optional<std::string> found;
  while (dirent* entry = readdir(d)) {
    // The first match in the directory's own order wins when several names differ only in case.
    if (SameIgnoringCase(entry->d_name, name)) {
      found = Join(dir, entry->d_name);
      break;
    }
  }
  closedir(d);
  return found;
}

std::vector<std::string_view> SplitElements(std::string_view path) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  // The loop runs one step past the end to close the last element. Empty elements are dropped, so
  // "\A\\B.TXT" gives A and B.TXT. The parts are views into the caller's text and must not outlive
  // it.
  for (std::size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '\\' || path[i] == '/') {
      if (i > start) parts.push_back(path.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

std::string WithoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// Cuts by text alone: "/srv/a" gives "/srv", and "/srv" and "/" both give "/".
std::string Parent(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos || slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace

DriveMap DriveMap::FromEnvironment() {
  DriveMap map;
  // Set before the loop, so that a variable for C replaces it. An empty variable counts as unset.
  map.roots['C' - 'A'] = "/";
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const std::string name = std::string("QUODLINE_DRIVE_") + letter;
    if (const char* value = std::getenv(name.c_str()); value != nullptr && *value != '\0') {
      map.roots[letter - 'A'] = value;
    }
  }
  return map;
}

// A name in its exact case is tried first and so wins over an entry remembered for another
// spelling.
std::optional<std::string> DosFiles::FindEntry(const std::string& dir, std::string_view name) const {
  const std::string exact = Join(dir, name);
  if (Exists(exact)) return exact;
  // Jobs open the same DOS names again and again; a match found once is
  // taken again while it exists, without reading the directory.
  const std::string key = Join(dir, Lowered(name));
  // The key holds the name in lower case, so each spelling of it shares one entry. A remembered
  // path that is gone falls through to a new scan, which replaces it if it finds a match.
  if (const auto cached = caseMatches_.find(key); cached != caseMatches_.end() && Exists(cached->second)) {
    return cached->second;
  }
  auto found = ScanDirectory(dir, name);
  if (found) caseMatches_[key] = *found;
  return found;
}

DosFiles::DosFiles(DriveMap drives, std::string workingDirectory)
    : drives_(std::move(drives)), workingDirectory_(std::move(workingDirectory)) {}

DosFiles DosFiles::FromEnvironment() {
  std::string cwd = "/";
  // With these arguments getcwd allocates the buffer itself, which is why it is freed here. If it
  // fails, the root stands in as working directory.
  if (char* here = getcwd(nullptr, 0)) {
    cwd = here;
    std::free(here);
  }
  return DosFiles(DriveMap::FromEnvironment(), cwd);
}

// Gives the elements of the working directory below root: an empty list when they are the same,
// nothing when it lies outside. The views point into workingDirectory_.
std::optional<std::vector<std::string_view>> DosFiles::WorkingElementsBelow(const std::string& root) const {
  const std::string_view cwd = workingDirectory_;
  const auto below = [&](const std::string& base) -> std::optional<std::string_view> {
    if (base == "/") return cwd;
    if (cwd == base) return std::string_view();
    // The slash keeps "/data" from matching "/database".
    if (cwd.starts_with(base + "/")) return cwd.substr(base.size());
    return std::nullopt;
  };
  auto rest = below(WithoutTrailingSlashes(root));
  // The working directory is a path without links; the root may name its
  // directory through one.
  if (!rest) {
    if (char* real = realpath(root.c_str(), nullptr)) {
      // The result is a view of the working directory and not of real, so it outlives the free
      // below.
      rest = below(real);
      std::free(real);
    }
  }
  if (!rest) return std::nullopt;
  return SplitElements(*rest);
}

// An empty string means the root of the drive; no value means an unknown drive, or a working
// directory outside the root of the current one.
std::optional<std::string> DosFiles::CurrentDirectory(char drive) const {
  const int index = std::toupper(static_cast<unsigned char>(drive)) - 'A';
  if (index < 0 || index >= 26) return std::nullopt;
  const auto& root = drives_.roots[static_cast<std::size_t>(index)];
  if (!root) return std::nullopt;
  // Only the current drive has a directory of its own; the others stand at
  // their root.
  if (index != CurrentDrive() - 'A') return std::string();
  const auto elements = WorkingElementsBelow(*root);
  if (!elements) return std::nullopt;
  std::string dos;
  for (const std::string_view element : *elements) {
    if (!dos.empty()) dos += '\\';
    dos += element;
  }
  return dos;
}

std::optional<std::string> DosFiles::Resolve(std::string_view dosName) const { return ResolvePath(dosName, false); }

std::optional<std::string> DosFiles::ResolveForCreate(std::string_view dosName) const {
  return ResolvePath(dosName, true);
}

// climbable is the number of ".." steps allowed from the start, and no value means no limit, as
// for a drive whose root is "/". With root "/srv/dos" and working directory "/srv/dos/a/b", a
// relative name may climb 2 levels, an absolute one none.
std::optional<DosFiles::WalkStart> DosFiles::StartOf(int drive, bool absolute, bool onCurrentDrive) const {
  const auto& root = drives_.roots[static_cast<std::size_t>(drive)];
  if (!root) return std::nullopt;
  const bool bounded = WithoutTrailingSlashes(*root) != "/";
  if (absolute || !onCurrentDrive) return WalkStart{*root, bounded ? std::optional<std::size_t>(0) : std::nullopt};
  if (!bounded) return WalkStart{workingDirectory_, std::nullopt};
  // Outside the drive the working directory is as far up as a name may go.
  const auto elements = WorkingElementsBelow(*root);
  return WalkStart{workingDirectory_, elements ? elements->size() : 0};
}

std::optional<std::string> DosFiles::ResolvePath(std::string_view dosName, bool forCreate) const {
  int drive = 'C' - 'A';
  bool onCurrentDrive = true;
  if (dosName.size() >= 2 && dosName[1] == ':' && std::isalpha(static_cast<unsigned char>(dosName[0]))) {
    drive = std::toupper(static_cast<unsigned char>(dosName[0])) - 'A';
    onCurrentDrive = drive == 'C' - 'A';
    dosName.remove_prefix(2);
  }
  const bool absolute = !dosName.empty() && (dosName[0] == '\\' || dosName[0] == '/');
  auto start = StartOf(drive, absolute, onCurrentDrive);
  if (!start) return std::nullopt;
  std::string path = std::move(start->path);
  // A reference into start, so the count changes in place; only the path was moved out of it.
  std::optional<std::size_t>& climbable = start->climbable;

  const auto elements = SplitElements(dosName);
  // A name without elements, such as "C:\" or an empty one, resolves to nothing.
  if (elements.empty()) return std::nullopt;
  for (std::size_t i = 0; i < elements.size(); ++i) {
    const std::string_view element = elements[i];
    if (element == ".") continue;
    if (element == "..") {
      // With 2 levels allowed, "..\..\..\X" counts down from 2 to 1 to 0 and is refused at the
      // third step.
      if (climbable && (*climbable)-- == 0) return std::nullopt;
      path = Parent(path);
      continue;
    }
    // Each element gone down may be climbed back, so "A\..\B" works even from the drive's root.
    if (climbable) ++*climbable;
    auto entry = FindEntry(path, element);
    if (!entry) {
      // Only the last element may be missing, and it keeps the spelling given; the directories
      // before it must exist.
      if (forCreate && i + 1 == elements.size()) return Join(path, element);
      return std::nullopt;
    }
    path = *entry;
  }
  return path;
}

}  // namespace platform
