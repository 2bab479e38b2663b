#include "platform/printer_settings.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <span>

#include "platform/environment.h"
#include "platform/fd_io.h"
#include "platform/file_replace.h"
#include "platform/quoted_text.h"
#include "platform/text_codec.h"

namespace platform {
namespace {

constexpr std::string_view kFormat = "quodline settings 1";
constexpr std::string_view kPrinterSetting = "printer";
constexpr std::string_view kFormsPerJobSetting = "forms-per-job";
constexpr std::string_view kPrinterFile = "LPT1.PRN";
// Far more than the settings ever take; a larger file is no settings file.
constexpr std::size_t kLongestSettings = 4096;

// One kind of printer: its word in the settings file, whether a name follows
// the word, and what the menu shows before the name (or instead of it).
struct KindEntry {
  PrinterKind kind;
  std::string_view word;
  bool named;
  std::string_view shownBefore;
};

constexpr KindEntry kKinds[] = {
    {PrinterKind::kFile, "file", false, "LPT1.PRN file"},  {PrinterKind::kDevice, "device", true, ""},
    {PrinterKind::kCupsRaw, "cups", true, "CUPS "},        {PrinterKind::kCupsPdf, "cups-pdf", true, "PDF via "},
    {PrinterKind::kScreen, "screen", false, "The screen"},
};

const KindEntry* EntryOf(PrinterKind kind) {
  for (const KindEntry& entry : kKinds) {
    if (entry.kind == kind) return &entry;
  }
  return nullptr;
}

// An XDG base directory: the variable when it holds an absolute path, else
// the fallback under the home directory.
std::string BaseDirectory(const char* variable, const char* underHome) {
  std::string set = EnvironmentOr(variable);
  if (!set.empty() && set.front() == '/') return set;
  return EnvironmentOr("HOME") + "/" + underHome;
}

// A device is named below the device directory, never above it.
bool SafeDeviceName(std::string_view name) {
  if (name.empty() || name.front() == '/') return false;
  for (const auto& part : std::filesystem::path(name)) {
    if (part == "..") return false;
  }
  return true;
}

// A queue name as CUPS allows it: no control byte, blank, "/", "\\" or
// "#"; the bytes of letters beyond ASCII are kept as they are.
bool SafeQueueName(std::string_view name) {
  if (name.empty() || name.size() > 127) return false;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= ' ' || byte == 127 || byte == '/' || byte == '\\' || byte == '#') return false;
  }
  return true;
}

std::optional<PrinterChoice> ParsePrinter(std::string_view value) {
  const std::size_t blank = value.find(' ');
  const std::string_view word = value.substr(0, blank);
  const std::string_view name = blank == std::string_view::npos ? std::string_view() : value.substr(blank + 1);
  for (const KindEntry& entry : kKinds) {
    if (entry.word != word || entry.named != (blank != std::string_view::npos)) continue;
    PrinterChoice choice{entry.kind, std::string(entry.kind == PrinterKind::kFile ? kPrinterFile : name)};
    if (entry.kind == PrinterKind::kDevice && !SafeDeviceName(name)) return std::nullopt;
    if ((entry.kind == PrinterKind::kCupsRaw || entry.kind == PrinterKind::kCupsPdf) && !SafeQueueName(name)) {
      return std::nullopt;
    }
    return choice;
  }
  return std::nullopt;
}

// The name of a "name=value" line; the whole line without "=".
std::string_view SettingName(std::string_view line) { return line.substr(0, line.find('=')); }

bool KnownSetting(std::string_view name) { return name == kPrinterSetting || name == kFormsPerJobSetting; }

// Takes one line of a setting this version knows; false with the reason.
bool TakeSetting(std::string_view line, UserSettings& settings, bool& printerGiven, bool& formsGiven,
                 std::string& error) {
  const std::string_view name = SettingName(line);
  const std::string_view value = line.substr(std::min(line.size(), name.size() + 1));
  bool& given = name == kPrinterSetting ? printerGiven : formsGiven;
  if (given || name.size() == line.size()) {
    error = "a setting is given twice or has no value: " + QuotedForMessage(line);
    return false;
  }
  given = true;
  if (name == kPrinterSetting) {
    const auto printer = ParsePrinter(value);
    if (!printer) error = "not a printer this program knows: " + QuotedForMessage(line);
    if (printer) settings.printer = *printer;
    return printer.has_value();
  }
  const auto forms = FormsPerJobFrom(value);
  if (!forms) error = "not a count of forms from 0 to 1000000: " + QuotedForMessage(line);
  if (forms) settings.formsPerJob = *forms;
  return forms.has_value();
}

// The lines of a settings text after its format line that this version does
// not know, each without its line end.
std::vector<std::string> OtherLines(std::string_view text) {
  std::vector<std::string> lines;
  const std::size_t formatEnd = text.find('\n');
  text.remove_prefix(formatEnd == std::string_view::npos ? text.size() : formatEnd + 1);
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    if (!KnownSetting(SettingName(line))) lines.emplace_back(line);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
  return lines;
}

// What reading the settings file found. A file that is not regular (a FIFO
// would keep the reader waiting) is not read.
enum class SettingsFound { kNone, kRead, kTooLong, kUnreadable };

SettingsFound ReadSettingsFile(const std::string& path, std::string& text, std::string& error) {
  const int fd = OpenRegularForReading(path);
  if (fd < 0) {
    if (errno == ENOENT) return SettingsFound::kNone;
    error = errno == EINVAL || errno == EISDIR ? "not a regular file" : std::strerror(errno);
    return SettingsFound::kUnreadable;
  }
  text.assign(kLongestSettings + 1, '\0');
  std::size_t got = 0;
  while (got < text.size()) {
    const ssize_t n = read(fd, text.data() + got, text.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) error = std::strerror(errno);
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  close(fd);
  text.resize(got);
  if (!error.empty()) return SettingsFound::kUnreadable;
  return got > kLongestSettings ? SettingsFound::kTooLong : SettingsFound::kRead;
}

// A settings file of this program, damaged or not, or an empty one: only
// such a file takes a new choice.
bool IsSettingsText(std::string_view text) { return text.empty() || text.substr(0, text.find('\n')) == kFormat; }

}  // namespace

std::optional<int> FormsPerJobFrom(std::string_view text) {
  if (text.empty() || text.size() > 7) return std::nullopt;
  int count = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    count = count * 10 + (c - '0');
  }
  if (count > kMostFormsPerJob) return std::nullopt;
  return count;
}

PrinterChoice ChoiceFromTarget(std::string_view target) {
  if (!target.empty() && target.front() == '|') return {PrinterKind::kCommand, std::string(target)};
  return {PrinterKind::kFile, std::string(target)};
}

std::optional<PrinterChoice> ChoiceFromSpec(std::string_view spec) {
  if (spec.empty()) return std::nullopt;
  const std::size_t colon = spec.find(':');
  const std::string_view word = spec.substr(0, colon);
  for (const KindEntry& entry : kKinds) {
    if (entry.word != word) continue;
    if (colon == std::string_view::npos) return ParsePrinter(word);
    return ParsePrinter(std::string(word) + " " + std::string(spec.substr(colon + 1)));
  }
  return PrinterChoice{PrinterKind::kFile, std::string(spec)};
}

std::string ChoiceText(const PrinterChoice& choice, std::size_t width) {
  const KindEntry* entry = EntryOf(choice.kind);
  std::string text =
      entry == nullptr ? choice.name : std::string(entry->shownBefore) + (entry->named ? choice.name : "");
  text.resize(PrefixBytes(text, width));
  return text;
}

std::string UserSettingsPath() { return BaseDirectory("XDG_CONFIG_HOME", ".config") + "/quodline/settings"; }

std::string UserStateDirectory() { return BaseDirectory("XDG_STATE_HOME", ".local/state") + "/quodline"; }

// The forms per job are written only when set, so that the file of a run
// that never cut a job reads as before.
std::string FormatUserSettings(const UserSettings& settings) {
  const KindEntry* entry = EntryOf(settings.printer.kind);
  std::string value = entry == nullptr ? std::string("file") : std::string(entry->word);
  if (entry != nullptr && entry->named) value += " " + settings.printer.name;
  std::string text = std::string(kFormat) + "\n" + std::string(kPrinterSetting) + "=" + value + "\n";
  if (settings.formsPerJob > 0) {
    text += std::string(kFormsPerJobSetting) + "=" + std::to_string(settings.formsPerJob) + "\n";
  }
  for (const std::string& line : settings.otherLines) text += line + "\n";
  return text;
}

std::optional<UserSettings> ParseUserSettings(std::string_view text, std::string& error) {
  error = "not a quodline settings file";
  const std::size_t first = text.find('\n');
  if (first == std::string_view::npos || text.substr(0, first) != kFormat) return std::nullopt;
  text.remove_prefix(first + 1);
  UserSettings settings;
  bool printerGiven = false, formsGiven = false;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    if (end == std::string_view::npos) return std::nullopt;
    if (!KnownSetting(SettingName(line))) {
      settings.otherLines.emplace_back(line);
    } else if (!TakeSetting(line, settings, printerGiven, formsGiven, error)) {
      return std::nullopt;
    }
    text.remove_prefix(end + 1);
  }
  error.clear();
  return settings;
}

UserSettings LoadUserSettings(std::string& warning) {
  warning.clear();
  const std::string path = UserSettingsPath();
  std::string text;
  std::string error;
  switch (ReadSettingsFile(path, text, error)) {
    case SettingsFound::kNone:
      return {};
    case SettingsFound::kRead:
      if (const auto settings = ParseUserSettings(text, error)) return *settings;
      break;
    case SettingsFound::kTooLong:
      error = "not a quodline settings file";
      break;
    case SettingsFound::kUnreadable:
      break;
  }
  warning = QuotedForMessage(path) + ": " + error + "; the printer is the printer file LPT1.PRN";
  return {};
}

bool SaveUserSettings(const UserSettings& settings, std::string& error) {
  const std::string path = UserSettingsPath();
  std::error_code made;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), made);
  const auto target = FinalLinkTarget(path);
  if (!target) {
    error = QuotedForMessage(path) + ": " + std::strerror(ELOOP);
    return false;
  }
  // Another program's file by this name is left as it is.
  std::string text;
  const SettingsFound found = ReadSettingsFile(*target, text, error);
  if (found == SettingsFound::kUnreadable || (found != SettingsFound::kNone && !IsSettingsText(text))) {
    if (found != SettingsFound::kUnreadable) error = "not a quodline settings file";
    error = QuotedForMessage(path) + ": " + error;
    return false;
  }
  // A later version's settings in the file are kept, not this run's copy.
  UserSettings saved = settings;
  saved.otherLines = found == SettingsFound::kRead ? OtherLines(text) : std::vector<std::string>{};
  text = FormatUserSettings(saved);
  const ReplaceResult result =
      ReplaceFile(*target, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), {});
  if (result.Done()) return true;
  error = QuotedForMessage(path) + ": " + std::strerror(result.error);
  return false;
}

}  // namespace platform
