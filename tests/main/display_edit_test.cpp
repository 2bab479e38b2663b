/*
 * Drives the Display/Edit menu with queued keys and checks the screen, the graphics and the cursor
 * afterwards. Start builds a new machine and program state around the keys, and the test then
 * calls the menu. If the keys lead out of the menu the call returns; otherwise the first wait
 * without a key throws an exit with code 3, which leaves the screen as it was at that wait. The
 * last test goes through the whole main program instead.
 */
#include <gtest/gtest.h>

#include "common/logo_display.h"
#include "common/program_state.h"
#include "main/display_edit_menu.h"
#include "main/main_program.h"
#include "platform/program_exit.h"
#include "support/test_support.h"

namespace mainprog {
namespace {

using testing_support::HeadlessPC;
using testing_support::ScreenRow;
using testing_support::ScreenText;
using testing_support::TempDir;

// The Display/Edit menu over the main program's title window.
struct DisplayEdit : ::testing::Test {
  TempDir dir;
  std::unique_ptr<platform::PC> pc;
  std::unique_ptr<common::ProgramState> state;

  void Start(std::string keys) {
    dir.Write("QUODLINE.PTN", "#\r\n #\r\n");
    // The state refers to the machine, so the old state has to go before its machine is replaced.
    state.reset();
    pc = HeadlessPC(dir, std::move(keys));
    state = std::make_unique<common::ProgramState>(*pc);
    common::SetDefaults(state->record);
    state->record.DisplayKind.Set("C");
    common::RegisterGraphicsDrivers(*state);
    common::ResetWindowStack(*state);
    ShowTitle(*state);
  }

  // Runs the menu until the keys run out.
  void MenuUntilOutOfKeys() {
    try {
      DisplayEditMenu(*state);
      ADD_FAILURE() << "the menu returned";
    } catch (const platform::ProgramExit& exit) {
      EXPECT_EQ(exit.code, 3);
    }
  }
};

TEST_F(DisplayEdit, TheMenuIsDrawnInItsWindow) {
  Start("");
  MenuUntilOutOfKeys();
  const std::string top = ScreenRow(*pc, 5).substr(9, 59);
  EXPECT_EQ(top.front(), '\xd5');
  EXPECT_EQ(top.back(), '\xb8');
  // TitleColumn gives a screen column, so the window's left edge, column 10, is taken off to index
  // into top.
  EXPECT_EQ(top.substr(static_cast<std::size_t>(common::TitleColumn(10, 68, 12) - 10), 16), "[ Display/Edit ]");
  const std::pair<int, std::string> rows[] = {
      {1, ""},
      {2, ""},
      {3, "        1. Display the Logo"},
      {4, "        2. Edit the Logo"},
      {5, ""},
      {6, "        0. Return to the Main Menu"},
      {7, ""},
      {8, "   Select Item Number: "},
      {9, ""},
      {14, ""},
  };
  for (const auto& [row, text] : rows) {
    const std::string inside = ScreenRow(*pc, 5 + row).substr(10, 57);
    EXPECT_EQ(inside, text + std::string(57 - text.size(), ' ')) << "row " << row;
    EXPECT_EQ(pc->screen.Attr(11, 5 + row), 0x0E) << "row " << row;
  }
  EXPECT_EQ(ScreenRow(*pc, 20)[9], '\xd4');
  // The inside starts at column 11 and the prompt is 23 characters long, which puts the cursor at
  // 34; row 13 is 5 + 8.
  EXPECT_EQ(pc->screen.cursorColumn, 34);
  EXPECT_EQ(pc->screen.cursorRow, 13);
}

TEST_F(DisplayEdit, OtherEntriesAreBlankedAndIgnored) {
  Start("7\rx\r\r12\r");
  // "12" is taken as "1": the logo is shown and waits.
  MenuUntilOutOfKeys();
  EXPECT_TRUE(pc->graphics.Active());

  Start("7\rx\r\r");
  MenuUntilOutOfKeys();
  EXPECT_EQ(ScreenRow(*pc, 13).substr(33, 2), "  ");
  EXPECT_EQ(pc->screen.cursorColumn, 34);
  EXPECT_EQ(pc->screen.cursorRow, 13);
  EXPECT_FALSE(pc->graphics.Active());
  // Graphics that are off now could have been on before, so the generation is checked too.
  EXPECT_EQ(pc->graphics.Screen().generation, 0u);
}

TEST_F(DisplayEdit, EntryZeroReturnsWithNothingChosen) {
  Start("9\r0\r");
  const std::string before = ScreenText(*pc);
  const std::size_t depth = state->windows.Depth();
  DisplayEditMenu(*state);
  // MenuChoice holds 9 here and not the 0 that left the menu.
  EXPECT_EQ(state->MenuChoice, "9");
  EXPECT_EQ(ScreenText(*pc), before);
  EXPECT_EQ(state->windows.Depth(), depth);
}

TEST_F(DisplayEdit, TheKeyThatEndsTheLogoStartsTheNextEntry) {
  // "0" ends the display and, with the Enter after it, leaves the menu.
  Start("1\r0\r");
  const std::string before = ScreenText(*pc);
  DisplayEditMenu(*state);
  // The pixel is the # of the logo's second line: one blank puts it at x 202, and the second line
  // is y 52.
  EXPECT_EQ(pc->graphics.Screen().pixels[52 * 640 + 202], 3);
  EXPECT_FALSE(pc->graphics.Active());
  EXPECT_EQ(ScreenText(*pc), before);
  EXPECT_FALSE(pc->keyboard->KeyWaiting());
}

TEST_F(DisplayEdit, TheMainMenuWaitsAfterTheDisplayEditMenu) {
  dir.Write("QUODLINE.PTN", "#\r\n");
  struct Case {
    std::string keys;
    int code;
  };
  // "n" declines to create the missing control file.
  const Case cases[] = {{"n\r1\r0\r", 3}, {"n\r1\r0\r0\r", 0}, {"n\r", 3}};
  std::string screens[3];
  for (std::size_t i = 0; i < 3; ++i) {
    auto machine = HeadlessPC(dir, cases[i].keys);
    // Code 3 means the program was still waiting when the keys ran out, and 0 that the main menu's
    // own exit was taken.
    EXPECT_EQ(RunQuodline(*machine, {}), cases[i].code) << cases[i].keys;
    screens[i] = ScreenText(*machine);
  }
  // Back at the main menu's prompt exactly as if it had never been left.
  EXPECT_EQ(screens[0], screens[2]);
}

}  // namespace
}  // namespace mainprog
