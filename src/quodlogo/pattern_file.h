#pragma once
#include <string>

namespace quodlogo {

// The name the old pattern is kept under: its extension replaced by BAK,
// or .BAK added, as the logo editor keeps it ("logos/QUODLINE.PTN" gives
// "logos/QUODLINE.BAK").
std::string BackupName(const std::string& path);

// Replaces the file at path (through a symbolic link, to the file it names)
// with bytes, whole or not at all, keeping an old file under its backup
// name. False with the reason, the file as it was.
bool ReplacePatternFile(const std::string& path, const std::string& bytes, std::string& reason);

}  // namespace quodlogo
