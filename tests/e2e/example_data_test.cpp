// The ready data directory in examples/ as a new user prints it first.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

using testing_support::ReadFile;
using testing_support::RunHeadless;
using testing_support::TempDir;

const std::string kBandStart("\x1b\x4c\xc8\x00", 4);
constexpr std::size_t kBandBytes = 4 + 200;

std::string Example(const std::string& name) {
  return ReadFile(std::string(QUODLINE_SOURCE_DIR) + "/examples/" + name);
}

// The lines of a DOS text file up to its Ctrl-Z.
std::vector<std::string> TextLines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::string line;
  for (char c : bytes) {
    if (c == '\x1a') break;
    if (c == '\n') continue;
    if (c == '\r') {
      lines.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

struct Band {
  std::string columns;
  std::string sideText;  // what follows the band up to its line end
};

// The bands of one letterhead, starting at the first band at or after from.
std::vector<Band> BandsFrom(const std::string& stream, std::size_t from) {
  std::vector<Band> bands;
  std::size_t at = stream.find(kBandStart, from);
  while (at != std::string::npos && at + kBandBytes <= stream.size()) {
    const std::size_t end = stream.find("\r\n", at + kBandBytes);
    if (end == std::string::npos) break;
    bands.push_back({stream.substr(at + 4, 200), stream.substr(at + kBandBytes, end - at - kBandBytes)});
    if (stream.compare(end + 2, 4, kBandStart) != 0) break;
    at = end + 2;
  }
  return bands;
}

// The stream without the bytes that ESC "L" and ESC "A" take as arguments,
// so that the rest can be searched for form feeds.
std::string TextAndControls(const std::string& stream) {
  std::string out;
  for (std::size_t i = 0; i < stream.size();) {
    if (stream.compare(i, 4, kBandStart) == 0) {
      out += kBandStart;
      i += kBandBytes;
    } else if (stream.compare(i, 2, "\x1b\x41") == 0) {
      out += "\x1b\x41";
      i += 3;
    } else {
      out += stream[i++];
    }
  }
  return out;
}

std::size_t Occurrences(const std::string& text, const std::string& piece) {
  std::size_t n = 0;
  for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + piece.size())) ++n;
  return n;
}

struct ExampleRun : ::testing::Test {
  TempDir dir;
  void SetUp() override {
    for (const auto& entry : std::filesystem::directory_iterator(std::string(QUODLINE_SOURCE_DIR) + "/examples")) {
      dir.Write(entry.path().filename().string(), ReadFile(entry.path().string()));
    }
  }
};

TEST_F(ExampleRun, TheLetterheadCarriesTheWholeAddressAndASolidLogo) {
  const auto r = RunHeadless(dir, {}, "2\r0\r");
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  const auto bands = BandsFrom(r.printer, 0);
  const auto address = TextLines(Example("QUODLINE.ADR"));
  const auto label = TextLines(Example("QUODLINE.LBL"));
  ASSERT_GE(bands.size(), 4u);
  ASSERT_GE(bands.size(), address.size());
  EXPECT_GE(bands.size(), label.size());
  for (std::size_t i = 0; i < address.size(); ++i) {
    EXPECT_EQ(bands[i].sideText, "\x1b\x0f" + address[i]) << "band " << i + 1;
  }
  // Every band holds a column of all seven dots: the art is drawn in solid
  // strokes, not in letters that print as rows of single dots.
  for (std::size_t i = 0; i < bands.size(); ++i) {
    EXPECT_NE(bands[i].columns.find('\x7f'), std::string::npos) << "band " << i + 1;
  }
}

TEST_F(ExampleRun, EachLetterOfTheTextFileGetsASheetOfItsOwn) {
  const auto r = RunHeadless(dir, {}, "2\r0\r");
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  const std::string stream = TextAndControls(r.printer);
  const std::size_t firstLogo = stream.find(kBandStart);
  const std::size_t secondLogo = stream.find("\x1b\x31", stream.find("Dear Mr. Penn"));
  ASSERT_NE(firstLogo, std::string::npos);
  ASSERT_NE(secondLogo, std::string::npos);
  const auto firstSheet = stream.substr(firstLogo, secondLogo - firstLogo);
  EXPECT_EQ(std::count(firstSheet.begin(), firstSheet.end(), '\x0c'), 1);
  const auto secondSheet = stream.substr(secondLogo);
  EXPECT_EQ(Occurrences(secondSheet, kBandStart), Occurrences(firstSheet, kBandStart));
  EXPECT_NE(secondSheet.find("Dear Ms. Blot"), std::string::npos);
  // The last letter leaves the printer too.
  EXPECT_EQ(std::count(secondSheet.begin(), secondSheet.end(), '\x0c'), 1);
}

}  // namespace
