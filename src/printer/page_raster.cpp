#include "printer/page_raster.h"

#include <algorithm>
#include <array>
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
    return (b == kWordBits - 1 ? ~0u : (2u << b) - 1) & ~((1u << a) - 1);
  }
  std::uint32_t bits = 0;
  for (int i = a; i <= b; ++i) bits |= PixelBit(i);
  return bits;
}

// Below this resolution the pixels are drawn by coverage.
constexpr int kCoverageBelowDpi = 300;
// The fine raster that measures coverage: each pixel is 4 x 4 fine pixels,
// one nibble of a fine row's word.
constexpr int kFine = 4;
constexpr int kFinePerPixel = kFine * kFine;
constexpr int kPixelsPerFineWord = kWordBits / kFine;

// A dot's radius in pixels: half of 1/72 inch.
double DotRadius(int dpi) { return dpi / 144.0; }

// The pixels of a fine word that its four rows cover at least half, as a
// mask of their nibble places (bit n for the nibble n places from the
// lowest). The fine pixels set in each nibble are counted in the nibble
// itself, then summed in bytes, even and odd nibbles apart, so that no count
// overflows, and each byte tested against half a pixel at once.
unsigned HalfCoveredNibbles(const std::array<std::uint32_t, kFine>& words) {
  constexpr std::uint32_t kNibbles = 0x0f0f0f0fu;
  constexpr std::uint32_t kHalfTest = (0x80u - kFinePerPixel / 2) * 0x01010101u;
  std::uint32_t even = 0, odd = 0;
  for (std::uint32_t v : words) {
    v -= (v >> 1) & 0x55555555u;
    v = (v & 0x33333333u) + ((v >> 2) & 0x33333333u);
    even += v & kNibbles;
    odd += (v >> 4) & kNibbles;
  }
  even = (even + kHalfTest) & 0x80808080u;
  odd = (odd + kHalfTest) & 0x80808080u;
  unsigned mask = 0;
  for (int byte = 0; byte < 4; ++byte) {
    if ((even & 0x80u << 8 * byte) != 0) mask |= 1u << 2 * byte;
    if ((odd & 0x80u << 8 * byte) != 0) mask |= 2u << 2 * byte;
  }
  return mask;
}

}  // namespace

int PixelAcross(std::int64_t across, int dpi) { return static_cast<int>(across * dpi / kAcrossPerInch); }
int PixelDown(std::int64_t down, int dpi) { return static_cast<int>(down * dpi / kDownPerInch); }

bool PageImage::Ink(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return false;
  const auto* row = reinterpret_cast<const std::uint32_t*>(bits + static_cast<std::ptrdiff_t>(y) * stride);
  return (row[x / kWordBits] & PixelBit(x)) != 0;
}

DiscRaster::DiscRaster(int dpi, double radius)
    : dpi_(dpi), width_(PixelAcross(kPaperWidth, dpi)), strideWords_((width_ + kWordBits - 1) / kWordBits) {
  const int reach = static_cast<int>(radius);
  for (int dy = -reach; dy <= reach; ++dy) {
    halfWidths_.push_back(static_cast<int>(std::floor(std::sqrt(radius * radius - dy * dy) + 1e-9)));
  }
  overhangRows_ = RowsFor(kDeepestDot) + reach + 2;
}

int DiscRaster::RowsFor(std::int64_t down) const {
  return static_cast<int>((down * dpi_ + kDownPerInch - 1) / kDownPerInch);
}

void DiscRaster::EnsureRows(int rows) {
  if (rows <= rows_) return;
  words_.resize(static_cast<std::size_t>(rows) * strideWords_, 0);
  rows_ = rows;
}

// A page still in progress keeps what is on it and takes the new length.
void DiscRaster::Reserve(std::int64_t length) { EnsureRows(RowsFor(length) + overhangRows_); }

void DiscRaster::SetSpan(std::uint32_t* row, int from, int to) {
  from = std::max(from, 0);
  to = std::min(to, width_ - 1);
  for (int x = from; x <= to;) {
    const int wordEnd = std::min(to, (x / kWordBits) * kWordBits + kWordBits - 1);
    row[x / kWordBits] |= SpanBits(x, wordEnd);
    x = wordEnd + 1;
  }
}

void DiscRaster::Dot(std::int64_t across, std::int64_t down) {
  const int cx = PixelAcross(across, dpi_);
  const int cy = PixelDown(down, dpi_);
  const int reach = static_cast<int>(halfWidths_.size() / 2);
  const int from = std::max(cy - reach, 0);
  const int to = std::min(cy + reach, rows_ - 1);
  for (int y = from; y <= to; ++y) {
    const int half = halfWidths_[static_cast<std::size_t>(y - cy + reach)];
    SetSpan(Row(y), cx - half, cx + half);
  }
  if (from <= to) {
    dirtyFrom_ = std::min(dirtyFrom_, from);
    dirtyTo_ = std::max(dirtyTo_, to + 1);
  }
}

int DiscRaster::PageRows(std::int64_t height) const { return std::min(PixelDown(height, dpi_), rows_); }

void DiscRaster::ClearRows(int from, int to) {
  if (from >= to) return;
  std::fill(words_.begin() + static_cast<std::ptrdiff_t>(from) * strideWords_,
            words_.begin() + static_cast<std::ptrdiff_t>(to) * strideWords_, 0u);
}

void DiscRaster::NewPaper() {
  ClearRows(0, std::min(dirtyTo_, rows_));
  dirtyFrom_ = std::numeric_limits<int>::max();
  dirtyTo_ = 0;
}

void DiscRaster::NextPage(int rows) {
  const int carryTo = std::min(dirtyTo_, rows_);
  const int carried = std::max(carryTo - rows, 0);
  if (carried > 0) {
    std::copy(words_.begin() + static_cast<std::ptrdiff_t>(rows) * strideWords_,
              words_.begin() + static_cast<std::ptrdiff_t>(carryTo) * strideWords_, words_.begin());
  }
  ClearRows(carried, std::max(carryTo, carried));
  dirtyFrom_ = carried > 0 ? 0 : std::numeric_limits<int>::max();
  dirtyTo_ = carried;
}

PageRaster::PageRaster(int dpi, std::vector<PageOutput*> outputs)
    : dpi_(dpi), outputs_(std::move(outputs)), pixels_(dpi, dpi < kCoverageBelowDpi ? 0 : DotRadius(dpi)) {
  if (dpi < kCoverageBelowDpi) fine_.emplace(kFine * dpi, DotRadius(kFine * dpi));
}

void PageRaster::BeginPage(std::int64_t length) {
  pixels_.Reserve(length);
  if (fine_) fine_->Reserve(length);
}

void PageRaster::Dot(std::int64_t across, std::int64_t down) {
  pixels_.Dot(across, down);
  if (fine_) fine_->Dot(across, down);
}

void PageRaster::ImageDot(std::int64_t across, std::int64_t down) {
  Dot(across, down);
  for (PageOutput* output : outputs_) output->ImageDot(across, down);
}

void PageRaster::Glyph(std::int64_t across, std::int64_t down, char32_t character) {
  for (PageOutput* output : outputs_) output->Glyph(across, down, character);
}

void PageRaster::NewPaper() {
  pixels_.NewPaper();
  if (fine_) fine_->NewPaper();
}

void PageRaster::AddCoverage(int rows, int& firstInk, int& endInk) {
  const int from = std::min(fine_->DirtyFrom() / kFine, rows);
  const int to = std::min((fine_->DirtyTo() + kFine - 1) / kFine, rows);
  const int fineWords = fine_->StrideWords();
  const int width = pixels_.Width();
  for (int y = from; y < to; ++y) {
    std::uint32_t* row = pixels_.Row(y);
    bool inked = false;
    for (int w = 0; w < fineWords; ++w) {
      std::array<std::uint32_t, kFine> words{};
      std::uint32_t any = 0;
      for (int i = 0; i < kFine; ++i) any |= words[static_cast<std::size_t>(i)] = fine_->Row(kFine * y + i)[w];
      if (any == 0) continue;
      const unsigned covered = HalfCoveredNibbles(words);
      for (int n = 0; n < kPixelsPerFineWord; ++n) {
        if ((covered & 1u << n) == 0) continue;
        // A little-endian word holds its first pixel in its lowest bits.
        const int k = std::endian::native == std::endian::little ? n : kPixelsPerFineWord - 1 - n;
        const int x = w * kPixelsPerFineWord + k;
        if (x >= width) continue;
        row[x / kWordBits] |= PixelBit(x);
        inked = true;
      }
    }
    if (!inked) continue;
    firstInk = std::min(firstInk, y);
    endInk = std::max(endInk, y + 1);
  }
}

bool PageRaster::WithinLimits(bool blank) {
  if (passed_ != PageLimit::kNone) return false;
  blankInARow_ = blank ? blankInARow_ + 1 : 0;
  if (pagesWritten_ >= limits_.pages) {
    passed_ = PageLimit::kPages;
  } else if (blankInARow_ > limits_.blankInARow) {
    passed_ = PageLimit::kBlankInARow;
  } else {
    return true;
  }
  if (onPassed_) onPassed_(passed_);
  return false;
}

void PageRaster::EndPage(std::int64_t height) {
  const int rows = pixels_.PageRows(height);
  int firstInk = std::min(pixels_.DirtyFrom(), rows);
  int endInk = std::max(firstInk, std::min(pixels_.DirtyTo(), rows));
  if (fine_) AddCoverage(rows, firstInk, endInk);
  if (WithinLimits(firstInk == endInk)) {
    PageImage page;
    page.bits = reinterpret_cast<const std::uint8_t*>(pixels_.Row(0));
    page.width = pixels_.Width();
    // However short the form, its page has a row to show.
    page.height = std::max(rows, 1);
    page.stride = pixels_.StrideWords() * 4;
    page.dpi = dpi_;
    page.heightUnits = height;
    page.firstInkRow = firstInk;
    page.endInkRow = endInk;
    for (PageOutput* output : outputs_) {
      if (!output->WritePage(page)) failed_ = true;
    }
    ++pagesWritten_;
  }
  pixels_.NextPage(rows);
  if (fine_) fine_->NextPage(fine_->PageRows(height));
}

}  // namespace printer
