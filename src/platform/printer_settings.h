#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// What the user chose to print on. The printer file and a device are paths;
// a CUPS queue takes the printer bytes as they are (raw), or the pages the
// virtual printer draws of them as a PDF; the screen shows those pages; a
// command (only from QUODLINE_PRINTER) is a pipe to a spooler.
enum class PrinterKind { kFile, kDevice, kCupsRaw, kCupsPdf, kScreen, kCommand };

struct PrinterChoice {
  PrinterKind kind = PrinterKind::kFile;
  // The path, the queue's name or the command; empty for the screen.
  std::string name = "LPT1.PRN";

  friend bool operator==(const PrinterChoice&, const PrinterChoice&) = default;
};

// How QUODLINE_PRINTER names a printer: "|command" or a path.
PrinterChoice ChoiceFromTarget(std::string_view target);

// How the command line names a printer for one run: the settings file's
// words, a name after a colon ("cups:epson", "device:usb/lp0", "screen",
// "file"), or else a path, a file the bytes are appended to. None for a
// word with a name it does not take, or a name it refuses.
std::optional<PrinterChoice> ChoiceFromSpec(std::string_view spec);

// The choice in at most width characters, as the printer menu shows it:
// "LPT1.PRN file", "usb/lp0", "CUPS epson", "PDF via laser", "The screen".
std::string ChoiceText(const PrinterChoice& choice, std::size_t width);

// The user's settings of both programs, kept apart from the data folder's
// control file: $XDG_CONFIG_HOME/quodline/settings ($HOME/.config without it).
std::string UserSettingsPath();
// The user's state directory: the virtual printers' memory, and the old
// version of a file that a save overwrote where its folder takes no
// backup: $XDG_STATE_HOME/quodline ($HOME/.local/state without it).
std::string UserStateDirectory();

// The most forms a job of a run cut into jobs holds.
inline constexpr int kMostFormsPerJob = 1'000'000;

// A count of forms per job as the settings file and the command line give
// it: digits only, 0 to kMostFormsPerJob; none otherwise.
std::optional<int> FormsPerJobFrom(std::string_view text);

// What the settings file keeps: the printer, the forms of a run a CUPS job
// holds (0: the whole run is one job), and the lines this version does not
// know, from a later one, kept as they stand and ignored.
struct UserSettings {
  PrinterChoice printer;
  int formsPerJob = 0;
  std::vector<std::string> otherLines;

  friend bool operator==(const UserSettings&, const UserSettings&) = default;
};

// The settings as text and back: a first line naming the format, then one
// "name=value" line a setting, the other lines last. Parsing checks the
// whole text before it gives settings; none, with the reason, for a damaged
// one (a setting it knows with a wrong value or given twice).
std::string FormatUserSettings(const UserSettings& settings);
std::optional<UserSettings> ParseUserSettings(std::string_view text, std::string& error);

// The settings the file holds: the defaults (the printer file) when there
// is no file yet; the defaults and a warning (one line, the file's bytes
// quoted) when it is damaged, another program's or no regular file.
UserSettings LoadUserSettings(std::string& warning);
// Writes the settings file whole (the directories made as needed), through
// a link to its target, with the lines of the file there that this version
// does not know; false with the reason when it could not. Only a file that
// is missing, empty or begins with the format line is written: a file of
// another program by that name is never overwritten.
bool SaveUserSettings(const UserSettings& settings, std::string& error);

}  // namespace platform
