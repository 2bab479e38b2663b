/*
 * Describes the data file menu and the printer menu as tables that RunSettingsMenu works through.
 * A line table gives each row its text and a function that makes the value shown from the control
 * record; an action table ties a key to the function that changes the record. Functions that ask
 * for typed input open a box with EntryBox and close it with CloseWindow on each way out. Drawing
 * is not free of effects: the style rows correct the record while they make their text, and the
 * actions for the styles count on it.
 */
#include <cctype>

#include "common/logo_pattern.h"
#include "common/program_state.h"
#include "main/printer_list.h"
#include "main/settings_menus.h"

namespace mainprog {
namespace {

using common::ControlRecord;
using common::ProgramState;

using namespace platform::colours;
// Also the limit for typing a name, equal to the 30 characters that the ShortString fields of
// NameItem hold.
constexpr std::size_t kNameLength = 30;
constexpr std::size_t kDirectoryLength = 20;
// 30 columns for a name plus 4 for an extension such as .PTN, so the " - " of item 8 lines up with
// that of the items above it.
constexpr std::size_t kTextNameColumns = 34;
// Capitals only: EnterDrive converts the typed letter before it searches here.
constexpr std::string_view kDriveLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// ---- Data File Variables

std::string NameIn30(std::string_view name) { return Wide(name, kNameLength); }

// Items 3 to 7 show a fixed extension behind the name. Item 8 shows the stored name as it is, so
// its extension has to be typed with it.
constexpr MenuLine kDataFileLines[] = {
    {2, " 1. Default Disk Drive      - ", [](ControlRecord& r) { return r.Drive.Get(); }},
    {3, " 2. Default Directory       - ", [](ControlRecord& r) { return r.Directory.Get(); }},
    {5, " 3.", [](ControlRecord& r) { return NameIn30(r.PatternName.Get()); },
     ".PTN - Contains Letterhead Logo Pattern"},
    {6, " 4.", [](ControlRecord& r) { return NameIn30(r.AddressName.Get()); },
     ".ADR - Contains the Letterhead Address"},
    {7, " 5.", [](ControlRecord& r) { return NameIn30(r.EnvelopeName.Get()); },
     ".ENV - Contains Envelope Return Address"},
    {8, " 6.", [](ControlRecord& r) { return NameIn30(r.LabelName.Get()); },
     ".LBL - Contains the Data Printed on Label"},
    {9, " 7.", [](ControlRecord& r) { return NameIn30(r.MergeName.Get()); }, ".MRG - File of Envelope Merge Addresses"},
    {10, " 8.", [](ControlRecord& r) { return Wide(r.TextName.Get(), kTextNameColumns); },
     " - File of Text to Print on Letterhead"},
    {12, " 0. Return to the Previous Menu"},
    {14, "      Select Item Number: "},
};

// The file names that are typed without any check.
struct NameItem {
  std::string_view prompt;
  // A pointer to the member, so that one EnterName serves five fields of the record.
  common::ShortString<30> ControlRecord::*field;
};

// An empty entry leaves the prompt and keeps the name.
void EnterName(ProgramState& state, const NameItem& item) {
  EntryBox(state);
  state.console.Write(item.prompt);
  const std::string typed = state.console.ReadLn(kNameLength);
  if (!typed.empty()) (state.record.*item.field).Set(typed);
  common::CloseWindow(state);
}

constexpr NameItem kAddressItem{"Enter New Address File Name: ", &ControlRecord::AddressName};
constexpr NameItem kEnvelopeItem{"Enter New Envelope File Name: ", &ControlRecord::EnvelopeName};
constexpr NameItem kLabelItem{"Enter New Label Data File Name: ", &ControlRecord::LabelName};
constexpr NameItem kMergeItem{"Enter New Envelope Address Merge File Name: ", &ControlRecord::MergeName};
constexpr NameItem kTextItem{"Enter New Text File Name: ", &ControlRecord::TextName};

// A blank takes the drive away; an empty line is neither a letter nor a
// blank, so it asks again.
void EnterDrive(ProgramState& state) {
  platform::Console& console = state.console;
  EntryBox(state);
  char letter = 0;
  do {
    console.Write("Enter Disk Drive letter (A - Z) or blank: ");
    const std::string typed = console.ReadLn(1);
    console.ClrScr();
    // The carriage return stands for an empty line: it is neither a blank nor in kDriveLetters, so
    // the loop asks again. It also keeps typed[0] from being read when there is none. The cast to
    // unsigned char is needed because toupper is undefined for negative values.
    letter = typed.empty() ? '\r' : static_cast<char>(std::toupper(static_cast<unsigned char>(typed[0])));
  } while (letter != ' ' && kDriveLetters.find(letter) == std::string_view::npos);
  // Typing c stores "C:"; a blank stores an empty string.
  state.record.Drive.Set(letter == ' ' ? std::string() : std::string(1, letter) + ":");
  common::CloseWindow(state);
}

// The check matters: resize on a shorter text would lengthen it with null characters.
std::string Cut(std::string text, std::size_t limit) {
  if (text.size() > limit) text.resize(limit);
  return text;
}

// The directory is kept with a leading and a trailing backslash; what is
// left of an empty or blank entry means no directory.
std::string NormalisedDirectory(std::string typed) {
  if (typed.empty() || typed.front() != '\\') typed = Cut("\\" + typed, kDirectoryLength);
  if (typed.back() != '\\') typed = Cut(typed + "\\", kDirectoryLength);
  // An empty entry has become a single backslash by now, and a single blank has become a blank
  // between two backslashes.
  if (typed == "\\" || typed == "\\ " || typed == "\\ \\") typed.clear();
  return typed;
}

void EnterDirectory(ProgramState& state) {
  EntryBox(state);
  state.console.Write("Enter the Data Disk Path Name: ");
  // Unlike the file names, an empty entry is stored here too: it takes the directory away.
  state.record.Directory.Set(NormalisedDirectory(state.console.ReadLn(kDirectoryLength)));
  common::CloseWindow(state);
}

// Only a name whose logo file exists is taken; the other base names may
// follow it. An empty entry leaves the prompt and keeps the name.
void EnterPatternName(ProgramState& state) {
  platform::Console& console = state.console;
  ControlRecord& r = state.record;
  // Each try below overwrites the name in the record, so the old one must be saved before the loop
  // for an empty entry to bring it back.
  const std::string oldName = r.PatternName.Get();
  EntryBox(state);
  do {
    console.Write("Enter New Pattern File Name: ");
    const std::string typed = console.ReadLn(kNameLength);
    if (typed.empty()) {
      r.PatternName.Set(oldName);
      common::CloseWindow(state);
      return;
    }
    // Stored before it is known to be good, because OpenPatternFile is given only the state and no
    // name.
    r.PatternName.Set(typed);
    common::OpenPatternFile(state);
    // Sets the colour for what is written next in the box, either the same prompt again or the
    // question below.
    console.TextColor(kWhite);
  } while (!state.FileFound);
  console.TextBackground(kRed);
  console.ClrScr();
  const std::string name = r.PatternName.Get();
  console.Write("Change ALL file names to " + name + " ? (y/n): ");
  const std::string answer = console.ReadLn(1);
  // Any other answer, an empty one included, changes the pattern name alone.
  if (answer == "y" || answer == "Y") common::SetAllDataNames(r, name, ".TXT");
  common::CloseWindow(state);
  // The search left the logo file open when it found it; only its existence mattered here.
  state.patternFile.Close();
}

constexpr MenuAction kDataFileActions[] = {
    {'1', EnterDrive},
    {'2', EnterDirectory},
    {'3', EnterPatternName},
    {'4', [](ProgramState& s) { EnterName(s, kAddressItem); }},
    {'5', [](ProgramState& s) { EnterName(s, kEnvelopeItem); }},
    {'6', [](ProgramState& s) { EnterName(s, kLabelItem); }},
    {'7', [](ProgramState& s) { EnterName(s, kMergeItem); }},
    {'8', [](ProgramState& s) { EnterName(s, kTextItem); }},
};

// ---- Printer Variables

struct StyleName {
  // The number kept in the record. It has a meaning only together with its list: 3 is Elite in
  // kStyleNames but Miniature in kReturnStyleNames.
  std::int16_t code;
  std::string_view text;
  bool fx85Only;
};

// The first entry must be printable on both printer types, since NormalisedStyle falls back on it
// without a check.
constexpr StyleName kStyleNames[] = {
    {1, "Compressed", false}, {2, "Normal", false}, {3, "Elite", true}, {4, "Italics", true}, {5, "NLQ", true},
};
// The return address prints Miniature on both printer types.
constexpr StyleName kReturnStyleNames[] = {
    {1, "Compressed", false}, {2, "Normal", false}, {3, "Miniature", false}, {4, "Italics", true}, {5, "NLQ", true},
};

// A style that the printer type cannot print, or no style at all, becomes
// Compressed.
std::string NormalisedStyle(std::int16_t& style, std::uint8_t printerType, std::span<const StyleName> names) {
  // Writes the correction through the reference into the record. With printer type 0, style 3 of
  // kStyleNames is Elite, which needs the FX-85, so it becomes 1; in kReturnStyleNames the same 3
  // stays Miniature. A 6, one past the end, becomes 1 on either type. Going back to the FX-85 does
  // not restore a style replaced this way.
  for (const StyleName& name : names) {
    if (name.code == style && (!name.fx85Only || printerType != 0)) return std::string(name.text);
  }
  style = names.front().code;
  return std::string(names.front().text);
}

constexpr std::string_view kResetModeNames[] = {"Never", "Beginning", "End", "Begin & End"};

std::string ResetModeName(std::uint8_t mode) {
  // A mode outside 0 to 3 shows as an empty value; the next step by NextResetMode brings it back
  // to 0.
  return mode < std::size(kResetModeNames) ? std::string(kResetModeNames[mode]) : std::string();
}

std::uint8_t NextResetMode(std::uint8_t mode) { return mode >= 3 ? 0 : static_cast<std::uint8_t>(mode + 1); }

// The printer's character tables in the order the entry steps through them,
// each within the value field's 19 columns. The last four sets came with
// printers later than the FX class.
constexpr std::string_view kCharacterTableNames[] = {
    "PC code page 437",
    "USA",
    "France",
    "Germany",
    "UK",
    "Denmark I",
    "Sweden",
    "Italy",
    "Spain I",
    "Japan",
    "Norway (not FX)",
    "Denmark II (not FX)",
    "Spain II (not FX)",
    "Latin Am. (not FX)",
    "ASCII only",
};
// The names are found by the number of the table, so a table added before Ascii without a name
// here stops the build.
static_assert(std::size(kCharacterTableNames) == static_cast<std::size_t>(common::CharacterTable::Ascii) + 1);

std::string CharacterTableName(ControlRecord& r) {
  // The index is not checked here: ReadSpareSettings has to give a table no higher than Ascii.
  return std::string(kCharacterTableNames[static_cast<std::size_t>(common::ReadSpareSettings(r).Table)]);
}

void NextCharacterTable(ControlRecord& r) {
  common::SpareSettings settings = common::ReadSpareSettings(r);
  // Steps round: from Ascii, number 14 of 15 names, (14 + 1) % 15 leads back to 0, code page 437.
  const auto next = (static_cast<std::size_t>(settings.Table) + 1) % std::size(kCharacterTableNames);
  settings.Table = common::CharacterTable{static_cast<std::uint8_t>(next)};
  // The whole set is read, changed and written back, so the label source kept in it survives.
  common::WriteSpareSettings(r, settings);
}

// Both printer type texts are nine characters wide. Item 9 has no function on the record: its
// value comes from PrinterRowValue, which needs the whole program state.
constexpr MenuLine kPrinterLines[] = {
    {4, "   1. Printer type (IBM/Epson or Epson FX-85/286)      -  ",
     [](ControlRecord& r) { return std::string(r.PrinterType != 0 ? "FX-85    " : "IBM/Epson"); }},
    {5, "   2. Program will Reset Printer                       -  ",
     [](ControlRecord& r) { return ResetModeName(r.ResetMode); }},
    {6, "   3. Letterhead Address Print Style                   -  ",
     [](ControlRecord& r) { return NormalisedStyle(r.AddressStyle, r.PrinterType, kStyleNames); }},
    {7, "   4. Envelope Return Address Print Style              -  ",
     [](ControlRecord& r) { return NormalisedStyle(r.ReturnStyle, r.PrinterType, kReturnStyleNames); }},
    {8, "   5. Envelope Mailing Address Print Style             -  ",
     [](ControlRecord& r) { return NormalisedStyle(r.MailStyle, r.PrinterType, kStyleNames); }},
    {9, "   6. Text Print Style                                 -  ",
     [](ControlRecord& r) { return NormalisedStyle(r.TextStyle, r.PrinterType, kStyleNames); }},
    {10, "   7. Label Information Print Style                    -  ",
     [](ControlRecord& r) { return NormalisedStyle(r.LabelStyle, r.PrinterType, kStyleNames); }},
    {11, "   8. Printer Character Table                          -  ", CharacterTableName},
    {12, "   9. Printer                                          -  ", nullptr, {}, PrinterRowValue},
    {13, "   0. Return to Previous Menu"},
    {15, "         Select Item Number: "},
};

// The keys must match the item numbers in the texts of kPrinterLines; nothing else ties the two
// tables together.
constexpr MenuAction kPrinterActions[] = {
    {'1', [](ProgramState& s) { s.record.PrinterType = s.record.PrinterType == 0 ? 1 : 0; }},
    {'2', [](ProgramState& s) { s.record.ResetMode = NextResetMode(s.record.ResetMode); }},
    // A style goes one further; the next drawing brings it back to 1 past the end.
    {'3', [](ProgramState& s) { ++s.record.AddressStyle; }},
    {'4', [](ProgramState& s) { ++s.record.ReturnStyle; }},
    {'5', [](ProgramState& s) { ++s.record.MailStyle; }},
    {'6', [](ProgramState& s) { ++s.record.TextStyle; }},
    {'7', [](ProgramState& s) { ++s.record.LabelStyle; }},
    {'8', [](ProgramState& s) { NextCharacterTable(s.record); }},
    {'9', ChoosePrinter},
};

}  // namespace

void DataFileMenu(ProgramState& state) {
  RunSettingsMenu(state, "Data File Variables", kDataFileLines, kDataFileActions);
}

void PrinterMenu(ProgramState& state) { RunSettingsMenu(state, "Printer Variables", kPrinterLines, kPrinterActions); }

}  // namespace mainprog
