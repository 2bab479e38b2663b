// Find and replace under input nobody means: random keys into the prompts
// and the replace question, find texts of every byte value, replacements
// that grow the text to its limit. Run under the sanitizers, these show no
// fault; the text stays within its limit.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "block_find_rig.h"

namespace {

using block_find_rig::Ctrl;
using block_find_rig::kEnter;
using block_find_rig::kEscape;
using block_find_rig::kTextLimit;
using block_find_rig::Lines;
using block_find_rig::Rig;

// Random key bytes without ^K, so that no block file command can write
// files with random names.
std::string RandomKeys(std::mt19937& random, std::size_t count) {
  std::uniform_int_distribution<int> byte(0, 255);
  std::string keys;
  while (keys.size() < count) {
    const int b = byte(random);
    if (b != 11) keys += static_cast<char>(b);
  }
  return keys;
}

void ExpectWithinLimit(const Rig& rig) {
  EXPECT_LE(rig.in.TextEnd, rig.in.TextLimit);
  EXPECT_LE(rig.in.BlockBegin, rig.in.TextEnd);
  EXPECT_LE(rig.in.BlockEnd, rig.in.TextEnd);
}

const std::string kWords = Lines({"the cat sat on the mat", "Smith and Smythe", "\tthe end", ""});

TEST(FindBadInput, RandomKeysIntoThePromptsAndTheQuestion) {
  std::mt19937 random(20261220);
  const std::string commands[] = {Ctrl('Q') + "A", Ctrl('Q') + "F", Ctrl('L')};
  for (int run = 0; run < 60; ++run) {
    Rig rig(kWords);
    rig.Type(RandomKeys(random, 400));
    const std::string& command = commands[run % 3];
    try {
      rig.Run(command + RandomKeys(random, 200));
    } catch (const platform::ProgramExit&) {
      // The keys ran out while the engine waited for one.
    }
    ExpectWithinLimit(rig);
  }
}

TEST(FindBadInput, RandomAnswersToTheQuestion) {
  std::mt19937 random(7);
  for (int run = 0; run < 40; ++run) {
    Rig rig(kWords);
    rig.Type(RandomKeys(random, 300));
    try {
      rig.Run(Ctrl('Q') + "A" + "the" + kEnter + "a longer replacement text" + kEnter + "g" + kEnter);
    } catch (const platform::ProgramExit&) {
    }
    ExpectWithinLimit(rig);
  }
}

// A text of every byte value but the line ends, in lines of 64.
std::string EveryByte() {
  std::string text;
  for (int b = 0; b < 256; ++b) {
    if (b == 13 || b == 10 || b == 26) continue;
    text += static_cast<char>(b);
    if (text.size() % 66 == 64) text += "\r\n";
  }
  return text + "\r\n";
}

TEST(FindBadInput, FindTextsOfThirtyOfEveryByteValue) {
  const char* modes[] = {"GN", "GNU", "GNS", "GNW", "GNB", "LN", "GNSB", "GNUW"};
  for (int b = 0; b < 256; ++b) {
    Rig rig(EveryByte() + std::string(30, static_cast<char>(b)) + "\r\n");
    // Each byte of the find text comes as a literal (^P) from the keyboard.
    std::string keys = Ctrl('Q') + "A";
    for (int i = 0; i < 30; ++i) {
      keys += Ctrl('P');
      rig.Type(b == 0 ? std::string(2, '\0') : std::string(1, static_cast<char>(b)));
    }
    keys += kEnter + std::string(30, 'r') + kEnter + modes[b % 8] + kEnter;
    rig.Type(kEscape);
    EXPECT_EQ(rig.Edit(keys), -1) << "byte " << b;
    ExpectWithinLimit(rig);
    // Exact, caseless and backwards replace a line of the byte; a line of
    // blanks is emptied when the cursor comes to it.
    const bool plain = b % 8 == 0 || b % 8 == 1 || b % 8 == 4;
    if (plain && b > 32 && b < 127) {
      EXPECT_NE(rig.Text().find(std::string(30, 'r')), std::string::npos) << "byte " << b;
    }
  }
}

// Lines of "a", each of which the replacement makes 29 bytes longer, more
// than there is room for.
struct GrowCase {
  const char* name;
  bool typedAhead;  // the end of the run waits in the queue: no drawing
};

class ReplaceToTheLimit : public testing::TestWithParam<GrowCase> {};

TEST_P(ReplaceToTheLimit, StopsWithOutOfSpaceAndKeepsWholeReplacements) {
  const GrowCase& c = GetParam();
  constexpr int kLines = 2000;
  std::string text;
  for (int i = 0; i < kLines; ++i) text += "a\r\n";
  Rig rig(text);
  // The Escape for the message must not count as waiting before then.
  rig.keyboard->patience = 1 << 30;
  const std::string with(30, 'X');
  const std::string keys = Ctrl('Q') + "A" + "a" + kEnter + with + kEnter + "GN" + kEnter;
  rig.Type(kEscape);
  if (c.typedAhead) {
    EXPECT_EQ(rig.Run(keys + block_find_rig::kEndEdit), -1);
  } else {
    EXPECT_EQ(rig.Edit(keys), -1);
  }
  // During the run the text's end is one byte further (the final line end).
  const int fitting = (kTextLimit - (3 * kLines + 1)) / 29;
  std::string expected;
  for (int i = 0; i < kLines; ++i) expected += (i < fitting ? with : "a") + "\r\n";
  EXPECT_EQ(rig.Text(), expected);
  ExpectWithinLimit(rig);
}

const GrowCase kGrowCases[] = {{"TypedAhead", true}, {"Drawn", false}};
INSTANTIATE_TEST_SUITE_P(FindBadInput, ReplaceToTheLimit, testing::ValuesIn(kGrowCases), block_find_rig::CaseName());

TEST(FindBadInput, ReplaceToTheLimitShowsOutOfSpace) {
  std::string text;
  for (int i = 0; i < 2000; ++i) text += "a\r\n";
  Rig rig(text);
  EXPECT_THROW(rig.Run(Ctrl('Q') + "A" + "a" + kEnter + std::string(30, 'X') + kEnter + "GN" + kEnter +
                       block_find_rig::kEndEdit),
               platform::ProgramExit);
  EXPECT_EQ(rig.StatusLine().substr(0, 32), "ERROR: Out of space. Press <ESC>");
}

}  // namespace
