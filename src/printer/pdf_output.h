#pragma once
#include <functional>
#include <string>

#include "printer/page_raster.h"

typedef struct _cairo_surface cairo_surface_t;

namespace printer {

// Writes the pages as one PDF document, a page per form at the form's own
// size, each page as soon as it is finished. The file is opened when the first
// page is ready, so a stream that prints nothing leaves no file behind.
class PdfOutput : public PageOutput {
 public:
  // Opens the target and returns its file descriptor, or -1 with the reason.
  using Opener = std::function<int(std::string& error)>;
  explicit PdfOutput(Opener open);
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
  Opener open_;
  int fd_ = -1;
  cairo_surface_t* surface_ = nullptr;
  std::string error_;
  bool writeFailed_ = false;
};

}  // namespace printer
