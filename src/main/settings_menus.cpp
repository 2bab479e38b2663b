/*
 * Runs the settings menus and the entry of new values for them. ProgramVariablesMenu and
 * RunSettingsMenu share one cycle: clear the window, draw the lines, read an entry of at most one
 * character and let RunAction call the function the menu's table holds for it, until the entry is
 * "0". EnterWholeNumber and EnterSize keep asking until a value fits, and EnterCount stores its
 * result in state.record. Leaving ProgramVariablesMenu leads to the save prompt if
 * state.ControlFileReady is set. Each window opened here is closed by the function that opened it
 * or, for EntryBox, by its caller.
 */
#include "main/settings_menus.h"

#include <cstdio>

#include "common/control_file.h"
#include "common/logo_pattern.h"
#include "common/program_state.h"
#include "main/numeric_entry.h"

namespace mainprog {
namespace {

using namespace platform::colours;
constexpr std::size_t kEntryLength = 1;
// The longest number that can be typed: "32767" or "8.125" just fits, and ReadLn ignores further
// characters.
constexpr std::size_t kNumberLength = 5;
constexpr double kSizeLimit = 12;
constexpr int kMenuPauseMs = 1000;
constexpr int kSavedNoticeMs = 1500;
// The main-menu entry that led here; the main menu goes on as after any option.
constexpr char kSettingsChoice = '5';

// clang-format off
constexpr MenuLine kProgramVariablesLines[] = {
    {3, "               1. Data File Options"},
    {4, "               2. Printer and Print Style Options"},
    {5, "               3. Letterhead Options"},
    {6, "               4. Envelope/Index Card Options"},
    {7, "               5. Label Options"},
    {10, "               0. Return to Main Menu"},
    {12, "      Select Item Number: "},
};
// clang-format on

constexpr MenuAction kProgramVariablesActions[] = {
    {'1', DataFileMenu}, {'2', PrinterMenu}, {'3', LetterheadMenu}, {'4', EnvelopeMenu}, {'5', LabelMenu},
};

// An empty entry (Enter alone) or a character without a table row does nothing, so the menu is
// simply drawn again. The search goes on after a match, so a character listed twice would run both
// actions.
void RunAction(common::ProgramState& state, std::span<const MenuAction> actions, const std::string& entry) {
  if (entry.size() != 1) return;
  for (const MenuAction& action : actions) {
    if (action.entry == entry[0]) action.run(state);
  }
}

// On the way out the logo file is looked for, and a missing one reported;
// the main menu then says what helps.
void CheckLogoFile(common::ProgramState& state) {
  common::OpenPatternFile(state);
  // A file that was found is open at this point, and only its presence matters here.
  if (state.FileFound) state.patternFile.Close();
}

void OfferToSave(common::ProgramState& state) {
  platform::Console& console = state.console;
  EntryBox(state);
  console.WriteLn();
  console.Write(" Save the new defaults to disk (y or n)? ");
  state.MenuChoice = console.ReadLn(kEntryLength);
  // The file is written only after a yes, and the notice appears only if SaveControlFile returns
  // true. An empty answer counts as no.
  if ((state.MenuChoice == "y" || state.MenuChoice == "Y") && common::SaveControlFile(state)) {
    console.ClrScr();
    console.WriteLn();
    console.Write("   The new defaults have been saved on disk");
    console.Delay(kSavedNoticeMs);
  }
  common::CloseWindow(state);
  // The answer must not be taken for a main-menu entry ("0" would end the program).
  state.MenuChoice = kSettingsChoice;
}

}  // namespace

void ProgramVariablesMenu(common::ProgramState& state) {
  platform::Console& console = state.console;
  common::OpenWindow(state, 3, 3, 76, 17, kYellow, kBlack, "Program Variables");
  for (;;) {
    console.ClrScr();
    console.TextColor(kYellow);
    WriteMenuLines(state, kProgramVariablesLines);
    console.Delay(kMenuPauseMs);
    const std::string entry = ReadMenuEntry(state);
    // "0" is caught before RunAction here, while RunSettingsMenu passes it on and tests it
    // afterwards.
    if (entry == "0") {
      CheckLogoFile(state);
      break;
    }
    RunAction(state, kProgramVariablesActions, entry);
  }
  // The prompt's box opens and closes on top of the menu window, which is closed last.
  if (state.ControlFileReady) OfferToSave(state);
  common::CloseWindow(state);
}

void EntryBox(common::ProgramState& state) {
  common::OpenWindow(state, 5, 11, 65, 14, kWhite, kBlue, "Change Program Defaults");
  state.console.GotoXY(1, 2);
}

// ReadLn ends each try on a new line, where the prompt is then repeated. Both limits are accepted
// values; with lowest above highest the loop could never end.
std::int16_t EnterWholeNumber(common::ProgramState& state, std::string_view prompt, std::int16_t lowest,
                              std::int16_t highest) {
  EntryBox(state);
  std::optional<std::int16_t> value;
  do {
    state.console.Write(prompt);
    value = ParseWholeNumber(state.console.ReadLn(kNumberLength));
  } while (!value || *value < lowest || *value > highest);
  common::CloseWindow(state);
  return *value;
}

// The member pointer selects both the range and the field to store in, so the two cannot get out
// of step.
void EnterCount(common::ProgramState& state, std::string_view prompt, std::int16_t common::ControlRecord::*field) {
  const common::CountRange& range = common::RangeOf(field);
  state.record.*field = EnterWholeNumber(state, prompt, range.lowest, range.highest);
}

double EnterSize(common::ProgramState& state, std::string_view prompt, double lowest) {
  EntryBox(state);
  std::optional<double> value;
  do {
    state.console.Write(prompt);
    // The limits are tested against the typed value, before it is cut: 11.9 passes, 12 is asked
    // for again.
    value = ParseSize(state.console.ReadLn(kNumberLength));
  } while (!value || *value < lowest || *value >= kSizeLimit);
  common::CloseWindow(state);
  return CutToEighths(*value);
}

void WriteMenuLines(common::ProgramState& state, std::span<const MenuLine> lines) {
  platform::Console& console = state.console;
  for (const MenuLine& line : lines) {
    console.GotoXY(1, line.row);
    console.Write(line.text);
    // Both sources are optional and tested separately; the text in after follows directly, since
    // the cursor is not moved in between.
    if (line.value) console.Write(line.value(state.record));
    if (line.stateValue) console.Write(line.stateValue(state));
    console.Write(line.after);
  }
}

std::string ReadMenuEntry(common::ProgramState& state) { return state.console.ReadLn(kEntryLength); }

void RunSettingsMenu(common::ProgramState& state, std::string_view title, std::span<const MenuLine> lines,
                     std::span<const MenuAction> actions) {
  common::OpenWindow(state, 1, 1, 79, 20, kYellow, kBlack, title);
  std::string entry;
  do {
    state.console.ClrScr();
    WriteMenuLines(state, lines);
    entry = ReadMenuEntry(state);
    RunAction(state, actions, entry);
    // An action may leave another text colour behind, and the next pass draws the lines in the
    // current one.
    state.console.TextColor(kYellow);
  } while (entry != "0");
  common::CloseWindow(state);
}

std::string Wide(long value, int width) {
  // Room for the 20 characters of the longest 64-bit number; a width above 31 would be cut off by
  // snprintf. Wide(42, 5) gives three spaces and "42".
  char text[32];
  std::snprintf(text, sizeof text, "%*ld", width, value);
  return text;
}

std::string Wide(std::string_view text, std::size_t width) {
  // The sizes are compared first because the subtraction is unsigned and would wrap around for a
  // text longer than the width.
  return text.size() >= width ? std::string(text) : std::string(width - text.size(), ' ') + std::string(text);
}

std::string Inches(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%2.3f", value);
  return text;
}

}  // namespace mainprog
