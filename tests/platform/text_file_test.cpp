#include "platform/text_file.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace platform
