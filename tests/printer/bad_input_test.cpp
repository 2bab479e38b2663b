// Streams no printer should be sent: the printer goes on, says once what it
// skipped and where, and prints what it can.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <random>

#include "printer/page_raster.h"
#include "printer/pdf_output.h"
#include "printer/png_output.h"
#include "printer_rig.h"
#include "support/test_support.h"

namespace {

using namespace printer_test;

// Dots are held in a set per page, so a spot struck twice counts once. A blank page adds nothing.
std::size_t DotCount(const Printout& out) {
  std::size_t n = 0;
  for (const auto& page : out.pages) n += page.dots.size();
  return n;
}

TEST(BadInput, SequencesCutShortOrUnknownAreReportedOnceWithTheirOffset) {
  // Measured rather than written in, so the expected counts below hold whatever the glyph of "A"
  // looks like.
  const std::size_t a = Print("A").pages.at(0).dots.size();
  struct Case {
    const char* name;
    std::string stream;
    std::size_t pages;
    std::size_t dots;
    // Counted from 0 to the ESC that opens the sequence, not to the byte that spoils it: 1 after
    // "A", 2 after "AA".
    std::uint64_t offset;  // of the one report
    const char* says;
  };
  // Counts come low byte first, so 200, 0 asks for 200 columns; the two 0x80 that do arrive each
  // strike the top pin, hence a + 2. A trailing "A" shows that the bad sequence was swallowed
  // whole: the twelve 0x55 after ESC & would otherwise print as "U". ESC K lays 60 columns to the
  // inch, so 480 of the 65535 fit the 8-inch line.
  const Case cases[] = {
      {"ESC alone at the end", "A" + kEsc, 1, a, 1, "ends inside"},
      {"ESC L with its count and no data", "A" + kEsc + "L" + Bytes({200, 0}), 1, a, 1, "ends inside"},
      {"ESC L with part of its data", "A" + kEsc + "L" + Bytes({200, 0, 0x80, 0x80}), 1, a + 2, 1, "ends inside"},
      {"ESC C 0 without its inches", "A" + kEsc + "C" + Bytes({0}), 1, a, 1, "ends inside"},
      {"ESC * without its count", "A" + kEsc + "*" + Bytes({3, 5}), 1, a, 1, "ends inside"},
      {"ESC & defining a character", "A" + kEsc + "&" + Bytes({0, 65, 65}) + std::string(12, '\x55') + "A", 1, 2 * a, 1,
       "user-defined"},
      {"unknown ESC q", "A" + kEsc + "q" + "A", 1, 2 * a, 1, "unknown sequence ESC 'q'"},
      {"unknown ESC 200", "AA" + kEsc + Bytes({200}), 1, 2 * a, 2, "unknown sequence ESC 200"},
      {"ESC * of no density", kEsc + "*" + Bytes({9, 2, 0, 0xff, 0xff}) + "A", 1, a, 0, "unknown density"},
      {"form length of 0 lines", kEsc + "C" + Bytes({0, 0}) + "A", 1, a, 0, "ignored"},
      {"form length of 23 inches", kEsc + "C" + Bytes({0, 23}) + "A", 1, a, 0, "ignored"},
      {"image wider than the line", kEsc + "K" + Bytes({0xff, 0xff}) + std::string(65535, '\x80'), 1, 480, 0,
       "past the end of the line"},
  };
  for (const Case& c : cases) {
    const Printout out = Print(c.stream);
    EXPECT_EQ(out.pages.size(), c.pages) << c.name;
    EXPECT_EQ(DotCount(out), c.dots) << c.name;
    // Must stop the test here, since the lines below index the first warning.
    ASSERT_EQ(out.warnings.size(), 1u) << c.name;
    EXPECT_EQ(out.warnings[0].offset, c.offset) << c.name;
    EXPECT_NE(out.warnings[0].text.find(c.says), std::string::npos) << c.name << ": " << out.warnings[0].text;
    // A refused or unfinished form length leaves the 11-inch form in force.
    for (const auto& page : out.pages) EXPECT_EQ(page.height, 11 * kDownPerInch) << c.name;
  }
}

TEST(BadInput, EachKindIsReportedOnceHoweverOftenItComes) {
  std::string stream;
  // One round is 8 bytes: ESC q at 0, ESC r at 2, the byte 1 at 4 and ESC j with its argument at
  // 5. The four offsets expected below are therefore all from the first round, and q and r count
  // as separate kinds.
  for (int i = 0; i < 50; ++i) stream += kEsc + "q" + kEsc + "r" + "\x01" + kEsc + "j" + Bytes({1});
  const Printout out = Print(stream);
  ASSERT_EQ(out.warnings.size(), 4u);
  EXPECT_EQ(out.warnings[0].offset, 0u);
  EXPECT_EQ(out.warnings[1].offset, 2u);
  EXPECT_EQ(out.warnings[2].offset, 4u);
  EXPECT_EQ(out.warnings[3].offset, 5u);
  EXPECT_NE(out.warnings[3].text.find("reverse feed"), std::string::npos);
}

TEST(BadInput, AStreamOfOnlyFormFeedsGivesBlankPages) {
  // The fortieth form feed leaves a fresh sheet under the head; being blank at the end, it is not
  // a forty-first page.
  const Printout out = Print(std::string(40, '\x0c'));
  EXPECT_EQ(out.pages.size(), 40u);
  EXPECT_EQ(DotCount(out), 0u);
  EXPECT_TRUE(out.warnings.empty());
}

// Random bytes through the whole way out, cairo included; the sanitizers
// watch. Tiny forms and huge counts come up among them.
TEST(BadInput, RandomBytesPrintToTheEndThroughRasterPdfAndPng) {
  testing_support::TempDir dir;
  // The fixed seed makes a failing round repeatable; the generator lives outside the loop, so each
  // round gets different bytes.
  std::mt19937 random(20261220);
  for (int round = 0; round < 6; ++round) {
    std::string stream;
    for (int i = 0; i < 40000; ++i) {
      // Mostly ESC and the command letters, so that sequences are met often.
      const unsigned pick = random() % 8;
      // One byte in eight is ESC, two in eight lie in 32 to 127, and the other five can be
      // anything.
      stream += static_cast<char>(pick == 0 ? 27 : pick < 3 ? 32 + random() % 96 : random() % 256);
    }
    printer::PdfOutput pdf(
        [&dir](std::string&) { return ::open(dir.File("random.pdf").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644); });
    printer::PngOutput png(dir.File("random-%d.png"));
    // The raster is given the addresses of both outputs, so they are declared ahead of it and
    // outlive it.
    printer::PageRaster raster(72, {&pdf, &png});
    std::vector<std::string> kinds;
    printer::Warnings warnings([&kinds](std::uint64_t, const std::string& text) { kinds.push_back(text); });
    printer::Printer printer(raster, warnings);
    printer::MemorySource source(stream);
    printer.Print(source);
    // Comes before the outputs are closed, because the end of the stream can still end a page.
    printer.Finish();
    EXPECT_TRUE(pdf.Finish()) << pdf.Error();
    EXPECT_TRUE(png.Commit()) << png.Error();
    EXPECT_FALSE(raster.Failed());
    EXPECT_GE(raster.PagesWritten(), 1) << round;
    EXPECT_EQ(raster.PagesWritten(), printer.PagesEnded());
    // A text reported twice would collapse in the set and make it smaller than the list.
    std::set<std::string> distinct(kinds.begin(), kinds.end());
    EXPECT_EQ(distinct.size(), kinds.size()) << round;
    EXPECT_FALSE(kinds.empty());
    EXPECT_EQ(dir.Read("random.pdf").substr(0, 5), "%PDF-");
  }
}

}  // namespace
