#pragma once
#include <optional>
#include <string>

#include "common/control_record.h"
#include "platform/dos_files.h"
#include "platform/file_lock.h"
#include "platform/file_replace.h"

namespace common {

struct ProgramState;

// The control file "Quodline.def" in the current directory.
class ControlFile {
 public:
  enum class LoadResult { kLoaded, kMissing, kShort, kUnreadable };

  // Reads record 0 into record, each count within its range (ClampCounts);
  // the file is left as it was. A file shorter than one record (kShort), or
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

  // The settings save: writes only the fields whose value record has
  // changed since this run loaded or last saved them, onto the record as the
  // file holds it now (read under the file's lock), so that a change another
  // run saved meanwhile is kept; record then holds what was written. A file
  // missing, damaged or of another version by now is replaced whole. While
  // another process holds the lock, waitForLock decides (none: the save
  // waits until the lock is free); when it gives up, nothing is written.
  bool SaveChanges(const platform::DosFiles& files, ControlRecord& record, std::string& error,
                   const platform::LockWait& waitForLock = {});

  // The host file the control file was found at or written to.
  const std::string& HostPath() const { return hostPath_; }

 private:
  // The name in the current directory and the file its links end at.
  struct SaveTarget {
    std::string path;
    std::string target;
  };
  static std::optional<SaveTarget> LocateForSave(const platform::DosFiles& files, std::string& error);
  // Writes bytes as the whole file; the reason on failure.
  bool Replace(const SaveTarget& file, const RecordBytes& bytes, std::string& error, platform::ReplaceOptions options);

  std::string hostPath_;
  int loadError_ = 0;
  // The record as this run loaded or last wrote it, before any count was
  // put back into its range.
  RecordBytes baseline_{};
  bool hasBaseline_ = false;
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
// reason and returns false. While another program holds the file's lock,
// the save waits, and after a while asks in the current window (the save
// box) whether to wait on or give up; giving up returns false, no box shown.
bool SaveControlFile(ProgramState& state);

}  // namespace common
