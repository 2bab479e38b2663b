/*
 * Checks how a text file is split into lines, cut to a limit, decoded and read again from its
 * start. Small cases go through ReadAll, which writes the content to a temporary file and collects
 * lines until Eof; larger ones drive DosTextFile directly, to cover rewinding and reopening. A
 * bytewise model of the line rules gives the expected result for random content, and expected
 * lines are UTF-8 whatever the file's encoding.
 */
#include "platform/text_file.h"

#include <gtest/gtest.h>

#include <random>

#include "support/test_support.h"

namespace platform {
namespace {

using testing_support::TempDir;

// Eof is asked before each read, so an empty file gives no lines and a closing line end adds no
// empty one. The limit applies to each line, not to the file.
std::vector<std::string> ReadAll(const std::string& content, std::size_t limit = 250) {
  TempDir dir;
  dir.Write("f.txt", content);
  DosTextFile file;
  EXPECT_TRUE(file.OpenHost(dir.File("f.txt")));
  std::vector<std::string> lines;
  while (!file.Eof()) lines.push_back(file.ReadLine(limit));
  return lines;
}

using Lines = std::vector<std::string>;

TEST(DosTextFile, LineEndsOfEveryKind) {
  struct Case {
    std::string content;
    Lines lines;
  };
  // CR, LF and CR LF each end one line. Byte 26 ends the text: "a\r\n" followed by it gives just
  // "a", with no empty line for the position after the line end.
  const Case cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\nb\n", {"a", "b"}},
      {"a\rb", {"a", "b"}},
      {"a\r\n\r\nb", {"a", "", "b"}},
      {"a\n\nb", {"a", "", "b"}},
      // clang-format off
      {"a\r\n\x1a" "b\r\n", {"a"}},
      // clang-format on
      {"a\x1a", {"a"}},
      {"\x1a", {}},
      {"x\ty\x01z\r\n", {"x\ty\x01z"}},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadAll(c.content), c.lines) << testing::PrintToString(c.content);
}

TEST(DosTextFile, LongLinesAreCutAndTheRestSkipped) {
  EXPECT_EQ(ReadAll(std::string(300, 'x') + "\r\nnext", 250), (Lines{std::string(250, 'x'), "next"}));
  // The limit of 3 keeps "abc"; "def" is dropped up to the line end and does not come back as a
  // line of its own.
  EXPECT_EQ(ReadAll("abcdef\nxy", 3), (Lines{"abc", "xy"}));
}

TEST(DosTextFile, RewindStartsAgainAndAClosedFileIsAtItsEnd) {
  TempDir dir;
  dir.Write("f.txt", "one\r\ntwo\r\n");
  DosTextFile file;
  EXPECT_TRUE(file.Eof());
  EXPECT_EQ(file.ReadLine(10), "");
  ASSERT_TRUE(file.OpenHost(dir.File("f.txt")));
  EXPECT_EQ(file.ReadLine(10), "one");
  file.Rewind();
  EXPECT_EQ(file.ReadLine(10), "one");
  EXPECT_EQ(file.ReadLine(10), "two");
  EXPECT_TRUE(file.Eof());
  EXPECT_EQ(file.ReadLine(10), "");
  file.Close();
  EXPECT_TRUE(file.Eof());
}

TEST(DosTextFile, ADirectoryDoesNotOpen) {
  TempDir dir;
  DosTextFile file;
  // POSIX lets a directory be opened for reading, so a successful open is not enough to tell that
  // there is a text file.
  EXPECT_FALSE(file.OpenHost(dir.Path().string()));
}

TEST(DosTextFile, LinesLongerThanTheBufferStillRead) {
  const std::string big(200000, 'q');
  // Of the 200000 bytes 250 are kept, and the other 199750 must be skipped before "z" can start a
  // line.
  EXPECT_EQ(ReadAll(big + "\r\nz", 250), (Lines{std::string(250, 'q'), "z"}));
}

// The rules, one byte at a time, to hold the reader's word-at-a-time scan to;
// the bytes are code page 437 (the high bytes here are no UTF-8).
Lines ReferenceLines(const std::string& content, std::size_t limit) {
  Lines lines;
  std::size_t i = 0;
  while (i < content.size() && content[i] != 26) {
    std::string line;
    while (i < content.size() && content[i] != '\r' && content[i] != '\n' && content[i] != 26) {
      // Bytes past the limit are still consumed, so the next line begins after the line end and
      // not at the cut.
      if (line.size() < limit) line += content[i];
      ++i;
    }
    // LF is taken along only directly after CR. In the order LF CR they are two ends, with an
    // empty line between them.
    if (i < content.size() && content[i] == '\r') {
      ++i;
      if (i < content.size() && content[i] == '\n') ++i;
    } else if (i < content.size() && content[i] == '\n') {
      ++i;
    }
    // Converting after the cut keeps the limit in code page bytes; a high byte may become two or
    // three UTF-8 bytes. A line stopped by byte 26 is still added before the outer loop ends.
    lines.push_back(Cp437ToText(line));
  }
  return lines;
}

TEST(DosTextFile, AgreesWithTheByteRulesOnArbitraryBytes) {
  // The fixed seed gives the same contents in each run, so a failure can be repeated.
  std::mt19937 random(11);
  // Mostly text, with every control byte and high byte mixed in.
  const std::string alphabet = std::string("abcdefghijklmnop \t\x01\x19\x1b\x80\xff\r\n\x1a") + '\0';
  for (int round = 0; round < 200; ++round) {
    std::string content(static_cast<std::size_t>(random() % 300), ' ');
    for (char& c : content) c = alphabet[random() % alphabet.size()];
    if (round % 5 == 0) content += '\x1a';
    // Limits of 1 to 40 against contents of up to 299 bytes make cut lines and whole lines both
    // common.
    const std::size_t limit = 1 + random() % 40;
    EXPECT_EQ(ReadAll(content, limit), ReferenceLines(content, limit)) << testing::PrintToString(content);
  }
}

TEST(DosTextFile, Utf8FilesComeAsCharactersAndDosFilesByteForByte) {
  struct Case {
    std::string content;
    std::size_t limit;
    Lines lines;
  };
  // The three block characters take nine bytes but fill a limit of 3, so '#' is dropped. The \xFF
  // after byte 26 does not turn "café" into code page text: bytes behind the end mark have no say
  // in the encoding. A lone \xC3 is an unfinished sequence and does.
  const Case cases[] = {
      // UTF-8: the mark dropped, the limit counts characters.
      // clang-format off
      {"\xEF\xBB\xBF" "Gr\xC3\xBC\xC3\x9F" "e\r\n", 250, {"Gr\xC3\xBC\xC3\x9F" "e"}},
      {"\xEF\xBB\xBF" "abc\n", 250, {"abc"}},
      {"\xE2\x96\x88\xE2\x96\x91\xE2\x96\x93#\nx", 3, {"\xE2\x96\x88\xE2\x96\x91\xE2\x96\x93", "x"}},
      {"caf\xC3\xA9\x1a\xFF", 250, {"caf\xC3\xA9"}},
      // Code page 437: every byte a character, an upper-half byte its Unicode
      // form; a mark in a file that is no UTF-8 stays.
      {"Gr\x81\xE1" "e\r\n", 250, {"Gr\xC3\xBC\xC3\x9F" "e"}},
      // clang-format on
      {"caf\xC3\xA9 \x82", 250, {"caf\xE2\x94\x9C\xE2\x8C\x90 \xC3\xA9"}},
      {"\xDB\xB0\xB2#", 2, {"\xE2\x96\x88\xE2\x96\x91"}},
      {"\xEF\xBB\xBF\x80", 250, {"\xE2\x88\xA9\xE2\x95\x97\xE2\x94\x90\xC3\x87"}},
      {"\xC3", 250, {"\xE2\x94\x9C"}},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadAll(c.content, c.limit), c.lines) << testing::PrintToString(c.content);
}

TEST(DosTextFile, TheWholeFileDecidesItsEncoding) {
  // A fault far past the first block makes the file code page 437 from its
  // first line; a character cut by a block's end is read whole; the mark is
  // dropped again after a rewind.
  TempDir dir;
  std::string utf8 = "\xEF\xBB\xBF";
  std::size_t written = 0;
  // Each line is 9 bytes, so with the 3-byte mark the loop stops at 22222 lines and 200001 bytes.
  for (; utf8.size() < 200000; ++written) utf8 += "\xC3\xA9\xE2\x82\xAC x\r\n";
  dir.Write("late-fault.txt", utf8 + "\xFF");
  dir.Write("utf8.txt", utf8);
  DosTextFile file;
  ASSERT_TRUE(file.OpenHost(dir.File("late-fault.txt")));
  EXPECT_EQ(file.Encoding(), TextEncoding::Cp437);
  EXPECT_EQ(file.ReadLine(250), Cp437ToText("\xEF\xBB\xBF\xC3\xA9\xE2\x82\xAC x"));
  // The same object opens a second file without Close, so the encoding found for the first must
  // not carry over.
  ASSERT_TRUE(file.OpenHost(dir.File("utf8.txt")));
  EXPECT_EQ(file.Encoding(), TextEncoding::Utf8);
  for (int pass = 0; pass < 2; ++pass) {
    std::size_t lines = 0;
    while (!file.Eof()) {
      EXPECT_EQ(file.ReadLine(250), "\xC3\xA9\xE2\x82\xAC x") << lines;
      ++lines;
    }
    EXPECT_EQ(lines, written);
    file.Rewind();
  }
}

TEST(DosTextFile, RewindWorksForFilesLargerThanOneRead) {
  TempDir dir;
  std::string content;
  // The lines add up to 228890 bytes.
  for (int i = 0; i < 20000; ++i) content += "line " + std::to_string(i) + "\r\n";
  dir.Write("f.txt", content);
  DosTextFile file;
  ASSERT_TRUE(file.OpenHost(dir.File("f.txt")));
  for (int pass = 0; pass < 2; ++pass) {
    int count = 0;
    std::string last;
    while (!file.Eof()) {
      last = file.ReadLine(250);
      ++count;
    }
    EXPECT_EQ(count, 20000);
    EXPECT_EQ(last, "line 19999");
    // One rewind starts from the end of the file, the next after a single line. Without the
    // second, the following pass would count 19999 lines.
    file.Rewind();
    EXPECT_EQ(file.ReadLine(250), "line 0");
    file.Rewind();
  }
}

}  // namespace
}  // namespace platform
