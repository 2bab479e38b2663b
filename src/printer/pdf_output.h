#pragma once
#include <functional>
#include <memory>
#include <string>

#include "printer/page_raster.h"

typedef struct _cairo_surface cairo_surface_t;

namespace printer {

struct CairoLibrary;

// A sheet size for the forms, in inches.
struct Sheet {
  double width = 0;
  double height = 0;
};

// Writes the pages as one PDF document, each page as soon as it is finished:
// a page per form at the form's own size, or, given a sheet, the forms one
// below the other on sheets of that size as they follow each other on the
// paper, a form that does not fit below the last going to the next sheet
// whole (and one longer than the sheet to a page of its own length). The
// file is opened when the first page is ready, so a stream that prints
// nothing leaves no file behind; a writer likewise gets no byte.
class PdfOutput : public PageOutput {
 public:
  // Opens the target and returns its file descriptor, or -1 with the reason.
  using Opener = std::function<int(std::string& error)>;
  // Takes each piece of the document as cairo makes it; false with the
  // reason when it cannot.
  using Writer = std::function<bool(const unsigned char* data, unsigned int length, std::string& error)>;
  explicit PdfOutput(Opener open, Sheet sheet = {});
  PdfOutput(Writer write, Sheet sheet);
  ~PdfOutput() override;
  PdfOutput(const PdfOutput&) = delete;
  PdfOutput& operator=(const PdfOutput&) = delete;

  bool WritePage(const PageImage& page) override;
  // Completes the document and closes the file. False, with Error(), when
  // anything could not be written.
  bool Finish();
  const std::string& Error() const { return error_; }

  // cairo's way out to the file.
  bool WriteBytes(const unsigned char* data, unsigned int length);

 private:
  // Shows the sheet in progress and sets up a fresh one when a form of this
  // height (points) does not fit below what the sheet holds.
  void StartSheetFor(double formHeight);
  bool OpenLibrary();

  // Loaded when the first page is written.
  std::unique_ptr<CairoLibrary> cairo_;
  Opener open_;
  Writer write_;
  Sheet sheet_;
  double sheetUsed_ = 0;  // points of the sheet in progress taken by forms
  int fd_ = -1;
  cairo_surface_t* surface_ = nullptr;
  std::string error_;
  bool writeFailed_ = false;
};

}  // namespace printer
