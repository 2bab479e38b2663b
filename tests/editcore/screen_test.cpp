// What the window, its status line and messages show.
#include <gtest/gtest.h>

#include "editcore/engine.h"
#include "editor_rig.h"

namespace {

using namespace editor_test;

// The program's window: status line on screen row 2, text rows 3 to 23,
// window column 0 on screen column 2.
constexpr int kStatusRow = 2;
constexpr int kFirstTextRow = 3;
constexpr std::uint8_t kText = 14, kStatus = 7, kBlock = 3;

// Every line, the last too, ends in CR LF, so the editor sees count + 1 lines and the final one is
// empty.
std::string NumberedLines(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += "L" + std::to_string(i) + "\r\n";
  return text;
}

std::string Trimmed(std::string row) {
  while (!row.empty() && row.back() == ' ') row.pop_back();
  return row;
}

TEST(ScreenTest, EmptyFileShowsOneEmptyLineAndTheStatusLine) {
  Rig rig;
  rig.Load("");
  rig.Run(kF1);
  EXPECT_EQ(Trimmed(rig.Row(kStatusRow)), "       Line 1    Col 1   Insert Indent     C:LOGO.PTN");
  for (int row = kFirstTextRow; row <= 23; ++row) EXPECT_EQ(Trimmed(rig.Row(row)), "") << row;
  EXPECT_EQ(rig.Attr(10, kStatusRow), kStatus);
  EXPECT_EQ(rig.Attr(10, kFirstTextRow), kText);
  // Rows outside the window are never written.
  EXPECT_EQ(rig.Attr(1, kFirstTextRow), 7);
  EXPECT_EQ(rig.Attr(80, kFirstTextRow), 7);
  EXPECT_EQ(rig.pc->screen.cursorRow, 24);
  EXPECT_EQ(rig.pc->screen.cursorColumn, 1);
}

// With the left edge at screen column 1, right is also the width, so the rows stand in pairs one
// column apart around the limits 56, 41 and 37.
struct WidthCase {
  const char* name;
  int right;  // the window runs from screen column 1
  bool fileName, indent, tab;
};

// clang-format off
const WidthCase kWidthCases[] = {
    {"56 columns show the file name", 56, true, true, true},
    {"55 columns do not", 55, false, true, true},
    {"41 columns show Tab", 41, false, true, true},
    {"40 columns do not", 40, false, true, false},
    {"37 columns show Indent", 37, false, true, false},
    {"36 columns show neither", 36, false, false, false},
};
// clang-format on

void PrintTo(const WidthCase& c, std::ostream* os) { *os << c.name; }

class StatusWidthTest : public ::testing::TestWithParam<WidthCase> {};

TEST_P(StatusWidthTest, LabelsFitTheWindow) {
  const WidthCase& c = GetParam();
  Rig rig("", editcore::OptInsert | editcore::OptIndent | editcore::OptTab, 1, 2, c.right, 23);
  rig.Load("");
  rig.Run(kF1);
  const std::string status = rig.Row(kStatusRow);
  EXPECT_EQ(status.find("C:LOGO.PTN") != std::string::npos, c.fileName);
  EXPECT_EQ(status.find("Indent") != std::string::npos, c.indent);
  EXPECT_EQ(status.find("Tab") != std::string::npos, c.tab);
  EXPECT_EQ(status.substr(0, 30), "      Line 1    Col 1   Insert");
  EXPECT_EQ(Trimmed(status.substr(static_cast<std::size_t>(c.right))), "");
}

INSTANTIATE_TEST_SUITE_P(Widths, StatusWidthTest, ::testing::ValuesIn(kWidthCases),
                         [](const auto& param) { return TestName(param.param.name); });

TEST(ScreenTest, StatusLineFollowsTheCursor) {
  Rig rig;
  rig.Load(NumberedLines(30));
  rig.Run(Repeat(kDown, 24) + Repeat(kRight, 11) + kF1);
  EXPECT_EQ(rig.Row(kStatusRow, 8, 24), "Line 25   Col 12 ");
}

// Two lines with the same pattern check the cursor line and an ordinary row alike. Byte 7 shows as
// G, 7 + 64, in the status colour, and byte 255 shows as byte 1 in the text colour.
TEST(ScreenTest, ControlCharactersAndByte255) {
  Rig rig;
  // clang-format off
  rig.Load("a\x07" "b\xff\r\nc\x07" "d\xff");
  // clang-format on
  rig.Run(kF1);
  for (int row : {kFirstTextRow, kFirstTextRow + 1}) {
    EXPECT_EQ(rig.Row(row, 2, 5),
              std::string(row == kFirstTextRow ? "a" : "c") + "G" + (row == kFirstTextRow ? "b" : "d") + "\x01");
    EXPECT_EQ(rig.Attr(2, row), kText);
    EXPECT_EQ(rig.Attr(3, row), kStatus);
    EXPECT_EQ(rig.Attr(5, row), kText);
  }
}

// The tab fills cells 0 to 7, so x stands on cell 8, screen column 10. One Right goes from offset
// 0 straight to 1, and the next run's Right passes x, so Z follows it.
TEST(ScreenTest, TabShowsTheLetterInColumn9AndTheCursorSkipsTheFillers) {
  Rig rig;
  rig.Load("\tx\r\n\ty");
  rig.Run(kRight + kF1);
  EXPECT_EQ(rig.Row(kFirstTextRow, 2, 10), "        x");
  EXPECT_EQ(rig.Row(kFirstTextRow + 1, 2, 10), "        y");
  EXPECT_EQ(rig.in.CursorPos, 1);
  rig.Run(kRight + "Z" + kF1);
  EXPECT_EQ(rig.Text(), "\txZ\r\n\ty");
}

// BlockEnd is exclusive. The second line starts at offset 8, so 11 is j: i in column 4 is coloured
// and j in column 5 is not. A line the block continues past is coloured to the right edge, beyond
// its text, which columns 30 and 79 show.
TEST(ScreenTest, BlockIsShownInColour3FromItsBeginToTheRightEdge) {
  Rig rig("", editcore::OptInsert | editcore::OptBlockShown);
  rig.Load("abcdef\r\nghijkl\r\nmnop");
  rig.in.BlockBegin = 3;  // d
  rig.in.BlockEnd = 11;   // j
  rig.Run(Repeat(kDown, 2) + kF1);
  EXPECT_EQ(rig.Attr(4, kFirstTextRow), kText);
  for (int column : {5, 7, 30, 79}) EXPECT_EQ(rig.Attr(column, kFirstTextRow), kBlock) << column;
  EXPECT_EQ(rig.Attr(4, kFirstTextRow + 1), kBlock);
  EXPECT_EQ(rig.Attr(5, kFirstTextRow + 1), kText);
  EXPECT_EQ(rig.Attr(30, kFirstTextRow + 1), kText);
  // The cursor line shows the block from its cells the same way.
  rig.Run(Repeat(kUp, 2) + kF1);
  EXPECT_EQ(rig.Attr(4, kFirstTextRow), kText);
  EXPECT_EQ(rig.Attr(79, kFirstTextRow), kBlock);
}

struct ScrollCase {
  const char* name;
  std::string file;
  std::string keys;
  int topRowLine;  // the number of the line on the first text row
  int cursorRow;
};

const ScrollCase kScrollCases[] = {
    {"twenty lines down stay in the window", NumberedLines(40), Repeat(kDown, 19), 1, 20},
    {"one more scrolls by one line", NumberedLines(40), Repeat(kDown, 20), 2, 20},
    {"one up from the top scrolls back by one", NumberedLines(40), Repeat(kDown, 20) + Repeat(kUp, 20), 1, 1},
    {"page down", NumberedLines(40), kPgDn, 21, 1},
    {"page down at the end stops at the last line", NumberedLines(30), kPgDn + kPgDn, 31, 1},
    {"page up after page down", NumberedLines(40), kPgDn + kPgUp, 1, 1},
    {"end of text puts the last line on row 20", NumberedLines(40), kCtrlPgDn, 22, 20},
    {"scroll down keeps the cursor line", NumberedLines(40), kDown + kDown + Ctrl('Z'), 2, 2},
    {"scroll up keeps the cursor line", NumberedLines(40), kPgDn + Ctrl('W'), 20, 2},
};

void PrintTo(const ScrollCase& c, std::ostream* os) { *os << c.name; }

class ScrollTest : public ::testing::TestWithParam<ScrollCase> {};

TEST_P(ScrollTest, WindowShowsTheLinesAroundTheCursor) {
  const ScrollCase& c = GetParam();
  Rig rig;
  rig.Load(c.file);
  rig.Run(c.keys + kF1);
  EXPECT_EQ(rig.State().CursorRow, c.cursorRow);
  // Every text row shows its line, counted from the top row's line.
  const int lines = static_cast<int>(std::count(c.file.begin(), c.file.end(), '\n')) + 1;
  // All 21 rows are compared, so a row left over from a scroll shows up. lines counts the empty
  // last line too, hence the strict comparison: the last numbered line is lines - 1.
  for (int row = 1; row <= 21; ++row) {
    const int line = c.topRowLine + row - 1;
    const std::string expected = line < lines ? "L" + std::to_string(line) : "";
    EXPECT_EQ(Trimmed(rig.Row(kFirstTextRow + row - 1, 2, 79)), expected) << "row " << row;
  }
}

INSTANTIATE_TEST_SUITE_P(Scroll, ScrollTest, ::testing::ValuesIn(kScrollCases),
                         [](const auto& param) { return TestName(param.param.name); });

TEST(ScreenTest, ScrollByTwoLinesMovesTheRows) {
  // Word right from the end of row 20's line skips the empty line below it.
  std::string file = NumberedLines(20) + "\r\nword\r\n" + NumberedLines(5);
  Rig rig;
  rig.Load(file);
  rig.Run(Repeat(kDown, 19) + kEnd + kRight + kCtrlRight + kF1);
  EXPECT_EQ(rig.State().TopLine, 8);  // L3
  EXPECT_EQ(rig.State().CursorRow, 20);
  EXPECT_EQ(Trimmed(rig.Row(kFirstTextRow, 2, 79)), "L3");
  EXPECT_EQ(Trimmed(rig.Row(kFirstTextRow + 18, 2, 79)), "");
  EXPECT_EQ(Trimmed(rig.Row(kFirstTextRow + 19, 2, 79)), "word");
  EXPECT_EQ(Trimmed(rig.Row(kFirstTextRow + 20, 2, 79)), "L1");
}

// Screen columns 2 to 79 make 78 window columns. After 76 Rights the cursor is on window column 76
// with no scroll; the next Right shifts the text by one and leaves the cursor there, so it does
// not enter the last column.
TEST(ScreenTest, HorizontalScrollAtWidth78) {
  std::string line;
  for (int i = 0; i < 100; ++i) line += static_cast<char>('a' + i % 26);
  Rig rig;
  rig.Load(line + "\r\n" + line);
  rig.Run(Repeat(kRight, 76) + kF1);
  EXPECT_EQ(rig.State().ScrollCol, 0);
  rig.Run(kRight + kF1);
  EXPECT_EQ(rig.State().ScrollCol, 1);
  EXPECT_EQ(rig.State().CursorCol, 76);
  // Both the cursor line and the other rows show the line from its second cell.
  EXPECT_EQ(rig.Row(kFirstTextRow, 2, 79), line.substr(1, 78));
  EXPECT_EQ(rig.Row(kFirstTextRow + 1, 2, 79), line.substr(1, 78));
}

// Only F1 is waited for, so onWait samples the cursor after the typed-ahead moves are done. The
// position must be taken there because the end of a run moves the hardware cursor out of the
// window.
TEST(ScreenTest, HardwareCursorFollowsTheTextCursorDuringTheRun) {
  Rig rig;
  rig.Load("abc\r\ndef");
  ScriptKeyboard& keyboard = rig.UseScriptKeyboard();
  std::pair<int, int> cursor;
  keyboard.onWait = [&] { cursor = {rig.pc->screen.cursorColumn, rig.pc->screen.cursorRow}; };
  keyboard.Add(kDown + kRight + kRight);
  keyboard.Add(kF1, false);
  rig.Run("");
  EXPECT_EQ(cursor, std::make_pair(2 + 2, kFirstTextRow + 1));
}

struct ModeCase {
  int mode;
  bool graphics;
  std::uint8_t text, message;
};

const ModeCase kModeCases[] = {
    {7, false, 15, 112}, {0, false, 15, 112}, {2, false, 15, 112},
    {1, false, 14, 30},  {3, false, 14, 30},  {3, true, 14, 30},
};

class ColourSetTest : public ::testing::TestWithParam<ModeCase> {};

// Mode and graphics are set before EditorOpen, which ends the graphics and picks the colours but
// keeps the mode. Each 255 in the written text is followed by a colour choice, 4 for message and 1
// for text, and neither byte takes a cell.
TEST_P(ColourSetTest, VideoModeChoosesTheColours) {
  const ModeCase& c = GetParam();
  testing_support::TempDir dir;
  auto pc = testing_support::HeadlessPC(dir, "");
  pc->biosVideoMode = c.mode;
  if (c.graphics) {
    pc->graphics.RegisterBuiltinDriver(platform::kBuiltinEgaVgaDriver);
    int driver = 0, mode = 0;
    pc->graphics.Start(driver, mode, "");
    ASSERT_TRUE(pc->graphics.Active());
  }
  editcore::EditorEngine engine(*pc);
  editcore::EditorInstance in;
  ASSERT_EQ(editcore::EditorOpen(engine, in, 65504, 2, 2, 79, 23, true, 3, ".PTN", kExitKeys, {}), 0);
  EXPECT_FALSE(pc->graphics.Active());
  EXPECT_EQ(pc->biosVideoMode, c.mode);
  EXPECT_EQ(editcore::StateOf(in).snowAvoidance, c.mode != 7);
  // clang-format off
  editcore::EditorWriteAt(engine, 1, 1, std::string("a\xff\x04" "b\xff\x01" "c"));
  // clang-format on
  EXPECT_EQ(pc->screen.bytes[0], 'a');
  // Characters take the even bytes and attributes the odd ones: a is in bytes 0 and 1, b in 2 and
  // 3, c in 4 and 5.
  EXPECT_EQ(pc->screen.bytes[1], c.text);
  EXPECT_EQ(pc->screen.bytes[2], 'b');
  EXPECT_EQ(pc->screen.bytes[3], c.message);
  EXPECT_EQ(pc->screen.bytes[5], c.text);
}

INSTANTIATE_TEST_SUITE_P(Modes, ColourSetTest, ::testing::ValuesIn(kModeCases));

// The zero byte ends the output, so the words after it are not shown and column 5 keeps its
// attribute 7.
TEST(ScreenTest, WriteAtRow25InColour4) {
  Rig rig;
  editcore::EditorWriteAt(rig.engine, 1, 25, std::string("\xff\x04Help") + '\0' + "not written");
  EXPECT_EQ(rig.Row(25, 1, 6), "Help  ");
  EXPECT_EQ(rig.Attr(1, 25), 30);
  EXPECT_EQ(rig.Attr(4, 25), 30);
  EXPECT_EQ(rig.Attr(5, 25), 7);
}

}  // namespace
