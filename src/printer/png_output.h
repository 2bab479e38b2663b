#pragma once
#include <sys/types.h>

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
// "%d" replaced by the page number, counted from 1. The pages are held in a
// temporary file until Commit, so that a run that fails leaves the files of
// these names as they were.
class PngOutput : public PageOutput {
 public:
  explicit PngOutput(std::string pattern) : pattern_(std::move(pattern)) {}
  ~PngOutput() override;
  PngOutput(const PngOutput&) = delete;
  PngOutput& operator=(const PngOutput&) = delete;

  bool WritePage(const PageImage& page) override;
  const std::string& Error() const { return error_; }
  // Puts every page held into its file, each replaced whole (through a
  // symbolic link, into the file it names); false with the reason at the
  // first that cannot be. Nothing is written before it.
  bool Commit();

 private:
  struct HeldPage {
    off_t offset;
    std::size_t length;
  };
  std::string pattern_;
  PngWork work_;
  std::string error_;
  int held_ = -1;
  off_t heldEnd_ = 0;
  std::vector<HeldPage> pages_;
};

// One page as the bytes of a PNG file, in work.file; false with the reason.
bool EncodePng(const PageImage& page, PngWork& work, std::string& error);

// Writes one page as a PNG file, replacing a file of that name whole (or
// the file a symbolic link of that name leads to); false with the reason,
// and then the file is as it was.
bool WritePng(const PageImage& page, const std::string& name, PngWork& work, std::string& error);

// The name of page n: the pattern with "%d" replaced by n; a pattern without
// "%d" gets "-n" before its extension.
std::string PageFileName(const std::string& pattern, int n);

}  // namespace printer
