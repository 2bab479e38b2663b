#include "quodlogo/pattern_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <span>

#include "platform/file_replace.h"

namespace quodlogo {
namespace {

// Keeps the old file under the backup name: a hard link where the file is
// replaced by a new one, else a copy, made under a fresh name and renamed
// into place, so that an older backup is replaced whole.
bool KeepOld(const std::string& file, const std::string& backup, bool mustCopy) {
  struct stat fileStat {};
  struct stat backupStat {};
  if (stat(file.c_str(), &fileStat) == 0 && stat(backup.c_str(), &backupStat) == 0 &&
      fileStat.st_dev == backupStat.st_dev && fileStat.st_ino == backupStat.st_ino) {
    return true;  // the backup name is the file itself
  }
  const std::size_t slash = backup.find_last_of('/');
  const std::string stem = backup.substr(0, slash + 1) + "." + backup.substr(slash + 1) + ".";
  auto staging = mustCopy ? std::nullopt : platform::LinkToFreshName(file, stem);
  if (!staging) staging = platform::CopyToFreshName(file, stem);
  if (!staging) return false;
  if (std::rename(staging->c_str(), backup.c_str()) != 0) {
    const int error = errno;
    std::remove(staging->c_str());
    errno = error;
    return false;
  }
  return true;
}

std::string StepFailure(const platform::ReplaceResult& result, const std::string& backup) {
  switch (result.step) {
    case platform::ReplaceStep::kNotRegular:
      return result.error == EISDIR ? std::strerror(EISDIR) : "not a regular file";
    case platform::ReplaceStep::kKeepOld:
      return "the old file cannot be kept as " + backup + ": " + std::strerror(result.error);
    default:
      return std::strerror(result.error);
  }
}

}  // namespace

std::string BackupName(const std::string& path) {
  const std::size_t mark = path.find_last_of("./");
  if (mark != std::string::npos && path[mark] == '.' && mark > 0 && path[mark - 1] != '/') {
    return path.substr(0, mark + 1) + "BAK";
  }
  return path + ".BAK";
}

bool ReplacePatternFile(const std::string& path, const std::string& bytes, std::string& reason) {
  const auto target = platform::FinalLinkTarget(path);
  if (!target) {
    reason = std::strerror(ELOOP);
    return false;
  }
  const std::string backup = BackupName(path);
  platform::ReplaceOptions options;
  options.newFileMode = platform::UmaskedFileMode();
  options.keepOld = [&](bool mustCopy) { return KeepOld(*target, backup, mustCopy); };
  const platform::ReplaceResult result = platform::ReplaceFile(
      *target, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), options);
  if (result.Done()) return true;
  reason = StepFailure(result, backup);
  return false;
}

}  // namespace quodlogo
