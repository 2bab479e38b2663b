#include "common/control_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "common/program_state.h"
#include "platform/fd_io.h"
#include "platform/file_replace.h"

namespace common {
namespace {

using namespace platform::colours;

// 0 when the existing file may be written, else the reason's errno. A file
// whose owner took away its write permission counts as write-protected even
// for a user whom the system would let write it.
int WriteRefusal(const std::string& path, const struct stat& st) {
  if ((st.st_mode & S_IWUSR) == 0) return EACCES;
  return access(path.c_str(), W_OK) == 0 ? 0 : errno;
}

// Cuts a reason into lines that fit inside the error box.
std::vector<std::string> Wrapped(const std::string& text, std::size_t width) {
  std::vector<std::string> lines;
  for (std::size_t pos = 0; pos < text.size(); pos += width) lines.push_back(text.substr(pos, width));
  return lines;
}

}  // namespace

ControlFile::LoadResult ControlFile::Load(const platform::DosFiles& files, ControlRecord& record) {
  const auto path = files.Resolve(kControlFileName);
  if (!path) return LoadResult::kMissing;
  hostPath_ = *path;
  const int fd = open(path->c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? LoadResult::kMissing : LoadResult::kUnreadable;
  RecordBytes bytes{};
  const bool complete = platform::ReadFully(fd, bytes.data(), bytes.size());
  close(fd);
  if (!complete) return LoadResult::kUnreadable;
  record = DeserializeRecord(bytes);
  return LoadResult::kLoaded;
}

bool ControlFile::Save(const platform::DosFiles& files, const ControlRecord& record, std::string& error) {
  const auto path = files.ResolveForCreate(kControlFileName);
  if (!path) {
    error = "the current directory cannot be reached";
    return false;
  }
  const auto target = platform::FinalLinkTarget(*path);
  if (!target) {
    error = std::strerror(ELOOP);
    return false;
  }
  struct stat old {};
  const bool exists = stat(target->c_str(), &old) == 0;
  if (const int refusal = exists ? WriteRefusal(*target, old) : 0; refusal != 0) {
    error = std::strerror(refusal);
    return false;
  }
  platform::ReplaceOptions options;
  options.tempStem = ".quodline.def.";
  const RecordBytes bytes = SerializeRecord(record);
  if (const auto result = platform::ReplaceFile(*target, bytes, options); !result.Done()) {
    error = std::strerror(result.error);
    return false;
  }
  hostPath_ = *path;
  return true;
}

namespace {

void SaveFailedBox(ProgramState& state, const std::string& reason) {
  std::vector<std::string> lines = {"", std::string("File - ") + kControlFileName + " - cannot be written"};
  for (const std::string& line : Wrapped(reason, 48)) lines.push_back(line);
  FileErrorBox(state, kPatternErrorRect, lines);
}

}  // namespace

void CreateControlFile(ProgramState& state) {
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
  if (state.MenuChoice == "Y" || state.MenuChoice == "y") state.ControlFileReady = true;
  SetDefaults(state.record);
  if (state.ControlFileReady) {
    std::string error;
    if (state.controlFile.Save(state.pc.files, state.record, error)) {
      console.Delay(2000);
    } else {
      SaveFailedBox(state, error);
    }
  }
  CloseWindow(state);
}

void LoadControlFile(ProgramState& state) {
  if (state.controlFile.Load(state.pc.files, state.record) != ControlFile::LoadResult::kLoaded ||
      !HasCurrentVersion(state.record)) {
    CreateControlFile(state);
  }
}

bool SaveControlFile(ProgramState& state) {
  std::string error;
  if (state.controlFile.Save(state.pc.files, state.record, error)) return true;
  SaveFailedBox(state, error);
  return false;
}

}  // namespace common
