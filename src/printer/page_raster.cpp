#include "printer/page_raster.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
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

// Below this resolution the pixels are drawn by coverage.
constexpr int kCoverageBelowDpi = 300;
// The fine raster that measures coverage: each pixel is 4 x 4 fine pixels,
// one nibble of a fine row's word.
constexpr int kFine = 4;
static_assert(kFine == 4, "the coverage reads four fine rows at a time");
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

// Multiplies before dividing, in 64 bits, so that the fraction is lost once, at the end.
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
  if (2 * reach + 1 <= kWordBits + 1) {
    for (const int half : halfWidths_) spans_.push_back(((std::uint64_t{2} << 2 * half) - 1) << (reach - half));
  }
  rowOfDown_.resize(static_cast<std::size_t>(kLongestForm + kDeepestDot + 1));
  for (std::size_t down = 0; down < rowOfDown_.size(); ++down) {
    rowOfDown_[down] = PixelDown(static_cast<std::int64_t>(down), dpi);
  }
}

int DiscRaster::ColumnOf(std::int64_t across) {
  if (across != lastAcross_) {
    lastAcross_ = across;
    lastColumn_ = PixelAcross(across, dpi_);
  }
  return lastColumn_;
}

int DiscRaster::RowOf(std::int64_t down) const {
  if (down >= 0 && down < static_cast<std::int64_t>(rowOfDown_.size()))
    return rowOfDown_[static_cast<std::size_t>(down)];
  return PixelDown(down, dpi_);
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
  if (from > to) return;
  const int first = from / kWordBits;
  const int last = to / kWordBits;
  if (first == last) {
    row[first] |= SpanBits(from, to);
    return;
  }
  row[first] |= SpanBits(from, first * kWordBits + kWordBits - 1);
  std::fill(row + first + 1, row + last, ~0u);
  row[last] |= SpanBits(last * kWordBits, to);
}

// The rows from..to of a disc whose top row is `top`, each as one 64-bit
// mask over two neighbouring words, which is what the dense pages spend
// their time on; false where the disc is not wholly within the row's words
// or the machine is not little-endian.
bool DiscRaster::StampDisc(int cx, int from, int to, int top) {
  const int reach = static_cast<int>(halfWidths_.size() / 2);
  const int left = cx - reach;
  if (std::endian::native != std::endian::little || spans_.empty() || left < 0 || cx + reach >= width_ ||
      left / kWordBits + 1 >= strideWords_) {
    return false;
  }
  auto* at = reinterpret_cast<unsigned char*>(Row(from) + left / kWordBits);
  const std::size_t stride = static_cast<std::size_t>(strideWords_) * sizeof(std::uint32_t);
  for (int y = from; y <= to; ++y, at += stride) {
    std::uint64_t words = 0;
    std::memcpy(&words, at, sizeof words);
    words |= spans_[static_cast<std::size_t>(y - top)] << left % kWordBits;
    std::memcpy(at, &words, sizeof words);
  }
  return true;
}

// A span no wider than a dot, as one 64-bit mask over the two words it
// lies in where the machine is little-endian and the row has them.
void DiscRaster::SetShortSpan(std::uint32_t* row, int from, int to) {
  const int length = to - from + 1;
  if (std::endian::native != std::endian::little || from < 0 || to >= width_ || length > kWordBits + 1 ||
      from / kWordBits + 1 >= strideWords_) {
    SetSpan(row, from, to);
    return;
  }
  auto* at = reinterpret_cast<unsigned char*>(row + from / kWordBits);
  std::uint64_t words = 0;
  std::memcpy(&words, at, sizeof words);
  words |= ((std::uint64_t{1} << length) - 1) << from % kWordBits;
  std::memcpy(at, &words, sizeof words);
}

bool DiscRaster::DiscRows(int cy, int& from, int& to) {
  const int reach = static_cast<int>(halfWidths_.size() / 2);
  from = std::max(cy - reach, 0);
  to = std::min(cy + reach, rows_ - 1);
  if (from > to) return false;
  dirtyFrom_ = std::min(dirtyFrom_, from);
  dirtyTo_ = std::max(dirtyTo_, to + 1);
  return true;
}

void DiscRaster::Dot(std::int64_t across, std::int64_t down) {
  const int cx = ColumnOf(across);
  const int cy = RowOf(down);
  int from = 0, to = 0;
  if (!DiscRows(cy, from, to)) return;
  const int reach = static_cast<int>(halfWidths_.size() / 2);
  if (StampDisc(cx, from, to, cy - reach)) return;
  for (int y = from; y <= to; ++y) {
    const int half = halfWidths_[static_cast<std::size_t>(y - cy + reach)];
    SetSpan(Row(y), cx - half, cx + half);
  }
}

// In each row of the discs, spans that touch their neighbours make one
// span from the first dot to the last; only the rows where the discs are
// narrower than the step are drawn a dot at a time.
void DiscRaster::DotRow(std::int64_t across, std::int64_t step, int count, std::int64_t down) {
  if (count <= 0) return;
  const int cy = RowOf(down);
  int from = 0, to = 0;
  if (!DiscRows(cy, from, to)) return;
  const int reach = static_cast<int>(halfWidths_.size() / 2);
  const int first = PixelAcross(across, dpi_);
  const int last = PixelAcross(across + (count - 1) * step, dpi_);
  // No two neighbouring dots lie further apart in pixels than this.
  const std::int64_t widestGap = (step * dpi_ + kAcrossPerInch - 1) / kAcrossPerInch;
  for (int y = from; y <= to; ++y) {
    const int half = halfWidths_[static_cast<std::size_t>(y - cy + reach)];
    std::uint32_t* row = Row(y);
    if (widestGap <= 2 * half + 1) {
      SetSpan(row, first - half, last + half);
      continue;
    }
    const RowPattern& pattern = PatternOf(across, step, count, half);
    for (int w = pattern.firstWord; w <= pattern.lastWord; ++w) row[w] |= pattern.words[static_cast<std::size_t>(w)];
  }
}

const DiscRaster::RowPattern& DiscRaster::PatternOf(std::int64_t across, std::int64_t step, int count, int half) {
  for (const RowPattern& pattern : patterns_) {
    if (pattern.across == across && pattern.step == step && pattern.count == count && pattern.half == half) {
      return pattern;
    }
  }
  // A row of other columns: the patterns of the last are of no more use.
  if (!patterns_.empty() &&
      (patterns_[0].across != across || patterns_[0].step != step || patterns_[0].count != count)) {
    patterns_.clear();
  }
  RowPattern& pattern = patterns_.emplace_back();
  pattern.across = across;
  pattern.step = step;
  pattern.count = count;
  pattern.half = half;
  pattern.words.assign(static_cast<std::size_t>(strideWords_), 0);
  RowColumns(across, step, count);
  for (const int cx : rowColumns_) SetShortSpan(pattern.words.data(), cx - half, cx + half);
  pattern.firstWord = std::clamp(rowColumns_.front() - half, 0, width_ - 1) / kWordBits;
  pattern.lastWord = std::clamp(rowColumns_.back() + half, 0, width_ - 1) / kWordBits;
  return pattern;
}

// The pixel column of each dot of a row, stepped without a division.
void DiscRaster::RowColumns(std::int64_t across, std::int64_t step, int count) {
  rowColumns_.clear();
  std::int64_t column = across * dpi_ / kAcrossPerInch, rest = across * dpi_ % kAcrossPerInch;
  const std::int64_t columnStep = step * dpi_ / kAcrossPerInch, restStep = step * dpi_ % kAcrossPerInch;
  for (int i = 0; i < count; ++i) {
    rowColumns_.push_back(static_cast<int>(column));
    column += columnStep;
    rest += restStep;
    if (rest >= kAcrossPerInch) {
      rest -= kAcrossPerInch;
      ++column;
    }
  }
}

void DiscRaster::MarkInked(int from, int to) {
  if (from >= to) return;
  dirtyFrom_ = std::min(dirtyFrom_, from);
  dirtyTo_ = std::max(dirtyTo_, to);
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

void PageRaster::ImageDots(std::int64_t across, std::int64_t step, int count, std::int64_t down) {
  pixels_.DotRow(across, step, count, down);
  if (fine_) fine_->DotRow(across, step, count, down);
  for (PageOutput* output : outputs_) output->ImageDots(across, step, count, down);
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
    std::array<const std::uint32_t*, kFine> fineRows{};
    for (int i = 0; i < kFine; ++i) fineRows[static_cast<std::size_t>(i)] = fine_->Row(kFine * y + i);
    bool inked = false;
    for (int w = 0; w < fineWords; ++w) {
      const std::array<std::uint32_t, kFine> words = {fineRows[0][w], fineRows[1][w], fineRows[2][w], fineRows[3][w]};
      const std::uint32_t any = words[0] | words[1] | words[2] | words[3];
      const std::uint32_t all = words[0] & words[1] & words[2] & words[3];
      if (any == 0) continue;
      // Solid ink, the most of a dense page, needs no counting.
      const unsigned covered = all == ~0u ? (1u << kPixelsPerFineWord) - 1 : HalfCoveredNibbles(words);
      if (covered == 0) continue;
      // On a little-endian machine the nibble places are the pixels' own
      // bits: the word's eight pixels are one byte of the row.
      if constexpr (std::endian::native == std::endian::little) {
        if (w * kPixelsPerFineWord + kPixelsPerFineWord <= width) {
          reinterpret_cast<std::uint8_t*>(row)[w] |= static_cast<std::uint8_t>(covered);
          inked = true;
          continue;
        }
      }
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
  if (fine_) {
    AddCoverage(rows, firstInk, endInk);
    // Coverage reaches rows beside those of the dots' centres: they are
    // cleared for the next page with the others.
    pixels_.MarkInked(firstInk, endInk);
  }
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
