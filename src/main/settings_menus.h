#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace common {
struct ProgramState;
struct ControlRecord;
}  // namespace common

namespace mainprog {

// Main-menu option 5: the Program Variables menu and its save prompt.
void ProgramVariablesMenu(common::ProgramState& state);

// The settings menus that Program Variables leads to.
void DataFileMenu(common::ProgramState& state);
void PrinterMenu(common::ProgramState& state);
void LetterheadMenu(common::ProgramState& state);
void EnvelopeMenu(common::ProgramState& state);
void LabelMenu(common::ProgramState& state);

// The blue "Change Program Defaults" box in which new values are typed; the
// cursor waits on its second row for the prompt. The caller closes it.
void EntryBox(common::ProgramState& state);

// Numeric entry in the entry box: the prompt is written again, on the next
// line, until the typed text converts completely and lies in the range.
std::int16_t EnterWholeNumber(common::ProgramState& state, std::string_view prompt, std::int16_t lowest,
                              std::int16_t highest);
// Numeric entry of one of the record's counts, within its range
// (common::CountRanges).
void EnterCount(common::ProgramState& state, std::string_view prompt, std::int16_t common::ControlRecord::*field);
// A size in inches from lowest up to below 12, cut to eighths once accepted.
double EnterSize(common::ProgramState& state, std::string_view prompt, double lowest);

// One line of a settings menu: a text at a window row, and optionally the
// current value behind it and a text after that. Writing a value may put a
// setting back into its range first (the print styles). A value that is not
// the control file's (the printer) comes from the program's state instead.
struct MenuLine {
  int row;
  std::string_view text;
  std::string (*value)(common::ControlRecord&) = nullptr;
  std::string_view after = {};
  std::string (*stateValue)(common::ProgramState&) = nullptr;
};

// What an entry of a settings menu does.
struct MenuAction {
  char entry;
  void (*run)(common::ProgramState&);
};

// A settings menu window (columns 1 to 79, rows 1 to 20): drawn afresh after
// every entry until the entry is "0". The last line is the prompt.
void RunSettingsMenu(common::ProgramState& state, std::string_view title, std::span<const MenuLine> lines,
                     std::span<const MenuAction> actions);

// Writes the lines, each at its row, leaving the cursor behind the last.
void WriteMenuLines(common::ProgramState& state, std::span<const MenuLine> lines);

// A menu entry: one line, of which only the first character counts.
std::string ReadMenuEntry(common::ProgramState& state);

// An integer right-aligned in a field of the width (a longer one whole).
std::string Wide(long value, int width);
// A text right-aligned in a field of the width (a longer one whole).
std::string Wide(std::string_view text, std::size_t width);
// A size in inches with three decimals, at least two characters wide.
std::string Inches(double value);

}  // namespace mainprog
