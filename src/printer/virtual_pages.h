#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/part_spool.h"
#include "printer/pdf_output.h"
#include "printer/printer.h"
#include "printer/text_page.h"

namespace printer {

// The virtual printer inside the programs: a part of a job drawn as pages,
// the printer starting as the last job left it (memory; none: just switched
// on). The drawing is quodprint's, without its limits on pages: a part is
// printed to its end. The part is read from its spool as often as needed,
// never held in memory, and so are the pages.

// The pages as one PDF at quodprint's resolution, each piece handed to
// write as it is made; given a sheet, the forms laid on sheets of that size
// as --sheet lays them. A part that prints nothing writes nothing. memory is
// left as the part leaves the printer. False with the reason.
bool DrawPdf(const platform::PartSpool& part, const Sheet& sheet, std::optional<PrinterState>& memory,
             const PdfOutput::Writer& write, std::string& error);

// A page as a bitmap, one byte a pixel: 1 where there is ink.
struct PagePicture {
  int width = 0;
  int height = 0;
  int dpi = 0;
  std::vector<std::uint8_t> ink;
};

// The resolution at which a page of this height (paper units) and the
// paper's width fit a screen of width x height pixels, proportions kept.
int FittingDpi(std::int64_t pageHeight, int screenWidth, int screenHeight);

// A part's pages for the screen, each at the resolution that fits it or as
// text. One
// run through the part counts the pages and leaves the printer's memory as
// the part ends it; a page is drawn only when it is asked for, by running
// the printer again from the state the part began with (so the memory never
// advances twice), and only the few pages drawn last are kept.
class ScreenPages {
 public:
  ScreenPages(const platform::PartSpool& part, int screenWidth, int screenHeight, std::optional<PrinterState>& memory);

  std::size_t Count() const { return heights_.size(); }
  // Page index (from 0) of Count().
  const PagePicture& Page(std::size_t index);
  // The same page as text.
  const TextPage& Text(std::size_t index);

  // How many drawn pages are kept at most.
  static constexpr std::size_t kKept = 3;

 private:
  const platform::PartSpool& part_;
  int screenWidth_;
  int screenHeight_;
  std::optional<PrinterState> start_;
  std::vector<std::int64_t> heights_;  // every page of the part
  std::vector<std::pair<std::size_t, PagePicture>> kept_;
  std::vector<std::pair<std::size_t, TextPage>> keptText_;
};

}  // namespace printer
