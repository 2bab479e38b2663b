// Rendering must never be the slow part of a print run: a letterhead page at
// 360 and 720 dpi into a PDF and into a PNG, and runs of up to 999 pages, whose time must
// grow with their pages and whose memory must not. Build without sanitizers:
//   cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=RelWithDebInfo && cmake --build build/bench --target quod_bench
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "printer/byte_source.h"
#include "printer/page_raster.h"
#include "printer/pdf_output.h"
#include "printer/png_output.h"
#include "printer/printer.h"
#include "printing/print_rig.h"

namespace {

using print_test::Lines;
using print_test::Rig;

// The stream of `pages` letterheads as quodline prints them: a logo of two
// bands beside a five-line address, and a letter of `lines` lines (of
// `width` characters) under it.
std::string LetterheadStream(int pages, int lines = 40, int width = 0) {
  static std::map<std::tuple<int, int, int>, std::string> made;
  const auto key = std::make_tuple(pages, lines, width);
  if (made.count(key) != 0) return made[key];
  Rig rig;
  std::vector<std::string> logo;
  for (int i = 0; i < 14; ++i) logo.push_back(std::string(static_cast<std::size_t>(i), ' ') + std::string(90, '#'));
  rig.dir.Write("QUODLINE.PTN", Lines(logo));
  rig.dir.Write("QUODLINE.ADR", Lines({"Jane Q. Sample", "Sample & Daughters Stationers", "12 Printers Row",
                                       "Inkwell, IN 46001", "Tel. (317) 555-0142"}));
  std::vector<std::string> letter;
  for (int i = 0; i < lines; ++i) {
    std::string line = "Line " + std::to_string(i) + " of a letter that fills its page with words.";
    if (width > 0) {
      while (static_cast<int>(line.size()) < width) line += " And more words.";
      line.resize(static_cast<std::size_t>(width));
    }
    letter.push_back(line);
  }
  rig.dir.Write("letter.txt", Lines(letter));
  rig.record.LetterheadCount = static_cast<std::int16_t>(pages);
  rig.record.PrintText = true;
  rig.record.TextName.Set("letter.txt");
  printing::LetterheadJob(rig.Start(), rig.jobs);
  return made[key] = rig.Printed();
}

// Renders a stream into a PDF that goes nowhere; the number of pages.
int RenderToPdf(const std::string& stream, int dpi) {
  printer::PdfOutput pdf([](std::string&) { return ::open("/dev/null", O_WRONLY); });
  printer::PageRaster raster(dpi, {&pdf});
  printer::Warnings warnings(nullptr);
  printer::Printer printer(raster, warnings);
  printer::MemorySource source(stream);
  printer.Print(source);
  printer.Finish();
  pdf.Finish();
  return raster.PagesWritten();
}

// Renders a stream into PNG pages in a scratch directory; the number of pages.
int RenderToPng(const std::string& stream, int dpi) {
  static const std::string dir = [] {
    std::string name = (std::filesystem::temp_directory_path() / "quodprint-bench-XXXXXX").string();
    return std::string(mkdtemp(name.data()));
  }();
  printer::PngOutput png(dir + "/page-%d.png");
  printer::PageRaster raster(dpi, {&png});
  printer::Warnings warnings(nullptr);
  printer::Printer printer(raster, warnings);
  printer::MemorySource source(stream);
  printer.Print(source);
  printer.Finish();
  png.Commit();
  for (int page = 1; page <= raster.PagesWritten(); ++page) {
    std::remove(printer::PageFileName(dir + "/page-%d.png", page).c_str());
  }
  return raster.PagesWritten();
}

double PeakMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_LetterheadPageToPdf(benchmark::State& state) {
  const std::string stream = LetterheadStream(1);
  const int dpi = static_cast<int>(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(RenderToPdf(stream, dpi));
  state.SetLabel(std::to_string(dpi) + " dpi, per page");
}
BENCHMARK(BM_LetterheadPageToPdf)->Arg(360)->Arg(720)->Unit(benchmark::kMillisecond);

// The same pages as PNG files (BM_PngAgainstPdf holds them to the PDF's cost).
void BM_LetterheadPageToPng(benchmark::State& state) {
  const std::string stream = LetterheadStream(1);
  const int dpi = static_cast<int>(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(RenderToPng(stream, dpi));
  state.SetLabel(std::to_string(dpi) + " dpi, per page");
}
BENCHMARK(BM_LetterheadPageToPng)->Arg(360)->Arg(720)->Unit(benchmark::kMillisecond);

// Twenty pages each way in one run, side by side.
void BM_TwentyPages(benchmark::State& state) {
  const std::string stream = LetterheadStream(20);
  const bool png = state.range(0) != 0;
  for (auto _ : state) benchmark::DoNotOptimize(png ? RenderToPng(stream, 360) : RenderToPdf(stream, 360));
  state.SetLabel(png ? "PNG, 360 dpi" : "PDF, 360 dpi");
}
BENCHMARK(BM_TwentyPages)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// PNG pages must cost at most 1.5 times the PDF of the same pages, on
// ordinary letterheads (mostly blank paper, where blank rows must cost next
// to nothing) and on pages full of text. Both are timed in every iteration.
void BM_PngAgainstPdf(benchmark::State& state) {
  const bool dense = state.range(0) != 0;
  const int dpi = static_cast<int>(state.range(1));
  const std::string stream = dense ? LetterheadStream(5, 55, 78) : LetterheadStream(5, 8);
  using Clock = std::chrono::steady_clock;
  Clock::duration pdf{}, png{};
  for (auto _ : state) {
    const auto start = Clock::now();
    benchmark::DoNotOptimize(RenderToPdf(stream, dpi));
    const auto middle = Clock::now();
    benchmark::DoNotOptimize(RenderToPng(stream, dpi));
    pdf += middle - start;
    png += Clock::now() - middle;
  }
  const double perPage = 1000.0 / 5 / static_cast<double>(state.iterations());
  state.counters["pdf_ms_page"] = std::chrono::duration<double>(pdf).count() * perPage;
  state.counters["png_ms_page"] = std::chrono::duration<double>(png).count() * perPage;
  state.counters["png_per_pdf"] = std::chrono::duration<double>(png) / std::chrono::duration<double>(pdf);
  state.SetLabel(std::string(dense ? "dense" : "sparse") + " pages, " + std::to_string(dpi) + " dpi");
}
BENCHMARK(BM_PngAgainstPdf)
    ->Args({0, 360})
    ->Args({1, 360})
    ->Args({0, 720})
    ->Args({1, 720})
    ->Unit(benchmark::kMillisecond);

void BM_LetterheadRunToPdf(benchmark::State& state) {
  const int pages = static_cast<int>(state.range(0));
  const int dpi = static_cast<int>(state.range(1));
  const std::string stream = LetterheadStream(pages);
  int printed = 0;
  for (auto _ : state) printed = RenderToPdf(stream, dpi);
  state.SetComplexityN(pages);
  state.counters["pages"] = printed;
  state.SetItemsProcessed(static_cast<std::int64_t>(pages) * state.iterations());
  state.counters["peak_MB"] = PeakMegabytes();
}
BENCHMARK(BM_LetterheadRunToPdf)
    ->Args({10, 360})
    ->Args({100, 360})
    ->Args({999, 360})
    ->Iterations(1)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LetterheadRunToPdf)->Args({999, 720})->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
