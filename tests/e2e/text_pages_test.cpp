// Pages as text: quodprint --text puts every character on the row and in
// the column of the grid where the printer put it, and "The screen" shows
// the same pages as text in a terminal without pixel graphics.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "e2e/cups_jobs.h"
#include "platform/cp437.h"
#include "printer/byte_source.h"
#include "printer/page_sink.h"
#include "printer/printer.h"
#include "printer/text_page.h"
#include "support/test_support.h"
#include "support/tmux_session.h"

namespace {

namespace fs = std::filesystem;
using testing_support::RunHeadless;
using testing_support::RunProgram;
using testing_support::RunResult;
using testing_support::TempDir;

using Cell = std::pair<int, int>;  // column, row

// Where the printer puts each character, page by page: the last one printed
// in a cell of the grid.
class GlyphRecorder : public printer::PageSink {
 public:
  void BeginPage(std::int64_t) override {}
  void Dot(std::int64_t, std::int64_t) override {}
  // Blanks are skipped, so a blank printed over a character does not remove it. The division drops
  // the remainder, so positions from kTextColumnAcross up to just below twice that fall in column
  // 1. A second character in the same cell replaces the first.
  void Glyph(std::int64_t across, std::int64_t down, char32_t character) override {
    if (character == U' ') return;
    current_[{static_cast<int>(across / printer::kTextColumnAcross), static_cast<int>(down / printer::kTextRowDown)}] =
        character;
  }
  // A page reaches pages only here, so a page still open is missing from the result.
  void EndPage(std::int64_t) override { pages.push_back(std::move(current_)); }
  std::vector<std::map<Cell, char32_t>> pages;

 private:
  std::map<Cell, char32_t> current_;
};

// Runs the job's bytes through the printer code inside the test, with warnings dropped, to get
// positions that do not depend on the text output being tested. Finish has to come before pages is
// read, so that the last page is closed too.
std::vector<std::map<Cell, char32_t>> GlyphsOf(const std::string& stream) {
  GlyphRecorder recorder;
  printer::MemorySource source(stream);
  printer::Warnings warnings([](std::uint64_t, const std::string&) {});
  printer::Printer printer(recorder, warnings);
  printer.Print(source);
  printer.Finish();
  return recorder.pages;
}

// The pages of quodprint --text: each a list of rows of characters.
std::vector<std::vector<std::u32string>> TextPages(const std::string& text) {
  // Starts with one page, as a form feed stands between pages: two pages have one form feed. A row
  // is stored at its \n, so characters after the last \n are not returned.
  std::vector<std::vector<std::u32string>> pages(1);
  std::u32string row;
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    // Decodes UTF-8 by hand and expects valid input. The first byte gives the length, and the mask
    // keeps its data bits: for C3 BC the length is 2, C3 & 1F is 3, and (3 << 6) | 3C gives FC,
    // the letter ü.
    const int length = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
    char32_t c = length == 1 ? byte : byte & (0x7F >> length);
    for (int k = 1; k < length; ++k) c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    i += static_cast<std::size_t>(length);
    if (c == U'\f') {
      pages.emplace_back();
    } else if (c == U'\n') {
      pages.back().push_back(row);
      row.clear();
    } else {
      row += c;
    }
  }
  return pages;
}

char32_t At(const std::vector<std::u32string>& page, Cell cell) {
  const auto [column, row] = cell;
  // A cell past the end of a row or of the page counts as blank, so the output may leave out
  // trailing blanks and empty rows.
  if (row >= static_cast<int>(page.size()) || column >= static_cast<int>(page[row].size())) return U' ';
  return page[row][column];
}

// The range is Unicode's Block Elements, from which the images are drawn.
bool IsBlock(char32_t c) { return c == U' ' || (c >= U'\u2580' && c <= U'\u259F'); }

TEST(TextPages, QuodprintPutsEachCharacterOfTheExampleJobsOnTheRowAndColumnThePrinterPrintsItIn) {
  for (const cups_test::JobCase& c : {cups_test::kLetterhead, cups_test::kPausedEnvelopes, cups_test::kLabels}) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    cups_test::WriteData(dir, c);
    const RunResult job = RunHeadless(dir, {}, c.keys);
    ASSERT_EQ(job.exitCode, 0) << job.stderrText;
    // Reads the printer file the job just wrote, the same output that GlyphsOf interprets below,
    // so both sides start from one stream.
    const auto run = RunProgram(QUODPRINT_BIN, dir, {"--text", "LPT1.PRN"}, "");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto text = TextPages(run.out);
    const auto glyphs = GlyphsOf(job.printer);
    // Has to stop the test on a mismatch, since glyphs is indexed by the page numbers of text.
    ASSERT_EQ(text.size(), glyphs.size()) << run.out;
    for (std::size_t p = 0; p < text.size(); ++p) {
      // The comparison goes both ways: here no printed character may be missing or out of place,
      // and the loop below finds characters that were never printed.
      for (const auto& [cell, character] : glyphs[p]) {
        EXPECT_EQ(At(text[p], cell), character)
            << "page " << p + 1 << " column " << cell.first << " row " << cell.second;
      }
      // Everything else is blank or block symbols of the images.
      for (int row = 0; row < static_cast<int>(text[p].size()); ++row) {
        for (int column = 0; column < static_cast<int>(text[p][row].size()); ++column) {
          if (glyphs[p].count({column, row}) == 0) {
            EXPECT_TRUE(IsBlock(text[p][row][column])) << "page " << p + 1 << " column " << column << " row " << row;
          }
        }
      }
    }
  }
}

TEST(TextPages, AGermanLetterInUtf8KeepsItsUmlautsAtSignAndBracketsUnderTheGermanTable) {
  TempDir dir;
  cups_test::WriteData(dir, cups_test::kLetterhead);
  // In the German seven-bit table the codes of the brackets and the at sign stand for other
  // characters, Ä for [ as an example. A line with both umlauts and brackets therefore cannot come
  // out right from that table alone.
  dir.Write("Quodline.def", print_test::ControlFileBytes([](common::ControlRecord& r) {
              r.LetterheadCount = 1;
              common::WriteSpareSettings(r, {common::CharacterTable::Germany});
            }));
  // The literal is split after \x9F because the e that follows is a hexadecimal digit and would be
  // taken into the escape.
  const std::string line =
      "Gr\xC3\xBC\xC3\x9F"
      "e aus K\xC3\xB6ln an info@example.de [B\xC3\xBCro] \xC3\x84\xC3\x96\xC3\x9C";
  dir.Write("brief.txt", "\r\n\r\n\r\n\r\n\r\n\r\n\r\n" + line + "\r\n");
  const RunResult job = RunHeadless(dir, {"L", "brief.txt"}, "");
  ASSERT_EQ(job.exitCode, 0) << job.stderrText;
  const auto run = RunProgram(QUODPRINT_BIN, dir, {"--text", "LPT1.PRN"}, "");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find(line), std::string::npos) << run.out;
}

// The screen as a printer in a terminal that shows no pixels: the page as
// text, the same as the headless screen shows it; PgDn turns to page 2 and
// Esc goes back to the menu, the terminal as before.
class TextPagesInTmux : public testing_support::TmuxTest {};

// Makes the headless dump and the tmux capture comparable, as they can differ in the blanks at the
// ends of lines.
std::string WithoutTrailingBlanks(const std::string& text) {
  std::string lines;
  for (std::string line : testing_support::DumpLines(text)) {
    while (!line.empty() && line.back() == ' ') line.pop_back();
    lines += line + "\n";
  }
  return lines;
}

TEST_F(TextPagesInTmux, TheLetterheadIsShownAsTextPageByPageAndEscGoesBackToTheMenu) {
  TempDir dir;
  // Works on a copy of the examples, so that the run cannot change the originals.
  for (const auto& entry : fs::directory_iterator(std::string(QUODLINE_SOURCE_DIR) + "/examples")) {
    dir.Write(entry.path().filename().string(), testing_support::ReadFile(entry.path().string()));
  }
  fs::create_directories(dir.Path() / ".config/quodline");
  dir.Write(".config/quodline/settings", "quodline settings 1\nprinter=screen\n");
  // The page as the headless screen shows it, and the letter's words.
  const RunResult headless = RunHeadless(dir, {}, "2\r", {"QUODLINE_GRAPHICS=text", "QUODLINE_PRINTER="});
  ASSERT_EQ(headless.exitCode, 3) << headless.stderrText;
  // Removes what the headless run may have stored, so that the run in tmux starts without it.
  fs::remove_all(dir.Path() / ".state");
  const std::string page = WithoutTrailingBlanks(headless.screen);
  // These two checks make sure that page really shows a letterhead; otherwise two screens that
  // were wrong in the same way would pass the comparison below.
  EXPECT_NE(page.find("\xE2\x94\x8C\xE2\x94\x80"), std::string::npos) << "the page's edge: " << page;
  EXPECT_NE(page.find("\xE2\x96\x88"), std::string::npos) << "the logo as blocks: " << page;

  testing_support::TmuxSession tmux;
  tmux.Start(dir,
             testing_support::Recorded(dir, testing_support::OnTheTerminal("", {QUODLINE_BIN},
                                                                           {"XDG_CONFIG_HOME=" + dir.File(".config"),
                                                                            "XDG_STATE_HOME=" + dir.File(".state")})),
             "tmux-256color");
  ASSERT_TRUE(tmux.WaitFor("Select Item Number:")) << tmux.Text();
  // Kept from before the page is shown, to prove below that the menu comes back unchanged but for
  // its message line.
  const std::string menu = tmux.Text();
  tmux.Keys({"2", "Enter"});
  ASSERT_TRUE(testing_support::WaitUntil([&] { return WithoutTrailingBlanks(tmux.Text()) == page; }))
      << tmux.Text() << "\n"
      << page;
  tmux.Keys({"PageDown"});
  // Waits for any change from page 1, and does not check what page 2 contains.
  ASSERT_TRUE(testing_support::WaitUntil([&] { return WithoutTrailingBlanks(tmux.Text()) != page; })) << tmux.Text();
  tmux.Keys({"Down", "Right"});
  tmux.Keys({"Escape"});
  ASSERT_TRUE(tmux.WaitFor("[ Main Menu ]")) << tmux.Text();
  EXPECT_EQ(tmux.Text(), testing_support::WithMenuLine(menu, "Letterhead shown on the screen"));
  // With the screen as the printer, no printer file may appear.
  EXPECT_FALSE(dir.Exists("LPT1.PRN"));
  tmux.Keys({"0", "Enter"});
  ASSERT_TRUE(testing_support::WaitUntil([&] { return testing_support::Ended(dir); })) << tmux.Text();
  EXPECT_EQ(testing_support::ExitCode(dir), 0);
  // The terminal's modes, recorded before and after the run, must be the same.
  EXPECT_EQ(dir.Read("stty.after"), dir.Read("stty.before"));
}

}  // namespace
