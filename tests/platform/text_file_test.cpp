#include "platform/text_file.h"

#include <gtest/gtest.h>

#include <random>

#include "support/test_support.h"

namespace platform {
namespace {

using testing_support::TempDir;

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
  const Case cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\nb\n", {"a", "b"}},
      {"a\rb", {"a", "b"}},
      {"a\r\n\r\nb", {"a", "", "b"}},
      {"a\n\nb", {"a", "", "b"}},
      {"a\r\n\x1a" "b\r\n", {"a"}},
      {"a\x1a", {"a"}},
      {"\x1a", {}},
      {"x\ty\x01z\r\n", {"x\ty\x01z"}},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadAll(c.content), c.lines) << testing::PrintToString(c.content);
}

TEST(DosTextFile, LongLinesAreCutAndTheRestSkipped) {
  EXPECT_EQ(ReadAll(std::string(300, 'x') + "\r\nnext", 250), (Lines{std::string(250, 'x'), "next"}));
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
  EXPECT_FALSE(file.OpenHost(dir.Path().string()));
}

TEST(DosTextFile, LinesLongerThanTheBufferStillRead) {
  const std::string big(200000, 'q');
  EXPECT_EQ(ReadAll(big + "\r\nz", 250), (Lines{std::string(250, 'q'), "z"}));
}

// The rules, one byte at a time, to hold the reader's word-at-a-time scan to.
Lines ReferenceLines(const std::string& content, std::size_t limit) {
  Lines lines;
  std::size_t i = 0;
  while (i < content.size() && content[i] != 26) {
    std::string line;
    while (i < content.size() && content[i] != '\r' && content[i] != '\n' && content[i] != 26) {
      if (line.size() < limit) line += content[i];
      ++i;
    }
    if (i < content.size() && content[i] == '\r') {
      ++i;
      if (i < content.size() && content[i] == '\n') ++i;
    } else if (i < content.size() && content[i] == '\n') {
      ++i;
    }
    lines.push_back(line);
  }
  return lines;
}

TEST(DosTextFile, AgreesWithTheByteRulesOnArbitraryBytes) {
  std::mt19937 random(11);
  // Mostly text, with every control byte and high byte mixed in.
  const std::string alphabet = std::string("abcdefghijklmnop \t\x01\x19\x1b\x80\xff\r\n\x1a") + '\0';
  for (int round = 0; round < 200; ++round) {
    std::string content(static_cast<std::size_t>(random() % 300), ' ');
    for (char& c : content) c = alphabet[random() % alphabet.size()];
    if (round % 5 == 0) content += '\x1a';
    const std::size_t limit = 1 + random() % 40;
    EXPECT_EQ(ReadAll(content, limit), ReferenceLines(content, limit)) << testing::PrintToString(content);
  }
}

TEST(DosTextFile, RewindWorksForFilesLargerThanOneRead) {
  TempDir dir;
  std::string content;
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
    file.Rewind();
    EXPECT_EQ(file.ReadLine(250), "line 0");
    file.Rewind();
  }
}

}  // namespace
}  // namespace platform
