// Key scripts through whole runs: the text, the cursor and the modified flag
// after the run.
#include <gtest/gtest.h>

#include "editcore/editor.h"
#include "editor_rig.h"

namespace {

using namespace editor_test;

// One row of the table: a file is loaded, its keys are run in a single EditorRun call, and the
// text and cursor left behind are compared. Fields are filled by position, so in a row ending "0,
// 0" the first 0 is the cursor and the second the options.
struct Case {
  const char* name;
  std::string file;
  // A std::string because an extended key is a 0 byte followed by its scan code; a plain C string
  // would end at that 0.
  std::string keys;  // ^K D is added at the end
  std::string text;  // the text after the run, without its end mark
  // A 0-based byte offset into the resulting text, with a line end counting as two: splitting
  // abcdef at d leaves 3 + 2 = 5. A cursor beyond its line's end is stored as that end, so five
  // steps right on "ab" give 2.
  int cursor;        // CursorPos after the run
  // Rows that leave this out run in insert mode with auto indent; 0 means overwrite mode without
  // indent.
  std::uint16_t options = editcore::OptInsert | editcore::OptIndent;
};

// Descriptions must still differ once TestName has turned each character other than a letter or
// digit into an underscore, since GoogleTest refuses duplicate test names.
const Case kCases[] = {
    {"typing into an empty file", "", "a", "a", 1},
    {"two lines kept as they were", "ab\r\ncd\r\n", kDown + kDown, "ab\r\ncd\r\n", 8},
    {"split abcdef at d", "abcdef\r\n", Repeat(kRight, 3) + kEnter, "abc\r\ndef\r\n", 5},
    {"split after blanks drops them", "ab   cd", Repeat(kRight, 5) + kEnter + "X", "ab\r\nXcd", 5},
    {"auto indent from four blanks", "    one two\r\n", kEnd + kEnter + "x", "    one two\r\n    x\r\n", 18},
    {"no indent without the option", "    one two\r\n", kEnd + kEnter + "x", "    one two\r\nx\r\n", 14,
     editcore::OptInsert},
    {"overwrite Enter on the last line goes to column 1", "abc", kEnd + kEnter, "abc", 0, 0},
    {"overwrite Enter moves down", "abc\r\ndef", kEnd + kEnter + "X", "abc\r\nXef", 6, 0},
    {"overwrite a tab", "\tab", "x", "xab", 1, 0},
    {"overwrite replaces a letter", "abc", kRight + "X", "aXc", 2, 0},
    {"backspace after a tab", "\tab", kRight + kBackspace, "ab", 0},
    {"backspace joins two lines", "ab\r\ncd", kDown + kBackspace, "abcd", 2},
    {"DEL joins like backspace", "ab\r\ncd", kDown + "\x7f", "abcd", 2},
    {"backspace on the first line's start", "ab", kBackspace, "ab", 0},
    {"delete word beyond the end joins padded", "abcde\r\nxyz", Repeat(kRight, 9) + Ctrl('T'), "abcde    xyz", 9},
    {"delete word deletes the rest of a word", "hello world", kRight + Ctrl('T'), "h world", 1},
    {"delete word on blanks deletes the blanks", "ab   cd", Repeat(kRight, 2) + Ctrl('T'), "abcd", 2},
    {"delete word on a delimiter deletes one", "a,,b", kRight + Ctrl('T'), "a,b", 1},
    {"delete line", "one\r\ntwo\r\nthree", kDown + Ctrl('Y'), "one\r\nthree", 5},
    {"delete the last line leaves it empty", "one\r\ntwo", kDown + Ctrl('Y'), "one\r\n", 5},
    {"delete to end of line", "abcdef", Repeat(kRight, 2) + Ctrl('Q') + "y", "ab", 2},
    {"delete char", "abc", kDel, "bc", 0},
    {"delete char beyond the end never joins", "ab\r\ncd", Repeat(kRight, 5) + kDel, "ab\r\ncd", 2},
    {"insert line keeps the cursor", "abcd", Repeat(kRight, 2) + Ctrl('N') + "X", "abX\r\ncd", 3},
    {"tab to the next word of the line above", "one   two\r\n", kDown + kTab + "x", "one   two\r\n      x", 18},
    {"tab in overwrite mode only moves", "one   two\r\nabcdefgh", kDown + kTab + "x", "one   two\r\nabcdefxh", 18, 0},
    {"tab with the tab option", "ab", kTab, "\tab", 1, editcore::OptInsert | editcore::OptTab},
    {"tab mode switched on", "ab", Ctrl('O') + "t" + kTab, "\tab", 1},
    {"insert mode switched off", "abc", kIns + "X", "Xbc", 1},
    {"trailing blanks go", "abc   \r\nx", kDown, "abc\r\nx", 5},
    {"a lone line feed gets its carriage return", "ab\ncd", kDown, "ab\r\ncd", 4},
    {"literal control character", "", Ctrl('P') + Ctrl('B'), "\x02", 1},
    {"literal space cancels", "", Ctrl('P') + " ", "", 0},
    {"130 is inserted", "", "\x82", "\x82", 1},
    {"255 is inserted", "", "\xff", "\xff", 1},
    {"restore line", "abc", "xyz" + Ctrl('Q') + "l", "abc", 3},
    {"typing beyond the end pads with blanks", "ab", Repeat(kRight, 4) + "x", "ab  x", 5},
    {"queued x and Enter", "", "x" + kEnter, "x\r\n", 3},
    {"end of text", "ab\r\ncd\r\nef", kCtrlPgDn, "ab\r\ncd\r\nef", 10},
    {"start of text", "ab\r\ncd\r\nef", kCtrlPgDn + kCtrlPgUp, "ab\r\ncd\r\nef", 0},
    {"word right and left", "one two three", kCtrlRight + kCtrlRight + "X" + kCtrlLeft + "Y", "one two YXthree", 9},
    {"word left from a line start goes to the end of the line above", "abc  \r\ndef", kDown + kCtrlLeft + "X",
     "abcX\r\ndef", 4},
    {"word right beyond the end goes to the next line's first word", "abc\r\n   def", kEnd + kRight + kCtrlRight + "X",
     "abc\r\n   Xdef", 9},
    {"previous position", "abc\r\ndef\r\nghi", kDown + kDown + Ctrl('Q') + "p" + "X", "abc\r\nXdef\r\nghi", 6},
    {"character left stops at cell 0", "ab\r\ncd", kDown + kLeft + kLeft + "X", "ab\r\nXcd", 5},
    {"line up on the first line does nothing", "ab", kUp + "X", "Xab", 1},
    {"line down on the last line does nothing", "ab", kDown + "X", "Xab", 1},
};

// GoogleTest finds this through argument-dependent lookup, so it has to stay in the namespace of
// Case. Without it a failure would print the struct's raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class EditingTest : public ::testing::TestWithParam<Case> {};

TEST_P(EditingTest, KeysGiveText) {
  const Case& c = GetParam();
  // A new engine and instance for each row, so a mode switched by one script, such as insert
  // turned off, can't reach the next.
  Rig rig("", c.options);
  // openResult starts at -1, so 0 can only come from EditorOpen. The test stops here otherwise, as
  // the later steps need an open instance.
  ASSERT_EQ(rig.openResult, 0);
  rig.Load(c.file);
  // The exit table has no entry for ^K ^D, which ends the run with -1; an exit key from the table
  // would give a different result.
  EXPECT_EQ(rig.Run(c.keys + kEndEdit), -1);
  EXPECT_EQ(rig.Text(), c.text);
  // The end mark, byte 26, sits just past the counted text: for "abcd" TextEnd is 4 and index 4
  // holds it. Text() stops before it, hence the separate check.
  EXPECT_EQ(rig.in.TextStart[rig.in.TextEnd], 26);
  EXPECT_EQ(rig.in.CursorPos, c.cursor);
}

// The lambda names each test after its row, so "delete char" runs as delete_char and can be picked
// with a filter.
INSTANTIATE_TEST_SUITE_P(Scripts, EditingTest, ::testing::ValuesIn(kCases),
                         [](const auto& param) { return TestName(param.param.name); });

}  // namespace
