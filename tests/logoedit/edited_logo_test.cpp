/*
 * Checks how the text in the editor's memory is read line by line, printed as bands of printer
 * graphics and drawn as dots on the graphics screen. Expected results are spelled out as line
 * lists, raw printer bytes and pixel sets. A reader is handed to the code under test and must come
 * back at position 0, so that the same reader can serve for a further pass.
 */
#include "logoedit/edited_logo.h"

#include <gtest/gtest.h>

#include <set>

#include "common/logo_display.h"
#include "common/program_state.h"
#include "support/test_support.h"

namespace logoedit {
namespace {

using testing_support::TempDir;

// The engine's text between runs: the characters, then the end mark.
struct EditedText {
  std::string bytes;
  explicit EditedText(std::string text) : bytes(std::move(text) + '\x1a') {}
  // The end mark is left out of the length but stays in the buffer right behind the text. The
  // reader points into bytes, so this object must outlive it.
  EditorTextReader Reader() const { return {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size() - 1, 0}; }
};

struct Line {
  std::string text;
  bool atEnd;
  friend bool operator==(const Line&, const Line&) = default;
};

// The line that reports atEnd is stored too, so the list holds at least one line: AB with a line
// end gives AB and then an empty line marked as the last.
std::vector<Line> OnePass(EditorTextReader& reader) {
  std::vector<Line> lines;
  for (bool atEnd = false; !atEnd;) {
    std::string line;
    ReadEditorLine(reader, line, atEnd);
    lines.push_back({line, atEnd});
  }
  return lines;
}

TEST(ReadEditorLine, LineEndsAndTheEndMark) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<Line> lines;
  };
  // Two line-end characters in a row count as one line end in the pairs tried here. Three line
  // feeds are therefore a pair and a single one, which gives one empty line between A and B.
  const Case cases[] = {
      {"two letters and a line end", "AB\r\n", {{"AB", false}, {"", true}}},
      {"no line end at the end", "AB\r\nC", {{"AB", false}, {"C", true}}},
      {"empty text", "", {{"", true}}},
      {"an empty line between pairs", "A\r\n\r\nB", {{"A", false}, {"", false}, {"B", true}}},
      {"two line feeds are one line end", "A\n\nB", {{"A", false}, {"B", true}}},
      {"two carriage returns are one line end", "A\r\rB", {{"A", false}, {"B", true}}},
      {"three line feeds", "A\n\n\nB", {{"A", false}, {"", false}, {"B", true}}},
      {"a tab and other control characters are kept", "\t\x01 x\r\n", {{"\t\x01 x", false}, {"", true}}},
  };
  for (const Case& c : cases) {
    EditedText text(c.text);
    EditorTextReader reader = text.Reader();
    EXPECT_EQ(OnePass(reader), c.lines) << c.name;
    EXPECT_EQ(reader.EditorReadPos, 0u) << c.name;
  }
}

TEST(ReadEditorLine, KeepsTheFirst255CharactersOfALine) {
  EditedText text(std::string(300, 'x') + "\r\nyz");
  EditorTextReader reader = text.Reader();
  const std::vector<Line> lines = OnePass(reader);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].text, std::string(255, 'x'));
  EXPECT_EQ(lines[1].text, "yz");
}

TEST(ReadEditorLine, EveryPassStartsAtTheTop) {
  EditedText text("one\r\ntwo\r\n");
  EditorTextReader reader = text.Reader();
  const std::vector<Line> first = OnePass(reader);
  EXPECT_EQ(OnePass(reader), first);
}

// A headless PC with a window on the screen, as between two engine runs.
struct EditedLogo : ::testing::Test {
  TempDir dir;
  std::unique_ptr<platform::PC> pc = testing_support::HeadlessPC(dir, std::string(20, 'k'));
  std::unique_ptr<common::ProgramState> state;
  void SetUp() override {
    state = std::make_unique<common::ProgramState>(*pc);
    common::SetDefaults(state->record);
    common::RegisterGraphicsDrivers(*state);
    common::ResetWindowStack(*state);
  }
  std::size_t printedBefore = 0;
  // The printer bytes since the last call.
  std::string Printed() {
    state->printer.Flush();
    const std::string all = dir.Read("LPT1.PRN");
    std::string fresh = all.substr(printedBefore);
    printedBefore = all.size();
    return fresh;
  }
};

std::string Band(const std::vector<std::uint8_t>& columns) {
  // 0xc8 and the zero byte are the column count, low byte first: 200 + 0 * 256. The zero is added
  // apart because it would end the string literal.
  std::string band = "\x1bL\xc8";
  band += '\0';
  // Columns beyond the given ones stay 0, which prints no dots; at most 200 values may be passed.
  std::string bytes(200, '\0');
  for (std::size_t i = 0; i < columns.size(); ++i) bytes[i] = static_cast<char>(columns[i]);
  return band + bytes + "\r\n";
}

// clang-format off
const std::string kPreamble = "\x1b" "1" "\x1bH\x1b" "F\x1bW0";
// clang-format on

TEST_F(EditedLogo, PrintsBandsOfSevenLinesAndABlankBandAfterAFullOne) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> bands;
  };
  std::string fourteen;
  // With its last line end the text has a fifteenth, empty line, which opens the third band;
  // cutting those two bytes leaves fourteen lines and two bands.
  for (int i = 0; i < 14; ++i) fourteen += "#\r\n";
  // The top line of a band is bit 64 and the seventh is bit 1, so seven lines of one dot add up to
  // 127 and two lines to 96.
  const Case cases[] = {
      {"empty text: one blank band", "", {Band({})}},
      {"two letters and a line end", "AB\r\n", {Band({64, 64})}},
      {"fourteen lines: the third band is blank", fourteen, {Band({127}), Band({127}), Band({})}},
      {"fourteen lines, the last without a line end",
       fourteen.substr(0, fourteen.size() - 2),
       {Band({127}), Band({127})}},
      {"two line feeds count once", "#\n\n#\r\n", {Band({96})}},
  };
  for (const Case& c : cases) {
    EditedText text(c.text);
    EditorTextReader reader = text.Reader();
    PrintEditorLogo(*state, reader);
    std::string expected = kPreamble;
    for (const std::string& band : c.bands) expected += band;
    EXPECT_EQ(Printed(), expected) << c.name;
    EXPECT_EQ(reader.EditorReadPos, 0u) << c.name;
    EXPECT_EQ(state->windows.Depth(), 0u) << c.name;
  }
}

TEST_F(EditedLogo, AWideLineIsCutAt200Columns) {
  EditedText text(std::string(210, '#'));
  EditorTextReader reader = text.Reader();
  PrintEditorLogo(*state, reader);
  EXPECT_EQ(Printed(), kPreamble + Band(std::vector<std::uint8_t>(200, 64)));
}

TEST_F(EditedLogo, DrawsEveryLineAsDotsFromPixel201And51) {
  // The blank leaves no dot but takes up a column, while the tab counts as a dot: the second line
  // gives 202 and 203, and the empty lines add nothing.
  EditedText text("AB\r\n \tC\r\n\r\n");
  EditorTextReader reader = text.Reader();
  int driver = 9, mode = 1;
  pc->graphics.Start(driver, mode, "");
  ASSERT_GE(driver, 0);
  DrawEditedText(*state, reader);
  std::set<std::pair<int, int>> dots;
  const platform::Framebuffer& s = pc->graphics.Screen();
  for (int y = 0; y < s.height; ++y) {
    for (int x = 0; x < s.width; ++x) {
      const auto colour = s.pixels[static_cast<std::size_t>(y * s.width + x)];
      if (colour != 0) {
        dots.insert({x, y});
        EXPECT_EQ(colour, 3);
      }
    }
  }
  const std::set<std::pair<int, int>> expected = {{201, 51}, {202, 51}, {202, 52}, {203, 52}};
  EXPECT_EQ(dots, expected);
  EXPECT_EQ(reader.EditorReadPos, 0u);
}

}  // namespace
}  // namespace logoedit
