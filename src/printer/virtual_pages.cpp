#include "printer/virtual_pages.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include "printer/byte_source.h"
#include "printer/page_raster.h"
#include "printer/paper_units.h"

namespace printer {
namespace {

// quodprint's own resolution for a PDF.
constexpr int kPdfDpi = 360;
// Enough to learn the pages' heights before they are drawn to fit.
constexpr int kSurveyDpi = 8;

// The part from its start, read from its spool.
class PartSource : public ByteSource {
 public:
  explicit PartSource(const platform::PartSpool& part) : part_(part) {}
  // errno of a read that failed, else 0.
  int Error() const { return error_; }

 protected:
  std::size_t Read(std::uint8_t* buffer, std::size_t capacity) override {
    std::size_t got = 0;
    if (!part_.ReadAt(read_, buffer, capacity, got)) error_ = errno;
    read_ += got;
    return got;
  }

 private:
  const platform::PartSpool& part_;
  std::uint64_t read_ = 0;
  int error_ = 0;
};

// Keeps the heights of the pages.
class HeightsOutput : public PageOutput {
 public:
  explicit HeightsOutput(std::vector<std::int64_t>& heights) : heights_(heights) {}
  bool WritePage(const PageImage& page) override {
    heights_.push_back(page.heightUnits);
    return true;
  }

 private:
  std::vector<std::int64_t>& heights_;
};

PagePicture PictureOf(const PageImage& page) {
  PagePicture picture{page.width, page.height, page.dpi, {}};
  picture.ink.resize(static_cast<std::size_t>(page.width) * page.height, 0);
  for (int y = page.firstInkRow; y < page.endInkRow; ++y) {
    for (int x = 0; x < page.width; ++x) {
      picture.ink[static_cast<std::size_t>(y) * page.width + x] = page.Ink(x, y) ? 1 : 0;
    }
  }
  return picture;
}

// Keeps the pages from..to (from 0), and ends the reading once it has the
// last.
class PictureOutput : public PageOutput {
 public:
  PictureOutput(std::size_t from, std::size_t to, ByteSource& source) : from_(from), to_(to), source_(source) {}
  bool WritePage(const PageImage& page) override {
    const std::size_t index = next_++;
    if (index >= from_ && index < to_) pictures.emplace_back(index, PictureOf(page));
    if (next_ >= to_) source_.Stop();
    return true;
  }

  std::vector<std::pair<std::size_t, PagePicture>> pictures;

 private:
  std::size_t from_;
  std::size_t to_;
  ByteSource& source_;
  std::size_t next_ = 0;
};

// A part is of the program's own making, as long as the job the user asked
// for (a million letterheads, a merge file of any length), and its pages are
// streamed: every page it feeds is printed, as a printer at a device or a
// raw queue prints it. quodprint's limits are for streams from anywhere.
constexpr PageLimits kEveryPage = {std::numeric_limits<int>::max(), std::numeric_limits<int>::max()};

// One run of the printer over the bytes; the memory is left as it ends.
void PrintOnce(ByteSource& source, PageRaster& raster, std::optional<PrinterState>& memory) {
  raster.SetLimits(kEveryPage);
  // Nobody reads the reports inside a program; the pages show what printed.
  Warnings warnings([](std::uint64_t, const std::string&) {});
  Printer printer(raster, warnings);
  if (memory) printer.Restore(*memory);
  printer.Print(source);
  printer.Finish();
  memory = printer.Saved();
}

}  // namespace

bool DrawPdf(const platform::PartSpool& part, const Sheet& sheet, std::optional<PrinterState>& memory,
             const PdfOutput::Writer& write, std::string& error) {
  PdfOutput output(write, sheet);
  PageRaster raster(kPdfDpi, {&output});
  PartSource source(part);
  PrintOnce(source, raster, memory);
  const bool done = output.Finish();
  if (!done) error = "the PDF could not be made: " + output.Error();
  if (source.Error() != 0) error = std::string("the print job cannot be read back: ") + std::strerror(source.Error());
  return done && source.Error() == 0;
}

int FittingDpi(std::int64_t pageHeight, int screenWidth, int screenHeight) {
  // Rows of a page are its height times the resolution, rounded down; the
  // paper's width likewise.
  const std::int64_t byHeight = pageHeight > 0 ? screenHeight * kDownPerInch / pageHeight : screenHeight;
  const std::int64_t byWidth = screenWidth * kAcrossPerInch / kPaperWidth;
  return static_cast<int>(std::max<std::int64_t>(1, std::min(byHeight, byWidth)));
}

ScreenPages::ScreenPages(const platform::PartSpool& part, int screenWidth, int screenHeight,
                         std::optional<PrinterState>& memory)
    : part_(part), screenWidth_(screenWidth), screenHeight_(screenHeight), start_(memory) {
  HeightsOutput survey(heights_);
  PageRaster raster(kSurveyDpi, {&survey});
  PartSource source(part_);
  PrintOnce(source, raster, memory);
}

const PagePicture& ScreenPages::Page(std::size_t index) {
  for (const auto& [kept, picture] : kept_) {
    if (kept == index) return picture;
  }
  // The pages that follow come with it while they fit at the same resolution.
  const int dpi = FittingDpi(heights_.at(index), screenWidth_, screenHeight_);
  std::size_t to = index + 1;
  while (to < index + kKept && to < Count() && FittingDpi(heights_[to], screenWidth_, screenHeight_) == dpi) ++to;
  PartSource source(part_);
  PictureOutput drawn(index, to, source);
  PageRaster raster(dpi, {&drawn});
  std::optional<PrinterState> again = start_;
  PrintOnce(source, raster, again);
  kept_ = std::move(drawn.pictures);
  if (kept_.empty() || kept_.front().first != index) kept_.insert(kept_.begin(), {index, PagePicture{}});
  return kept_.front().second;
}

const TextPage& ScreenPages::Text(std::size_t index) {
  for (const auto& [kept, text] : keptText_) {
    if (kept == index) return text;
  }
  keptText_.clear();
  PartSource source(part_);
  std::size_t next = 0;
  TextOutput texts([&](const TextPage& page) {
    const std::size_t at = next++;
    if (at >= index && at < index + kKept) keptText_.emplace_back(at, page);
    if (next >= index + kKept) source.Stop();
    return true;
  });
  // The raster only counts the pages here: the text comes from the printer.
  PageRaster raster(kSurveyDpi, {&texts});
  std::optional<PrinterState> again = start_;
  PrintOnce(source, raster, again);
  if (keptText_.empty() || keptText_.front().first != index) keptText_.insert(keptText_.begin(), {index, TextPage{}});
  return keptText_.front().second;
}

}  // namespace printer
