// Long runs of random keys: the engine never crashes, the text stays within
// its limit and every tracked position stays inside the text.
#include <gtest/gtest.h>

#include <random>

#include "editcore/engine.h"
#include "editor_rig.h"

namespace {

using namespace editor_test;

// Keys weighted towards what changes the text and moves the cursor.
std::string RandomKey(std::mt19937& random) {
  static const std::string kKeys[] = {
      kEnter,    kTab,      kBackspace, "\x7f",    kDel,      kLeft,      kRight,    kUp,       kDown,
      kHome,     kEnd,      kPgUp,      kPgDn,     kCtrlLeft, kCtrlRight, kCtrlPgUp, kCtrlPgDn, Ext(119),
      Ext(117),  kIns,      Ctrl('Y'),  Ctrl('T'), Ctrl('N'), Ctrl('W'),  Ctrl('Z'), Ctrl('V'), Ctrl('Q'),
      Ctrl('K'), Ctrl('O'), Ctrl('P'),  "\x1b",    "\x82",    "\xff",     kF1,       "y",       "n"};
  // pick gives 0 to 99: below 45 a printable byte from 32 to 126, the next five values a byte from
  // 0 to 31, and the other half a key from the table.
  std::uniform_int_distribution<int> pick(0, 99);
  const int choice = pick(random);
  if (choice < 45) return std::string(1, static_cast<char>(' ' + random() % 95));
  if (choice < 50) return std::string(1, static_cast<char>(random() % 32));
  return kKeys[random() % std::size(kKeys)];
}

// While a run waits, the text ends in CR LF with TextEnd on the LF, and may stand one past the
// limit; between runs TextEnd is on the byte 26. The two states need different end checks, so the
// caller tells which one holds.
void ExpectPositionsInside(const Rig& rig, bool running) {
  const editcore::EditorInstance& in = rig.in;
  const editcore::EngineState& st = rig.State();
  const int end = in.TextEnd;
  ASSERT_LE(end, in.TextLimit + (running ? 1 : 0));
  const auto inside = [&](int p) { return p >= 0 && p <= end; };
  EXPECT_TRUE(inside(in.BlockBegin) && inside(in.BlockEnd));
  for (int marker : st.Markers) EXPECT_TRUE(inside(marker));
  EXPECT_TRUE(inside(st.TopLine) && inside(st.CurrentLine));
  EXPECT_TRUE(inside(st.PrevPositions[0].line) && inside(st.PrevPositions[1].line));
  EXPECT_TRUE(inside(st.SearchStart) && inside(st.SearchEnd) && inside(st.SearchPos));
  EXPECT_LE(st.CursorCell, 248);
  if (running) {
    EXPECT_EQ(in.TextStart[end], 10);
    EXPECT_EQ(in.TextStart[end - 1], 13);
    EXPECT_LT(st.CurrentLine, end);
    // A line start is either offset 0 or the byte after an LF.
    EXPECT_TRUE(st.CurrentLine == 0 || in.TextStart[st.CurrentLine - 1] == 10);
    EXPECT_TRUE(st.TopLine == 0 || in.TextStart[st.TopLine - 1] == 10);
    EXPECT_GE(st.CursorRow, 1);
    EXPECT_LT(st.CursorRow, st.R);
  } else {
    EXPECT_EQ(in.TextStart[end], 26);
    EXPECT_LE(in.CursorPos, end);
  }
}

struct RandomCase {
  const char* name;
  int limit;  // the text's limit
  std::string file;
  unsigned seed;
};

std::string BinaryFile() {
  std::mt19937 random(7);
  std::string bytes;
  for (int i = 0; i < 3000; ++i) bytes += static_cast<char>(random() % 256);
  return bytes;
}

const RandomCase kRandomCases[] = {
    {"small buffer from an empty text", 400, "", 1},
    {"small buffer nearly full", 400, std::string(300, 'a') + "\r\n" + std::string(60, 'b'), 2},
    {"program buffer with a binary file", 57412, BinaryFile(), 3},
    {"program buffer with long lines", 57412, std::string(700, 'x') + "\n\t\t\tz\r\n" + std::string(300, ' '), 4},
};

void PrintTo(const RandomCase& c, std::ostream* os) { *os << c.name; }

class RandomKeysTest : public ::testing::TestWithParam<RandomCase> {};

TEST_P(RandomKeysTest, PositionsStayInsideTheText) {
  const RandomCase& c = GetParam();
  // Three scripts for each case, for instance seeds 1, 101 and 201; the cases' own seeds differ by
  // less than 100, so no seed is used twice.
  for (unsigned seed = c.seed; seed < c.seed + 300; seed += 100) {
    // The size passed is the limit plus 8092: a limit of 57412 gives 65504, which still fits 16
    // bits.
    Rig rig("", editcore::OptInsert | editcore::OptIndent, 2, 2, 79, 23, static_cast<std::uint16_t>(c.limit + 8092));
    ASSERT_EQ(rig.Load(c.file), 0);
    ScriptKeyboard& keyboard = rig.UseScriptKeyboard();
    std::mt19937 random(seed);
    // About one key in four is not typed ahead, some 1500 of 6000, and onWait checks the state
    // before each of those it reaches.
    for (int i = 0; i < 6000; ++i) keyboard.Add(RandomKey(random), random() % 4 != 0);
    int checks = 0;
    keyboard.onWait = [&] {
      ExpectPositionsInside(rig, true);
      ++checks;
    };
    int runs = 0;
    try {
      // F1 and the other exit commands end a run, and the loop starts the next one on the same
      // text. The keyboard throws when the script is used up, which is the way out of the loop.
      for (;;) {
        rig.Run("");
        ExpectPositionsInside(rig, false);
        ++runs;
      }
    } catch (const std::runtime_error&) {
      // The keys ran out.
    }
    EXPECT_GT(checks, 1000);
    EXPECT_GT(runs, 10);
  }
}

INSTANTIATE_TEST_SUITE_P(Random, RandomKeysTest, ::testing::ValuesIn(kRandomCases),
                         [](const auto& param) { return TestName(param.param.name); });

}  // namespace
