/*
 * Gathers printed characters and image dots in two grids and merges them into one grid of
 * characters when a page ends. Glyph and ImageDots fill buffers that grow down as far as something
 * is printed; WritePage reads them, hands the result to the callback and readies them for the next
 * page. Dots are held at twice the text resolution both ways, so that BlockSymbol can choose a
 * symbol from a cell's four quarters.
 */
#include "printer/text_page.h"

#include <algorithm>

#include "platform/cp437.h"
#include "printermodel/character_tables.h"

namespace printer {
namespace {

constexpr std::int64_t kHalfRowDown = kTextRowDown / 2;
constexpr std::int64_t kHalfColumnAcross = kTextColumnAcross / 2;
constexpr char32_t kBlank = U' ';
// A character the printer has no glyph for prints its placeholder.
constexpr char32_t kPlaceholder = U'?';

constexpr unsigned kTopLeft = 1, kTopRight = 2, kBottomLeft = 4, kBottomRight = 8;

}  // namespace

// Three quarters or a diagonal pair give the full block: 9 (top left, bottom right) sets all four
// flags. A lone quarter widens to its half row, so 1 gives the same symbol as 3.
char32_t BlockSymbol(unsigned quarters) {
  const bool top = (quarters & (kTopLeft | kTopRight)) != 0;
  const bool bottom = (quarters & (kBottomLeft | kBottomRight)) != 0;
  const bool left = (quarters & (kTopLeft | kBottomLeft)) != 0;
  const bool right = (quarters & (kTopRight | kBottomRight)) != 0;
  if (quarters == 0) return kBlank;
  if (top && bottom && !right) return U'\u258C';  // left half
  if (top && bottom && !left) return U'\u2590';   // right half
  if (top && bottom) return U'\u2588';            // full
  return top ? U'\u2580' : U'\u2584';             // upper or lower half
}

std::string TextLines(const TextPage& page) {
  std::string text;
  for (int row = 0; row < page.rows; ++row) {
    int end = kTextColumns;
    while (end > 0 && page.At(end - 1, row) == kBlank) --end;
    for (int column = 0; column < end; ++column) platform::AppendUtf8(text, page.At(column, row));
    // A row of blanks still gets its line feed, which keeps the rows below in place.
    text += '\n';
  }
  return text;
}

void TextOutput::Glyph(std::int64_t across, std::int64_t down, char32_t character) {
  // A blank is dropped, so it neither erases a character already in the cell nor hides image dots
  // there.
  if (across < 0 || down < 0 || across >= kPaperWidth || character == kBlank) return;
  const auto row = static_cast<std::size_t>(down / kTextRowDown);
  const auto column = static_cast<std::size_t>(across / kTextColumnAcross);
  if (glyphs_.size() < (row + 1) * kTextColumns) glyphs_.resize((row + 1) * kTextColumns, 0);
  glyphs_[row * kTextColumns + column] = character != kNoCharacter ? character : kPlaceholder;
}

void TextOutput::ImageDots(std::int64_t across, std::int64_t step, int count, std::int64_t down) {
  if (down < 0) return;
  const auto half = static_cast<std::size_t>(down / kHalfRowDown);
  if (dots_.size() < (half + 1) * kQuarterColumns) dots_.resize((half + 1) * kQuarterColumns, 0);
  for (int i = 0; i < count; ++i) {
    const std::int64_t at = across + i * step;
    // Tested before the division, which rounds toward zero and could put a dot left of the paper
    // in the first column.
    if (at < 0 || at >= kPaperWidth) continue;
    dots_[half * kQuarterColumns + static_cast<std::size_t>(at / kHalfColumnAcross)] = 1;
  }
}

bool TextOutput::WritePage(const PageImage& page) {
  TextPage text;
  // Rounded up, so that a form 10.5 rows high gets 11 rows.
  text.rows = static_cast<int>(std::max<std::int64_t>(1, (page.heightUnits + kTextRowDown - 1) / kTextRowDown));
  text.cells.assign(static_cast<std::size_t>(text.rows) * kTextColumns, kBlank);
  const auto dotAt = [&](std::size_t half, std::size_t quarter) {
    const std::size_t at = half * kQuarterColumns + quarter;
    return at < dots_.size() && dots_[at] != 0;
  };
  for (std::size_t row = 0; row < static_cast<std::size_t>(text.rows); ++row) {
    for (std::size_t column = 0; column < kTextColumns; ++column) {
      const std::size_t at = row * kTextColumns + column;
      // A character wins over dots in its cell; 0 means none was printed there.
      if (at < glyphs_.size() && glyphs_[at] != 0) {
        text.cells[at] = glyphs_[at];
        continue;
      }
      const unsigned quarters =
          (dotAt(2 * row, 2 * column) ? kTopLeft : 0) | (dotAt(2 * row, 2 * column + 1) ? kTopRight : 0) |
          (dotAt(2 * row + 1, 2 * column) ? kBottomLeft : 0) | (dotAt(2 * row + 1, 2 * column + 1) ? kBottomRight : 0);
      text.cells[at] = BlockSymbol(quarters);
    }
  }
  // Characters stay on their page; dots of a line across the perforation
  // go on at the top of the next.
  glyphs_.clear();
  // The dots left over move up by the page's half rows: after 66 rows, half row 133 becomes half
  // row 1. The minimum covers dots that end before the page does.
  const std::size_t used = std::min(dots_.size(), static_cast<std::size_t>(2 * text.rows) * kQuarterColumns);
  dots_.erase(dots_.begin(), dots_.begin() + static_cast<std::ptrdiff_t>(used));
  return deliver_(text);
}

}  // namespace printer
