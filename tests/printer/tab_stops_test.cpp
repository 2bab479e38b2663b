// Tab-stop lists as printers end them: at 0, at a stop not past the one
// before, or at their full count. The virtual printer, the grammar, the
// encoder of streams and the letter wrapper read the same list.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "printermodel/command_grammar.h"
#include "printermodel/stream_encoder.h"
#include "printing/letter_lines.h"
#include "support/test_support.h"

namespace {

using namespace std::string_literals;
using testing_support::TempDir;

struct TabListCase {
  const char* what;
  std::string list;  // the command, ESC and its code included
  // The same stops ended by a 0 byte, as every reader always took them (a
  // NUL after a full list is a control code that prints nothing).
  std::string endedByZero;
};

std::string Stops(int from, int count) {
  std::string stops;
  for (int i = 0; i < count; ++i) stops += static_cast<char>(from + i);
  return stops;
}

std::vector<TabListCase> TabListCases() {
  return {
      {"ascending, ended by 0",
       "\x1b"
       "D\x0a\x14\x1e\x00"s,
       "\x1b"
       "D\x0a\x14\x1e\x00"s},
      {"an equal stop",
       "\x1b"
       "D\x0a\x14\x14"s,
       "\x1b"
       "D\x0a\x14\x00"s},
      {"a falling stop",
       "\x1b"
       "D\x0a\x14\x05"s,
       "\x1b"
       "D\x0a\x14\x00"s},
      {"the full count of 32",
       "\x1b"
       "D"s +
           Stops(2, 32),
       "\x1b"
       "D"s +
           Stops(2, 32) + "\x00"s},
      {"0 alone",
       "\x1b"
       "D\x00"s,
       "\x1b"
       "D\x00"s},
      {"vertical stops falling",
       "\x1b"
       "B\x02\x04\x03"s,
       "\x1b"
       "B\x02\x04\x00"s},
      {"vertical stops, full count of 16",
       "\x1b"
       "B"s +
           Stops(1, 16),
       "\x1b"
       "B"s +
           Stops(1, 16) + "\x00"s},
      {"channel stops equal",
       "\x1b"
       "b\x01\x05\x05"s,
       "\x1b"
       "b\x01\x05\x00"s},
  };
}

// The pages quodprint prints of a stream, as PNG files at its lowest
// resolution.
std::vector<std::string> PagesOf(const TempDir& dir, const std::string& stream, std::string& err) {
  dir.Write("in.prn", stream);
  for (int page = 1; dir.Exists("p-" + std::to_string(page) + ".png"); ++page) {
    std::filesystem::remove(dir.File("p-" + std::to_string(page) + ".png"));
  }
  const auto run = testing_support::RunProgram(QUODPRINT_BIN, dir, {"--dpi", "60", "--png", "p-%d.png", "in.prn"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  err = run.err;
  std::vector<std::string> pages;
  for (int page = 1; dir.Exists("p-" + std::to_string(page) + ".png"); ++page) {
    pages.push_back(dir.Read("p-" + std::to_string(page) + ".png"));
  }
  return pages;
}

TEST(TabStopLists, EndAsPrintersEndThemInEveryReader) {
  const std::string text = "Hello\tworld \xC3\xBC\xC3\x9F";
  const printer::TableChoice germany{printer::CharacterTable::Germany, true};
  std::string encodedText;
  printer::AppendForPrinter(encodedText, text, germany);
  // Words enough for two lines of 80 columns after a margin of one.
  std::string words;
  while (words.size() < 100) words += " word";
  for (const TabListCase& c : TabListCases()) {
    SCOPED_TRACE(c.what);
    // quodprint prints the text after the list, with the list's stops.
    TempDir dir;
    std::string err, referenceErr;
    const auto pages = PagesOf(dir, c.list + "Hello\tworld\r\n\f", err);
    const auto reference = PagesOf(dir, c.endedByZero + "Hello\tworld\r\n\f", referenceErr);
    // Vertical stops are read but not kept: both say so alike.
    EXPECT_EQ(err, referenceErr);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_TRUE(pages == reference);

    // The grammar's length is the list's, with its terminator.
    EXPECT_EQ(printer::CommandLength(c.list + "Hello", 0), c.list.size());

    // The encoder keeps the list and puts the text after it in the table.
    std::string encoded;
    printer::AppendForPrinter(encoded, c.list + text, germany);
    EXPECT_EQ(encoded, c.list + encodedText);

    // The wrapper gives the text after the list its columns.
    const auto wrapped = printing::WrapLetterLine(c.list + "Hello" + words, 1, 80, {});
    auto expected = printing::WrapLetterLine("Hello" + words, 1, 80, {});
    ASSERT_EQ(expected.size(), 2u);
    expected[0] = c.list + expected[0];
    EXPECT_EQ(wrapped, expected);
  }
}

// The line a printer makes of the list the FX manuals show.
TEST(TabStopLists, AFallingStopLetsTheTextPrint) {
  TempDir dir;
  std::string err, referenceErr;
  const auto pages = PagesOf(dir,
                             "\x1b"
                             "D\x0a\x14\x05Hello world\r\n\f"s,
                             err);
  const auto reference = PagesOf(dir, "Hello world\r\n\f"s, referenceErr);
  EXPECT_EQ(err, "");
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_TRUE(pages == reference);
}

}  // namespace
