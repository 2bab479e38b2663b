#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "printer/page_raster.h"
#include "printer/paper_units.h"

namespace printer {

// The grid of a page as text: a row every 1/6 inch down, a column every
// 1/10 inch across, as a pica line at six lines an inch fills it.
inline constexpr std::int64_t kTextRowDown = kDownPerInch / 6;
inline constexpr std::int64_t kTextColumnAcross = kAcrossPerInch / 10;
inline constexpr int kTextColumns = static_cast<int>((kPaperWidth + kTextColumnAcross - 1) / kTextColumnAcross);

// A page as characters, row after row: each printed character in the cell
// that holds the left edge of its own, on the row of its line; bit-image
// dots as block symbols, two by two to a cell, in the cells no character
// holds; blank elsewhere.
struct TextPage {
  int rows = 0;
  std::vector<char32_t> cells;  // rows x kTextColumns
  char32_t At(int column, int row) const { return cells[static_cast<std::size_t>(row) * kTextColumns + column]; }
};

// The page's rows as UTF-8, each ended by a line feed, blanks at a row's end
// left out.
std::string TextLines(const TextPage& page);

// The block symbol for the quarters of a cell that hold dots (bit 0 top
// left, 1 top right, 2 bottom left, 3 bottom right), from the symbols that
// code page 437 has, so that the screen shows the same.
char32_t BlockSymbol(unsigned quarters);

// Makes each page the raster finishes into text, from where the printer put
// its characters and image dots, and hands it on.
class TextOutput : public PageOutput {
 public:
  // False when the page could not be written.
  using Deliver = std::function<bool(const TextPage& page)>;
  explicit TextOutput(Deliver deliver) : deliver_(std::move(deliver)) {}

  void Glyph(std::int64_t across, std::int64_t down, char32_t character) override;
  void ImageDots(std::int64_t across, std::int64_t step, int count, std::int64_t down) override;
  bool WritePage(const PageImage& page) override;

 private:
  static constexpr int kQuarterColumns = 2 * kTextColumns;

  Deliver deliver_;
  std::vector<char32_t> glyphs_;    // rows of kTextColumns, as many as printed on
  std::vector<std::uint8_t> dots_;  // half rows of kQuarterColumns: 1 where an image dot lies
};

}  // namespace printer
