#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "printer/pdf_output.h"
#include "printer/printer.h"

namespace printer {

// The virtual printer inside the programs: a job's bytes drawn as pages, the
// printer starting as the last job left it (memory; none: just switched on)
// and leaving its state there for the next. The drawing is quodprint's.

// The pages as one PDF at quodprint's resolution; given a sheet, the forms
// laid on sheets of that size as --sheet lays them. False with the reason.
bool DrawPdf(std::string_view bytes, const Sheet& sheet, std::optional<PrinterState>& memory, std::string& pdf,
             std::string& error);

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

// Each page at the resolution that fits the screen.
std::vector<PagePicture> DrawForScreen(std::string_view bytes, int screenWidth, int screenHeight,
                                       std::optional<PrinterState>& memory);

}  // namespace printer
