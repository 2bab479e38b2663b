// The virtual printer inside the programs: a part of a job drawn as the
// pages of a PDF for a queue, or for the screen, to its last page.
#include "printer/virtual_pages.h"

#include <gtest/gtest.h>

#include <string>

#include "printer/text_page.h"
#include "printer_rig.h"

namespace {

using namespace printer_test;

// A part of `forms` forms a line long, each form printing its number, or
// nothing when blank.
void FillPart(platform::PartSpool& part, int forms, bool blank) {
  std::string bytes = kEsc + "C" + Bytes({1});
  for (int form = 1; form <= forms; ++form) bytes += (blank ? std::string() : std::to_string(form)) + kFormFeed;
  std::string error;
  ASSERT_TRUE(part.Append(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), error)) << error;
}

// The PDF of the part, a page a form, as a queue gets it.
std::string PdfOf(const platform::PartSpool& part) {
  std::string pdf;
  std::optional<printer::PrinterState> memory;
  std::string error;
  const auto write = [&pdf](const unsigned char* data, unsigned int length, std::string&) {
    pdf.append(reinterpret_cast<const char*>(data), length);
    return true;
  };
  EXPECT_TRUE(printer::DrawPdf(part, printer::Sheet{}, memory, write, error)) << error;
  return pdf;
}

// quodprint stops a stream from anywhere at 20,000 pages and at 1,000
// blank pages in a row; a part of a job the user asked for is printed to
// its end, as a printer at a device prints it.
TEST(VirtualPages, APartPastQuodprintsLimitsPrintsEveryPage) {
  constexpr int kForms = 20'005;
  platform::PartSpool part;
  FillPart(part, kForms, false);
  std::optional<printer::PrinterState> memory;
  printer::ScreenPages pages(part, 640, 480, memory);
  EXPECT_EQ(pages.Count(), static_cast<std::size_t>(kForms));
  ASSERT_GT(pages.Count(), 0u);
  const std::string last = printer::TextLines(pages.Text(pages.Count() - 1));
  const std::size_t number = last.find_first_not_of(' ');
  ASSERT_NE(number, std::string::npos) << "a blank last page";
  EXPECT_EQ(last.substr(number, last.find_first_of(" \n", number) - number), std::to_string(kForms));

  constexpr int kBlankForms = 1'005;
  platform::PartSpool blank;
  FillPart(blank, kBlankForms, true);
  const std::string bytes = "last" + kFormFeed;
  std::string error;
  ASSERT_TRUE(blank.Append(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), error)) << error;
  EXPECT_NE(PdfOf(blank).find("/Count " + std::to_string(kBlankForms + 1) + "\n"), std::string::npos);
}

}  // namespace
