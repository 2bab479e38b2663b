/*
 * Collects printed dots in a one-bit image and hands it page by page to the outputs. Dot stamps a
 * disc, row by row through SetSpan, and widens the range of dirty rows, which later limits what is
 * cleared and tells the outputs where ink lies. BeginPage must make the rows before dots can land
 * on them; EndPage passes the page on and moves what hangs below its end to the top of the next.
 */
#include "printer/page_raster.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "printer/paper_units.h"

namespace printer {
namespace {

constexpr int kWordBits = 32;

constexpr std::uint32_t PixelBit(int index) {
  const int shift = index % kWordBits;
  return std::endian::native == std::endian::little ? 1u << shift : 0x80000000u >> shift;
}

// The bits of pixels from..to (inclusive, both within one word).
constexpr std::uint32_t SpanBits(int from, int to) {
  const int a = from % kWordBits;
  const int b = to % kWordBits;
  if constexpr (std::endian::native == std::endian::little) {
    // Pixels 2 to 4 give (2 << 4) - 1 = 31, less the lowest two bits, 3, which leaves 28, binary
    // 11100.
    return (b == kWordBits - 1 ? ~0u : (2u << b) - 1) & ~((1u << a) - 1);
  }
  std::uint32_t bits = 0;
  for (int i = a; i <= b; ++i) bits |= PixelBit(i);
  return bits;
}

}  // namespace

// Multiplies before dividing, in 64 bits, so that the fraction is lost once, at the end.
int PixelAcross(std::int64_t across, int dpi) { return static_cast<int>(across * dpi / kAcrossPerInch); }
int PixelDown(std::int64_t down, int dpi) { return static_cast<int>(down * dpi / kDownPerInch); }

bool PageImage::Ink(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return false;
  const auto* row = reinterpret_cast<const std::uint32_t*>(bits + static_cast<std::ptrdiff_t>(y) * stride);
  return (row[x / kWordBits] & PixelBit(x)) != 0;
}

PageRaster::PageRaster(int dpi, std::vector<PageOutput*> outputs)
    : dpi_(dpi),
      outputs_(std::move(outputs)),
      width_(PixelAcross(kPaperWidth, dpi)),
      strideWords_((width_ + kWordBits - 1) / kWordBits) {
  // The disc: pixels whose centres lie within half a dot of the centre pixel's.
  const double radius = dpi / 144.0;
  // At 360 dpi the radius is 2.5 and the reach 2, and the half widths come to 1, 2, 2, 2, 1. The
  // small addition below keeps a whole root from being rounded down by one.
  const int reach = static_cast<int>(radius);
  for (int dy = -reach; dy <= reach; ++dy) {
    halfWidths_.push_back(static_cast<int>(std::floor(std::sqrt(radius * radius - dy * dy) + 1e-9)));
  }
  overhangRows_ = RowsFor(kDeepestDot) + reach + 2;
}

// Rounds up, so that a row covered in part is counted.
int PageRaster::RowsFor(std::int64_t down) const {
  return static_cast<int>((down * dpi_ + kDownPerInch - 1) / kDownPerInch);
}

// Grows and does not shrink. The row width is fixed, so ink already there keeps its place, and new
// rows start blank.
void PageRaster::EnsureRows(int rows) {
  if (rows <= rows_) return;
  words_.resize(static_cast<std::size_t>(rows) * strideWords_, 0);
  rows_ = rows;
}

void PageRaster::BeginPage(std::int64_t length) {
  // A page still in progress keeps what is on it and takes the new length.
  EnsureRows(RowsFor(length) + overhangRows_);
}

void PageRaster::SetSpan(std::uint32_t* row, int from, int to) {
  // A span wholly off the paper ends with from above to, and the loop does not run.
  from = std::max(from, 0);
  to = std::min(to, width_ - 1);
  for (int x = from; x <= to;) {
    const int wordEnd = std::min(to, (x / kWordBits) * kWordBits + kWordBits - 1);
    row[x / kWordBits] |= SpanBits(x, wordEnd);
    x = wordEnd + 1;
  }
}

void PageRaster::Dot(std::int64_t across, std::int64_t down) {
  const int cx = PixelAcross(across, dpi_);
  const int cy = PixelDown(down, dpi_);
  const int reach = static_cast<int>(halfWidths_.size() / 2);
  const int from = std::max(cy - reach, 0);
  // Rows outside the buffer are left out; dirtyTo_ is one past the last row touched.
  const int to = std::min(cy + reach, rows_ - 1);
  for (int y = from; y <= to; ++y) {
    const int half = halfWidths_[static_cast<std::size_t>(y - cy + reach)];
    SetSpan(&words_[static_cast<std::size_t>(y) * strideWords_], cx - half, cx + half);
  }
  if (from <= to) {
    dirtyFrom_ = std::min(dirtyFrom_, from);
    dirtyTo_ = std::max(dirtyTo_, to + 1);
  }
}

void PageRaster::ClearRows(int from, int to) {
  if (from >= to) return;
  std::fill(words_.begin() + static_cast<std::ptrdiff_t>(from) * strideWords_,
            words_.begin() + static_cast<std::ptrdiff_t>(to) * strideWords_, 0u);
}

void PageRaster::NewPaper() {
  ClearRows(0, std::min(dirtyTo_, rows_));
  dirtyFrom_ = std::numeric_limits<int>::max();
  dirtyTo_ = 0;
}

void PageRaster::EndPage(std::int64_t height) {
  const int rows = std::min(PixelDown(height, dpi_), rows_);
  PageImage page;
  page.bits = reinterpret_cast<const std::uint8_t*>(words_.data());
  page.width = width_;
  // However short the form, its page has a row to show.
  page.height = std::max(rows, 1);
  page.stride = strideWords_ * 4;
  page.dpi = dpi_;
  page.heightUnits = height;
  // On a page without ink dirtyFrom_ is the largest int, so both bounds become the page's row
  // count, an empty range.
  page.firstInkRow = std::min(dirtyFrom_, rows);
  page.endInkRow = std::max(page.firstInkRow, std::min(dirtyTo_, rows));
  for (PageOutput* output : outputs_) {
    // One failing output does not keep the page from the others.
    if (!output->WritePage(page)) failed_ = true;
  }
  ++pagesWritten_;
  // The rows below the page's end go to the top of the next page.
  const int carryTo = std::min(dirtyTo_, rows_);
  // With 100 rows and ink up to row 102, dirtyTo_ is 103: three rows move to the top, then rows 3
  // to 102 are cleared. The outputs come first, as they read the same buffer.
  const int carried = std::max(carryTo - rows, 0);
  if (carried > 0) {
    std::copy(words_.begin() + static_cast<std::ptrdiff_t>(rows) * strideWords_,
              words_.begin() + static_cast<std::ptrdiff_t>(carryTo) * strideWords_, words_.begin());
  }
  ClearRows(carried, std::max(carryTo, carried));
  dirtyFrom_ = carried > 0 ? 0 : std::numeric_limits<int>::max();
  dirtyTo_ = carried;
}

}  // namespace printer
