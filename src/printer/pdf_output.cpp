/*
 * Turns finished page bitmaps into a PDF document through cairo, whose output goes piece by piece
 * to a file descriptor or to a caller's function. The first page loads the library, opens the
 * target and creates the surface, so a run without pages creates nothing. Each page is cut into
 * stretches of inked rows, painted as black stencils either on a PDF page of its own or below
 * earlier forms on a shared sheet. A reason left in error_ makes later pages fail at once, and
 * Finish must follow the last page to complete the document and report late errors.
 */
#include "printer/pdf_output.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/fd_io.h"
#include "printer/cairo_library.h"
#include "printer/paper_units.h"

namespace printer {
namespace {

constexpr double kPointsPerInch = 72;

// Blank rows between two stretches of ink that still go into one image: fewer
// images, and no image edge runs through ink.
constexpr int kMergeGapPerInch = 4;

bool BlankRow(const PageImage& page, int y) {
  // Whole words are tested, so bits past the page's width must be clear as well, or a blank row
  // counts as inked.
  const auto* row = reinterpret_cast<const std::uint32_t*>(page.bits + static_cast<std::ptrdiff_t>(y) * page.stride);
  const int words = page.stride / 4;
  for (int w = 0; w < words; ++w) {
    if (row[w] != 0) return false;
  }
  return true;
}

// The first and last word with ink in rows from..to.
void InkWords(const PageImage& page, int from, int to, int& first, int& last) {
  const int words = page.stride / 4;
  // These starting values leave last below first when no ink is found, which the caller tests.
  first = words;
  last = -1;
  for (int y = from; y < to; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(page.bits + static_cast<std::ptrdiff_t>(y) * page.stride);
    for (int w = 0; w < words; ++w) {
      if (row[w] == 0) continue;
      first = std::min(first, w);
      last = std::max(last, w);
    }
  }
}

// Paints ink rows from..to as a stencil in black. The stencil is an image of
// cairo's own that is given up at once: cairo then keeps its pixels for the
// page instead of copying them.
void PaintStretch(const CairoLibrary& cairo, cairo_t* cr, const PageImage& page, int from, int to, double top) {
  int first = 0, last = 0;
  InkWords(page, from, to, first, last);
  if (last < first) return;
  // Cropping at word edges lets rows be copied as bytes without shifting bits: ink in words 2 to 4
  // gives left 64 and a width of 96, or less where the page ends inside word 4.
  const int left = first * 32;
  const int width = std::min((last + 1) * 32, page.width) - left;
  cairo_surface_t* stencil = cairo.cairo_image_surface_create(CAIRO_FORMAT_A1, width, to - from);
  // Cairo requires a flush before its pixels are changed directly and a dirty mark afterwards.
  cairo.cairo_surface_flush(stencil);
  unsigned char* bits = cairo.cairo_image_surface_get_data(stencil);
  const int stride = cairo.cairo_image_surface_get_stride(stencil);
  const std::size_t rowBytes = static_cast<std::size_t>(std::min(stride, page.stride - first * 4));
  for (int y = from; y < to; ++y) {
    std::memcpy(bits + static_cast<std::ptrdiff_t>(y - from) * stride,
                page.bits + static_cast<std::ptrdiff_t>(y) * page.stride + first * 4, rowBytes);
  }
  cairo.cairo_surface_mark_dirty(stencil);
  cairo.cairo_save(cr);
  // The shift comes before the scale because top is in points; after the scale one unit is one
  // page pixel, so left and from place the stencil.
  cairo.cairo_translate(cr, 0, top);
  cairo.cairo_scale(cr, kPointsPerInch / page.dpi, kPointsPerInch / page.dpi);
  cairo.cairo_mask_surface(cr, stencil, left, from);
  cairo.cairo_restore(cr);
  cairo.cairo_surface_destroy(stencil);
}

cairo_status_t WriteToFile(void* closure, const unsigned char* data, unsigned int length) {
  // The error status stays on the surface, where WritePage and Finish find it.
  return static_cast<PdfOutput*>(closure)->WriteBytes(data, length) ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
}

}  // namespace

// Forms fit a sheet to within a rounding of their lengths.
constexpr double kFitSlack = 1e-6;

PdfOutput::PdfOutput(Opener open, Sheet sheet) : open_(std::move(open)), sheet_(sheet) {}

PdfOutput::PdfOutput(Writer write, Sheet sheet) : write_(std::move(write)), sheet_(sheet) {}

PdfOutput::~PdfOutput() {
  // Destroying an unfinished surface can still write through WriteBytes, so the descriptor is
  // closed after it.
  if (surface_ != nullptr) cairo_->cairo_surface_destroy(surface_);
  if (fd_ >= 0) close(fd_);
}

bool PdfOutput::OpenLibrary() {
  auto cairo = std::make_unique<CairoLibrary>();
  if (!OpenCairo(*cairo, error_)) return false;
  cairo_ = std::move(cairo);
  return true;
}

bool PdfOutput::WriteBytes(const unsigned char* data, unsigned int length) {
  if (writeFailed_) return false;
  std::string why;
  if (write_ ? write_(data, length, why) : platform::WriteFully(fd_, data, length)) return true;
  // Only the descriptor's path reports through errno; a caller's function fills in why itself.
  if (!write_) why = std::strerror(errno);
  // A failure needs some text, since an empty error_ means success to WritePage and Finish.
  error_ = why.empty() ? "the document could not be written" : why;
  writeFailed_ = true;
  return false;
}

// Forms share a sheet while they fit: on one of 792 points, three forms of 252 reach 756 and a
// fourth starts a new sheet. A form taller than the sheet gets a page of its own height.
void PdfOutput::StartSheetFor(double formHeight) {
  const double sheetHeight = kPointsPerInch * sheet_.height;
  if (sheetUsed_ > 0 && sheetUsed_ + formHeight <= sheetHeight + kFitSlack) return;
  if (sheetUsed_ > 0) cairo_->cairo_surface_show_page(surface_);
  sheetUsed_ = 0;
  cairo_->cairo_pdf_surface_set_size(surface_, kPointsPerInch * sheet_.width, std::max(sheetHeight, formHeight));
}

bool PdfOutput::WritePage(const PageImage& page) {
  if (!error_.empty()) return false;
  const double width = kPointsPerInch * static_cast<double>(kPaperWidth) / kAcrossPerInch;
  const double height = kPointsPerInch * static_cast<double>(page.heightUnits) / kDownPerInch;
  if (surface_ == nullptr) {
    // The library before the target, so that a document that cannot be
    // made leaves no file behind.
    if (cairo_ == nullptr && !OpenLibrary()) return false;
    if (open_) fd_ = open_(error_);
    if (open_ && fd_ < 0) return false;
    surface_ = cairo_->cairo_pdf_surface_create_for_stream(&WriteToFile, this, width, height);
    cairo_->cairo_pdf_surface_set_metadata(surface_, CAIRO_PDF_METADATA_CREATOR, "quodprint");
  }
  const bool onSheets = sheet_.height > 0;
  if (onSheets) {
    StartSheetFor(height);
  } else {
    // Cairo takes a new page size only before anything is drawn on that page.
    cairo_->cairo_pdf_surface_set_size(surface_, width, height);
  }
  const double top = sheetUsed_;
  cairo_t* cr = cairo_->cairo_create(surface_);
  cairo_->cairo_set_source_rgb(cr, 0, 0, 0);
  const int gap = page.dpi / kMergeGapPerInch;
  int y = page.firstInkRow;
  while (y < page.endInkRow) {
    if (BlankRow(page, y)) {
      ++y;
      continue;
    }
    int end = y + 1;
    // At 360 dpi the gap is 90 rows: 90 blank rows stay within a stretch, the 91st ends it, and
    // the blank rows at its end are then trimmed off.
    for (int blank = 0; end < page.endInkRow && blank <= gap; ++end) {
      blank = BlankRow(page, end) ? blank + 1 : 0;
    }
    while (end > y + 1 && BlankRow(page, end - 1)) --end;
    PaintStretch(*cairo_, cr, page, y, end, top);
    y = end;
  }
  cairo_->cairo_destroy(cr);
  if (onSheets) {
    sheetUsed_ += height;
  } else {
    cairo_->cairo_surface_show_page(surface_);
  }
  // A reason already kept by WriteBytes says more than cairo's general write error, so it is not
  // replaced.
  if (cairo_->cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS && error_.empty()) {
    error_ = cairo_->cairo_status_to_string(cairo_->cairo_surface_status(surface_));
  }
  return error_.empty();
}

bool PdfOutput::Finish() {
  if (surface_ != nullptr) {
    // The last sheet is still open, as StartSheetFor shows a sheet only when the next form needs
    // another.
    if (sheetUsed_ > 0) cairo_->cairo_surface_show_page(surface_);
    sheetUsed_ = 0;
    // Finishing writes the rest of the document, so it must come before the status check and the
    // close.
    cairo_->cairo_surface_finish(surface_);
    if (cairo_->cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS && error_.empty()) {
      error_ = cairo_->cairo_status_to_string(cairo_->cairo_surface_status(surface_));
    }
    cairo_->cairo_surface_destroy(surface_);
    surface_ = nullptr;
  }
  // Closing can report a write error that was delayed until then.
  if (fd_ >= 0 && close(fd_) != 0 && error_.empty()) error_ = std::strerror(errno);
  // Cleared even when closing failed, so that the destructor does not close the number again.
  fd_ = -1;
  return error_.empty();
}

}  // namespace printer
