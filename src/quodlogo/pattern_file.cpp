/*
 * Puts new bytes in a pattern file's place and keeps the old file as a backup. ReplacePatternFile
 * finds the file behind any links, gives the platform's replacement a callback that keeps the old
 * one, and has StepFailure word a failed step.
 */
#include "quodlogo/pattern_file.h"

#include <cerrno>
#include <cstring>
#include <span>

#include "platform/file_replace.h"

namespace quodlogo {
namespace {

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
  // A dot that starts the file name marks no extension: "logos/.ptn" becomes "logos/.ptn.BAK". In
  // "a.b/logo" the search stops at the slash, giving "a.b/logo.BAK".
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
  // Named from the path as given, not from the link's target.
  const std::string backup = BackupName(path);
  platform::ReplaceOptions options;
  options.newFileMode = platform::UmaskedFileMode();
  options.keepOld = [&](bool mustCopy) { return platform::KeepAsBackup(*target, backup, mustCopy); };
  const platform::ReplaceResult result = platform::ReplaceFile(
      *target, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), options);
  if (result.Done()) return true;
  reason = StepFailure(result, backup);
  return false;
}

}  // namespace quodlogo
