/*
 * Drives the console of a headless PC and compares the resulting screen cells, cursor and keys.
 * Window and cursor calls count from 1, and cursor positions are relative to the window, while
 * ScreenRow and screen.Put use whole-screen positions.
 */
#include "platform/console.h"

#include <gtest/gtest.h>

#include "platform/program_exit.h"
#include "support/test_support.h"

namespace platform {
namespace {

using testing_support::HeadlessPC;
using testing_support::ScreenRow;
using testing_support::TempDir;

TEST(Console, WritesWrapAndScrollInsideTheWindow) {
  TempDir dir;
  auto pc = HeadlessPC(dir, "");
  Console& c = *pc->console;
  pc->screen.Put(1, 1, 'X', 0x07);
  c.Window(10, 5, 14, 6);
  c.TextColor(14);
  c.TextBackground(9);  // modulo 8: blue
  // The window is 5 columns by 2 rows, so the text breaks after e and the cursor ends at column 4
  // of row 2.
  c.Write("abcdefgh");
  EXPECT_EQ(ScreenRow(*pc, 5).substr(9, 5), "abcde");
  EXPECT_EQ(ScreenRow(*pc, 6).substr(9, 5), "fgh  ");
  EXPECT_EQ(c.WhereX(), 4);
  EXPECT_EQ(c.WhereY(), 2);
  // The i completes "fghi"; the line end on the last row then scrolls the window up by one.
  c.WriteLn("i");
  c.Write("k");
  EXPECT_EQ(ScreenRow(*pc, 5).substr(9, 5), "fghi ");
  EXPECT_EQ(ScreenRow(*pc, 6).substr(9, 5), "k    ");
  // Background 1 in the high half and foreground 14 in the low half make 1 * 16 + 14 = 0x1E.
  EXPECT_EQ(pc->screen.Attr(10, 6), 0x1E);
  EXPECT_EQ(pc->screen.Char(1, 1), 'X');
  EXPECT_EQ(ScreenRow(*pc, 7).substr(9, 5), "     ");
}

TEST(Console, PositionsOutsideTheWindowAreIgnored) {
  TempDir dir;
  auto pc = HeadlessPC(dir, "");
  Console& c = *pc->console;
  c.Window(2, 2, 79, 23);
  c.GotoXY(5, 6);
  // The window is 78 columns by 22 rows, so this and the next position are each one too far.
  c.GotoXY(79, 1);
  c.GotoXY(1, 23);
  EXPECT_EQ(c.WhereX(), 5);
  EXPECT_EQ(c.WhereY(), 6);
  c.Window(0, 1, 80, 25);
  EXPECT_EQ(c.CurrentWindow().x1, 2);
}

TEST(Console, ClearToEndOfLineStopsAtTheWindowEdge) {
  TempDir dir;
  auto pc = HeadlessPC(dir, "");
  Console& c = *pc->console;
  for (int col = 1; col <= 80; ++col) pc->screen.Put(col, 3, '#', 0x07);
  c.Window(5, 3, 20, 3);
  // Column 4 of the window is screen column 8, so columns 8 to 20 are cleared and 7 marks stay on
  // the left.
  c.GotoXY(4, 1);
  c.ClrEol();
  EXPECT_EQ(ScreenRow(*pc, 3).substr(0, 25), "#######             #####");
}

TEST(Console, ReadLnEchoesHonoursBackspaceAndTheLimit) {
  TempDir dir;
  // The backspace removes b, and e, f and x exceed the limit of 3. The zero byte and the one after
  // it form one special key, which adds nothing to the line.
  auto pc = HeadlessPC(dir, std::string("ab\bcdef") + '\0' + "\x3b" + "x\r");
  Console& c = *pc->console;
  c.Write("? ");
  EXPECT_EQ(c.ReadLn(3), "acd");
  EXPECT_EQ(ScreenRow(*pc, 1).substr(0, 6), "? acd ");
  EXPECT_EQ(c.WhereY(), 2);
  EXPECT_EQ(c.WhereX(), 1);
}

TEST(Console, RunningOutOfKeysEndsTheProgramWithCodeThree) {
  TempDir dir;
  // There is no Enter after the a, so ReadLn has to ask for a key that does not exist.
  auto pc = HeadlessPC(dir, "a");
  try {
    pc->console->ReadLn(10);
    FAIL() << "expected the program to end";
  } catch (const ProgramExit& exit) {
    EXPECT_EQ(exit.code, 3);
    EXPECT_EQ(exit.message, "headless: out of keys");
  }
}

TEST(Console, WaitForKeyLeavesTheKeyUnread) {
  TempDir dir;
  // The length is given because the string starts with a zero byte.
  auto pc = HeadlessPC(dir, std::string("\0\x44", 2));
  pc->console->WaitForKey();
  EXPECT_TRUE(pc->console->KeyPressed());
  EXPECT_EQ(pc->console->ReadKey(), (Keystroke{0, 0x44}));
  EXPECT_FALSE(pc->console->KeyPressed());
}

TEST(Console, TheBeforeWaitHookRunsBeforeKeysAndDelays) {
  TempDir dir;
  auto pc = HeadlessPC(dir, "k");
  int calls = 0;
  pc->console->SetBeforeWait([&] { ++calls; });
  pc->console->Delay(10);
  pc->console->ReadKey();
  EXPECT_EQ(calls, 2);
}

}  // namespace
}  // namespace platform
