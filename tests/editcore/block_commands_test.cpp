// Marking, copying, moving and deleting the block, and the place markers,
// driven by keys through EditorRun.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "block_find_rig.h"

namespace {

using namespace block_find_rig;

// The commands are plain key strings, so a case can join them with cursor moves and typed text
// into a single run. Each is the Ctrl-K prefix followed by its letter.
const std::string kBlockBegin = Ctrl('K') + "B";
const std::string kBlockEnd = Ctrl('K') + "K";
const std::string kCopy = Ctrl('K') + "C";
const std::string kMove = Ctrl('K') + "V";
const std::string kDelete = Ctrl('K') + "Y";
const std::string kHide = Ctrl('K') + "H";
const std::string kMarkWord = Ctrl('K') + "T";

// Eight lines of four letters: line n column c is at 6(n-1) + c - 1.
const std::string kEight = Lines({"aaaa", "bbbb", "cccc", "dddd", "eeee", "ffff", "gggg", "hhhh"});

// Adding 100 and dropping the first digit pads the number to two digits: 1 gives "101" and so
// "l01". Every line is then three letters, five bytes with its line end, and the lines stay
// distinct as long as count is below 100.
std::vector<std::string> Numbered(int count) {
  std::vector<std::string> lines;
  for (int i = 1; i <= count; ++i) lines.push_back("l" + std::to_string(100 + i).substr(1));
  return lines;
}

// Positions are offsets from 0 in the text as it stands after the run, not in the text the case
// starts from. The block end is exclusive.
struct BlockCase {
  const char* name;
  std::string text;
  std::string keys;
  std::string expectedText;
  std::uint16_t blockBegin, blockEnd;
  std::uint16_t cursor;
};

class BlockCommands : public testing::TestWithParam<BlockCase> {};

TEST_P(BlockCommands, GiveTextBlockAndCursor) {
  const BlockCase& c = GetParam();
  Rig rig(c.text);
  EXPECT_EQ(rig.Edit(c.keys), -1);
  EXPECT_EQ(rig.Text(), c.expectedText);
  EXPECT_EQ(rig.in.BlockBegin, c.blockBegin);
  EXPECT_EQ(rig.in.BlockEnd, c.blockEnd);
  EXPECT_EQ(rig.in.CursorPos, c.cursor);
  // The end-of-file byte, 26, must still stand right at TextEnd, so a command that shifts the text
  // has to carry it along.
  EXPECT_EQ(rig.in.TextStart[rig.in.TextEnd], 26);
}

const std::string kCopied = Lines({"aaaa", "bbbb", "cccc", "dddd", "eeee", "bbbb", "cccc", "ffff", "gggg", "hhhh"});
const std::string kShortLine = Lines({"abcde", "XYZ"});

// clang-format off
const BlockCase kBlockCases[] = {
    {"LinesCopiedBecomeTheBlock", kEight, Go(2, 1) + kBlockBegin + Go(4, 1) + kBlockEnd + Go(6, 1) + kCopy,
     kCopied, At(kCopied, 6, 1), At(kCopied, 8, 1), At(kCopied, 6, 1)},
    {"CopyBeyondTheLineEndPadsItUpToTheCursor", kShortLine,
     Go(2, 1) + kBlockBegin + Go(2, 3) + kBlockEnd + Go(1, 20) + kCopy,
     Lines({"abcde" + std::string(14, ' ') + "XY", "XYZ"}), 19, 21, 19},
    {"CopyToTheBlockEndAppendsIt", kEight, Go(2, 1) + kBlockBegin + Go(3, 1) + kBlockEnd + Go(3, 1) + kCopy,
     Lines({"aaaa", "bbbb", "bbbb", "cccc", "dddd", "eeee", "ffff", "gggg", "hhhh"}), 12, 18, 12},
    {"CopyToTheBlockBeginDuplicatesIt", kEight, Go(2, 1) + kBlockBegin + Go(3, 1) + kBlockEnd + Go(2, 1) + kCopy,
     Lines({"aaaa", "bbbb", "bbbb", "cccc", "dddd", "eeee", "ffff", "gggg", "hhhh"}), 6, 12, 6},
    {"CopyIntoTheBlockDoesNothing", kEight, Go(2, 1) + kBlockBegin + Go(5, 1) + kBlockEnd + Go(3, 2) + kCopy,
     kEight, 6, 24, 13},
    {"CopyOfAnEmptyBlockDoesNothing", kEight, Go(2, 2) + kBlockBegin + kBlockEnd + Go(6, 1) + kCopy, kEight, 7, 7,
     30},
    {"CopyOfAHiddenBlockDoesNothing", kEight,
     Go(2, 1) + kBlockBegin + Go(4, 1) + kBlockEnd + kHide + Go(6, 1) + kCopy, kEight, 6, 18, 30},
    {"CopyWithinALine", Lines({"abcdef"}), Go(1, 2) + kBlockBegin + Go(1, 4) + kBlockEnd + Go(1, 6) + kCopy,
     Lines({"abcdebcf"}), 5, 7, 5},
    {"MoveAfterTheBlock", kEight, Go(2, 1) + kBlockBegin + Go(4, 1) + kBlockEnd + Go(6, 1) + kMove,
     Lines({"aaaa", "dddd", "eeee", "bbbb", "cccc", "ffff", "gggg", "hhhh"}), 18, 30, 18},
    {"MoveBeforeTheBlock", kEight, Go(5, 1) + kBlockBegin + Go(7, 1) + kBlockEnd + Go(2, 1) + kMove,
     Lines({"aaaa", "eeee", "ffff", "bbbb", "cccc", "dddd", "gggg", "hhhh"}), 6, 18, 6},
    {"MoveIntoTheBlockDoesNothing", kEight, Go(2, 1) + kBlockBegin + Go(5, 1) + kBlockEnd + Go(3, 2) + kMove,
     kEight, 6, 24, 13},
    {"MoveToItsOwnBeginLeavesTheTextAndAnEmptyBlock", kEight,
     Go(2, 1) + kBlockBegin + Go(4, 1) + kBlockEnd + Go(2, 1) + kMove, kEight, 6, 6, 6},
    {"MoveToItsOwnEndChangesNothing", kEight, Go(2, 1) + kBlockBegin + Go(4, 1) + kBlockEnd + Go(4, 1) + kMove,
     kEight, 6, 18, 6},
    {"MovePartOfALine", Lines({"abcdef", "gh"}), Go(1, 2) + kBlockBegin + Go(1, 4) + kBlockEnd + Go(2, 2) + kMove,
     Lines({"adef", "gbch"}), 7, 9, 7},
    {"DeletePutsTheCursorOnTheBlocksFirstLineAtItsColumn", kEight,
     Go(3, 1) + kBlockBegin + Go(5, 1) + kBlockEnd + Go(7, 3) + kDelete,
     Lines({"aaaa", "bbbb", "eeee", "ffff", "gggg", "hhhh"}), 12, 12, 14},
    {"DeleteWithinALine", Lines({"abcdef"}), Go(1, 2) + kBlockBegin + Go(1, 5) + kBlockEnd + kDelete,
     Lines({"aef"}), 0, 0, 3},
    {"DeleteOfAHiddenBlockDoesNothing", kEight, Go(3, 1) + kBlockBegin + Go(5, 1) + kBlockEnd + kHide + kDelete,
     kEight, 12, 24, 24},
    {"DeleteOfAnInvertedBlockOnlyMovesTheCursor", kEight,
     Go(5, 1) + kBlockBegin + Go(3, 1) + kBlockEnd + Go(7, 2) + kDelete, kEight, 24, 12, 25},
    {"MarksFollowTheirTextWhileTheLineIsEdited", Lines({"abcdef"}),
     Go(1, 3) + kBlockBegin + Go(1, 5) + kBlockEnd + kHome + "XY", Lines({"XYabcdef"}), 4, 6, 2},
    {"MarkWordMarksTheWordAtTheCursor", Lines({"one two three"}), Go(1, 6) + kMarkWord, Lines({"one two three"}), 4,
     7, 4},
    {"MarkWordBetweenWordsMarksTheWordBefore", Lines({"one two three"}), Go(1, 4) + kMarkWord,
     Lines({"one two three"}), 0, 3, 0},
    {"HideTwiceShowsTheBlockAgain", kEight,
     Go(2, 1) + kBlockBegin + Go(3, 1) + kBlockEnd + kHide + kHide + Go(5, 1) + kCopy,
     Lines({"aaaa", "bbbb", "cccc", "dddd", "bbbb", "eeee", "ffff", "gggg", "hhhh"}), 24, 30, 24},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Blocks, BlockCommands, testing::ValuesIn(kBlockCases), block_find_rig::CaseName());

// The rig keeps its state from one Edit to the next, so each call goes on with the marks and
// options that the call before it left.
TEST(BlockCommands, MarkingShowsTheBlockAndHidingSwitchesIt) {
  Rig rig(kEight);
  rig.Edit(Go(2, 1) + kBlockBegin + Go(3, 1) + kBlockEnd);
  EXPECT_TRUE(rig.in.Options & editcore::OptBlockShown);
  rig.Edit(kHide);
  EXPECT_FALSE(rig.in.Options & editcore::OptBlockShown);
  rig.Edit(kHide);
  EXPECT_TRUE(rig.in.Options & editcore::OptBlockShown);
}

TEST(BlockCommands, ShownBlockIsDrawnInTheBlockColour) {
  Rig rig(kEight);
  rig.Edit(Go(2, 2) + kBlockBegin + Go(3, 3) + kBlockEnd + Go(6, 1));
  // Text rows start on screen row 3, column 2; colour set of mode 3: text 14, block 3.
  const auto attr = [&rig](int line, int column) { return rig.pc->screen.Attr(column + 1, line + 2); };
  EXPECT_EQ(attr(2, 1), 14);
  EXPECT_EQ(attr(2, 2), 3);
  EXPECT_EQ(attr(2, 78), 3);  // the line end lies inside the block
  EXPECT_EQ(attr(3, 2), 3);
  EXPECT_EQ(attr(3, 3), 14);
  rig.Edit(kHide);
  EXPECT_EQ(attr(2, 2), 14);
}

// Markers 0 to 2 at line 1, 3 and 7, column 3, and the block lines 2 to 4;
// every tracked position where it belongs after each command.
struct TrackCase {
  const char* name;
  std::string keys;
  std::uint16_t markers[3];
  std::uint16_t blockBegin, blockEnd;
};

// In kEight these are the offsets 2, 14 and 38: before, inside and behind the block that
// kMarkLines2To4 marks.
const std::string kSetMarkers = Go(1, 3) + Ctrl('K') + "0" + Go(3, 3) + Ctrl('K') + "1" + Go(7, 3) + Ctrl('K') + "2";
const std::string kMarkLines2To4 = Go(2, 1) + kBlockBegin + Go(5, 1) + kBlockEnd;

// A marker behind the insertion moves by the bytes put in: CopyAfter turns 38 into 38 + 18 = 56.
// Marker 1 lies inside the block and does not travel with a move; it falls to the place where the
// block was taken out. That is 6 for MoveAfter, and 6 + 18 = 24 for MoveBefore, because the block
// now stands in front of it. Marker 2 keeps 38 in both moves, as the bytes taken out and put in
// ahead of it cancel out.
const TrackCase kTrackCases[] = {
    {"CopyAfter", Go(6, 1) + kCopy, {2, 14, 56}, 30, 48},
    {"CopyBefore", Go(1, 1) + kCopy, {20, 32, 56}, 0, 18},
    {"MoveAfter", Go(6, 1) + kMove, {2, 6, 38}, 12, 30},
    {"MoveBefore", Go(1, 1) + kMove, {20, 24, 38}, 0, 18},
    {"Delete", Go(8, 1) + kDelete, {2, 6, 20}, 6, 6},
    {"DeleteAroundTheCursor", Go(3, 2) + kDelete, {2, 6, 20}, 6, 6},
    {"Read", Go(6, 1) + Ctrl('K') + "R" + "ADD\r", {2, 14, 42}, 30, 34},
};

class TrackedPositions : public testing::TestWithParam<TrackCase> {};

TEST_P(TrackedPositions, StayWithTheirText) {
  const TrackCase& c = GetParam();
  Rig rig(kEight);
  // The Read case needs this file; its four bytes are what moves marker 2 from 38 to 42.
  rig.dir.Write("ADD.PTN", "XY\r\n");
  rig.Edit(kSetMarkers + kMarkLines2To4 + c.keys);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(rig.State().Markers[k], c.markers[k]) << "marker " << k;
  EXPECT_EQ(rig.in.BlockBegin, c.blockBegin);
  EXPECT_EQ(rig.in.BlockEnd, c.blockEnd);
}

INSTANTIATE_TEST_SUITE_P(Blocks, TrackedPositions, testing::ValuesIn(kTrackCases), block_find_rig::CaseName());

TEST(PlaceMarkers, GoToMarkerReturnsToItsText) {
  Rig rig(kEight);
  rig.Edit(Go(5, 3) + Ctrl('K') + "3" + Go(1, 1) + "xyz" + Ctrl('Q') + "3");
  EXPECT_EQ(rig.in.CursorPos, At(rig.Text(), 5, 3));
}

TEST(PlaceMarkers, MarkerSetInAnEditedLineIsThatOfTheText) {
  Rig rig(kEight);
  // Two letters typed in front of the cursor before the marker is set.
  rig.Edit(Go(2, 1) + "XY" + Ctrl('K') + "0" + Go(8, 1) + Ctrl('Q') + "0");
  EXPECT_EQ(rig.State().Markers[0], 8);
  EXPECT_EQ(rig.in.CursorPos, 8);
}

TEST(PlaceMarkers, StartAtTheTextStart) {
  Rig rig(kEight);
  rig.Edit(Go(4, 2) + Ctrl('Q') + "2");
  EXPECT_EQ(rig.in.CursorPos, 0);
}

// The top line of the window stays at a line start when the block it lies
// in is moved away, also when the block begins inside a line.
struct TopLineCase {
  const char* name;
  int beginColumn;
};

class MoveTopLine : public testing::TestWithParam<TopLineCase> {};

TEST_P(MoveTopLine, StaysAtALineStart) {
  const TopLineCase& c = GetParam();
  Rig rig(Lines(Numbered(60)));
  // Block from line 30 to line 41; line 50 brings line 31 to the window's
  // top; back up to line 45, below the block, and move it there.
  rig.Edit(Go(30, c.beginColumn) + kBlockBegin + Go(41, c.beginColumn) + kBlockEnd + Go(50, 1) + Repeat(kUp, 5) +
           kMove);
  const std::string text = rig.Text();
  const std::uint16_t top = rig.State().TopLine;
  // The test for 0 comes first, since there is no byte in front of the text to look at.
  EXPECT_TRUE(top == 0 || text[top - 1] == '\n') << "top line at " << top;
  EXPECT_EQ(top, At(text, 30, 1));
  EXPECT_EQ(rig.in.CursorPos, rig.in.BlockBegin);
}

const TopLineCase kTopLineCases[] = {{"WholeLines", 1}, {"FromInsideALine", 3}};
INSTANTIATE_TEST_SUITE_P(Blocks, MoveTopLine, testing::ValuesIn(kTopLineCases), block_find_rig::CaseName());

// A first line of 100 bytes to copy and 60 bytes of room during the run.
std::string TextWithRoomFor60() {
  // The first line is 98 letters and a two-byte line end. The whole text is 61 bytes short of the
  // limit, and the final line end added for the run takes one of them, which leaves 60 for a copy
  // that needs 100.
  return Lines({std::string(98, 'b')}) + block_find_rig::FillerLines(block_find_rig::kTextLimit - 61 - 100);
}

// The window's top line where it belongs after each command, with the block
// before, around and after it. Line 39 brings line 20 to the top; five lines
// up the cursor stands on line 34.
struct WindowCase {
  const char* name;
  std::string keys;
  int topLine;  // line number in the new text
  int cursorLine;
  // Three letters are a whole line of Numbered without its line end, so they tell which old line
  // now stands at the top.
  const char* topText;
};

const std::string kTopAt20 = Go(39, 1) + Repeat(kUp, 5);

// clang-format off
const WindowCase kWindowCases[] = {
    {"DeleteAroundTheTop", Go(10, 1) + kBlockBegin + Go(26, 1) + kBlockEnd + kTopAt20 + kDelete, 10, 10, "l26"},
    {"DeleteBelowTheWindow", Go(40, 1) + kBlockBegin + Go(46, 1) + kBlockEnd + kTopAt20 + kDelete, 21, 40, "l21"},
    {"CopyFromAboveTheTop", Go(5, 1) + kBlockBegin + Go(9, 1) + kBlockEnd + kTopAt20 + kCopy, 20, 34, "l20"},
    {"CopyToTheTopRow", Go(5, 1) + kBlockBegin + Go(9, 1) + kBlockEnd + Go(39, 1) + Repeat(kUp, 19) + kCopy, 20,
     20, "l05"},
    {"MoveFromAboveTheTop", Go(5, 1) + kBlockBegin + Go(9, 1) + kBlockEnd + kTopAt20 + kMove, 16, 30, "l20"},
    {"ReadInTheWindow", kTopAt20 + Ctrl('K') + "R" + "ADD\r", 20, 34, "l20"},
};
// clang-format on

class WindowTopLine : public testing::TestWithParam<WindowCase> {};

TEST_P(WindowTopLine, StaysWithItsText) {
  const WindowCase& c = GetParam();
  Rig rig(Lines(Numbered(60)));
  rig.dir.Write("ADD.PTN", "XY\r\n");
  rig.Edit(c.keys);
  const std::string text = rig.Text();
  EXPECT_EQ(rig.State().TopLine, At(text, c.topLine, 1));
  EXPECT_EQ(text.substr(rig.State().TopLine, 3), c.topText);
  EXPECT_EQ(rig.State().CurrentLine, At(text, c.cursorLine, 1));
}

INSTANTIATE_TEST_SUITE_P(Blocks, WindowTopLine, testing::ValuesIn(kWindowCases), block_find_rig::CaseName());

TEST(BlockCommands, OutOfSpaceForACopyLeavesTheText) {
  const std::string text = TextWithRoomFor60();
  Rig rig(text);
  // This Escape answers the error message. It has to be queued before the run, which would
  // otherwise stop at the message.
  rig.Type(block_find_rig::kEscape);
  rig.Edit(Go(1, 1) + kBlockBegin + Go(2, 1) + kBlockEnd + Go(2, 1) + kCopy);
  EXPECT_EQ(rig.Text(), text);
  EXPECT_EQ(rig.in.BlockBegin, 0);
  // The marks stay on the source line, since no copy was made that could become the block.
  EXPECT_EQ(rig.in.BlockEnd, 100);
}

// No Escape is queued here, so the run ends in ProgramExit at the message and the status line
// still shows it.
TEST(BlockCommands, OutOfSpaceForACopyIsShown) {
  Rig rig(TextWithRoomFor60());
  EXPECT_THROW(rig.Run(Go(1, 1) + kBlockBegin + Go(2, 1) + kBlockEnd + Go(2, 1) + kCopy), platform::ProgramExit);
  EXPECT_EQ(rig.StatusLine().substr(0, 32), "ERROR: Out of space. Press <ESC>");
}

}  // namespace
