/*
 * Tests the text screen helpers: title placement, window frames and colours, restoring what a
 * window covered, the typewriter effect, and the notice and error boxes. The tests draw through
 * the program state, then read characters and colours from the simulated screen and sounds and
 * delays from its virtual clock. Screen columns count from 1 but the strings from ScreenRow from
 * 0, so column 5 is index 4.
 */
#include "common/screen_toolkit.h"

#include <gtest/gtest.h>

#include "common/program_state.h"
#include "support/test_support.h"

namespace common {
namespace {

using testing_support::HeadlessPC;
using testing_support::ScreenRow;
using testing_support::TempDir;

// Members are initialised in the order they are declared: the directory, the PC that uses it, then
// the state built on the PC.
struct Toolkit : ::testing::Test {
  TempDir dir;
  std::unique_ptr<platform::PC> pc = HeadlessPC(dir, "\r\r");
  ProgramState state{*pc};

  void SetUp() override {
    SetDefaults(state.record);
    state.record.DisplayKind.Set("C");
    ResetWindowStack(state);
  }
  // The cast is not checked at run time; it relies on HeadlessPC giving the PC a virtual clock.
  platform::VirtualClock& Clock() { return static_cast<platform::VirtualClock&>(*pc->clock); }
};

TEST(TitleColumn, PlacesTheBracketALittleLeftOfCentre) {
  struct Case {
    int x1, x2;
    std::size_t length;
    int column;
  };
  // For 1 to 80 and 9 letters, half of the 70 free columns is 35, which leads to column 36, and
  // five less is 31. Halves need care: 18.5 counts as 18 in the third case but 23.5 as 24 in the
  // last, where plain integer division would give 28.
  for (const Case& c : {Case{1, 80, 9, 31}, {10, 60, 10, 25}, {5, 65, 23, 18}, {3, 76, 17, 26}, {10, 65, 8, 29}}) {
    EXPECT_EQ(TitleColumn(c.x1, c.x2, c.length), c.column) << c.x1 << ".." << c.x2 << " " << c.length;
  }
}

TEST_F(Toolkit, FrameAndTitleAreDrawnInTheCallersColours) {
  OpenWindow(state, 5, 11, 65, 14, 15, 1, "Change Program Defaults");
  const std::string top = ScreenRow(*pc, 11);
  EXPECT_EQ(static_cast<std::uint8_t>(top[4]), 213);
  EXPECT_EQ(static_cast<std::uint8_t>(top[5]), 205);
  EXPECT_EQ(static_cast<std::uint8_t>(top[64]), 184);
  // TitleColumn gives 18 for this window, which is index 17; brackets and blanks add four to the
  // 23 letters.
  EXPECT_EQ(top.substr(17, 27), "[ Change Program Defaults ]");
  EXPECT_EQ(static_cast<std::uint8_t>(ScreenRow(*pc, 12)[4]), 179);
  EXPECT_EQ(static_cast<std::uint8_t>(ScreenRow(*pc, 12)[64]), 179);
  EXPECT_EQ(static_cast<std::uint8_t>(ScreenRow(*pc, 14)[4]), 212);
  EXPECT_EQ(static_cast<std::uint8_t>(ScreenRow(*pc, 14)[64]), 190);
  // The high digit is the background 1 and the low digit the text colour 15.
  EXPECT_EQ(pc->screen.Attr(5, 11), 0x1F);
  EXPECT_EQ(pc->screen.Attr(30, 13), 0x1F);
  // Column 66 lies just right of the frame and keeps its old colour.
  EXPECT_EQ(pc->screen.Attr(66, 13), 0x07);
  // The inside is the console window, cursor at its top left.
  EXPECT_EQ(pc->screen.cursorColumn, 6);
  EXPECT_EQ(pc->screen.cursorRow, 12);
  EXPECT_EQ(state.windows.current.rect.x1, 6);
  EXPECT_EQ(state.windows.current.background, 1);
}

TEST_F(Toolkit, WindowsAreWhiteOnBlackUnlessTheDisplayIsColour) {
  for (const char* kind : {"B", "M", ""}) {
    state.record.DisplayKind.Set(kind);
    // The caller asks for background 12, yet the checks find white on black.
    OpenWindow(state, 10, 8, 60, 18, 15, 12, "File ERROR");
    EXPECT_EQ(pc->screen.Attr(10, 8), 0x0F) << kind;
    EXPECT_EQ(pc->screen.Attr(30, 12), 0x0F) << kind;
    CloseWindow(state);
  }
}

TEST_F(Toolkit, AnEmptyTitleLeavesTheTopEdgeUnbroken) {
  OpenWindow(state, 1, 1, 80, 24, 14, 0, "");
  const std::string top = ScreenRow(*pc, 1);
  for (int i = 1; i < 79; ++i) EXPECT_EQ(static_cast<std::uint8_t>(top[i]), 205) << i;
}

TEST_F(Toolkit, ClosingRestoresScreenWindowAndCursorExactly) {
  OpenWindow(state, 1, 1, 80, 24, 14, 0, "Main Menu");
  state.console.GotoXY(34, 10);
  state.console.TextColor(3);
  state.console.Write("abc");
  pc->screen.Put(1, 25, 'z', 0x4E);
  // A copy of the whole screen, including the z in row 25, which lies below the windows.
  const auto before = pc->screen.bytes;
  const int column = pc->screen.cursorColumn, row = pc->screen.cursorRow;

  OpenWindow(state, 3, 3, 76, 17, 14, 0, "Program Variables");
  OpenWindow(state, 5, 11, 65, 14, 15, 1, "Change Program Defaults");
  state.console.Write("typed into the box");
  state.console.TextColor(9);
  CloseWindow(state);
  CloseWindow(state);

  EXPECT_EQ(pc->screen.bytes, before);
  EXPECT_EQ(pc->screen.cursorColumn, column);
  EXPECT_EQ(pc->screen.cursorRow, row);
  // The inside of the main menu, one cell within its frame of 1 to 80 and 1 to 24.
  EXPECT_EQ(state.console.CurrentWindow().x1, 2);
  EXPECT_EQ(state.console.CurrentWindow().y2, 23);
  EXPECT_EQ(state.windows.Depth(), 1u);
  // The text colour is the caller's, as last set.
  EXPECT_EQ(state.console.TextAttr() & 0x0F, 9);
}

TEST_F(Toolkit, RowTwentyFiveIsNeitherSavedNorRestored) {
  OpenWindow(state, 1, 1, 80, 24, 14, 0, "");
  // Written while the window is open, so a restore that reached row 25 would wipe it out.
  pc->screen.Put(5, 25, 'q', 0x07);
  CloseWindow(state);
  EXPECT_EQ(pc->screen.Char(5, 25), 'q');
}

TEST_F(Toolkit, TypewriterClicksEachNonBlankAndEndsYellow) {
  OpenWindow(state, 1, 1, 80, 24, 14, 0, "");
  // Drops what was recorded so far, so that the list below holds the typewriter's events alone.
  Clock().events.clear();
  Typewriter(state, 25, 20, "a b");
  using E = platform::ClockEvent;
  // A visible character is a click of 1 ms and a pause of 25 ms, a blank is the pause alone, and
  // 100 ms follow the text.
  const std::vector<E> expected = {{E::kSound, 50}, {E::kDelay, 1},  {E::kNoSound, 0}, {E::kDelay, 25},
                                   {E::kDelay, 25}, {E::kSound, 50}, {E::kDelay, 1},   {E::kNoSound, 0},
                                   {E::kDelay, 25}, {E::kDelay, 100}};
  EXPECT_EQ(Clock().events, expected);
  // The position counts from the window's inside, which begins at column 2 and row 2, so 25, 20 is
  // column 26, row 21 of the screen.
  EXPECT_EQ(ScreenRow(*pc, 21).substr(25, 3), "a b");
  EXPECT_EQ(pc->screen.Attr(26, 21) & 0x0F, 14);
}

TEST_F(Toolkit, TypewriterWithBlanksOnlyIsSilent) {
  Typewriter(state, 1, 1, "    ");
  for (const auto& e : Clock().events) EXPECT_NE(e.kind, platform::ClockEvent::kSound);
  EXPECT_EQ(Clock().NowMs(), 4 * 25 + 100);
}

TEST_F(Toolkit, PrintingNoticeStaysOpenWithItsBlinkingDots) {
  PrintingNotice(state);
  // The notice is still on the stack, so closing it is left to the caller.
  EXPECT_EQ(state.windows.Depth(), 1u);
  EXPECT_EQ(ScreenRow(*pc, 4).substr(28, 12), "[ Printing ]");
  EXPECT_EQ(ScreenRow(*pc, 7).substr(10, 34), "      Printing.....   Please wait.");
  // Column 25 holds the first dot after the word. 0xAF is the 0x2F of the text plus 0x80, the
  // blink bit.
  EXPECT_EQ(pc->screen.Attr(25, 7), 0xAF);
  EXPECT_EQ(pc->screen.Attr(17, 7), 0x2F);
}

TEST_F(Toolkit, FileErrorBoxWaitsForEnterAndRestores) {
  const auto before = pc->screen.bytes;
  FileErrorBox(state, kDataErrorRect, {"File - X.ADR - cannot be found"});
  EXPECT_EQ(pc->screen.bytes, before);
  EXPECT_TRUE(pc->keyboard->KeyWaiting());  // one Enter of the two is left
}

}  // namespace
}  // namespace common
