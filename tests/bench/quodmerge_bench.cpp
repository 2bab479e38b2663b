// quodmerge's rows laid out in their countries' formats: a German, a French
// (its organisation first, its town in capitals), a British address of two
// street lines and a US one in turn, each with its country's name, as the
// million rows of tests/bench/quodmerge_vs_csvtool.sh have them.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "quodmerge/merge_file.h"
#include "quodmerge/merge_records.h"

namespace {

constexpr int kRows = 40000;

std::string RowsOfFourCountries() {
  std::string csv = "Name,Company,Street,City,Postal Code,Country\r\n";
  for (int i = 0; i < kRows; ++i) {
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
  const std::string csv = RowsOfFourCountries();
  quodmerge::MergeOptions options;
  options.home = "GB";
  for (auto _ : state) {
    quodmerge::RunMessages messages([](const std::string&) {});
    std::string out;
    std::vector<quodmerge::CutLine> cut;
    quodmerge::ReadRecordsFromText(csv, "rows", false, options, messages, [&](const quodmerge::MergeRecord& record) {
      quodmerge::AppendMergeLines(record.lines, options, out, cut);
      if (out.size() > 1 << 16) out.clear();
    });
    benchmark::DoNotOptimize(out);
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_MergeRowsOfFourCountries)->Unit(benchmark::kMillisecond);

}  // namespace
