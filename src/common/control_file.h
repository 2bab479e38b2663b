#pragma once
#include <string>

#include "common/control_record.h"
#include "platform/dos_files.h"

namespace common {

struct ProgramState;

// The control file "Quodline.def" in the current directory.
class ControlFile {
 public:
  enum class LoadResult { kLoaded, kMissing, kShort, kUnreadable };

  // Reads record 0 into record. A file shorter than one record (kShort), or
  // one that cannot be read (kUnreadable: a directory, a device or FIFO, no
  // permission, a read error), leaves record as it was.
  LoadResult Load(const platform::DosFiles& files, ControlRecord& record);
  // Why the last load found the file unreadable.
  std::string UnreadableReason() const;

  // Writes the record as the whole file, replacing the old one completely or
  // not at all (see platform::ReplaceFile). False, with the system's reason,
  // on failure.
  // With keptAs, an existing file is first kept beside it under a fresh
  // name that no data file can have, and keptAs tells that name.
  bool Save(const platform::DosFiles& files, const ControlRecord& record, std::string& error,
            std::string* keptAs = nullptr);

  // The host file the control file was found at or written to.
  const std::string& HostPath() const { return hostPath_; }

 private:
  std::string hostPath_;
  int loadError_ = 0;
};

// The creation dialogue: asks whether to create the control file with the
// default values; the defaults are taken in memory whatever the answer. With
// keepReplaced a file that is there (damaged or of another version) is kept
// beside the new one, and the screen says under which name.
void CreateControlFile(ProgramState& state, bool keepReplaced = false);

// The main program's loading at start-up: the dialogue runs for a missing,
// unreadable or foreign control file.
void LoadControlFile(ProgramState& state);

// Saving from the settings. A failure shows the red "File ERROR" box with the
// reason and returns false.
bool SaveControlFile(ProgramState& state);

}  // namespace common
