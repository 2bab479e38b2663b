#include "printermodel/command_grammar.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;

// The bytes 1, 2, ... n.
std::string Ascending(int n) {
  std::string bytes;
  for (int i = 1; i <= n; ++i) bytes += static_cast<char>(i);
  return bytes;
}

TEST(CommandGrammar, TheLengthOfEachCommandWithItsParametersAndData) {
  struct Case {
    std::string bytes;
    std::optional<std::size_t> length;  // of the command at the start
  };
  const Case cases[] = {
      {"A text"s, std::nullopt},
      {"\xc4 text"s, std::nullopt},
      {""s, std::nullopt},
      {"\r\n"s, 1},
      {"\x7f"s, 1},
      {"\x1b"
       "E bold"s,
       2},
      {"\x1b!@Styled"s, 3},
      {"\x1b"
       "3$ set"s,
       3},
      {"\x1b\\\x10\x00x"s, 4},
      // ESC and a code the printer does not know: the text goes on after them.
      {"\x1bzabc"s, 2},
      {"\x1b"s, 1},
      // Bit images: the data follows from the last two parameters.
      {"\x1bK\x04\x00\x40\x7e\xc4\x5b tail"s, 8},
      {"\x1bL\x03\x00\xdb\x5c\x7b."s, 7},
      {"\x1bY\x02\x00\xc4\xdb!"s, 6},
      {"\x1bZ\x00\x00Z"s, 4},
      {"\x1b*\x05\x03\x00\x40\xa5\x7d."s, 8},
      {"\x1b*\x00\x00\x01"s + std::string(256, '@') + "!"s, 261},
      {"\x1b^\x00\x02\x00\xff\x80\x5b\x00."s, 9},
      // Characters n to m, twelve bytes each; none when m is below n.
      {"\x1b&\x00\x41\x42"s + std::string(24, '#') + "t"s, 29},
      {"\x1b&\x00\x42\x41t"s, 5},
      // Tab stops up to their 0 byte, or their greatest number.
      {"\x1b"
       "D\x08\x10\x18\x00tabs"s,
       6},
      {"\x1b"
       "D"s +
           Ascending(40),
       34},
      {"\x1b"
       "B\x02\x00x"s,
       4},
      {"\x1b"
       "b\x01\x02\x00x"s,
       5},
      // ESC "C" 0 n sets inches, ESC "C" n lines.
      {"\x1b"
       "C\x00\x0bx"s,
       4},
      {"\x1b"
       "CBx"s,
       3},
      // A sequence cut by the end of the bytes runs to their end.
      {"\x1bK\x10\x00\x01\x02"s, 6},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(printer::CommandLength(c.bytes, 0), c.length) << testing::PrintToString(c.bytes);
  }
}

TEST(CommandGrammar, ALengthFromAnyPositionAndNoneAtTheEnd) {
  const std::string line =
      "ab\x1b"
      "E"
      "c";
  EXPECT_EQ(printer::CommandLength(line, 0), std::nullopt);
  EXPECT_EQ(printer::CommandLength(line, 2), 2u);
  EXPECT_EQ(printer::CommandLength(line, 4), std::nullopt);
  EXPECT_EQ(printer::CommandLength(line, 5), std::nullopt);
  EXPECT_EQ(printer::CommandLength(line, 9), std::nullopt);
}

TEST(CommandGrammar, TheReaderMarksEachByteAndTheEndOfASequence) {
  const std::string stream =
      "a\x1b@b\x1bK\x01\x00\x1b"
      "c"s;
  printer::CommandReader reader;
  std::string roles;
  std::string ends;
  for (const char c : stream) {
    roles += reader.Take(static_cast<std::uint8_t>(c)) ? 'C' : 't';
    ends += reader.Ended() ? static_cast<char>(*reader.Ended()) : '.';
  }
  EXPECT_EQ(roles, "tCCtCCCCCt");
  EXPECT_EQ(ends, "..@.....K.");
}

}  // namespace
