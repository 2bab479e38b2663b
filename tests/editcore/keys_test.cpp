// Key matching, the pending keys, the idle procedure and pasted keys.
#include <gtest/gtest.h>

#include "editcore/commands.h"
#include "editor_rig.h"

namespace {

using namespace editor_test;
using editcore::CommandResult;

// value is read according to kind: a command number for kCommand, the exit table's record for
// kExit, the byte itself for kInsert, and 0 in the kIgnored rows.
struct MatchCase {
  const char* name;
  std::string keys;
  CommandResult::Kind kind;
  int value;
};

// clang-format off
const MatchCase kMatchCases[] = {
    {"K then b is block begin", "\x0b" "b", CommandResult::kCommand, 35},
    {"K then B is block begin", "\x0b" "B", CommandResult::kCommand, 35},
    {"K then ^B is block begin", "\x0b\x02", CommandResult::kCommand, 35},
    {"K then D ends the edit", "\x0b" "d", CommandResult::kCommand, 50},
    {"K then q is the exit record 0", "\x0b" "q", CommandResult::kExit, 0},
    {"K then ^Q is the exit record 0", "\x0b\x11", CommandResult::kExit, 0},
    {"K then S is the exit record 3", "\x0b" "S", CommandResult::kExit, 3},
    {"F1 is the exit record 1", Ext(59), CommandResult::kExit, 1},
    {"F10 is the exit record 5", Ext(68), CommandResult::kExit, 5},
    {"Right passes the exit table", Ext(77), CommandResult::kCommand, 2},
    {"Q then F is find", "\x11" "F", CommandResult::kCommand, 59},
    {"Q then Z is ignored", "\x11" "Z", CommandResult::kIgnored, 0},
    {"Q then 0 goes to marker 0", "\x11" "0", CommandResult::kCommand, 24},
    {"O then T is the tab mode", "\x0f" "t", CommandResult::kCommand, 53},
    {"130 is inserted", "\x82", CommandResult::kInsert, 130},
    {"255 is inserted", "\xff", CommandResult::kInsert, 255},
    {"a letter is inserted", "a", CommandResult::kInsert, 'a'},
    {"DEL is backspace", "\x7f", CommandResult::kCommand, 34},
    {"Backspace is backspace", "\x08", CommandResult::kCommand, 34},
    {"Enter is new line", "\r", CommandResult::kCommand, 0},
    {"Ctrl-Break reads as ^C page down", std::string(2, '\0'), CommandResult::kCommand, 10},
    {"an unbound control key is ignored", "\x1c", CommandResult::kIgnored, 0},
    {"^U is undo", "\x15", CommandResult::kCommand, 17},
    {"^^ is redo", "\x1e", CommandResult::kCommand, 18},
    {"Alt+Backspace is undo", Ext(14), CommandResult::kCommand, 17},
    {"an unbound extended key is ignored", Ext(100), CommandResult::kIgnored, 0},
    {"Alt+X is next error", Ext(45), CommandResult::kCommand, 20},
    {"F7 is block begin", Ext(65), CommandResult::kCommand, 35},
};
// clang-format on

void PrintTo(const MatchCase& c, std::ostream* os) { *os << c.name; }

class KeyMatchTest : public ::testing::TestWithParam<MatchCase> {};

// One ReadCommand call must take the whole sequence, so a prefix and its second key give a single
// result; for ^K followed by b, B or ^B that is command 35.
TEST_P(KeyMatchTest, SequenceGivesCommand) {
  const MatchCase& c = GetParam();
  Rig rig(c.keys);
  rig.Load("");
  editcore::Session s = rig.Session();
  const CommandResult result = editcore::ReadCommand(s);
  EXPECT_EQ(result.kind, c.kind);
  EXPECT_EQ(result.value, c.value);
}

INSTANTIATE_TEST_SUITE_P(Keys, KeyMatchTest, ::testing::ValuesIn(kMatchCases),
                         [](const auto& param) { return TestName(param.param.name); });

// The argument of Run is queued ahead of the keyboard's keys: x is queued and y typed, giving xy.
// The result -1 tells an end by kEndEdit from an exit record, which is 0 or more.
TEST(KeysTest, QueuedKeysComeBeforeTheKeyboard) {
  Rig rig("y" + kEndEdit);
  rig.Load("");
  EXPECT_EQ(rig.Run("x"), -1);
  EXPECT_EQ(rig.Text(), "xy");
}

// Run returns the exit record's number, 2 for Ext(60) and 3 for ^K s. The second run only exits,
// so CursorPos still stands behind the x typed in the first one.
TEST(KeysTest, ExitCommandEndsTheRunWithItsRecord) {
  Rig rig;
  rig.Load("abc");
  EXPECT_EQ(rig.Run("x" + Ext(60)), 2);
  EXPECT_EQ(rig.Text(), "xabc");
  EXPECT_EQ(rig.Run(Ctrl('K') + "s"), 3);
  EXPECT_EQ(rig.in.CursorPos, 1);
}

// Ten Rights take the cursor to cell 10 of a line of three characters, yet CursorPos holds a place
// in the text and so comes back as 3. The next run starts there, and X lands directly after c with
// no spaces between.
TEST(KeysTest, CursorBeyondTheLineStartsTheNextRunAtItsEnd) {
  Rig rig;
  rig.Load("abc\r\ndef");
  EXPECT_EQ(rig.Run(Repeat(kRight, 10) + kF1), 1);
  EXPECT_EQ(rig.in.CursorPos, 3);
  EXPECT_EQ(rig.Run("X" + kF1), 1);
  EXPECT_EQ(rig.Text(), "abcX\r\ndef");
}

// onWait runs before a key that was not typed ahead, so it samples the start of the status line
// four times: before ^K, before b, and before each of the two keys of kEndEdit. The typed-ahead ^K
// h adds no sample.
TEST(KeysTest, PrefixShownOnlyWhenNoKeyIsWaiting) {
  Rig rig;
  rig.Load("");
  ScriptKeyboard& keyboard = rig.UseScriptKeyboard();
  std::vector<std::string> seen;
  keyboard.onWait = [&] { seen.push_back(rig.Row(2, 2, 3)); };
  keyboard.Add(Ctrl('K'), false);  // slow: the status line is complete before it
  keyboard.Add("b", false);        // slow: the prefix shows while waiting for it
  keyboard.Add(Ctrl('K') + "h");   // typed ahead: no prefix
  keyboard.Add(kEndEdit, false);
  EXPECT_EQ(rig.Run(""), -1);
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0], "  ");
  EXPECT_EQ(seen[1], "^K");
  EXPECT_EQ(seen[2], "  ");
  EXPECT_EQ(seen[3], "^K");
}

TEST(KeysTest, IdleProcedureReportsTheFirstCallAsAChange) {
  Rig rig;
  std::vector<std::pair<int, int>> calls;
  ASSERT_EQ(editcore::EditorOpen(rig.engine, rig.in, 65504, 2, 2, 79, 23, true, 3, ".PTN", kExitKeys,
                                 [&](int changed, int locks) { calls.emplace_back(changed, locks); }),
            0);
  rig.Load("");
  ScriptKeyboard& keyboard = rig.UseScriptKeyboard();
  keyboard.Add("a", false);
  keyboard.Add(kEndEdit, false);
  EXPECT_EQ(rig.Run(""), -1);
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(calls[0], std::make_pair(1, 0));
  for (std::size_t i = 1; i < calls.size(); ++i) EXPECT_EQ(calls[i], std::make_pair(0, 0));
}

struct PasteCase {
  const char* name;
  std::string file;
  std::string keys;
  bool pasted;
  std::string text;
};

// Typed Enter copies the two spaces of indent, and typed Tab fills four spaces to stand under cd;
// the same bytes marked as pasted leave a bare line end and a real tab.
const PasteCase kPasteCases[] = {
    {"typed Enter indents", "  ab", kEnd + kEnter + "c", false, "  ab\r\n  c"},
    {"pasted Enter does not indent", "  ab", kEnd + kEnter + "c", true, "  ab\r\nc"},
    {"typed Tab goes to the word above", "ab  cd\r\n", kDown + kTab + "x", false, "ab  cd\r\n    x"},
    {"pasted Tab inserts a tab", "ab  cd\r\n", kDown + kTab + "x", true, "ab  cd\r\n\tx"},
};

void PrintTo(const PasteCase& c, std::ostream* os) { *os << c.name; }

class PasteTest : public ::testing::TestWithParam<PasteCase> {};

TEST_P(PasteTest, PastedLineEndsAndTabsKeepTheText) {
  const PasteCase& c = GetParam();
  Rig rig;
  rig.Load(c.file);
  ScriptKeyboard& keyboard = rig.UseScriptKeyboard();
  keyboard.Add(c.keys, true, c.pasted);
  keyboard.Add(kEndEdit);
  EXPECT_EQ(rig.Run(""), -1);
  EXPECT_EQ(rig.Text(), c.text);
}

INSTANTIATE_TEST_SUITE_P(Paste, PasteTest, ::testing::ValuesIn(kPasteCases),
                         [](const auto& param) { return TestName(param.param.name); });

// The keyboard holds a pasted x behind the queued Enter, yet the new line is indented, since the
// queue's keys do not take on the keyboard's paste mark.
TEST(KeysTest, QueuedEnterIsNeverAPaste) {
  Rig rig;
  rig.Load("  ab");
  ScriptKeyboard& keyboard = rig.UseScriptKeyboard();
  keyboard.Add("x", true, true);
  keyboard.Add(kEndEdit);
  EXPECT_EQ(rig.Run(kEnd + kEnter), -1);
  EXPECT_EQ(rig.Text(), "  ab\r\n  x");
}

// The second line starts at offset 5 and ends at 8. Six Rights leave the cursor on cell 6, past
// def, while CursorPos reports 8. Resuming puts X on cell 6 and fills the gap with three spaces;
// without the option Y goes to offset 0.
TEST(KeysTest, ResumeContinuesWhereTheLastRunStopped) {
  Rig rig;
  rig.Load("abc\r\ndef\r\nghi");
  rig.Run(kDown + Repeat(kRight, 6) + kF1);
  EXPECT_EQ(rig.in.CursorPos, 8);
  // Without the option the cursor goes to CursorPos; with it, it stays on
  // its cell beyond the line's end.
  rig.in.CursorPos = 0;
  rig.in.Options |= editcore::OptResume;
  rig.Run("X" + kF1);
  EXPECT_EQ(rig.Text(), "abc\r\ndef   X\r\nghi");
  rig.in.Options &= static_cast<std::uint16_t>(~editcore::OptResume);
  rig.in.CursorPos = 0;
  rig.Run("Y" + kF1);
  EXPECT_EQ(rig.Text(), "Yabc\r\ndef   X\r\nghi");
}

}  // namespace
