#pragma once
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <vector>

#include "printer/page_sink.h"

namespace printer {

// One finished page as a bitmap: one bit a pixel, set where there is ink, in
// the row layout of cairo's A1 images (rows of 32-bit words, the first pixel
// in the word's least significant bit on little-endian machines).
struct PageImage {
  const std::uint8_t* bits = nullptr;
  int width = 0;   // pixels
  int height = 0;  // pixels
  int stride = 0;  // bytes from one row to the next
  int dpi = 0;
  std::int64_t heightUnits = 0;  // the page's height in paper units down
  int firstInkRow = 0;           // rows outside [firstInkRow, endInkRow) are blank
  int endInkRow = 0;

  bool Ink(int x, int y) const;
};

// Receives the pages as they are finished. False when a page could not be
// written; the reason is kept by the output.
class PageOutput {
 public:
  virtual ~PageOutput() = default;
  virtual bool WritePage(const PageImage& page) = 0;
  // What the printer put on the page in progress where an output wants
  // more than its pixels (PageSink's Glyph and ImageDots).
  virtual void Glyph(std::int64_t /*across*/, std::int64_t /*down*/, char32_t /*character*/) {}
  virtual void ImageDots(std::int64_t /*across*/, std::int64_t /*step*/, int /*count*/, std::int64_t /*down*/) {}
};

// The dots of the page in progress as one bit a pixel, with the few rows
// below it into which its lowest line reaches. A dot sets the pixels whose
// centres lie within `radius` pixels of the centre of the pixel that holds
// the dot's centre; discs that overlap merge.
class DiscRaster {
 public:
  DiscRaster(int dpi, double radius);

  void Reserve(std::int64_t length);  // a page of this length begins
  void Dot(std::int64_t across, std::int64_t down);
  void DotRow(std::int64_t across, std::int64_t step, int count, std::int64_t down);
  // The rows of a page of this height that are in the raster.
  int PageRows(std::int64_t height) const;
  // The page of `rows` rows is out: the rows below it go to the top.
  void NextPage(int rows);
  void NewPaper();

  int Width() const { return width_; }
  int StrideWords() const { return strideWords_; }
  std::uint32_t* Row(int y) { return &words_[static_cast<std::size_t>(y) * strideWords_]; }
  // Rows [from, to) were inked from outside, and are cleared with the rest.
  void MarkInked(int from, int to);
  // Rows [DirtyFrom, DirtyTo) may hold ink; the others are blank.
  int DirtyFrom() const { return dirtyFrom_; }
  int DirtyTo() const { return dirtyTo_; }

 private:
  int RowsFor(std::int64_t down) const;
  void EnsureRows(int rows);
  void SetSpan(std::uint32_t* row, int from, int to);
  void SetShortSpan(std::uint32_t* row, int from, int to);
  void RowColumns(std::int64_t across, std::int64_t step, int count);
  bool StampDisc(int cx, int from, int to, int top);
  // The rows a dot centred in row cy reaches, marked as holding ink; false
  // when it reaches none.
  bool DiscRows(int cy, int& from, int& to);
  void ClearRows(int from, int to);
  // The pixel of a position, without a division where it can: the dots of
  // a pin column or a glyph column share their place across, and the rows
  // of a page's places down are looked up.
  int ColumnOf(std::int64_t across);
  int RowOf(std::int64_t down) const;

  int dpi_;
  int width_;
  int strideWords_;
  int overhangRows_;
  std::vector<int> halfWidths_;  // the disc: half its width in each row from the centre
  // The disc's row spans as bits from its leftmost reach, where they fit a
  // 64-bit word from any place in a 32-bit one.
  std::vector<std::uint64_t> spans_;
  std::vector<int> rowOfDown_;  // the pixel row of each place down on the longest page
  std::int64_t lastAcross_ = -1;
  int lastColumn_ = 0;
  // The narrow rows of a row of dots as they lie in a row of pixels, kept
  // for the other pins of the same columns, which print the same row of
  // dots a pin lower.
  struct RowPattern {
    std::int64_t across = -1, step = 0;
    int count = 0, half = 0;
    int firstWord = 0, lastWord = -1;
    std::vector<std::uint32_t> words;
  };
  const RowPattern& PatternOf(std::int64_t across, std::int64_t step, int count, int half);
  std::vector<RowPattern> patterns_;
  std::vector<int> rowColumns_;  // the pixel columns of the dots of a row
  std::vector<std::uint32_t> words_;
  int rows_ = 0;
  int dirtyFrom_ = std::numeric_limits<int>::max();
  int dirtyTo_ = 0;
};

// Limits on the paper one run may use, against a small stream that feeds a
// mountain of it: so many pages in all, and so many pages in a row on which
// nothing is printed. Every raster keeps to them; past one it writes no more
// pages.
struct PageLimits {
  int pages = 20000;
  int blankInARow = 1000;
};
enum class PageLimit { kNone, kPages, kBlankInARow };

// Draws the dots of each page at a resolution and hands every finished page
// to the outputs. A dot is 1/72 inch across. From 300 dpi up it is a disc of
// pixels around the pixel that holds its centre. Below, a dot is under four
// pixels across and such a disc would leave white stripes through solid
// areas, so a pixel is black where the dots cover at least half of it
// (measured on a raster four times as fine), and the pixel that holds a dot's
// centre is black as well, so that no dot is lost. Only one page is held at
// a time.
class PageRaster : public PageSink {
 public:
  PageRaster(int dpi, std::vector<PageOutput*> outputs);

  void BeginPage(std::int64_t length) override;
  void Dot(std::int64_t across, std::int64_t down) override;
  void ImageDots(std::int64_t across, std::int64_t step, int count, std::int64_t down) override;
  void Glyph(std::int64_t across, std::int64_t down, char32_t character) override;
  void EndPage(std::int64_t height) override;

  // The next pages are on fresh paper: nothing of the last page's lowest
  // line reaches them.
  void NewPaper();

  int PagesWritten() const { return pagesWritten_; }
  bool Failed() const { return failed_; }

  // Past a limit no page is written any more, and the function given last
  // is told once, at the page that would have gone past it.
  void SetLimits(PageLimits limits) { limits_ = limits; }
  void OnLimitPassed(std::function<void(PageLimit)> passed) { onPassed_ = std::move(passed); }

 private:
  // Blackens the pixels of the page's first `rows` rows that the fine
  // raster's dots cover at least half; the range of rows with ink grows to
  // take them in.
  void AddCoverage(int rows, int& firstInk, int& endInk);

  int dpi_;
  std::vector<PageOutput*> outputs_;
  DiscRaster pixels_;
  std::optional<DiscRaster> fine_;  // below 300 dpi: the dots at four times the resolution
  // Checks the limits for a page about to be written; false past one.
  bool WithinLimits(bool blank);

  int pagesWritten_ = 0;
  bool failed_ = false;
  PageLimits limits_;
  std::function<void(PageLimit)> onPassed_;
  PageLimit passed_ = PageLimit::kNone;
  int blankInARow_ = 0;
};

// The pixel that holds a paper position, across or down.
int PixelAcross(std::int64_t across, int dpi);
int PixelDown(std::int64_t down, int dpi);

}  // namespace printer
