/*
 * Runs the settings menus with scripted key strings on a simulated PC and checks what they leave
 * on the screen, in the control record, on the clock and in the temporary directory. Each run gets
 * a fresh state with default settings and a main-menu window beneath the menu under test. A key
 * string may stop short on purpose: the menu then waits for a key that never comes, the run ends,
 * and the test reads the screen as it stood at that prompt. When the keys lead out of the menu,
 * the tests look at the record, the saved file and the window stack instead. Text shown only for a
 * moment is looked for in screens captured at the program's waits.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/program_state.h"
#include "main/settings_menus.h"
#include "platform/program_exit.h"
#include "support/test_support.h"

namespace mainprog {
namespace {

using common::ControlRecord;
using testing_support::ScreenRow;
using testing_support::ScreenText;
using testing_support::TempDir;

using Menu = std::function<void(common::ProgramState&)>;
using RecordEdit = std::function<void(ControlRecord&)>;

// One menu run on a fresh state over the main-menu window, until it returns
// or the keys run out.
struct MenuRun {
  // Declared before state, which is built over *pc, so that state is destroyed first. Both sit on
  // the heap, so their addresses hold when a MenuRun is moved.
  std::unique_ptr<platform::PC> pc;
  std::unique_ptr<common::ProgramState> state;
  // True only for exit code 3, which stands for the keys having run out; a menu that returns
  // leaves it false.
  bool outOfKeys = false;
  std::vector<std::string> snapshots;  // the screen whenever the program waited

  std::string Row(int row) const { return ScreenRow(*pc, row); }
  // The text of a screen row between two columns, inclusive.
  std::string Columns(int row, int x1, int x2) const { return Row(row).substr(x1 - 1, x2 - x1 + 1); }
  // The program's pauses in milliseconds, in the order they happened; clock events of other kinds
  // are left out. The cast to a reference throws std::bad_cast if the PC has some other clock.
  std::vector<int> Delays() const {
    std::vector<int> delays;
    for (const auto& e : dynamic_cast<platform::VirtualClock&>(*pc->clock).events) {
      if (e.kind == platform::ClockEvent::kDelay) delays.push_back(e.value);
    }
    return delays;
  }
  // Searches the captured screens, not the final one, so text that has since been wiped still
  // counts. The text must lie within one screen row, because a line break follows each row in a
  // snapshot.
  bool EverShown(const std::string& text) const {
    return std::any_of(snapshots.begin(), snapshots.end(),
                       [&](const std::string& s) { return s.find(text) != std::string::npos; });
  }
};

// Takes over the PC and runs one menu on it. The order matters: setup comes after the defaults so
// that its edits win, and the window stack is reset before the main-menu window opens, which is
// why a menu that closes all its own windows ends at depth 1.
MenuRun RunMenu(std::unique_ptr<platform::PC> pc, const Menu& menu, const RecordEdit& setup = nullptr) {
  MenuRun run;
  run.pc = std::move(pc);
  run.state = std::make_unique<common::ProgramState>(*run.pc);
  common::ProgramState& state = *run.state;
  common::SetDefaults(state.record);
  state.record.DisplayKind.Set("C");
  if (setup) setup(state.record);
  common::ResetWindowStack(state);
  // The hook holds a reference to the local run, so it must be taken off again before run is
  // returned.
  state.console.SetBeforeWait([&run] { run.snapshots.push_back(ScreenText(*run.pc)); });
  common::OpenWindow(state, 1, 1, 80, 24, 14, 0, "Main Menu");
  // Only ProgramExit is caught here; another exception goes on to the test framework and fails the
  // test.
  try {
    menu(state);
  } catch (const platform::ProgramExit& exit) {
    run.outOfKeys = exit.code == 3;
  }
  state.console.SetBeforeWait(nullptr);
  return run;
}

struct SettingsMenus : ::testing::Test {
  TempDir dir;
  // The default record names quodline as its logo. Without this file the missing-logo box would
  // come up on leaving Program Variables and swallow a key meant for the next prompt.
  void SetUp() override { dir.Write("quodline.ptn", "#\r\n"); }
  // Runs in one test share dir, so a file saved by one run is still there for the next unless the
  // test removes or rewrites it.
  MenuRun Run(const Menu& menu, const std::string& keys, const RecordEdit& setup = nullptr) {
    return RunMenu(testing_support::HeadlessPC(dir, keys), menu, setup);
  }
};

// The width must be at least the text's length: the subtraction is unsigned, so a longer text
// would wrap to a huge count and make std::string throw.
std::string Padded(const std::string& text, std::size_t width) { return text + std::string(width - text.size(), ' '); }

// The corners are screen positions counted from 1 and include the border. Window row r lies on
// screen row y1 + r, so row 4 of a box starting at row 1 is on screen row 5.
struct Layout {
  const char* title;
  Menu menu;
  int x1, y1, x2, y2;
  std::vector<std::pair<int, std::string>> rows;  // window rows; the last is the prompt
};

// Compares the whole inside of each box, so a stray character in a row that the table does not
// list fails as well.
TEST_F(SettingsMenus, EveryMenuIsLaidOutRowByRow) {
  const std::string blanks22(22, ' ');
  // clang-format off
  const Layout layouts[] = {
      {"Program Variables", ProgramVariablesMenu, 3, 3, 76, 17,
       {{3, "               1. Data File Options"},
        {4, "               2. Printer and Print Style Options"},
        {5, "               3. Letterhead Options"},
        {6, "               4. Envelope/Index Card Options"},
        {7, "               5. Label Options"},
        {10, "               0. Return to Main Menu"},
        {12, "      Select Item Number: "}}},
      {"Data File Variables", DataFileMenu, 1, 1, 79, 20,
       {{2, " 1. Default Disk Drive      - "},
        {3, " 2. Default Directory       - "},
        {5, " 3." + blanks22 + "quodline.PTN - Contains Letterhead Logo Pattern"},
        {6, " 4." + blanks22 + "quodline.ADR - Contains the Letterhead Address"},
        {7, " 5." + blanks22 + "quodline.ENV - Contains Envelope Return Address"},
        {8, " 6." + blanks22 + "quodline.LBL - Contains the Data Printed on Label"},
        {9, " 7." + blanks22 + "quodline.MRG - File of Envelope Merge Addresses"},
        {10, " 8." + std::string(22, ' ') + "quodline.txt - File of Text to Print on Letterhead"},
        {12, " 0. Return to the Previous Menu"},
        {14, "      Select Item Number: "}}},
      {"Printer Variables", PrinterMenu, 1, 1, 79, 20,
       {{4, "   1. Printer type (IBM/Epson or Epson FX-85/286)      -  IBM/Epson"},
        {5, "   2. Program will Reset Printer                       -  Never"},
        {6, "   3. Letterhead Address Print Style                   -  Compressed"},
        {7, "   4. Envelope Return Address Print Style              -  Miniature"},
        {8, "   5. Envelope Mailing Address Print Style             -  Normal"},
        {9, "   6. Text Print Style                                 -  Normal"},
        {10, "   7. Label Information Print Style                    -  Compressed"},
        {11, "   8. Printer Character Table                          -  PC code page 437"},
        {12, "   9. Printer                                          -  LPT1.PRN file"},
        {13, "   0. Return to Previous Menu"},
        {15, "         Select Item Number: "}}},
      {"Letterhead Variables", LetterheadMenu, 1, 1, 79, 20,
       {{4, "   1. Number of Pages of Letterhead to Print           -    1"},
        {5, "   2. Print Text File after Printing Logo?             -    No"},
        {6, "   3. Number of Text Lines to Skip for Logo Space      -    5"},
        {7, "   4. Number of Spaces to Offset Text at Left Margin   -    0"},
        {10, "   0. Return to Previous Menu"},
        {12, "         Select Item Number: "}}},
      {"Envelope Variables", EnvelopeMenu, 1, 1, 79, 20,
       {{4, " 1. Starting Column Number of Mailing Address           -   30"},
        {5, " 2. Num of Blank Lines between Logo and Mailing Address -   2"},
        {6, " 3. Size of Envelope/Card in Inches                     -   0.000"},
        {7, " 4. Number of Envelopes/Cards to Print                  -   1"},
        {8, " 5. Number of Mailing Address Lines                     -   5"},
        {9, " 6. Source of Mailing Address Lines                     -   Keyboard"},
        {10, " 7. Pause between each envelope?                        -   YES"},
        {11, " 8. Number of Linefeeds to Insert an Envelope           -   9"},
        {12, " 9. Number of Linefeeds to Eject an Envelope            -   10"},
        {14, " 0. Return to the Previous Menu"},
        {17, "       Select Item Number: "}}},
      {"Label Variables", LabelMenu, 1, 1, 79, 20,
       {{4, "   1. Number of Labels to Print                  -   1"},
        {5, "   2. Size of the label in inches                -   1.000"},
        {6, "   3. Print Contents of .ENV File under Logo?    -   No "},
        {7, "   4. Number of Dummy Labels to Print for Lineup -   1"},
        {8, "   5. Source of the Label Lines                  -   .LBL file"},
        {10, "   0. Return to the Previous Menu"},
        {12, "         Select Item Number: "}}},
  };
  // clang-format on
  for (const Layout& layout : layouts) {
    // With no keys at all, the menu draws itself once and stops at its first prompt.
    const MenuRun run = Run(layout.menu, "");
    ASSERT_TRUE(run.outOfKeys) << layout.title;
    const std::string bracketed = std::string("[ ") + layout.title + " ]";
    // The column is worked out from the bare title's length, yet it is where the opening bracket
    // stands; the bracketed text is four characters longer than the title.
    const int titleColumn = common::TitleColumn(layout.x1, layout.x2, std::string(layout.title).size());
    EXPECT_EQ(run.Columns(layout.y1, titleColumn, titleColumn + static_cast<int>(bracketed.size()) - 1), bracketed);
    // The columns between the two borders: 79 - 1 - 1 = 77 for the large boxes, 76 - 3 - 1 = 72
    // for Program Variables.
    const auto width = static_cast<std::size_t>(layout.x2 - layout.x1 - 1);
    for (int row = 1; row <= layout.y2 - layout.y1 - 1; ++row) {
      // A row missing from the table is expected to be blank over its full width.
      std::string expected(width, ' ');
      for (const auto& [r, text] : layout.rows) {
        if (r == row) expected = Padded(text, width);
      }
      EXPECT_EQ(run.Columns(layout.y1 + row, layout.x1 + 1, layout.x2 - 1), expected) << layout.title << " row " << row;
      // 0x0E is colour 14 on background 0, the colours the main-menu window was opened with. Only
      // the first column inside the border is looked at.
      EXPECT_EQ(run.pc->screen.Attr(layout.x1 + 1, layout.y1 + row), 0x0E) << layout.title << " row " << row;
    }
    // The entry is typed behind the prompt.
    const auto& [promptRow, prompt] = layout.rows.back();
    // The prompt's trailing blank counts. For Data File Variables the prompt has 26 characters, so
    // the cursor stands in column 1 + 1 + 26 = 28, on row 1 + 14 = 15.
    EXPECT_EQ(run.pc->screen.cursorColumn, layout.x1 + 1 + static_cast<int>(prompt.size())) << layout.title;
    EXPECT_EQ(run.pc->screen.cursorRow, layout.y1 + promptRow) << layout.title;
  }
}

// Changes one setting per case before the menu is drawn and compares the single row that shows it,
// blanks to the right included.
TEST_F(SettingsMenus, ValuesAreWrittenInTheirFields) {
  struct Case {
    Menu menu;
    RecordEdit setup;
    int row;  // window row
    std::string expected;
  };
  // Fills the name field to the brim. Names stand right-aligned in 30 columns: quodline has 8
  // letters after 22 blanks, and 30 letters leave no blank. The text file's name carries its own
  // extension and has 34 columns, 22 blanks and the 12 characters of quodline.txt, so an empty
  // name shows as 34 blanks.
  const std::string name30(30, 'N');
  const Case cases[] = {
      {DataFileMenu, [](ControlRecord& r) { r.Drive.Set("B:"); }, 2, " 1. Default Disk Drive      - B:"},
      {DataFileMenu, [](ControlRecord& r) { r.Directory.Set("\\LOGOS\\"); }, 3,
       " 2. Default Directory       - \\LOGOS\\"},
      {DataFileMenu, [&](ControlRecord& r) { r.LabelName.Set(name30); }, 8,
       " 6." + name30 + ".LBL - Contains the Data Printed on Label"},
      {DataFileMenu, [](ControlRecord& r) { r.TextName.Set(""); }, 10,
       " 8." + std::string(34, ' ') + " - File of Text to Print on Letterhead"},
      {LetterheadMenu, [](ControlRecord& r) { r.LetterheadCount = 999; }, 4,
       "   1. Number of Pages of Letterhead to Print           -  999"},
      {LetterheadMenu, [](ControlRecord& r) { r.PrintText = true; }, 5,
       "   2. Print Text File after Printing Logo?             -    Yes"},
      {LetterheadMenu, [](ControlRecord& r) { r.SkipLines = 25; }, 6,
       "   3. Number of Text Lines to Skip for Logo Space      -   25"},
      {EnvelopeMenu, [](ControlRecord& r) { r.EnvelopeSize = 11.875; }, 6,
       " 3. Size of Envelope/Card in Inches                     -   11.875"},
      {EnvelopeMenu, [](ControlRecord& r) { r.EnvelopeCount = 999; }, 7,
       " 4. Number of Envelopes/Cards to Print                  - 999"},
      {EnvelopeMenu, [](ControlRecord& r) { r.MailSource = 1; }, 9,
       " 6. Source of Mailing Address Lines                     -   .MRG file"},
      {EnvelopeMenu, [](ControlRecord& r) { r.MailSource = 3; }, 9,
       " 6. Source of Mailing Address Lines                     -   Search Text File"},
      {EnvelopeMenu, [](ControlRecord& r) { r.PauseEach = false; }, 10,
       " 7. Pause between each envelope?                        -   NO"},
      {LabelMenu, [](ControlRecord& r) { r.LabelSize = 0.875; }, 5,
       "   2. Size of the label in inches                -   0.875"},
      {LabelMenu, [](ControlRecord& r) { r.EnvUnderLogo = true; }, 6,
       "   3. Print Contents of .ENV File under Logo?    -   Yes"},
      {PrinterMenu, [](ControlRecord& r) { r.PrinterType = 1; }, 4,
       "   1. Printer type (IBM/Epson or Epson FX-85/286)      -  FX-85    "},
      {PrinterMenu, [](ControlRecord& r) { r.ResetMode = 3; }, 5,
       "   2. Program will Reset Printer                       -  Begin & End"},
  };
  for (const Case& c : cases) {
    // No keys are needed, since the value comes from setup and not from an entry.
    const MenuRun run = Run(c.menu, "", c.setup);
    // The menus in this table all have their box at columns 1 to 79 from row 1, hence the fixed 1
    // + row and the 77 columns from 2 to 78.
    EXPECT_EQ(run.Columns(1 + c.row, 2, 78), Padded(c.expected, 77));
  }
}

// Each press of an entry, one run per number of presses.
struct CycleCase {
  Menu menu;
  RecordEdit setup;
  // The item number and its Enter; one press adds the whole string once.
  std::string key;
  int row;  // window row of the value
  // Screen column, counted from 1. In the printer menu the text before the value takes 58 columns
  // from column 2 on, so the value starts in column 60.
  int valueColumn;
  std::vector<std::string> shown;  // after 1, 2, ... presses
};

// The last column inside a menu's box, left of its border.
constexpr int kLastInside = 78;

// The lists begin with the value after the default, and most run on until a value comes round
// again. With PrinterType 1 the style entries have more steps than with the default printer.
// Blanks at the end of a value, as in "NO ", cover the rest of a longer one shown before.
TEST_F(SettingsMenus, EntriesCycleThroughTheirValues) {
  auto fx85 = [](ControlRecord& r) { r.PrinterType = 1; };
  const CycleCase cases[] = {
      {PrinterMenu, fx85, "3\r", 6, 60, {"Normal", "Elite", "Italics", "NLQ", "Compressed", "Normal"}},
      {PrinterMenu, nullptr, "3\r", 6, 60, {"Normal", "Compressed", "Normal"}},
      {PrinterMenu, fx85, "4\r", 7, 60, {"Italics", "NLQ", "Compressed", "Normal", "Miniature"}},
      {PrinterMenu, nullptr, "4\r", 7, 60, {"Compressed", "Normal", "Miniature", "Compressed"}},
      {PrinterMenu, fx85, "5\r", 8, 60, {"Elite", "Italics", "NLQ", "Compressed"}},
      {PrinterMenu, nullptr, "6\r", 9, 60, {"Compressed", "Normal"}},
      {PrinterMenu, fx85, "7\r", 10, 60, {"Normal", "Elite"}},
      {PrinterMenu, nullptr, "2\r", 5, 60, {"Beginning", "End", "Begin & End", "Never"}},
      {PrinterMenu, nullptr, "1\r", 4, 60, {"FX-85    ", "IBM/Epson"}},
      // clang-format off
      {PrinterMenu, nullptr, "8\r", 11, 60, {"USA", "France", "Germany", "UK", "Denmark I", "Sweden", "Italy",
                                            "Spain I", "Japan", "Norway (not FX)", "Denmark II (not FX)",
                                            "Spain II (not FX)", "Latin Am. (not FX)", "ASCII only",
                                            "PC code page 437"}},
      // clang-format on
      {EnvelopeMenu, nullptr, "6\r", 9, 62, {"Search Text File", ".MRG file", "Keyboard"}},
      {EnvelopeMenu, nullptr, "7\r", 10, 62, {"NO ", "YES"}},
      {LetterheadMenu, nullptr, "2\r", 5, 62, {"Yes", "No "}},
      {LabelMenu, nullptr, "3\r", 6, 55, {"Yes", "No "}},
      {LabelMenu, nullptr, "5\r", 8, 55, {".MRG file", ".LBL file"}},
  };
  for (const CycleCase& c : cases) {
    // Grows by one press per round, and each round starts from fresh defaults: the second value of
    // entry 7 is reached with "7\r7\r" in a run of its own.
    std::string keys;
    for (const std::string& shown : c.shown) {
      keys += c.key;
      const MenuRun run = Run(c.menu, keys, c.setup);
      // The value and a blank after it, up to the box's border.
      const int last = std::min(c.valueColumn + static_cast<int>(shown.size()), kLastInside);
      // The extra blank shows that nothing is left of a longer value: for USA after PC code page
      // 437, column 63 must no longer hold the c of code. Denmark II (not FX) has 19 characters
      // and would reach column 79 with its blank, so the comparison is cut at 78, where the text
      // itself ends.
      EXPECT_EQ(run.Columns(1 + c.row, c.valueColumn, last), (shown + " ").substr(0, last - c.valueColumn + 1))
          << "keys " << testing::PrintToString(keys);
    }
  }
}

TEST_F(SettingsMenus, TheLabelSourceIsKeptInTheSpareBytesBesideTheCharacterTable) {
  const auto germanTable = [](ControlRecord& r) { common::WriteSpareSettings(r, {common::CharacterTable::Germany}); };
  // Item 5 steps the source from the .LBL to the .MRG file and 0 leaves the menu. Both settings
  // share the spare bytes, so changing one must write the other back as it was.
  const MenuRun once = Run(LabelMenu, "5\r0\r", germanTable);
  const common::SpareSettings spare = common::ReadSpareSettings(once.state->record);
  EXPECT_EQ(spare.Labels, common::LabelSource::MergeFile);
  EXPECT_EQ(spare.Table, common::CharacterTable::Germany);
}

// The label source row writes the spare bytes of a DOS record without
// marking a national set; stepping the table through one marks it for good.
TEST_F(SettingsMenus, OnlyANationalTableMarksTheRecord) {
  // Here the table is still the default one, so only the label source gives a reason to write the
  // spare bytes.
  const MenuRun labels = Run(LabelMenu, "5\r0\r");
  EXPECT_EQ(labels.state->record.Spare[0], 'Q');
  EXPECT_FALSE(common::ReadSpareSettings(labels.state->record).NationalSetChosen);
  // Fifteen presses go once round all the tables and end on the default again. The table alone
  // then looks untouched; only the flag tells that a national one was passed on the way.
  const MenuRun tables = Run(PrinterMenu, testing_support::Repeat("8\r", 15));
  const common::SpareSettings spare = common::ReadSpareSettings(tables.state->record);
  EXPECT_EQ(spare.Table, common::CharacterTable::Pc437);
  EXPECT_TRUE(spare.NationalSetChosen);
}

TEST_F(SettingsMenus, StylesThePrinterCannotPrintAreStoredAsCompressed) {
  // FX-85 styles, then the switch to IBM/Epson; the return address keeps Miniature.
  const MenuRun run = Run(PrinterMenu, "1\r0\r", [](ControlRecord& r) {
    r.PrinterType = 1;
    r.AddressStyle = 5;
    r.ReturnStyle = 3;
    r.MailStyle = 4;
    r.TextStyle = 2;
    r.LabelStyle = 9;
  });
  // The 0 has left the menu, so the record is looked at in the form in which the menu hands it
  // back.
  ASSERT_FALSE(run.outOfKeys);
  const ControlRecord& r = run.state->record;
  EXPECT_EQ(r.PrinterType, 0);
  // Codes 5, 4 and 9 have turned into 1. Code 2 stays, and so does 3, which is kept for the return
  // address.
  EXPECT_EQ(r.AddressStyle, 1);
  EXPECT_EQ(r.ReturnStyle, 3);
  EXPECT_EQ(r.MailStyle, 1);
  EXPECT_EQ(r.TextStyle, 2);
  EXPECT_EQ(r.LabelStyle, 1);
}

TEST_F(SettingsMenus, TheEntryBoxTakesThePromptOnItsSecondRowAndScrolls) {
  const std::string prompt = "Enter Number of Letterhead to Print (1 - 999):";
  // Since abc is not a number, the same prompt is asked again and the keys end there. The box is
  // two rows high: the first prompt with its abc has moved up to row 12 and the new one stands on
  // row 13.
  const MenuRun run = Run(LetterheadMenu, "1\rabc\r");
  ASSERT_TRUE(run.outOfKeys);
  EXPECT_EQ(run.Columns(11, 18, 44), "[ Change Program Defaults ]");
  EXPECT_EQ(run.Columns(12, 6, 64), Padded(prompt + "abc", 59));
  EXPECT_EQ(run.Columns(13, 6, 64), Padded(prompt, 59));
  EXPECT_EQ(run.pc->screen.Attr(6, 13), 0x1F);
  // The prompt has 46 characters and starts in column 6, so the cursor waits in column 52.
  EXPECT_EQ(run.pc->screen.cursorColumn, 6 + static_cast<int>(prompt.size()));
  EXPECT_EQ(run.pc->screen.cursorRow, 13);
}

TEST_F(SettingsMenus, TheDrivePromptStartsAgainInAClearedBox) {
  // The 7 is not a drive letter. Unlike the number prompt, this one does not scroll: the question
  // is back on the upper row without the typed 7, and the lower row is blank.
  const MenuRun run = Run(DataFileMenu, "1\r7\r");
  ASSERT_TRUE(run.outOfKeys);
  EXPECT_EQ(run.Columns(12, 6, 64), Padded("Enter Disk Drive letter (A - Z) or blank: ", 59));
  EXPECT_EQ(run.Columns(13, 6, 64), std::string(59, ' '));
}

TEST_F(SettingsMenus, TheChangeAllQuestionIsWhiteOnRed) {
  // The name has to be that of an existing logo, here the one SetUp writes in lower case. A name
  // without a file brings up the not-found box and not this question.
  const MenuRun run = Run(DataFileMenu, "3\rQUODLINE\r");
  ASSERT_TRUE(run.outOfKeys);
  EXPECT_EQ(run.Columns(12, 6, 64), Padded("Change ALL file names to QUODLINE ? (y/n): ", 59));
  EXPECT_EQ(run.pc->screen.Attr(6, 12), 0x4F);
  // The lower row holds no text, so this shows that the whole box has changed colour.
  EXPECT_EQ(run.pc->screen.Attr(6, 13), 0x4F);
}

// Program Variables as main-menu option 5 runs it.
void ProgramVariablesFromMainMenu(common::ProgramState& state, bool controlFileReady) {
  state.MenuChoice = "5";
  // When this is false, Program Variables is left without the question about saving.
  state.ControlFileReady = controlFileReady;
  ProgramVariablesMenu(state);
}

TEST_F(SettingsMenus, ProgramVariablesPausesBeforeEachEntryAndSavesOnlyWhenAllowed) {
  struct Case {
    std::string keys;
    bool ready;
    // In milliseconds: 1000 after each item number, an unknown one such as 7 included, and 1500
    // more when the defaults are saved. So "0\ry\r" gives 1000 and then 1500.
    std::vector<int> delays;
    bool saved;
  };
  const Case cases[] = {
      {"7\r0\rn\r", true, {1000, 1000}, false},
      {"0\ry\r", true, {1000, 1500}, true},
      {"0\rY\r", true, {1000, 1500}, true},
      {"0\r0\r", true, {1000}, false},
      {"0\r", false, {1000}, false},
  };
  for (const Case& c : cases) {
    // A file saved by an earlier case would make the cases that must not save look as if they had.
    // Removing a file that is not there is no error.
    std::filesystem::remove(dir.File("Quodline.def"));
    const MenuRun run =
        Run([ready = c.ready](common::ProgramState& s) { ProgramVariablesFromMainMenu(s, ready); }, c.keys);
    ASSERT_FALSE(run.outOfKeys) << c.keys;
    EXPECT_EQ(run.Delays(), c.delays) << c.keys;
    EXPECT_EQ(dir.Exists("Quodline.def"), c.saved) << c.keys;
    EXPECT_EQ(run.EverShown("   The new defaults have been saved on disk"), c.saved) << c.keys;
    EXPECT_EQ(run.EverShown(" Save the new defaults to disk (y or n)? "), c.ready) << c.keys;
    // Whatever was answered, the main menu goes on as after its option 5.
    EXPECT_EQ(run.state->MenuChoice, "5") << c.keys;
    // Only the main-menu window is left; the menu's own window and the entry box are closed on
    // each of these ways out.
    EXPECT_EQ(run.state->windows.Depth(), 1u) << c.keys;
  }
}

TEST_F(SettingsMenus, TheCharacterTableIsSavedInTheSpareBytes) {
  // Spare bytes that this program did not write (a DOS record's leftovers)
  // show the default; three steps on and a save store Germany behind the
  // marker, and the rest of the record as before.
  const RecordEdit leftovers = [](ControlRecord& r) { r.Spare = {0x51, 0x4C, 0x02, 0x00, 0x00}; };
  const MenuRun shown = Run(PrinterMenu, "", leftovers);
  // Window row 11 of a box that starts on screen row 1.
  EXPECT_EQ(shown.Columns(12, 60, 75), "PC code page 437");
  const MenuRun run = Run(
      [](common::ProgramState& s) {
        // Both menus work on one state and one key string. The printer menu uses up three 8s and
        // the first 0; the second 0 and the y go to Program Variables, which does the saving.
        PrinterMenu(s);
        ProgramVariablesFromMainMenu(s, true);
      },
      "8\r8\r8\r0\r0\ry\r", leftovers);
  ASSERT_FALSE(run.outOfKeys);
  EXPECT_EQ(common::ReadSpareSettings(run.state->record).Table, common::CharacterTable::Germany);
  const std::string saved = dir.Read("Quodline.def");
  // Must come before the copy below, as std::copy does not check that the bytes fit into the
  // target.
  ASSERT_EQ(saved.size(), common::kControlRecordSize);
  common::RecordBytes bytes{};
  std::copy(saved.begin(), saved.end(), bytes.begin());
  // Reads the settings back from the file's bytes, so the check covers what was written and not
  // only the record in memory.
  const ControlRecord reread = common::DeserializeRecord(bytes);
  EXPECT_EQ(common::ReadSpareSettings(reread).Table, common::CharacterTable::Germany);
  EXPECT_EQ(reread.Spare[0], 'Q');
  EXPECT_EQ(reread.PatternName.Get(), "quodline");
}

TEST_F(SettingsMenus, TheSavePromptAndItsConfirmationStandInTheEntryBox) {
  // The keys end at the question, so the box is still on the screen.
  const MenuRun asking = Run([](common::ProgramState& s) { ProgramVariablesFromMainMenu(s, true); }, "0\r");
  ASSERT_TRUE(asking.outOfKeys);
  EXPECT_EQ(asking.Columns(13, 6, 64), Padded(" Save the new defaults to disk (y or n)? ", 59));
  EXPECT_EQ(asking.Columns(12, 6, 64), std::string(59, ' '));

  const MenuRun saving = Run([](common::ProgramState& s) { ProgramVariablesFromMainMenu(s, true); }, "0\ry\r");
  const std::string confirmationRow = Padded("   The new defaults have been saved on disk", 59);
  EXPECT_TRUE(std::any_of(saving.snapshots.begin(), saving.snapshots.end(), [&](const std::string& screen) {
    // A snapshot row takes 81 characters, 80 columns and a line break. Skipping 12 rows and 5
    // columns lands on row 13, column 6, where the box's text begins.
    return screen.substr(12 * 81 + 5, 59) == confirmationRow;
  }));
}

TEST_F(SettingsMenus, AFailedSaveShowsItsBoxAndNoConfirmation) {
  // The current directory is gone, so the control file cannot be written;
  // the logo is found through drive E.
  platform::DriveMap drives;
  // Drives are indexed by letter, A being 0, so E is entry 4.
  drives.roots['E' - 'A'] = dir.Path().string();
  auto pc = platform::MakeTestPC("0\ry\r\r", platform::DosFiles(drives, dir.File("gone")), dir.File("LPT1.PRN"));
  // Calls RunMenu directly because the PC needs its own drive map, which Run does not offer. The
  // last Enter in the keys answers the error box.
  const MenuRun run = RunMenu(
      std::move(pc), [](common::ProgramState& s) { ProgramVariablesFromMainMenu(s, true); },
      [](ControlRecord& r) { r.PatternName.Set("E:quodline"); });
  ASSERT_FALSE(run.outOfKeys);
  EXPECT_TRUE(run.EverShown("File - Quodline.def - cannot be written"));
  EXPECT_FALSE(run.EverShown("saved on disk"));
  // The 1500 ms that go with the confirmation are missing, because nothing was saved.
  EXPECT_EQ(run.Delays(), std::vector<int>{1000});
  EXPECT_EQ(run.state->windows.Depth(), 1u);
}

// The lock of the control file taken by another open file (flock locks
// belong to the open file, so this process stands for another program).
// The waiting goes by the program's clock: quiet for 2 s, then the question
// in the save box, after each w 2 s more.
TEST_F(SettingsMenus, ASaveWaitsForTheLockOnTheProgramsClockAndAsksEveryTwoSeconds) {
  // The lock is tried again every 100 ms, so 20 pauses make up the 2 s.
  const std::vector<int> twoSeconds(20, 100);
  // Joins the lists end to end into the full series of pauses expected of a run.
  const auto delays = [](std::initializer_list<std::vector<int>> parts) {
    std::vector<int> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
  };
  struct Case {
    const char* what;
    std::string keys;
    std::int64_t letGoAtMs;  // when the lock is let go; -1 never
    std::vector<int> delays;
    // How often the question comes up anew; a key that is passed over does not count here.
    int asked;
    bool saved;
  };
  // In the third case the clock reads 2000 after the 1000 ms pause and ten of 100. The hook lets
  // go just before the eleventh pause, which still runs its course, and then the save succeeds. In
  // the fourth the clock reads 3000 when the question waits for its key, so the lock is gone by
  // the time w is read and no further 100 ms pause follows.
  const Case cases[] = {
      {"given up at once", "0\ry\r\x1b", -1, delays({{1000}, twoSeconds}), 1, false},
      {"waited on, then given up", "0\ry\rxw\x1b", -1, delays({{1000}, twoSeconds, twoSeconds}), 2, false},
      {"let go within the first 2 s", "0\ry\r", 2000, delays({{1000}, std::vector<int>(11, 100), {1500}}), 0, true},
      {"let go while asking, then w", "0\ry\rw", 3000, delays({{1000}, twoSeconds, {1500}}), 1, true},
  };
  const std::string question = " Quodline.def is in use by another program.";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string before = testing_support::ControlFileBytes();
    dir.Write("Quodline.def", before);
    int held = open(dir.File("Quodline.def").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    // Kept apart from run.snapshots, because the hook set below takes the place of the one that
    // fills them.
    std::vector<std::string> screens;
    const MenuRun run = Run(
        [&](common::ProgramState& s) {
          s.console.SetBeforeWait([&] {
            screens.push_back(ScreenText(s.pc));
            if (held >= 0 && c.letGoAtMs >= 0 && s.pc.clock->NowMs() >= c.letGoAtMs) {
              // Closing the only descriptor of this open file drops its flock lock. Setting held
              // to -1 keeps the descriptor from being closed a second time.
              close(held);
              held = -1;
            }
          });
          ProgramVariablesFromMainMenu(s, true);
        },
        c.keys, [](ControlRecord& r) { r.LetterheadCount = 9; });
    // Done before the assertions, since a failed ASSERT leaves the test at once, and before the
    // next case takes its own lock on the file.
    if (held >= 0) close(held);
    ASSERT_FALSE(run.outOfKeys);
    EXPECT_EQ(run.Delays(), c.delays);
    const auto shown = [&](const std::string& text) {
      return std::count_if(screens.begin(), screens.end(),
                           [&](const std::string& screen) { return screen.find(text) != std::string::npos; });
    };
    // Each question waits for one key; x is passed over.
    EXPECT_EQ(shown(question), c.asked + (c.keys.find('x') != std::string::npos ? 1 : 0));
    EXPECT_EQ(shown(" Wait (w) or give up (Esc)? "), shown(question));
    EXPECT_EQ(shown("   The new defaults have been saved on disk") > 0, c.saved);
    // Giving up the wait is not reported as a file error.
    EXPECT_FALSE(shown("File ERROR"));
    // The LetterheadCount of 9 is there so that a save changes the file's bytes; after giving up,
    // the file must be exactly as before.
    EXPECT_EQ(dir.Read("Quodline.def") != before, c.saved);
    EXPECT_EQ(run.state->record.LetterheadCount, 9) << "kept in memory";
    EXPECT_EQ(run.state->windows.Depth(), 1u);
  }
}

// The first Enter after 0 closes the missing-logo box, and only then does n answer the question
// about saving. Without that extra Enter the n would go to the box.
TEST_F(SettingsMenus, ProgramVariablesIsLeftWithTheLogoMissing) {
  // The box says the logo is missing; 0 leaves all the same, and the main
  // menu goes on from there.
  const MenuRun run = Run([](common::ProgramState& s) { ProgramVariablesFromMainMenu(s, true); }, "0\r\rn\r",
                          [](ControlRecord& r) { r.PatternName.Set("lost"); });
  ASSERT_FALSE(run.outOfKeys);
  EXPECT_TRUE(run.EverShown("File - lost.PTN - cannot be found"));
  EXPECT_TRUE(run.EverShown(" Save the new defaults to disk (y or n)? "));
  EXPECT_EQ(run.Delays(), std::vector<int>{1000});
  // The failed search stays recorded in the state after the menu has returned, together with the
  // name that was looked for.
  EXPECT_FALSE(run.state->FileFound);
  EXPECT_EQ(run.state->FailedFile, "lost.PTN");
  EXPECT_EQ(run.state->windows.Depth(), 1u);
  EXPECT_FALSE(run.state->patternFile.IsOpen());
}

// An empty entry leaves a name prompt and keeps the name it had, also after
// a pattern name that was not found; a name typed is taken.
TEST_F(SettingsMenus, AnEmptyNameLeavesTheNamePromptAndKeepsTheName) {
  // clang-format off
  const std::string keys = "3\r\r" "3\rgone\r\r\r" "4\r\r" "5\r\r" "6\r\r" "7\r\r" "8\r\r" "7\rpeople\r" "0\r";
  // clang-format on
  const MenuRun run = Run(DataFileMenu, keys);
  // After gone the first Enter closes the not-found box and the next, an empty entry, leaves the
  // name prompt. With one Enter too few, the later item numbers would be taken as names.
  ASSERT_FALSE(run.outOfKeys);
  EXPECT_TRUE(run.EverShown("File - gone.PTN - cannot be found"));
  // Neither an empty entry nor a name without a file gets as far as this question.
  EXPECT_FALSE(run.EverShown("Change ALL file names"));
  const ControlRecord& r = run.state->record;
  // MergeName is left out, as the keys change it to people at the end.
  for (const auto* field : {&r.PatternName, &r.AddressName, &r.EnvelopeName, &r.LabelName}) {
    EXPECT_EQ(field->Get(), "quodline");
  }
  EXPECT_EQ(r.TextName.Get(), "quodline.txt");
  EXPECT_EQ(r.MergeName.Get(), "people");
  // The search for a logo must not leave the file open, whether it was found or not.
  EXPECT_FALSE(run.state->patternFile.IsOpen());
  EXPECT_EQ(run.state->windows.Depth(), 1u);
}

}  // namespace
}  // namespace mainprog
