#pragma once
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file_lock.h"
#include "printer/printer.h"

namespace printer {

// The printer's memory between runs, as text: what a job leaves set (form
// length, line spacing, margins, pitch and styles, character table and set,
// tab stops) and where the head stands on its form. One "name=value" line a
// setting under a first line that names the format.
std::string FormatState(const PrinterState& state);
// False, with the reason, for text that is not such a state or holds a value
// this printer could not have; the state is then left as it was.
bool ParseState(std::string_view text, PrinterState& state, std::string& error);

// What a state file held when a run opened it.
enum class StateFound {
  kNone,      // missing or empty: a printer just switched on
  kState,     // a state, now restored
  kDamaged,   // a state file whose settings could not be read
  kNotState,  // some other file, which a run must leave as it is
};

// A state file held for one run: locked against other runs from Open to the
// end of the object, read at the start and replaced whole at the end. Only a
// file that is missing, empty or begins with the format line is a state file.
class StateFile {
 public:
  StateFile() = default;
  StateFile(const StateFile&) = delete;
  StateFile& operator=(const StateFile&) = delete;

  // Another run that holds the file is waited for, with a wait at most that
  // long.
  bool Open(const std::string& path, std::string& error, std::optional<std::chrono::seconds> wait = std::nullopt);
  // False with the reason when the file cannot be read. A damaged state
  // or another file is said in `error` as well.
  bool Read(PrinterState& state, StateFound& found, std::string& error);
  bool Write(const PrinterState& state, std::string& error);

 private:
  std::string path_;
  std::optional<platform::LockedFile> lock_;
};

}  // namespace printer
