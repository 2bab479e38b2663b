#include "printer/virtual_pages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>

#include "platform/fd_io.h"
#include "printer/byte_source.h"
#include "printer/page_raster.h"
#include "printer/paper_units.h"

namespace printer {
namespace {

// quodprint's own resolution for a PDF.
constexpr int kPdfDpi = 360;
// Enough to learn the pages' heights before they are drawn to fit.
constexpr int kSurveyDpi = 8;

// Keeps every page it is given.
class PictureOutput : public PageOutput {
 public:
  bool WritePage(const PageImage& page) override {
    PagePicture picture{page.width, page.height, page.dpi, {}};
    picture.ink.resize(static_cast<std::size_t>(page.width) * page.height, 0);
    for (int y = page.firstInkRow; y < page.endInkRow; ++y) {
      for (int x = 0; x < page.width; ++x) {
        picture.ink[static_cast<std::size_t>(y) * page.width + x] = page.Ink(x, y) ? 1 : 0;
      }
    }
    heights.push_back(page.heightUnits);
    pictures.push_back(std::move(picture));
    return true;
  }

  std::vector<PagePicture> pictures;
  std::vector<std::int64_t> heights;
};

// One run of the printer over the bytes; the memory is left as it ends.
void PrintOnce(std::string_view bytes, PageRaster& raster, std::optional<PrinterState>& memory) {
  MemorySource source(bytes);
  // Nobody reads the reports inside a program; the pages show what printed.
  Warnings warnings([](std::uint64_t, const std::string&) {});
  Printer printer(raster, warnings);
  if (memory) printer.Restore(*memory);
  printer.Print(source);
  printer.Finish();
  memory = printer.Saved();
}

bool ReadAll(int fd, std::string& bytes, std::string& error) {
  bytes.clear();
  if (lseek(fd, 0, SEEK_SET) == 0 && platform::ReadToEnd(fd, bytes)) return true;
  error = std::strerror(errno);
  return false;
}

}  // namespace

bool DrawPdf(std::string_view bytes, const Sheet& sheet, std::optional<PrinterState>& memory, std::string& pdf,
             std::string& error) {
  // The document is made in memory; PdfOutput closes its own descriptor.
  const int held = memfd_create("quodline-pdf", MFD_CLOEXEC);
  if (held < 0) {
    error = std::string("no memory for the PDF: ") + std::strerror(errno);
    return false;
  }
  PdfOutput output(
      [held](std::string& openError) {
        const int fd = dup(held);
        if (fd < 0) openError = std::strerror(errno);
        return fd;
      },
      sheet);
  PageRaster raster(kPdfDpi, {&output});
  PrintOnce(bytes, raster, memory);
  bool done = output.Finish();
  if (!done) error = "the PDF could not be made: " + output.Error();
  if (done && raster.PagesWritten() == 0) pdf.clear();
  if (done && raster.PagesWritten() > 0) done = ReadAll(held, pdf, error);
  close(held);
  return done;
}

int FittingDpi(std::int64_t pageHeight, int screenWidth, int screenHeight) {
  // Rows of a page are its height times the resolution, rounded down; the
  // paper's width likewise.
  const std::int64_t byHeight = pageHeight > 0 ? screenHeight * kDownPerInch / pageHeight : screenHeight;
  const std::int64_t byWidth = screenWidth * kAcrossPerInch / kPaperWidth;
  return static_cast<int>(std::max<std::int64_t>(1, std::min(byHeight, byWidth)));
}

std::vector<PagePicture> DrawForScreen(std::string_view bytes, int screenWidth, int screenHeight,
                                       std::optional<PrinterState>& memory) {
  const std::optional<PrinterState> start = memory;
  PictureOutput survey;
  {
    PageRaster raster(kSurveyDpi, {&survey});
    PrintOnce(bytes, raster, memory);
  }
  // The pages of one resolution are drawn in one run over the bytes.
  std::map<int, std::vector<std::size_t>> pagesAt;
  for (std::size_t i = 0; i < survey.heights.size(); ++i) {
    pagesAt[FittingDpi(survey.heights[i], screenWidth, screenHeight)].push_back(i);
  }
  std::vector<PagePicture> pages(survey.heights.size());
  for (const auto& [dpi, indexes] : pagesAt) {
    PictureOutput drawn;
    PageRaster raster(dpi, {&drawn});
    std::optional<PrinterState> again = start;
    PrintOnce(bytes, raster, again);
    for (std::size_t i : indexes) {
      if (i < drawn.pictures.size()) pages[i] = std::move(drawn.pictures[i]);
    }
  }
  return pages;
}

}  // namespace printer
