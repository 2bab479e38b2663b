// Pages as text: each character in the cell of the grid that holds its left
// edge, on the row of its line, and bit-image dots as block symbols.
#include "printer/text_page.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "printer/byte_source.h"
#include "printer/page_raster.h"
#include "printer/printer.h"
#include "printer/warnings.h"

namespace {

// The rows of each page that a stream prints, as text.
std::vector<std::string> TextOf(const std::string& stream) {
  std::vector<std::string> pages;
  printer::TextOutput text([&](const printer::TextPage& page) {
    pages.push_back(printer::TextLines(page));
    return true;
  });
  printer::PageRaster raster(60, {&text});
  printer::MemorySource source(stream);
  printer::Warnings warnings([](std::uint64_t, const std::string&) {});
  printer::Printer printer(raster, warnings);
  printer.Print(source);
  printer.Finish();
  return pages;
}

// The first rows of a page.
std::string Top(const std::string& page, int rows) {
  std::size_t end = 0;
  for (int i = 0; i < rows && end != std::string::npos; ++i) end = page.find('\n', end + (i > 0));
  return page.substr(0, end + 1);
}

TEST(TextPage, EachCharacterStandsInTheCellOfItsLeftEdgeAndImagesAreBlocks) {
  struct Case {
    const char* what;
    std::string stream;
    std::string top;  // the first rows of page 1
    int rows;
  };
  const Case cases[] = {
      // The line starts a quarter inch in: in column 2 of tenths.
      {"pica at six lines an inch", "AB\r\nCD\r\n", "  AB\n  CD\n", 2},
      {"three lines an inch leave a row between",
       "\x1b"
       "A\x18"
       "AB\r\nCD\r\n",
       "  AB\n\n  CD\n", 3},
      // Seventeen characters an inch: two may share a cell, the later one shows.
      {"compressed",
       "\x0f"
       "ABCDEFGHIJ\r\n",
       "  ACEGHJ\n", 1},
      {"double width",
       "\x0e"
       "AB\r\n",
       "  A B\n", 1},
      // Eight pins down the right half of column 2, in both halves of the row.
      {"a bit image", std::string("\x1bK\x02\x00\xff\xff\r\n", 7), "  \xE2\x96\x90\n", 1},
      {"the top pin only", std::string("\x1bK\x01\x00\x80\r\n", 6), "  \xE2\x96\x80\n", 1},
      // Six columns a sixtieth apart reach into column 3.
      {"a character over an image keeps its cell", std::string("\x1bK\x06\x00\xff\xff\xff\xff\xff\xff\rX\r\n", 13),
       "  X\xE2\x96\x8C\n", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<std::string> pages = TextOf(c.stream + "\f");
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(Top(pages[0], c.rows), c.top);
    // Eleven inches of six rows each.
    EXPECT_EQ(std::count(pages[0].begin(), pages[0].end(), '\n'), 66);
  }
}

TEST(TextPage, TheBlockSymbolOfEachQuarterPatternIsOneCodePage437Has) {
  const struct {
    unsigned quarters;
    char32_t symbol;
  } cases[] = {
      {0, U' '},      {1, U'\u2580'},  {2, U'\u2580'},  {3, U'\u2580'}, {4, U'\u2584'}, {8, U'\u2584'}, {12, U'\u2584'},
      {5, U'\u258C'}, {10, U'\u2590'}, {15, U'\u2588'}, {9, U'\u2588'}, {6, U'\u2588'}, {7, U'\u2588'}, {14, U'\u2588'},
  };
  for (const auto& c : cases) EXPECT_EQ(printer::BlockSymbol(c.quarters), c.symbol) << c.quarters;
}

}  // namespace
