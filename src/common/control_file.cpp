/*
 * Loads and saves the settings record as a block of fixed size and runs the screen dialogues
 * around it. Load keeps the bytes it read as a baseline; SaveChanges compares the record with that
 * baseline and puts the differences onto the bytes now in the file, and a successful Replace moves
 * the baseline on. LoadControlFile turns to CreateControlFile when no usable record came in.
 * SaveControlFile hands SaveChanges a callback that waits for the lock and questions the user.
 */
#include "common/control_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "common/program_state.h"
#include "platform/fd_io.h"
#include "platform/file_lock.h"
#include "platform/printer_settings.h"
#include "platform/program_exit.h"

namespace common {
namespace {

using namespace platform::colours;

// Cuts a reason into lines that fit inside the error box.
std::vector<std::string> Wrapped(const std::string& text, std::size_t width) {
  std::vector<std::string> lines;
  // With width 48 a reason of 100 characters gives lines of 48, 48 and 4; an empty one gives no
  // line. width must not be 0, or pos would never advance.
  for (std::size_t pos = 0; pos < text.size(); pos += width) lines.push_back(text.substr(pos, width));
  return lines;
}

}  // namespace

// Only a full read changes the record and the baseline; after any other result both stay as an
// earlier load or save left them.
ControlFile::LoadResult ControlFile::Load(const platform::DosFiles& files, ControlRecord& record) {
  const auto path = files.Resolve(kControlFileName);
  if (!path) return LoadResult::kMissing;
  hostPath_ = *path;
  loadError_ = 0;
  const int fd = platform::OpenRegularForReading(*path);
  if (fd < 0) {
    loadError_ = errno;
    return errno == ENOENT ? LoadResult::kMissing : LoadResult::kUnreadable;
  }
  RecordBytes bytes{};
  std::size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    // End of file (n == 0) leaves loadError_ at 0, and that is how the check after the loop tells
    // a short file from a read error.
    if (n <= 0) {
      loadError_ = n < 0 ? errno : 0;
      break;
    }
    got += static_cast<std::size_t>(n);
  }
  close(fd);
  if (got < bytes.size()) return loadError_ != 0 ? LoadResult::kUnreadable : LoadResult::kShort;
  record = DeserializeRecord(bytes);
  ClampCounts(record);
  // The baseline takes the bytes from before the clamping. A count that ClampCounts corrected
  // therefore differs from it, and the next SaveChanges writes the correction as a change of this
  // run.
  baseline_ = bytes;
  hasBaseline_ = true;
  return LoadResult::kLoaded;
}

std::string ControlFile::UnreadableReason() const {
  return loadError_ == EINVAL ? "it is not a regular file" : std::strerror(loadError_);
}

std::optional<ControlFile::SaveTarget> ControlFile::LocateForSave(const platform::DosFiles& files, std::string& error) {
  const auto path = files.ResolveForCreate(kControlFileName);
  if (!path) {
    error = "the current directory cannot be reached";
    return std::nullopt;
  }
  // Both names are kept: the target is what gets locked and replaced, while the path is only
  // remembered for HostPath.
  const auto target = platform::FinalLinkTarget(*path);
  if (!target) {
    error = std::strerror(ELOOP);
    return std::nullopt;
  }
  return SaveTarget{*path, *target};
}

bool ControlFile::Replace(const SaveTarget& file, const RecordBytes& bytes, std::string& error,
                          platform::ReplaceOptions options) {
  options.tempStem = ".quodline.def.";
  // A control file in a folder that takes no new name is overwritten where
  // it lies; its old record is kept in the user's state directory meanwhile.
  if (options.keepDir.empty()) options.keepDir = platform::UserStateDirectory();
  if (const auto result = platform::ReplaceFile(file.target, bytes, options); !result.Done()) {
    // EINVAL from another step keeps the system's own text.
    const bool device = result.step == platform::ReplaceStep::kNotRegular && result.error == EINVAL;
    error = device ? "it is not a regular file" : std::strerror(result.error);
    return false;
  }
  // Reached only on success: after a failed save the baseline is still the old one, so the same
  // changes count as unsaved at the next try.
  hostPath_ = file.path;
  baseline_ = bytes;
  hasBaseline_ = true;
  return true;
}

bool ControlFile::Save(const platform::DosFiles& files, const ControlRecord& record, std::string& error,
                       std::string* keptAs) {
  const auto file = LocateForSave(files, error);
  if (!file) return false;
  platform::ReplaceOptions options;
  // Two dots: no DOS name of a data file looks like this.
  const std::string stem = file->target + ".old-";
  if (keptAs != nullptr) {
    // A second link names the same data and could not preserve a record that is overwritten in
    // place, so with mustCopy only a copy is made. Otherwise the copy is the fallback when linking
    // fails. The lambda refers to locals of Save, which is sound because options is used up by the
    // Replace call below.
    options.keepOld = [&](bool mustCopy) {
      auto kept = mustCopy ? std::nullopt : platform::LinkToFreshName(file->target, stem);
      if (!kept) kept = platform::CopyToFreshName(file->target, stem);
      if (kept) *keptAs = kept->substr(kept->find_last_of('/') + 1);
      return kept.has_value();
    };
  }
  return Replace(*file, SerializeRecord(record), error, options);
}

bool ControlFile::SaveChanges(const platform::DosFiles& files, ControlRecord& record, std::string& error,
                              const platform::LockWait& waitForLock) {
  const auto file = LocateForSave(files, error);
  if (!file) return false;
  // Held until the new record has taken the old one's place, so that a run
  // saving at the same time reads the record this one writes.
  const platform::LockedFile lock(file->target, waitForLock);
  if (lock.GaveUp()) {
    error = std::string(kControlFileName) + " is in use by another program";
    return false;
  }
  RecordBytes bytes = SerializeRecord(record);
  RecordBytes disk{};
  // Merging needs a baseline to tell what this run changed, and a complete record of the current
  // version read under the lock. If one of these is lacking, bytes stays the whole record from
  // memory and replaces the file as it is.
  if (hasBaseline_ && lock.Held() && platform::ReadFully(lock.Descriptor(), disk.data(), disk.size()) &&
      HasCurrentVersion(DeserializeRecord(disk))) {
    bytes = MergeChangedFields(bytes, baseline_, disk);
  }
  if (!Replace(*file, bytes, error, {})) return false;
  // The record takes over what other runs saved meanwhile. Clamping comes after the write, so a
  // count out of range on disk is corrected in memory now and in the file at the next save.
  record = DeserializeRecord(bytes);
  ClampCounts(record);
  return true;
}

namespace {

void SaveFailedBox(ProgramState& state, const std::string& reason) {
  std::vector<std::string> lines = {"", std::string("File - ") + kControlFileName + " - cannot be written"};
  for (const std::string& line : Wrapped(reason, 48)) lines.push_back(line);
  FileErrorBox(state, kPatternErrorRect, lines);
}

// Waiting for the lock another program holds: quietly at first, then the
// question in the save box after every stretch of patience.
constexpr int kLockPollMs = 100;
constexpr int kLockPatienceMs = 2000;
constexpr std::uint8_t kEscape = 27;

// The state behind the lock callback. It outlives the SaveChanges call, so that SaveControlFile
// can read gaveUp afterwards and tell the user's own choice from a failure.
struct LockWaiting {
  ProgramState& state;
  std::int64_t askAtMs;
  bool gaveUp = false;

  // True asks for another try at the lock, false ends the waiting. Before askAtMs a call only
  // sleeps for 100 ms, so about 20 tries pass in the 2000 ms before the question appears.
  bool WaitOrGiveUp() {
    platform::Console& console = state.console;
    if (state.pc.clock->NowMs() < askAtMs) {
      console.Delay(kLockPollMs);
      return true;
    }
    console.ClrScr();
    console.Write(std::string(" ") + kControlFileName + " is in use by another program.");
    console.GotoXY(1, 2);
    console.Write(" Wait (w) or give up (Esc)? ");
    for (;;) {
      const platform::Keystroke key = console.ReadKey();
      // An interrupt leaves by exception, past the rest of the save.
      if (key.Interrupt()) throw platform::ProgramExit{platform::kInterruptedExitCode, ""};
      if (key.ch == kEscape) {
        gaveUp = true;
        return false;
      }
      if (key.ch == 'w' || key.ch == 'W') break;
    }
    console.ClrScr();
    console.GotoXY(1, 2);
    console.Write(std::string(" Waiting for ") + kControlFileName + " ...");
    // Counted from the answer, so time spent at the question does not use up the next stretch of
    // waiting.
    askAtMs = state.pc.clock->NowMs() + kLockPatienceMs;
    return true;
  }
};

}  // namespace

void CreateControlFile(ProgramState& state, bool keepReplaced) {
  platform::Console& console = state.console;
  OpenWindow(state, 10, 8, 60, 18, kWhite, kRed, "File ERROR");
  console.ClrScr();
  state.ControlFileReady = false;
  console.WriteLn();
  console.WriteLn("File - Quodline.def - Cannot be found, Reset");
  console.WriteLn("has been Requested, or is the Incorrect Version");
  console.WriteLn();
  console.Write("   Is it OK to create it (y or n)? ");
  state.MenuChoice = console.ReadLn(1);
  // Any other answer, an empty one included, means no.
  if (state.MenuChoice == "Y" || state.MenuChoice == "y") state.ControlFileReady = true;
  // When a file of another version was loaded, the record already holds that file's fields, and
  // its Spare and DisplayKind survive this reset.
  SetDefaults(state.record);
  if (state.ControlFileReady) {
    std::string error;
    std::string keptAs;
    if (state.controlFile.Save(state.pc.files, state.record, error, keepReplaced ? &keptAs : nullptr)) {
      // keptAs stays empty when keeping was not asked for or no old file was kept.
      if (!keptAs.empty()) {
        console.WriteLn();
        console.WriteLn("   Old file kept as " + keptAs);
      }
      console.Delay(2000);
    } else {
      SaveFailedBox(state, error);
    }
  }
  CloseWindow(state);
}

void LoadControlFile(ProgramState& state) {
  const ControlFile::LoadResult loaded = state.controlFile.Load(state.pc.files, state.record);
  // The version is looked at only after a full load; otherwise the record does not come from the
  // file. A missing file leaves nothing to keep, hence the argument below.
  if (loaded != ControlFile::LoadResult::kLoaded || !HasCurrentVersion(state.record)) {
    CreateControlFile(state, loaded != ControlFile::LoadResult::kMissing);
  }
}

bool SaveControlFile(ProgramState& state) {
  LockWaiting waiting{state, state.pc.clock->NowMs() + kLockPatienceMs};
  std::string error;
  if (state.controlFile.SaveChanges(state.pc.files, state.record, error,
                                    [&waiting] { return waiting.WaitOrGiveUp(); })) {
    return true;
  }
  if (!waiting.gaveUp) SaveFailedBox(state, error);
  return false;
}

}  // namespace common
