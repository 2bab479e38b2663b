#pragma once
// Helpers for the printing tests: a headless machine with the program state
// set up as start-up leaves it, and the pieces of hand-built printer streams.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/control_record.h"
#include "common/program_state.h"
#include "common/screen_toolkit.h"
#include "platform/program_exit.h"
#include "printing/print_jobs.h"
#include "printing/style_tables.h"
#include "support/test_support.h"

namespace print_test {

inline const std::string kCrLf = "\r\n";
inline const std::string kBandSpacing = "\x1b\x31";
inline const std::string kPlain = "\x1b\x48\x1b\x46\x1b\x57\x30";
inline const std::string kCompressedOn = "\x1b\x0f";
inline const std::string kDc2 = "\x12";
inline const std::string kFormFeed = "\x0c";
// 1/6-inch spacing, then a form of 66 lines: an 11-inch sheet.
inline const std::string kSheetForm = "\x1b\x32\x1b\x43\x42";

// ESC "L" 200 0 and the 200 column bytes: the given (column, value) pairs,
// 1-based, and 0 everywhere else.
inline std::string Band(std::initializer_list<std::pair<int, int>> dots = {}) {
  std::string columns(200, '\0');
  for (const auto& [column, value] : dots) columns[static_cast<std::size_t>(column - 1)] = static_cast<char>(value);
  return std::string("\x1b\x4c\xc8\x00", 4) + columns;
}

inline std::string Blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

using testing_support::Repeat;

// Each text followed by a line end.
inline std::string Lines(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + kCrLf;
  return out;
}

// A logo of n bands in which band k has one dot in column k of its top line.
inline std::string SteppedLogo(int bands) {
  std::vector<std::string> lines;
  for (int k = 1; k <= bands; ++k) {
    lines.push_back(std::string(static_cast<std::size_t>(k - 1), ' ') + "#");
    for (int i = 0; i < 6; ++i) lines.push_back("");
  }
  return Lines(lines);
}

// Band k of SteppedLogo.
inline std::string SteppedBand(int k) { return Band({{k, 64}}); }

// Compares two printer streams and, when they differ, shows where: the
// offset and a few bytes of each around it, in hex.
inline ::testing::AssertionResult SameStream(const std::string& actual, const std::string& expected) {
  if (actual == expected) return ::testing::AssertionSuccess();
  std::size_t at = 0;
  while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
  const auto hex = [at](const std::string& s) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    const std::size_t from = at < 8 ? 0 : at - 8;
    for (std::size_t i = from; i < s.size() && i < at + 24; ++i) {
      if (i == at) out += "| ";
      const auto b = static_cast<unsigned char>(s[i]);
      out += kDigits[b >> 4];
      out += kDigits[b & 15];
      out += ' ';
    }
    return out;
  };
  return ::testing::AssertionFailure() << "streams differ at byte " << at << " (sizes " << actual.size() << " and "
                                       << expected.size() << ")\n  actual:   " << hex(actual)
                                       << "\n  expected: " << hex(expected);
}

// A headless PC in a fresh directory and the program state after start-up:
// the defaults, colour windows, the style tables, the printer flushed before
// every wait, and the "Printer ERROR" box installed. Set record, write the
// data files, then Start with the keys the run will type.
struct Rig {
  testing_support::TempDir dir;
  common::ControlRecord record;
  std::unique_ptr<platform::PC> pc;
  std::unique_ptr<common::ProgramState> state;
  printing::PrintJobState jobs;

  Rig() {
    common::SetDefaults(record);
    record.DisplayKind.Set("C");
  }

  common::ProgramState& Start(std::string keys = "", const std::string& printerTarget = "",
                              int stallLimitMs = platform::PrinterPort::kStallLimitMs) {
    pc = testing_support::HeadlessPC(dir, std::move(keys));
    if (!printerTarget.empty()) pc->printer = std::make_unique<platform::PrinterPort>(printerTarget, stallLimitMs);
    state = std::make_unique<common::ProgramState>(*pc);
    state->record = record;
    state->styles = printing::BuildStyleTables();
    common::ResetWindowStack(*state);
    state->console.SetBeforeWait([s = state.get()] { s->printer.Flush(); });
    printing::InstallPrinterRefusalBox(*state);
    return *state;
  }

  // Everything sent so far, as the printer received it.
  std::string Printed() {
    state->printer.Flush();
    return dir.Exists("LPT1.PRN") ? dir.Read("LPT1.PRN") : std::string();
  }

  bool KeysLeft() { return pc->keyboard->KeyWaiting(); }

  std::string Screen() const { return testing_support::ScreenText(*pc); }
};

using testing_support::ControlFileBytes;

// Runs f until the keys run out; the screen then shows what the program
// waited at.
template <typename F>
bool RunsOutOfKeys(F&& f) {
  try {
    f();
  } catch (const platform::ProgramExit& exit) {
    return exit.code == 3;
  }
  return false;
}

}  // namespace print_test
