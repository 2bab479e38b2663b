// The converters against their budgets: quodmerge turns 100,000 rows into
// a merge file, quodlogo a 4000 x 1000 photograph into a logo, each well
// within a second (quodmerge on a million rows beside csvtool:
// tests/bench/quodmerge_vs_csvtool.sh), and a 4000 x 4000 PNG through the
// bounded decoding process (its peak memory is measured by the quodlogo
// tests, from a process that starts small). Build without sanitizers:
//   cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release && cmake --build build/bench --target quod_bench
#include <benchmark/benchmark.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cmath>
#include <string>
#include <vector>

#include "quodlogo/bounded_decoding.h"
#include "quodlogo/image_loading.h"
#include "quodlogo/logo_conversion.h"
#include "quodmerge/merge_file.h"
#include "quodmerge/merge_records.h"

namespace {

// Row 7 becomes "Person 7, Jr.","7 Main Street\nSuite 5",City 7,ST,7. The comma and the bare
// newline inside quotes mean that the text cannot be cut into fields and rows at those characters
// alone.
std::string HundredThousandRows() {
  std::string csv = "Name,Street,City,State,Zip\r\n";
  for (int i = 0; i < 100000; ++i) {
    const std::string n = std::to_string(i);
    csv += "\"Person " + n + ", Jr.\",\"" + n + " Main Street\nSuite 5\",City " + n + ",ST," + n + "\r\n";
  }
  return csv;
}

// Every row of csv laid out as a merge file for a sender at home.
void MergeRows(benchmark::State& state, const std::string& csv, const char* home) {
  quodmerge::MergeOptions options;
  options.home = home;
  for (auto _ : state) {
    quodmerge::RunMessages messages([](const std::string&) {});
    std::string out;
    std::vector<quodmerge::CutLine> cut;
    quodmerge::ReadRecordsFromText(csv, "rows", false, options, messages, [&](const quodmerge::MergeRecord& record) {
      quodmerge::AppendMergeLines(record.lines, options, out, cut);
      // The merge file goes to the disk a block at a time.
      if (out.size() > 1 << 16) out.clear();
    });
    benchmark::DoNotOptimize(out);
  }
}

void BM_MergeHundredThousandRows(benchmark::State& state) { MergeRows(state, HundredThousandRows(), "US"); }
BENCHMARK(BM_MergeHundredThousandRows)->Unit(benchmark::kMillisecond);

// Rows laid out in their countries' formats: a German, a French (its
// organisation first, its town in capitals), a British address of two
// street lines and a US one in turn, each with its country's name, as the
// million rows of tests/bench/quodmerge_vs_csvtool.sh have them.
constexpr int kRowsOfFourCountries = 40000;

std::string RowsOfFourCountries() {
  std::string csv = "Name,Company,Street,City,Postal Code,Country\r\n";
  for (int i = 0; i < kRowsOfFourCountries; ++i) {
    const std::string n = std::to_string(i);
    switch (i % 4) {
      case 0:
        csv += "Jürgen Groß " + n + ",,Hauptstraße " + n + ",Köln,50667,Deutschland\r\n";
        break;
      case 1:
        csv += "Marie Dupont " + n + ",\"Dupont, Fils & Cie\"," + n + " rue de la Paix,Paris,75002,France\r\n";
        break;
      case 2:
        csv += "John Smith " + n + ",,\"" + n + " Downing Street\nWestminster\",London,SW1A 2AA,United Kingdom\r\n";
        break;
      default:
        csv += "Jane Doe " + n + ",," + n + " Pennsylvania Ave NW,Washington,20500,USA\r\n";
    }
  }
  return csv;
}

void BM_MergeRowsOfFourCountries(benchmark::State& state) {
  MergeRows(state, RowsOfFourCountries(), "GB");
  state.SetItemsProcessed(state.iterations() * kRowsOfFourCountries);
}
BENCHMARK(BM_MergeRowsOfFourCountries)->Unit(benchmark::kMillisecond);

// An image of shaded waves with noise, as a photograph has them.
std::string Photograph(int w, int h, const char* format) {
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, w, h);
  guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  unsigned noise = 1;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      noise = noise * 1103515245u + 12345u;
      const double v = 128 + 60 * std::sin(x / 37.0) * std::cos(y / 23.0) + static_cast<int>(noise >> 26) - 32;
      guchar* p = pixels + y * stride + x * 3;
      p[0] = p[1] = p[2] = static_cast<guchar>(std::fmin(255, std::fmax(0, v)));
    }
  }
  gchar* buffer = nullptr;
  gsize size = 0;
  if (std::string(format) == "jpeg") {
    gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, format, nullptr, "quality", "90", nullptr);
  } else {
    gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, format, nullptr, nullptr);
  }
  std::string bytes(buffer, size);
  g_free(buffer);
  g_object_unref(pixbuf);
  return bytes;
}

void BM_LogoOfAPhotograph(benchmark::State& state) {
  const std::string jpeg = Photograph(4000, 1000, "jpeg");
  quodlogo::ConversionOptions options;
  options.dither = true;
  for (auto _ : state) {
    quodlogo::GreyImage image;
    quodlogo::Logo logo;
    std::string reason;
    quodlogo::LoadImage(jpeg, image, reason);
    quodlogo::ConvertImage(image, options, logo, reason);
    benchmark::DoNotOptimize(quodlogo::PatternText(logo, false));
  }
}
BENCHMARK(BM_LogoOfAPhotograph)->Unit(benchmark::kMillisecond);

void BM_BoundedDecodingOfALargePng(benchmark::State& state) {
  const std::string png = Photograph(4000, 4000, "png");
  quodlogo::DecodeRequest request;
  for (auto _ : state) {
    quodlogo::GreyImage image;
    quodlogo::Logo logo;
    std::string reason;
    quodlogo::DecodeBounded(quodlogo::ImageInput{-1, png, static_cast<long long>(png.size())}, request, image, reason);
    quodlogo::ConvertImage(image, {}, logo, reason);
    benchmark::DoNotOptimize(quodlogo::PatternText(logo, false));
  }
}
BENCHMARK(BM_BoundedDecodingOfALargePng)->Unit(benchmark::kMillisecond);

}  // namespace
