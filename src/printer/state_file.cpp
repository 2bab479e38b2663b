/*
 * Turns a PrinterState into lines of name=value text and back, and keeps that text in a locked
 * file from one run to the next. One table of settings drives both directions, so writing and
 * reading agree on names and units; the tab stops, being a list, are handled beside it. Open comes
 * first: it sets the path and takes the lock through whose descriptor Read then reads. Read sorts
 * what it finds into nothing yet, a foreign file, a damaged state or a usable one.
 */
#include "printer/state_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <span>
#include <thread>
#include <vector>

#include "platform/file_replace.h"
#include "platform/quoted_text.h"

namespace printer {
namespace {

constexpr std::string_view kFormat = "quodprint printer state 1";
constexpr std::int64_t kLineEnd = kLineStart + kLineLength;
// 65536 bytes. Read stops gathering once the text is longer than this, which bounds the memory a
// wrong path can cost.
constexpr std::size_t kLongestState = 1 << 16;

// One setting: its name, the values a printer can hold, and how it is read
// from and put into the state. The head's place down is kept from the top
// of its form.
struct Setting {
  std::string_view name;
  std::int64_t least, most;
  std::int64_t (*get)(const PrinterState&);
  // Gets a value that ParseLine has checked against least and most, both allowed, so the narrowing
  // casts and the cast to Script in the table lose nothing.
  void (*set)(PrinterState&, std::int64_t);
};

// The names are the keys in the file: renaming one, or narrowing its range, makes ParseState
// refuse files that were valid before. The order decides how FormatState writes, while reading
// takes the lines in any order. A setting without a line keeps its default from PrinterState.
// pageTouched and lowestDot have no row, so they come back as their defaults.
constexpr Setting kSettings[] = {
    {"form-length", 1, kLongestForm, [](const PrinterState& s) { return s.formLength; },
     [](PrinterState& s, std::int64_t v) { s.formLength = v; }},
    {"head-down", 0, kLongestForm - 1, [](const PrinterState& s) { return s.down - s.pageTop; },
     [](PrinterState& s, std::int64_t v) { s.down = v; }},
    {"head-across", kLineStart, kLineEnd, [](const PrinterState& s) { return s.across; },
     [](PrinterState& s, std::int64_t v) { s.across = v; }},
    {"left-margin", kLineStart, kLineEnd, [](const PrinterState& s) { return s.leftMargin; },
     [](PrinterState& s, std::int64_t v) { s.leftMargin = v; }},
    {"right-margin", kLineStart, kLineEnd, [](const PrinterState& s) { return s.rightMargin; },
     [](PrinterState& s, std::int64_t v) { s.rightMargin = v; }},
    {"spacing-216", 0, kWidestSpacing216, [](const PrinterState& s) -> std::int64_t { return s.spacing216; },
     [](PrinterState& s, std::int64_t v) { s.spacing216 = static_cast<int>(v); }},
    {"extra-space", 0, 255, [](const PrinterState& s) -> std::int64_t { return s.extraSpace; },
     [](PrinterState& s, std::int64_t v) { s.extraSpace = static_cast<int>(v); }},
    {"perforation-skip", 0, 255, [](const PrinterState& s) -> std::int64_t { return s.perforationSkip; },
     [](PrinterState& s, std::int64_t v) { s.perforationSkip = static_cast<int>(v); }},
    {"elite", 0, 1, [](const PrinterState& s) -> std::int64_t { return s.elite; },
     [](PrinterState& s, std::int64_t v) { s.elite = v != 0; }},
    {"condensed", 0, 1, [](const PrinterState& s) -> std::int64_t { return s.condensed; },
     [](PrinterState& s, std::int64_t v) { s.condensed = v != 0; }},
    {"double-width", 0, 1, [](const PrinterState& s) -> std::int64_t { return s.doubleWidth; },
     [](PrinterState& s, std::int64_t v) { s.doubleWidth = v != 0; }},
    {"double-width-line", 0, 1, [](const PrinterState& s) -> std::int64_t { return s.doubleWidthLine; },
     [](PrinterState& s, std::int64_t v) { s.doubleWidthLine = v != 0; }},
    {"emphasised", 0, 1, [](const PrinterState& s) -> std::int64_t { return s.emphasised; },
     [](PrinterState& s, std::int64_t v) { s.emphasised = v != 0; }},
    {"double-strike", 0, 1, [](const PrinterState& s) -> std::int64_t { return s.doubleStrike; },
     [](PrinterState& s, std::int64_t v) { s.doubleStrike = v != 0; }},
    {"italic", 0, 1, [](const PrinterState& s) -> std::int64_t { return s.italic; },
     [](PrinterState& s, std::int64_t v) { s.italic = v != 0; }},
    {"underline", 0, 1, [](const PrinterState& s) -> std::int64_t { return s.underline; },
     [](PrinterState& s, std::int64_t v) { s.underline = v != 0; }},
    {"letter-quality", 0, 1, [](const PrinterState& s) -> std::int64_t { return s.letterQuality; },
     [](PrinterState& s, std::int64_t v) { s.letterQuality = v != 0; }},
    {"script", 0, 2, [](const PrinterState& s) -> std::int64_t { return static_cast<int>(s.script); },
     [](PrinterState& s, std::int64_t v) { s.script = static_cast<Script>(v); }},
    {"top-bit", -1, 1, [](const PrinterState& s) -> std::int64_t { return s.topBit; },
     [](PrinterState& s, std::int64_t v) { s.topBit = static_cast<int>(v); }},
    {"image-mode-K", 0, 7, [](const PrinterState& s) -> std::int64_t { return s.imageModes[0]; },
     [](PrinterState& s, std::int64_t v) { s.imageModes[0] = static_cast<int>(v); }},
    {"image-mode-L", 0, 7, [](const PrinterState& s) -> std::int64_t { return s.imageModes[1]; },
     [](PrinterState& s, std::int64_t v) { s.imageModes[1] = static_cast<int>(v); }},
    {"image-mode-Y", 0, 7, [](const PrinterState& s) -> std::int64_t { return s.imageModes[2]; },
     [](PrinterState& s, std::int64_t v) { s.imageModes[2] = static_cast<int>(v); }},
    {"image-mode-Z", 0, 7, [](const PrinterState& s) -> std::int64_t { return s.imageModes[3]; },
     [](PrinterState& s, std::int64_t v) { s.imageModes[3] = static_cast<int>(v); }},
    {"graphics-table", 0, 1, [](const PrinterState& s) -> std::int64_t { return s.table == UpperHalfTable::kGraphics; },
     [](PrinterState& s, std::int64_t v) { s.table = v != 0 ? UpperHalfTable::kGraphics : UpperHalfTable::kItalic; }},
    {"international-set", 0, kInternationalSets - 1,
     [](const PrinterState& s) -> std::int64_t { return s.internationalSet; },
     [](PrinterState& s, std::int64_t v) { s.internationalSet = static_cast<int>(v); }},
    {"upper-controls-print", 0, 1, [](const PrinterState& s) -> std::int64_t { return s.upperControlsPrintable; },
     [](PrinterState& s, std::int64_t v) { s.upperControlsPrintable = v != 0; }},
};

constexpr std::string_view kTabs = "tabs";

// The whole text must be one decimal number. "-1" passes, which top-bit needs, while "", "+5", "
// 5", "5x" and a number too large for 64 bits give nullopt.
std::optional<std::int64_t> Number(std::string_view text) {
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

// Ascending stops from 1 to 255, as ESC "D" keeps them.
bool ParseTabs(std::string_view text, std::vector<int>& stops) {
  stops.clear();
  while (!text.empty()) {
    const std::size_t comma = text.find(',');
    const auto stop = Number(text.substr(0, comma));
    // Comparing with the stop before refuses duplicates too: "8,16" gives 8 and 16, but "8,8" and
    // "16,8" fail at the second number.
    if (!stop || *stop < 1 || *stop > 255 || (!stops.empty() && *stop <= stops.back())) return false;
    stops.push_back(static_cast<int>(*stop));
    text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
  }
  // An empty value skips the loop and means no stops, which is how FormatState writes an empty
  // list.
  return true;
}

// seen runs parallel to kSettings, so its size must match the table; it makes a setting given
// twice fail. After false the caller must drop state, since earlier lines may already have changed
// it.
bool ParseLine(std::string_view line, PrinterState& state, std::vector<bool>& seen) {
  const std::size_t equals = line.find('=');
  if (equals == std::string_view::npos) return false;
  const std::string_view name = line.substr(0, equals);
  const std::string_view value = line.substr(equals + 1);
  if (name == kTabs) return ParseTabs(value, state.tabStops);
  for (std::size_t i = 0; i < std::size(kSettings); ++i) {
    const Setting& setting = kSettings[i];
    if (setting.name != name) continue;
    const auto number = Number(value);
    if (!number || *number < setting.least || *number > setting.most || seen[i]) return false;
    setting.set(state, *number);
    seen[i] = true;
    return true;
  }
  return false;
}

// A line without the CR of a DOS line end, as a file written or copied
// there has it.
std::string_view WithoutCarriageReturn(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

// The first line names the format.
bool HasFormatLine(std::string_view text) { return WithoutCarriageReturn(text.substr(0, text.find('\n'))) == kFormat; }

}  // namespace

// The head's place is written relative to its form: with down 5000 and pageTop 4000 the line is
// head-down=1000. The closing newline is needed, as ParseState refuses a last line without one.
std::string FormatState(const PrinterState& state) {
  std::string text(kFormat);
  text += '\n';
  for (const Setting& setting : kSettings) {
    text += std::string(setting.name) + "=" + std::to_string(setting.get(state)) + "\n";
  }
  text += std::string(kTabs) + "=";
  for (std::size_t i = 0; i < state.tabStops.size(); ++i) {
    text += (i > 0 ? "," : "") + std::to_string(state.tabStops[i]);
  }
  return text + "\n";
}

// Works on a fresh PrinterState and copies it to the caller's after the last check, so on failure
// state is untouched and error says why.
bool ParseState(std::string_view text, PrinterState& state, std::string& error) {
  error = "not a quodprint printer state";
  const std::size_t first = text.find('\n');
  if (first == std::string_view::npos || WithoutCarriageReturn(text.substr(0, first)) != kFormat) return false;
  text.remove_prefix(first + 1);
  PrinterState read;
  std::vector<bool> seen(std::size(kSettings), false);
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    // A last line without its newline may have been cut short: extra-space=12 could be what is
    // left of extra-space=120, and both are in range.
    if (end == std::string_view::npos) return false;
    const std::string_view line = WithoutCarriageReturn(text.substr(0, end));
    if (!ParseLine(line, read, seen)) {
      error = "a setting is unknown or out of range: " + platform::QuotedForMessage(line);
      return false;
    }
    text.remove_prefix(end + 1);
  }
  // The table checks one value at a time; these rules join pairs. With form-length 100 a head-down
  // of 99 passes and 100 does not. They wait until the loop is over, as the lines may come in any
  // order.
  if (read.leftMargin >= read.rightMargin || read.down >= read.formLength) {
    error = "the margins or the head's place do not fit the form";
    return false;
  }
  read.pageTop = 0;
  state = read;
  error.clear();
  return true;
}

// A missing state file is made empty first, so that runs at the same time
// have a file to lock. What is there already is never opened for writing.
namespace {

// Another run's lock is looked at again every 50 ms until the wait is over.
platform::LockWait WaitAtMost(std::chrono::seconds wait) {
  // Fixed when the wait function is made and taken from the steady clock, so a change of the
  // system time does not alter the wait.
  const auto deadline = std::chrono::steady_clock::now() + wait;
  return [deadline] {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return true;
  };
}

}  // namespace

bool StateFile::Open(const std::string& path, std::string& error, std::optional<std::chrono::seconds> wait) {
  path_ = path;
  // O_EXCL does not follow a symbolic link, so the link is resolved first; a link to a file not
  // yet made then gets its file.
  if (const auto target = platform::FinalLinkTarget(path)) {
    const int made = open(target->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (made >= 0) {
      close(made);
    } else if (errno != EEXIST) {
      error = path + ": " + std::strerror(errno);
      return false;
    }
  }
  lock_.emplace(path, wait ? WaitAtMost(*wait) : platform::LockWait{});
  if (!lock_->Held() && lock_->GaveUp()) {
    error = path + ": still locked by another run after " + std::to_string(wait->count()) +
            " s (--lock-wait); nothing is printed";
    lock_.reset();
    return false;
  }
  // The state is written at the end of the run: a file that cannot take it
  // is said at the start.
  if (lock_->Held() && faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0) return true;
  error = path + ": " + (errno == EINVAL ? std::string("not a regular file") : std::strerror(errno));
  lock_.reset();
  return false;
}

// False means that reading failed. Otherwise the caller must look at found: state is filled for
// kState alone, while kNotState and kDamaged also return true, with the reason in error.
bool StateFile::Read(PrinterState& state, StateFound& found, std::string& error) {
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t got = read(lock_->Descriptor(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      error = path_ + ": " + std::strerror(errno);
      return false;
    }
    if (got == 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
    // Beyond this it is no state; its first line tells whose file it is.
    if (text.size() > kLongestState) break;
  }
  // The empty file that Open makes on a first run lands here and is no error.
  if (text.empty()) {
    found = StateFound::kNone;
    return true;
  }
  // Tested before the length, so a long foreign file counts as kNotState and not as a damaged
  // state.
  if (!HasFormatLine(text)) {
    found = StateFound::kNotState;
    error = path_ + ": not a quodprint printer state";
    return true;
  }
  if (text.size() <= kLongestState && ParseState(text, state, error)) {
    found = StateFound::kState;
    return true;
  }
  // ParseState was not run on text this long, which may be cut off, so the reason is set here.
  if (text.size() > kLongestState) error = "longer than any printer state";
  found = StateFound::kDamaged;
  error = path_ + ": " + error;
  return true;
}

bool StateFile::Write(const PrinterState& state, std::string& error) {
  const std::string text = FormatState(state);
  // The file a link points to is replaced, not the link itself, so the link stays in place.
  const auto target = platform::FinalLinkTarget(path_);
  if (!target) {
    error = path_ + ": " + std::strerror(ELOOP);
    return false;
  }
  const platform::ReplaceResult result =
      platform::ReplaceFile(*target, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), {});
  if (result.Done()) return true;
  error = path_ + ": " + std::strerror(result.error);
  return false;
}

}  // namespace printer
