// Long lines, running out of room, and the tracked positions.
#include <gtest/gtest.h>

#include <utility>

#include "editcore/engine.h"
#include "editor_rig.h"

namespace {

using namespace editor_test;

constexpr int kStatusRow = 2;

std::string Letters(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += static_cast<char>('a' + i % 26);
  return text;
}

// A work area whose text may be limit bytes long.
std::uint16_t BufSizeFor(int limit) { return static_cast<std::uint16_t>(limit + 8092); }

TEST(TextBufferTest, LineOf248CellsLoadsWhole) {
  Rig rig;
  rig.Load(Letters(248) + "\r\nx");
  EXPECT_EQ(rig.Run(kDown + "y" + kF1), 1);
  EXPECT_EQ(rig.Text(), Letters(248) + "\r\nyx");
}

TEST(TextBufferTest, LineOf249CellsIsSplitAfter242) {
  // The message waits for Escape straight from the keyboard; other keys go.
  Rig rig;
  rig.Load(Letters(249));
  ScriptKeyboard& keyboard = rig.UseScriptKeyboard();
  std::vector<std::string> seen;
  keyboard.onWait = [&] { seen.push_back(rig.Row(kStatusRow, 2, 41)); };
  keyboard.Add("q", false);
  keyboard.Add(kEscape, false);
  EXPECT_EQ(rig.Run(kF1), 1);
  EXPECT_EQ(rig.Text(), Letters(242) + "\r\n" + Letters(249).substr(242));
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], "Line too long - CR inserted. Press <ESC>");
  EXPECT_TRUE(keyboard.keys.empty());
  EXPECT_FALSE(editcore::EditorIsModified(rig.in));
}

TEST(TextBufferTest, TabsCountTheirCellsInTheLineLength) {
  // 31 tabs fill 248 cells; one more letter makes the line too long.
  Rig rig(kEscape);
  rig.Load(std::string(31, '\t') + "x");
  rig.Run(kF1);
  EXPECT_EQ(rig.Text(), std::string(31, '\t') + "\r\nx");
}

TEST(TextBufferTest, TypingAtCell248SoundsTheBell) {
  Rig rig;
  rig.Load("");
  rig.Run(Repeat(Ctrl('D'), 250) + "x" + kF1);
  EXPECT_EQ(rig.State().CursorCell, 248);
  EXPECT_EQ(rig.Text(), "");
  EXPECT_TRUE(rig.Clock().events.size() >= 1);
  EXPECT_EQ(rig.Clock().events[0], (platform::ClockEvent{platform::ClockEvent::kSound, 800}));
}

// A paste into a full line: the refused keys were all waiting, so they
// sound one bell and pause once, not 50 ms each. Refusals in separate runs
// each have their bell.
TEST(TextBufferTest, ARunOfRefusedKeysThatWereWaitingSoundsOneBell) {
  const auto bells = [](const Rig& rig) {
    int sounds = 0;
    int delayMs = 0;
    for (const platform::ClockEvent& e : rig.Clock().events) {
      if (e.kind == platform::ClockEvent::kSound) ++sounds;
      if (e.kind == platform::ClockEvent::kDelay) delayMs += e.value;
    }
    return std::pair{sounds, delayMs};
  };
  Rig rig;
  rig.Load(Letters(248));
  ScriptKeyboard& keyboard = rig.UseScriptKeyboard();
  keyboard.Add(Repeat("x", 1000), true, true);
  keyboard.Add("y", false);
  keyboard.Add(kF1, false);
  rig.Run("");
  EXPECT_EQ(rig.Text(), Letters(248));
  EXPECT_EQ(bells(rig), std::pair(2, 100));
  rig.Run("z" + kF1);
  EXPECT_EQ(bells(rig), std::pair(3, 150));
}

// A message that waits for Escape in the middle of a paste drops the rest of
// it, so that it waits for the user: the Escape inside the paste does not
// answer it, and nothing after it is typed.
TEST(TextBufferTest, AMessageInTheMiddleOfAPasteDropsTheRestOfIt) {
  Rig rig;
  std::string text;
  while (text.size() + 52 < rig.in.TextLimit - 20u) text += Letters(50) + "\r\n";
  ASSERT_EQ(rig.Load(text), 0);
  ScriptKeyboard& keyboard = rig.UseScriptKeyboard();
  keyboard.Add(Repeat("xy\r", 20) + kEscape + "zz", true, true);
  keyboard.Add(kEscape, false);
  keyboard.Add(kF1, false);
  std::vector<std::string> screensAtWaits;
  keyboard.onWait = [&] { screensAtWaits.push_back(testing_support::ScreenText(*rig.pc)); };
  rig.Run("");
  ASSERT_EQ(screensAtWaits.size(), 2u);
  EXPECT_NE(screensAtWaits[0].find("ERROR: Out of space. Press <ESC>"), std::string::npos) << screensAtWaits[0];
  EXPECT_EQ(rig.Text().find("zz"), std::string::npos);
  EXPECT_TRUE(keyboard.keys.empty());
}

TEST(TextBufferTest, InsertionThatWouldPushACharacterOutIsRefused) {
  Rig rig;
  rig.Load(Letters(248));
  rig.Run("x" + kF1);
  EXPECT_EQ(rig.Text(), Letters(248));
  ASSERT_FALSE(rig.Clock().events.empty());
  EXPECT_EQ(rig.Clock().events[0].kind, platform::ClockEvent::kSound);
  // A tab pushed off its tab stop needs seven cells more than it had.
  Rig tabs;
  tabs.Load(Letters(239) + "\tab");
  tabs.Run("x" + kF1);
  EXPECT_EQ(tabs.Text(), Letters(239) + "\tab");
  tabs.Run(kEnd + "x" + kF1);
  EXPECT_EQ(tabs.Text(), Letters(239) + "\tabx");
}

TEST(TextBufferTest, OutOfSpaceLeavesTheTextUnchanged) {
  // 20 bytes of room: the text and its final line end fill it.
  Rig rig("", editcore::OptInsert, 2, 2, 79, 23, BufSizeFor(20));
  rig.Load(Letters(19));
  ScriptKeyboard& keyboard = rig.UseScriptKeyboard();
  std::string seen;
  std::uint8_t colour = 0;
  keyboard.onWait = [&] {
    seen = rig.Row(kStatusRow, 2, 33);
    colour = rig.Attr(2, kStatusRow);
  };
  keyboard.Add(kEnd + kEnter);
  keyboard.Add(kEscape, false);
  keyboard.Add(kF1);
  EXPECT_EQ(rig.Run(""), 1);
  EXPECT_EQ(rig.Text(), Letters(19));
  EXPECT_EQ(seen, "ERROR: Out of space. Press <ESC>");
  EXPECT_EQ(colour, 30);
}

// A key that would make the cursor line longer than the text can take is
// refused with the bell, typed or pasted, in insert and overwrite mode, so
// the line can always be stored: ending the run, and saving, never fail.
TEST(TextBufferTest, AKeyThatWouldLeaveTheLineUnstorableIsRefused) {
  struct Case {
    const char* name;
    std::uint16_t options;
    std::string keys;
    bool pasted;
    std::string text;
  };
  // 20 bytes of room; the text and its final line end take 15.
  const std::string file = Letters(10) + "\r\nab";
  const Case cases[] = {
      {"typed", editcore::OptInsert, Repeat("x", 10), false, "xxxxx" + file},
      {"pasted", editcore::OptInsert, Repeat("x", 10), true, "xxxxx" + file},
      {"a tab", editcore::OptInsert | editcore::OptTab, "xxxx\t\tx", false, "xxxx\t" + file},
      {"overwriting beyond the end", 0, kEnd + Repeat("x", 10), false, Letters(10) + "xxxxx\r\nab"},
      {"blanks are free", editcore::OptInsert, kEnd + Repeat(" ", 30) + "xxxxx", false, Letters(10) + "\r\nab"},
  };
  for (const Case& c : cases) {
    Rig rig("", c.options, 2, 2, 79, 23, BufSizeFor(20));
    rig.Load(file);
    ScriptKeyboard& keyboard = rig.UseScriptKeyboard();
    keyboard.Add(c.keys, true, c.pasted);
    keyboard.Add(editor_test::kEndEdit, false);
    EXPECT_EQ(rig.Run(""), -1) << c.name;
    EXPECT_EQ(rig.Text(), c.text) << c.name;
    int sounds = 0;
    for (const platform::ClockEvent& e : rig.Clock().events) sounds += e.kind == platform::ClockEvent::kSound;
    EXPECT_GE(sounds, 1) << c.name;
    EXPECT_EQ(editcore::EditorSave(rig.engine, rig.in, false), 0) << c.name;
    EXPECT_EQ(rig.dir.Read("LOGO.PTN"), c.text) << c.name;
  }
}

TEST(TextBufferTest, WarningShowsTheBytesLeftAfterEachGrowth) {
  Rig rig("", editcore::OptInsert, 2, 2, 79, 23, BufSizeFor(600));
  rig.Load(Letters(100));
  ScriptKeyboard& keyboard = rig.UseScriptKeyboard();
  std::vector<std::string> seen;
  std::vector<std::uint8_t> colours;
  keyboard.onWait = [&] {
    seen.push_back(rig.Row(kStatusRow, 2, 30));
    colours.push_back(rig.Attr(2, kStatusRow));
  };
  keyboard.Add(kEnter + kEnter + kEnter, false);
  keyboard.Add(kF1);
  rig.Run("");
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[1].substr(0, 25), "WARNING: 497 byte(s) left");
  EXPECT_EQ(seen[2].substr(0, 25), "WARNING: 495 byte(s) left");
  EXPECT_EQ(colours[1], 30);
}

TEST(TextBufferTest, TrackedPositionsMoveWithTheText) {
  Rig rig;
  rig.Load("abc\r\ndef\r\nghi");
  editcore::EngineState& st = rig.State();
  st.Markers[0] = 5;   // d
  st.Markers[1] = 10;  // g
  st.Markers[2] = 6;   // e
  rig.in.BlockBegin = 10;
  rig.in.BlockEnd = 12;
  // Three letters more in line 1, then line 2 deleted.
  rig.Run("xyz" + kDown + Ctrl('Y') + kF1);
  EXPECT_EQ(rig.Text(), "xyzabc\r\nghi");
  EXPECT_EQ(st.Markers[0], 8);
  EXPECT_EQ(st.Markers[1], 8);
  EXPECT_EQ(st.Markers[2], 8);
  EXPECT_EQ(rig.in.BlockBegin, 8);
  EXPECT_EQ(rig.in.BlockEnd, 10);
}

TEST(TextBufferTest, BlockMarkInTheLineFollowsItsCharacter) {
  Rig rig;
  rig.Load("abcdef");
  rig.in.BlockBegin = 3;  // d
  rig.in.BlockEnd = 5;    // f
  rig.Run("xy" + Repeat(kRight, 3) + kDel + kF1);
  EXPECT_EQ(rig.Text(), "xyabcef");
  EXPECT_EQ(rig.in.BlockBegin, 5);
  EXPECT_EQ(rig.in.BlockEnd, 6);
}

TEST(TextBufferTest, GoToBlockBeginAndEnd) {
  Rig rig;
  rig.Load("abc\r\ndef\r\nghi");
  rig.in.BlockBegin = 6;
  rig.in.BlockEnd = 11;
  rig.Run(Ctrl('Q') + "b" + kF1);
  EXPECT_EQ(rig.in.CursorPos, 6);
  rig.Run(Ctrl('Q') + "k" + kF1);
  EXPECT_EQ(rig.in.CursorPos, 11);
  rig.State().Markers[3] = 2;
  rig.Run(Ctrl('Q') + "3" + kF1);
  EXPECT_EQ(rig.in.CursorPos, 2);
}

TEST(TextBufferTest, ResizeByHandKeepsTheTerminatorRoom) {
  Rig rig;
  rig.Load("abc");
  rig.Run(kF1);
  // Between runs the byte after the text is the end mark.
  EXPECT_EQ(rig.in.TextStart[3], 26);
}

TEST(TextBufferTest, ACutLineStoresWhatItHoldsAfterTheEdit) {
  // A line too long to edit and no room to split it: its first 248 cells
  // are edited, the rest stays in the text behind them.
  struct Case {
    const char* name;
    std::string line;
    std::string keys;
    std::string stored;
  };
  const std::string letters = Letters(300);
  const std::string blanksInside = Letters(240) + "        " + Letters(60);
  const Case cases[] = {
      {"Del at the start", letters, Repeat(kDel, 3), letters.substr(3)},
      {"delete word", letters, Ctrl('T'), letters.substr(248)},
      {"delete to end of line", letters, Repeat(kRight, 10) + Ctrl('Q') + "y",
       letters.substr(0, 10) + letters.substr(248)},
      {"delete line keeps the line end", letters, Ctrl('Y'), letters.substr(248)},
      {"delete word on the blanks before the cut", blanksInside, kEnd + Repeat(kRight, 4) + Ctrl('T'),
       Letters(240) + "    " + Letters(60)},
      {"typing after deleting", letters, kDel + "X", "X" + letters.substr(1)},
  };
  for (const Case& c : cases) {
    const std::string file = c.line + "\r\nend";
    // The run's final line end leaves one byte free.
    Rig rig(kEscape + kEscape, editcore::OptInsert, 2, 2, 79, 23, BufSizeFor(static_cast<int>(file.size()) + 2));
    rig.Load(file);
    rig.Run(c.keys + kF1);
    EXPECT_EQ(rig.Text(), c.stored + "\r\nend") << c.name;
  }
}

}  // namespace
