#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "printer/page_raster.h"

namespace printer {

// What writing PNG pages keeps from one page to the next: the buffers, and
// runs of blank rows made ready for the page width.
struct PngWork {
  struct BlankRun {
    std::vector<std::uint8_t> blocks;  // deflate blocks, flushed
    std::size_t length = 0;            // the bytes they stand for
    unsigned long adler = 0;           // and those bytes' Adler-32
  };
  std::vector<std::uint8_t> row;
  std::vector<std::uint8_t> idat;
  std::vector<std::uint8_t> file;
  std::size_t blankRowBytes = 0;
  std::vector<BlankRun> blankRuns;
};

// Writes every page as a PNG file of its own: black dots on white, one
// 1-bit greyscale pixel per raster pixel. The file name is the pattern with its
// "%d" replaced by the page number, counted from 1.
class PngOutput : public PageOutput {
 public:
  explicit PngOutput(std::string pattern) : pattern_(std::move(pattern)) {}

  bool WritePage(const PageImage& page) override;
  const std::string& Error() const { return error_; }
  // Removes the pages written so far, for a run that goes no further.
  void RemovePages();

 private:
  std::string pattern_;
  PngWork work_;
  std::string error_;
  int pages_ = 0;
};

// Writes one page as a PNG file; false with the reason, and then no file is
// left.
bool WritePng(const PageImage& page, const std::string& name, PngWork& work, std::string& error);

// The name of page n: the pattern with "%d" replaced by n; a pattern without
// "%d" gets "-n" before its extension.
std::string PageFileName(const std::string& pattern, int n);

}  // namespace printer
