/*
 * Describes the letterhead, envelope and label menus as pairs of tables for RunSettingsMenu: one
 * makes the rows from the control record, the other ties keys to changes of it. Numbers are typed,
 * yes/no settings flip at once, and the sources step to their next value. EnterCount is given the
 * field to change, while EnterSize returns a size that the action itself stores. The label source
 * is no field of its own but part of the spare settings, which are read and written as a whole.
 */
#include "common/program_state.h"
#include "main/settings_menus.h"

namespace mainprog {
namespace {

using common::ControlRecord;
using common::ProgramState;

// The smallest label the form length can be set to is one eighth of an
// inch: a smaller entry would be cut to nothing.
constexpr double kSmallestLabel = 0.125;

// ---- Letterhead Variables

constexpr MenuLine kLetterheadLines[] = {
    {4, "   1. Number of Pages of Letterhead to Print           -  ",
     [](ControlRecord& r) { return Wide(r.LetterheadCount, 3); }},
    {5, "   2. Print Text File after Printing Logo?             -    ",
     [](ControlRecord& r) { return std::string(r.PrintText ? "Yes" : "No"); }},
    {6, "   3. Number of Text Lines to Skip for Logo Space      -   ",
     [](ControlRecord& r) { return Wide(r.SkipLines, 2); }},
    {7, "   4. Number of Spaces to Offset Text at Left Margin   -    ",
     [](ControlRecord& r) { return Wide(r.LeftMargin, 1); }},
    {10, "   0. Return to Previous Menu"},
    {12, "         Select Item Number: "},
};

// clang-format off
constexpr MenuAction kLetterheadActions[] = {
    {'1', [](ProgramState& s) {
       // The field goes along as a member pointer, so one EnterCount serves all the counts. The
       // range is passed only as part of the prompt text; the row above shows the value in 3
       // columns, enough for 999.
       EnterCount(s, "Enter Number of Letterhead to Print (1 - 999):", &ControlRecord::LetterheadCount);
     }},
    {'2', [](ProgramState& s) { s.record.PrintText = !s.record.PrintText; }},
    {'3', [](ProgramState& s) {
       EnterCount(s, "Enter Number of Text lines to Skip (0 - 25):", &ControlRecord::SkipLines);
     }},
    {'4', [](ProgramState& s) {
       // One digit at most, matching the single column that the row for this item gives the value.
       EnterCount(s, "Enter Number of Spaces for Left Margin (0 - 9):", &ControlRecord::LeftMargin);
     }},
};
// clang-format on

// ---- Envelope Variables

constexpr std::string_view kMailSourceNames[] = {".MRG file", "Keyboard", "Search Text File"};

// Sources count from 1 and the names from 0, so source 3 takes kMailSourceNames[2], "Search Text
// File". A value outside 1 to 3 shows as empty instead of reading beyond the array.
std::string MailSourceName(std::int16_t source) {
  return source >= 1 && source <= 3 ? std::string(kMailSourceNames[source - 1]) : std::string();
}

// Goes 1, 2, 3 and back to 1. A value outside that range, such as 0 from a record, also becomes 1,
// so one key press repairs it.
std::int16_t NextMailSource(std::int16_t source) {
  return source >= 1 && source < 3 ? static_cast<std::int16_t>(source + 1) : std::int16_t{1};
}

// The column widths follow the largest values named in the prompts below: 3 for 999, 2 for 99. A
// wider range in a prompt needs a wider value here as well.
constexpr MenuLine kEnvelopeLines[] = {
    {4, " 1. Starting Column Number of Mailing Address           -   ",
     [](ControlRecord& r) { return Wide(r.MailColumn, 2); }},
    {5, " 2. Num of Blank Lines between Logo and Mailing Address -  ",
     [](ControlRecord& r) { return Wide(r.BlankLines, 2); }},
    {6, " 3. Size of Envelope/Card in Inches                     -   ",
     [](ControlRecord& r) { return Inches(r.EnvelopeSize); }},
    {7, " 4. Number of Envelopes/Cards to Print                  - ",
     [](ControlRecord& r) { return Wide(r.EnvelopeCount, 3); }},
    {8, " 5. Number of Mailing Address Lines                     -  ",
     [](ControlRecord& r) { return Wide(r.MailLines, 2); }},
    {9, " 6. Source of Mailing Address Lines                     -   ",
     [](ControlRecord& r) { return MailSourceName(r.MailSource); }},
    {10, " 7. Pause between each envelope?                        -   ",
     [](ControlRecord& r) { return std::string(r.PauseEach ? "YES" : "NO"); }},
    {11, " 8. Number of Linefeeds to Insert an Envelope           -  ",
     [](ControlRecord& r) { return Wide(r.InsertFeeds, 2); }},
    {12, " 9. Number of Linefeeds to Eject an Envelope            -   ",
     [](ControlRecord& r) { return Wide(r.EjectFeeds, 2); }},
    {14, " 0. Return to the Previous Menu"},
    {17, "       Select Item Number: "},
};

// clang-format off
constexpr MenuAction kEnvelopeActions[] = {
    {'1', [](ProgramState& s) { EnterCount(s, "Enter New Column number (1 - 99)", &ControlRecord::MailColumn); }},
    {'2', [](ProgramState& s) {
       EnterCount(s, "Enter Number of Blank Lines to Print (1 - 9):", &ControlRecord::BlankLines);
     }},
    {'3', [](ProgramState& s) { s.record.EnvelopeSize = EnterSize(s, "Enter Envelope/Card Size (0 - 11 inches) ", 0); }},
    {'4', [](ProgramState& s) {
       // The count is typed anew in full; the row for this item gives it 3 columns.
       EnterCount(s, "Enter Number of Envelopes/Cards to Print (1 - 999):", &ControlRecord::EnvelopeCount);
     }},
    {'5', [](ProgramState& s) {
       EnterCount(s, "Enter Number of Mailing Address Lines to Print (2 - 5):", &ControlRecord::MailLines);
     }},
    {'6', [](ProgramState& s) { s.record.MailSource = NextMailSource(s.record.MailSource); }},
    {'7', [](ProgramState& s) { s.record.PauseEach = !s.record.PauseEach; }},
    {'8', [](ProgramState& s) {
       // 0 is within the range for both the insert and the eject feeds, unlike the counts of
       // envelopes and address lines.
       EnterCount(s, "Enter Number of Line Feeds to Insert an Envelope (0 - 99):", &ControlRecord::InsertFeeds);
     }},
    {'9', [](ProgramState& s) {
       EnterCount(s, "Enter Number of Line Feeds to Eject an Envelope (0 - 99):", &ControlRecord::EjectFeeds);
     }},
};
// clang-format on

// ---- Label Variables

constexpr std::string_view kLabelSourceNames[] = {".LBL file", ".MRG file"};

// The number of the LabelSource value is the index, so the order of kLabelSourceNames must follow
// the enumeration.
std::string LabelSourceName(ControlRecord& r) {
  return std::string(kLabelSourceNames[static_cast<std::size_t>(common::ReadSpareSettings(r).Labels)]);
}

// Reads all the spare settings, changes one and writes them back. The printer's character table is
// kept in the same set, so building a fresh SpareSettings here would lose it.
void SwitchLabelSource(ControlRecord& r) {
  common::SpareSettings spare = common::ReadSpareSettings(r);
  // Only two sources exist for this switch: whatever is not LabelFile goes back to LabelFile.
  spare.Labels =
      spare.Labels == common::LabelSource::LabelFile ? common::LabelSource::MergeFile : common::LabelSource::LabelFile;
  common::WriteSpareSettings(r, spare);
}

// "No " is padded to the three columns of "Yes". The label source row needs no lambda, as
// LabelSourceName already takes the record.
constexpr MenuLine kLabelLines[] = {
    {4, "   1. Number of Labels to Print                  - ", [](ControlRecord& r) { return Wide(r.LabelCount, 3); }},
    {5, "   2. Size of the label in inches                -   ", [](ControlRecord& r) { return Inches(r.LabelSize); }},
    {6, "   3. Print Contents of .ENV File under Logo?    -   ",
     [](ControlRecord& r) { return std::string(r.EnvUnderLogo ? "Yes" : "No "); }},
    {7, "   4. Number of Dummy Labels to Print for Lineup -   ",
     [](ControlRecord& r) { return Wide(r.LineupLabels, 1); }},
    {8, "   5. Source of the Label Lines                  -   ", LabelSourceName},
    {10, "   0. Return to the Previous Menu"},
    {12, "         Select Item Number: "},
};

// clang-format off
constexpr MenuAction kLabelActions[] = {
    {'1', [](ProgramState& s) {
       EnterCount(s, "Enter Number of Labels to Print (1 - 999):", &ControlRecord::LabelCount);
     }},
    {'2', [](ProgramState& s) { s.record.LabelSize = EnterSize(s, "Enter Label Size (1 - 11 inches) ", kSmallestLabel); }},
    {'3', [](ProgramState& s) { s.record.EnvUnderLogo = !s.record.EnvUnderLogo; }},
    {'4', [](ProgramState& s) {
       // 0 is allowed and means no lineup labels; 9 is the most that the single column of the row
       // can show.
       EnterCount(s, "Enter Number of Lineup Labels to Print (0 - 9):", &ControlRecord::LineupLabels);
     }},
    {'5', [](ProgramState& s) { SwitchLabelSource(s.record); }},
};
// clang-format on

}  // namespace

void LetterheadMenu(ProgramState& state) {
  RunSettingsMenu(state, "Letterhead Variables", kLetterheadLines, kLetterheadActions);
}

// This menu uses all the digits, 1 to 9 for its items and 0 for the return, so a further item
// would need another kind of key.
void EnvelopeMenu(ProgramState& state) {
  RunSettingsMenu(state, "Envelope Variables", kEnvelopeLines, kEnvelopeActions);
}

void LabelMenu(ProgramState& state) { RunSettingsMenu(state, "Label Variables", kLabelLines, kLabelActions); }

}  // namespace mainprog
