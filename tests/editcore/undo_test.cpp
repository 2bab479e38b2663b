// Undo (^U, Alt+Backspace) and redo (^^) through whole runs: each change is
// compared with the text, cursor, block and markers before and after it.
#include <gtest/gtest.h>

#include <array>
#include <random>
#include <utility>
#include <vector>

#include "editcore/editor.h"
#include "editcore/engine.h"
#include "editor_rig.h"

namespace {

using namespace editor_test;

const std::string kUndo = Ctrl('U');
const std::string kRedo = "\x1e";
const std::string kAltBackspace = Ext(14);

// What an undo must give back.
struct Seen {
  std::string text;
  int cursor;
  int blockBegin;
  int blockEnd;
  std::array<int, 4> markers;
  bool blockShown;
  bool operator==(const Seen&) const = default;
};

void PrintTo(const Seen& seen, std::ostream* os) {
  *os << testing::PrintToString(seen.text) << " cursor " << seen.cursor << " block " << seen.blockBegin << "-"
      << seen.blockEnd << (seen.blockShown ? " shown" : " hidden") << " markers " << seen.markers[0] << ","
      << seen.markers[1] << "," << seen.markers[2] << "," << seen.markers[3];
}

Seen SeenOf(Rig& rig) {
  const editcore::EngineState& st = rig.State();
  return {rig.Text(),
          rig.in.CursorPos,
          rig.in.BlockBegin,
          rig.in.BlockEnd,
          {st.Markers[0], st.Markers[1], st.Markers[2], st.Markers[3]},
          (rig.in.Options & editcore::OptBlockShown) != 0};
}

Seen RunAndSee(Rig& rig, const std::string& keys) {
  EXPECT_EQ(rig.Run(keys + kF1), 1);
  return SeenOf(rig);
}

const std::string kFile = "alpha beta\r\ngamma delta\r\nepsilon\r\nzeta eta theta\r\n";
// A block over lines 2 and 3, marker 0 in line 4, marker 1 in line 1, and
// the cursor back at the start of the text.
const std::string kSetUp = Repeat(kRight, 3) + Ctrl('K') + "1" + kDown + kHome + Ctrl('K') + "b" + kDown + kDown +
                           Ctrl('K') + "k" + kDown + Repeat(kRight, 5) + Ctrl('K') + "0" + kCtrlPgUp;

struct Case {
  const char* name;
  std::string move;    // from the start of the text to where the step begins
  std::string change;  // one step
  std::uint16_t options = editcore::OptInsert | editcore::OptIndent;
};

const Case kCases[] = {
    {"typing", Repeat(kRight, 6), "xyz"},
    {"typing beyond the line end", kDown + kDown + Repeat(kRight, 10), "xy"},
    {"typing over in overwrite mode", Repeat(kRight, 2), "XY", 0},
    {"a run of Del", "", Repeat(kDel, 3)},
    {"a run of Backspace", kEnd, Repeat(kBackspace, 3)},
    {"Del and Backspace in one run", Repeat(kRight, 3), kDel + kBackspace + kDel},
    {"Backspace joining two lines", kDown, kBackspace},
    {"Backspace joining lines in the block", kDown + kDown, kBackspace + kBackspace},
    {"delete word", "", Ctrl('T')},
    {"delete word joining the next line", kEnd + Repeat(kRight, 3), Ctrl('T')},
    {"delete line", "", Ctrl('Y')},
    {"delete a line of the block", kDown + kDown, Ctrl('Y')},
    {"delete to end of line", Repeat(kRight, 3), Ctrl('Q') + "y"},
    {"Enter", Repeat(kRight, 5), kEnter},
    {"Enter with indentation", kEnd, kEnter},
    {"insert line", Repeat(kRight, 5), Ctrl('N')},
    {"tab to the word above", kDown + kRight, kTab},
    {"tab character", Repeat(kRight, 2), kTab, editcore::OptInsert | editcore::OptTab},
    {"literal character", "", Ctrl('P') + Ctrl('B')},
    {"block copy", Repeat(kDown, 4), Ctrl('K') + "c"},
    {"block copy padding the line", Repeat(kRight, 20), Ctrl('K') + "c"},
    {"block move", Repeat(kDown, 4), Ctrl('K') + "v"},
    {"block move up", Repeat(kRight, 2), Ctrl('K') + "v"},
    {"block delete", "", Ctrl('K') + "y"},
    {"block read", Repeat(kDown, 3) + kEnd, Ctrl('K') + "r" + "part" + kEnter},
    {"replace every match", "", Ctrl('Q') + "a" + "ta" + kEnter + "TAT" + kEnter + "gn" + kEnter},
    {"replace every match shorter", "", Ctrl('Q') + "a" + "eta" + kEnter + "" + kEnter + "gn" + kEnter},
    {"replace in the block", "", Ctrl('Q') + "a" + "a" + kEnter + "b" + kEnter + "ln" + kEnter},
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class UndoStepTest : public ::testing::TestWithParam<Case> {};

TEST_P(UndoStepTest, UndoRedoAndUndoAgain) {
  const Case& c = GetParam();
  // Where the step begins, seen from a run that ends there.
  Rig reference("", c.options);
  reference.Load(kFile);
  RunAndSee(reference, kSetUp);
  const Seen before = RunAndSee(reference, c.move);
  Rig rig("", c.options);
  rig.Load(kFile);
  rig.dir.Write("PART.PTN", "read\r\nin ");
  RunAndSee(rig, kSetUp);
  const Seen after = RunAndSee(rig, c.move + c.change);
  ASSERT_NE(after.text, before.text);
  EXPECT_EQ(RunAndSee(rig, kUndo), before);
  EXPECT_FALSE(editcore::EditorIsModified(rig.in));
  EXPECT_EQ(RunAndSee(rig, kRedo), after);
  EXPECT_TRUE(editcore::EditorIsModified(rig.in));
  EXPECT_EQ(RunAndSee(rig, kAltBackspace), before);
  // Nothing is left to undo.
  EXPECT_EQ(RunAndSee(rig, kUndo), before);
}

INSTANTIATE_TEST_SUITE_P(Steps, UndoStepTest, ::testing::ValuesIn(kCases),
                         [](const auto& param) { return TestName(param.param.name); });

TEST(Undo, StepsAreTakenBackOneAtATime) {
  Rig rig;
  rig.Load("");
  // Typing, a movement, typing, Enter, typing, deleting: five steps.
  rig.Run("abc" + kLeft + "d" + kEnd + kEnter + "fg" + kBackspace + kBackspace + kF1);
  ASSERT_EQ(rig.Text(), "abdc\r\n");
  const std::string texts[] = {"abdc\r\nfg", "abdc\r\n", "abdc", "abc", ""};
  for (const std::string& text : texts) EXPECT_EQ(RunAndSee(rig, kUndo).text, text);
  for (auto text = std::rbegin(texts) + 1; text != std::rend(texts); ++text) {
    EXPECT_EQ(RunAndSee(rig, kRedo).text, *text);
  }
  EXPECT_EQ(RunAndSee(rig, kRedo).text, "abdc\r\n");
  EXPECT_EQ(RunAndSee(rig, kRedo).text, "abdc\r\n");
}

TEST(Undo, UndoAndRedoInsideOneRunAndOneLine) {
  Rig rig;
  rig.Load("line\r\n");
  EXPECT_EQ(RunAndSee(rig, "ab" + kDel + "c" + kUndo + kUndo + "x" + kUndo + kRedo).text, "abxline\r\n");
}

TEST(Undo, ANewChangeAfterAnUndoDropsWhatCouldBeRedone) {
  Rig rig;
  rig.Load("");
  rig.Run("one" + kEnter + "two" + kF1);
  EXPECT_EQ(RunAndSee(rig, kUndo + kUndo + "X" + kRedo).text, "oneX");
  EXPECT_EQ(RunAndSee(rig, kUndo).text, "one");
  EXPECT_EQ(RunAndSee(rig, kUndo + kUndo).text, "");
}

TEST(Undo, RestoreLineIsAStepOfItsOwn) {
  Rig rig;
  rig.Load("abc");
  rig.Run("xy" + Ctrl('Q') + "l" + kF1);
  ASSERT_EQ(rig.Text(), "abc");
  EXPECT_EQ(RunAndSee(rig, kUndo).text, "xyabc");
  EXPECT_EQ(RunAndSee(rig, kUndo).text, "abc");
  EXPECT_EQ(RunAndSee(rig, kRedo + kRedo).text, "abc");
}

TEST(Undo, VisitedLinesLosingTheirBlanksAreNoStep) {
  Rig rig;
  rig.Load("ab  \r\ncd  \r\nef");
  rig.Run("x" + kDown + kDown + kHome + "y" + kF1);
  ASSERT_EQ(rig.Text(), "xab\r\ncd\r\nyef");
  EXPECT_EQ(RunAndSee(rig, kUndo).text, "xab\r\ncd\r\nef");
  // The cursor line loses its blanks again as the run ends.
  EXPECT_EQ(RunAndSee(rig, kUndo).text, "ab\r\ncd  \r\nef");
  EXPECT_FALSE(editcore::EditorIsModified(rig.in));
  EXPECT_EQ(RunAndSee(rig, kRedo + kRedo).text, "xab\r\ncd\r\nyef");
}

TEST(Undo, TheModifiedFlagFollowsTheSavedText) {
  Rig rig;
  rig.Load("ab");
  rig.Run("1" + kF1);
  ASSERT_EQ(editcore::EditorSave(rig.engine, rig.in, false), 0);
  rig.Run(kLeft + "2" + kF1);
  ASSERT_EQ(rig.Text(), "21ab");
  rig.Run(kUndo + kF1);
  EXPECT_FALSE(editcore::EditorIsModified(rig.in));
  // Saving kept the history: back beyond the save the text differs again.
  rig.Run(kUndo + kF1);
  EXPECT_EQ(rig.Text(), "ab");
  EXPECT_TRUE(editcore::EditorIsModified(rig.in));
  rig.Run(kRedo + kF1);
  EXPECT_FALSE(editcore::EditorIsModified(rig.in));
  // A new change where the saved text could have been redone: it cannot
  // come back by undo and redo.
  rig.Run(kUndo + "3" + kUndo + kF1);
  EXPECT_EQ(rig.Text(), "ab");
  EXPECT_TRUE(editcore::EditorIsModified(rig.in));
}

TEST(Undo, AThousandStepsGoBackToTheLoadedText) {
  Rig rig;
  rig.Load("start");
  // Each line is two steps: its typing and its Enter.
  for (int i = 0; i < 12; ++i) rig.Run(Repeat("ab" + kEnter, 50) + kF1);
  ASSERT_EQ(rig.Text(), Repeat("ab\r\n", 600) + "start");
  for (int i = 0; i < 6; ++i) rig.Run(Repeat(kUndo, 200) + kF1);
  EXPECT_EQ(rig.Text(), "start");
  EXPECT_FALSE(editcore::EditorIsModified(rig.in));
}

TEST(Undo, PastItsBudgetTheOldestStepsGo) {
  // Each round deletes and reads back a block of 50,000 bytes: the deletion
  // keeps its bytes, the reading keeps them once it is undone.
  const std::string big = Repeat(std::string(98, 'x') + "\r\n", 500);
  Rig rig;
  rig.Load("[" + big + "]");
  rig.dir.Write("BIG.PTN", big);
  const std::string round = kCtrlPgUp + kRight + Ctrl('K') + "b" + kCtrlPgDn + kHome + Ctrl('K') + "k" + Ctrl('K') +
                            "y" + kCtrlPgUp + kRight + Ctrl('K') + "r" + "big" + kEnter;
  constexpr int kRounds = 100;
  for (int i = 0; i < kRounds; ++i) rig.Run(round + kF1);
  ASSERT_EQ(rig.Text(), "[" + big + "]");
  int undone = 0;
  for (; undone < 2 * kRounds; ++undone) {
    const std::string text = rig.Text();
    rig.Run(kUndo + kF1);
    if (rig.Text() == text) break;
  }
  EXPECT_GE(undone, 100);
  EXPECT_LT(undone, 2 * kRounds);
  EXPECT_TRUE(editcore::EditorIsModified(rig.in));
  // What is left can still be redone in full.
  rig.Run(Repeat(kRedo, 2 * kRounds) + kF1);
  EXPECT_EQ(rig.Text(), "[" + big + "]");
}

TEST(Undo, TrackedPositionsMoveBack) {
  Rig rig;
  rig.Load("abc\r\ndef\r\nghi");
  std::uint8_t list[] = {1, 11, 0, 7, 0, 0};
  rig.in.ErrorList = list;
  rig.Run(kDown + Ctrl('Y') + kF1);
  ASSERT_EQ(list[1], 6);
  rig.Run(kUndo + kF1);
  EXPECT_EQ(list[1], 11);
  EXPECT_EQ(rig.State().CurrentLine, 5);
  rig.Run(kRedo + kF1);
  EXPECT_EQ(list[1], 6);
}

TEST(Undo, KeysRefusedForWantOfRoomTakeNothingElseBack) {
  // 20 bytes of room: four of the typed letters fit, the rest are refused,
  // and ^U takes back the four and nothing before them.
  Rig rig("", editcore::OptInsert, 2, 2, 79, 23, 20 + 8092);
  rig.Load("abcdefghij\r\nab");
  rig.Run(kDown + "x" + kF1);
  ASSERT_EQ(rig.Text(), "abcdefghij\r\nxab");
  rig.Run(kUp + Repeat("y", 10) + kF1);
  ASSERT_EQ(rig.Text(), "ayyyybcdefghij\r\nxab");
  EXPECT_EQ(rig.Run(kUndo + kF1), 1);
  EXPECT_EQ(rig.Text(), "abcdefghij\r\nxab");
}

// The lines of a text, each without its trailing blanks, and how many lost some.
std::pair<std::vector<std::string>, int> TrimmedLines(const std::string& text) {
  std::vector<std::string> lines;
  int trimmed = 0;
  std::size_t from = 0;
  for (;;) {
    const std::size_t end = text.find("\r\n", from);
    std::string line = text.substr(from, end == std::string::npos ? std::string::npos : end - from);
    const std::size_t kept = line.find_last_not_of(' ');
    const std::size_t length = kept == std::string::npos ? 0 : kept + 1;
    trimmed += length != line.size() ? 1 : 0;
    lines.push_back(line.substr(0, length));
    if (end == std::string::npos) return {lines, trimmed};
    from = end + 2;
  }
}

// Random edits, undos and redos: undoing everything gives the loaded text
// back (but for the cursor line, whose blanks go when the run ends), and
// redoing everything the text before that.
TEST(Undo, RandomEditsAllTakenBackAndMadeAgain) {
  // clang-format off
  const std::string keys[] = {
      "a",         "b",         " ",         kEnter,      kTab,        kBackspace,  kDel,        kLeft,
      kRight,      kUp,         kDown,       kHome,       kEnd,        kCtrlRight,  Ctrl('Y'),   Ctrl('T'),
      Ctrl('N'),   Ctrl('Q') + "y",          Ctrl('Q') + "l",          Ctrl('K') + "b",          Ctrl('K') + "k",
      Ctrl('K') + "c",          Ctrl('K') + "v",          Ctrl('K') + "y",          Ctrl('K') + "1",
      Ctrl('P') + Ctrl('A'),    kIns,        kUndo,       kUndo,       kRedo,
      Ctrl('Q') + "a" + "o" + kEnter + "xy" + kEnter + "gn" + kEnter};
  // clang-format on
  const std::string file = "one two  \r\n  three \r\nfour\tfive\r\nsix   ";
  const auto [fileLines, fileTrimmed] = TrimmedLines(file);
  for (unsigned seed = 1; seed <= 40; ++seed) {
    std::mt19937 random(seed);
    Rig rig;
    rig.Load(file);
    for (int run = 0; run < 8; ++run) {
      std::string script;
      while (script.size() < 200) script += keys[random() % std::size(keys)];
      rig.Run(script + kF1);
    }
    // A change of its own, so that nothing is left to redo.
    rig.Run("z" + kF1);
    const std::string edited = rig.Text();
    std::string text;
    do {
      text = rig.Text();
      rig.Run(Repeat(kUndo, 100) + kF1);
    } while (rig.Text() != text);
    const auto [lines, trimmed] = TrimmedLines(rig.Text());
    EXPECT_EQ(lines, fileLines) << "seed " << seed;
    EXPECT_GE(trimmed, fileTrimmed - 1) << "seed " << seed;
    EXPECT_FALSE(editcore::EditorIsModified(rig.in)) << "seed " << seed;
    do {
      text = rig.Text();
      rig.Run(Repeat(kRedo, 100) + kF1);
    } while (rig.Text() != text);
    EXPECT_EQ(rig.Text(), edited) << "seed " << seed;
  }
}

}  // namespace
