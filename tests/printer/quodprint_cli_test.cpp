// The quodprint program as a user runs it: options, output names, exit
// codes, and as quodline's spooler.
#include <cairo.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "support/test_support.h"

namespace {

using testing_support::TempDir;

using Ran = testing_support::ProgramRun;

// Runs quodprint in dir with the arguments and the bytes on standard input.
Ran Quodprint(const TempDir& dir, const std::vector<std::string>& args, const std::string& input = "") {
  return testing_support::RunProgram(QUODPRINT_BIN, dir, args, input);
}

bool IsPdf(const std::string& bytes) {
  return bytes.rfind("%PDF-", 0) == 0 && bytes.find("%%EOF") != std::string::npos;
}

// The size of a PNG in pixels.
std::pair<int, int> PngSize(const std::string& path) {
  cairo_surface_t* png = cairo_image_surface_create_from_png(path.c_str());
  std::pair<int, int> size{-1, -1};
  if (cairo_surface_status(png) == CAIRO_STATUS_SUCCESS) {
    size = {cairo_image_surface_get_width(png), cairo_image_surface_get_height(png)};
  }
  cairo_surface_destroy(png);
  return size;
}

const std::string kTwoPages = "Page one\x0cPage two\r\n";

TEST(QuodprintProgram, HelpAndMistakenCommandLines) {
  TempDir dir;
  const Ran help = Quodprint(dir, {"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_EQ(help.out.rfind("Usage: quodprint", 0), 0u);
  struct Case {
    std::vector<std::string> args;
    const char* says;
  };
  const Case cases[] = {
      {{"--frobnicate"}, "unknown option --frobnicate"},
      {{"-o"}, "option -o needs a value"},
      {{"--png="}, "option --png needs a value"},
      {{"--dpi", "59", "-o", "x.pdf"}, "--dpi takes a whole number from 60 to 1440"},
      {{"--dpi=1441", "-o", "x.pdf"}, "--dpi takes"},
      {{"--dpi", "300dpi", "-o", "x.pdf"}, "--dpi takes"},
      {{"-o", "x.pdf", "no-such-file.prn"}, "no-such-file.prn: No such file or directory"},
  };
  for (const Case& c : cases) {
    const Ran r = Quodprint(dir, c.args, kTwoPages);
    EXPECT_EQ(r.exitCode, 1) << c.says;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_FALSE(dir.Exists("x.pdf")) << c.says;
  }
}

TEST(QuodprintProgram, AnExistingPdfIsKeptAndTheNextNumberIsWritten) {
  TempDir dir;
  dir.Write("letter.pdf", "precious");
  for (const char* expected : {"letter-1.pdf", "letter-2.pdf", "letter-3.pdf"}) {
    const Ran r = Quodprint(dir, {"-o", "letter.pdf"}, kTwoPages);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(IsPdf(dir.Read(expected))) << expected;
  }
  EXPECT_EQ(dir.Read("letter.pdf"), "precious");
  // Without an extension the number goes at the end.
  EXPECT_EQ(Quodprint(dir, {"-o", "proof"}, kTwoPages).exitCode, 0);
  EXPECT_EQ(Quodprint(dir, {"-o", "proof"}, kTwoPages).exitCode, 0);
  EXPECT_TRUE(IsPdf(dir.Read("proof")));
  EXPECT_TRUE(IsPdf(dir.Read("proof-1")));
}

TEST(QuodprintProgram, PngPagesAtTheResolutionAndTheirPageSizes) {
  TempDir dir;
  // A 3-inch form: the first page is 3 inches long, and so is the second.
  const std::string stream = std::string(
                                 "\x1b"
                                 "C") +
                             '\0' + '\x03' + kTwoPages;
  const Ran r = Quodprint(dir, {"--png", "page-%d.png", "--dpi", "100", "-o", "both.pdf"}, stream);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(PngSize(dir.File("page-1.png")), std::make_pair(850, 300));
  EXPECT_EQ(PngSize(dir.File("page-2.png")), std::make_pair(850, 300));
  EXPECT_FALSE(dir.Exists("page-3.png"));
  const std::string pdf = dir.Read("both.pdf");
  EXPECT_TRUE(IsPdf(pdf));
  EXPECT_NE(pdf.find("/Count 2"), std::string::npos);
  EXPECT_NE(pdf.find("/MediaBox [ 0 0 612 216 ]"), std::string::npos);
}

TEST(QuodprintProgram, StandardOutputFilesOneAfterTheOtherAndNothingToPrint) {
  TempDir dir;
  // Without -o the PDF goes to standard output.
  const Ran plain = Quodprint(dir, {}, kTwoPages);
  EXPECT_EQ(plain.exitCode, 0);
  EXPECT_TRUE(IsPdf(plain.out));
  EXPECT_NE(plain.out.find("/Count 2"), std::string::npos);
  // Each file on fresh paper: the first ends on its own page.
  dir.Write("a.prn", "A");
  dir.Write("b.prn",
            "B\x0c"
            "C");
  const Ran both = Quodprint(dir, {"-o", "-", "a.prn", "-", "b.prn"}, kTwoPages);
  EXPECT_EQ(both.exitCode, 0) << both.err;
  EXPECT_NE(both.out.find("/Count 5"), std::string::npos);
  // An empty stream leaves no file.
  const Ran empty = Quodprint(dir, {"-o", "empty.pdf"}, "");
  EXPECT_EQ(empty.exitCode, 0);
  EXPECT_FALSE(dir.Exists("empty.pdf"));
  EXPECT_EQ(empty.err, "quodprint: the stream printed nothing; no page written\n");
  // Warnings name the input and the offset.
  const Ran odd = Quodprint(dir, {"-o", "odd.pdf", "a.prn", "-"}, "AB\x1bq");
  EXPECT_EQ(odd.exitCode, 0);
  EXPECT_EQ(odd.err, "quodprint: standard input: offset 2: unknown sequence ESC 'q'; skipped\n");
  // A PDF that cannot be written is a failure.
  const Ran denied = Quodprint(dir, {"-o", "no-such-dir/x.pdf"}, kTwoPages);
  EXPECT_EQ(denied.exitCode, 1);
  EXPECT_NE(denied.err.find("no-such-dir/x.pdf: No such file or directory"), std::string::npos);
}

// As quodline's spooler every print job is a run of its own, so every job
// gets its own file.
TEST(QuodprintProgram, AsTheSpoolerOfQuodlineEachJobGetsItsOwnPdf) {
  TempDir dir;
  dir.Write("QUODLINE.PTN", "####\r\n#  #\r\n####\r\n");
  dir.Write("QUODLINE.ADR", "Jane Q. Sample\r\n");
  dir.Write("Quodline.def", testing_support::ControlFileBytes([](common::ControlRecord& r) { r.LetterheadCount = 1; }));
  const std::string spooler = std::string("QUODLINE_PRINTER=|") + QUODPRINT_BIN + " -o letter.pdf";
  const auto r = testing_support::RunHeadless(dir, {}, "2\r2\r0\r", {spooler});
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  EXPECT_EQ(r.stderrText, "");
  EXPECT_TRUE(IsPdf(dir.Read("letter.pdf")));
  EXPECT_TRUE(IsPdf(dir.Read("letter-1.pdf")));
  EXPECT_FALSE(dir.Exists("letter-2.pdf"));
  for (const char* name : {"letter.pdf", "letter-1.pdf"})
    EXPECT_NE(dir.Read(name).find("/Count 1"), std::string::npos) << name;
}

}  // namespace
