// Printing must never be slower than the printer: the stream of 999
// letterheads against a plain copy of the same bytes, and the readers of
// merge files and letters against their size. Build without sanitizers:
//   cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release && cmake --build build/bench --target quod_bench
// A letter's lines are wrapped and encoded for the first copy only; the
// instructions of the 999 copies of the code page 437 letter, the job
// alone, counted with callgrind, were 6.26 billion when every copy was
// encoded anew and are 0.46 billion so:
//   valgrind --tool=callgrind --toggle-collect='printing::LetterheadJob*'
//     build/bench/tests/quod_bench --benchmark_filter='CodePage437Letter$' --benchmark_min_time=0.000001
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/text_codec.h"
#include "printing/print_rig.h"

namespace {

using print_test::Lines;
using print_test::Rig;

// The example logo: fourteen lines of character art, two bands.
std::string Logo() {
  std::vector<std::string> lines;
  for (int i = 0; i < 14; ++i) lines.push_back(std::string(static_cast<std::size_t>(i), ' ') + std::string(90, '#'));
  return Lines(lines);
}

// A letter of two pages, 55 lines each, with the page marker between them.
std::string TwoPageLetter(const std::string& words = " of a letter that fills its page with words.") {
  std::vector<std::string> lines;
  for (int page = 0; page < 2; ++page) {
    if (page == 1) lines.push_back("!!QUODLINE!!");
    for (int i = 0; i < 55; ++i) lines.push_back("Line " + std::to_string(i) + words);
  }
  return Lines(lines);
}

// The words of a letter as a German writes them, in UTF-8.
// clang-format off
const std::string kGermanWords = " Gr\xC3\xBC\xC3\x9F" "e aus K\xC3\xB6ln, sch\xC3\xB6ne Tr\xC3\xA4ume, caf\xC3\xA9 f\xC3\xBCr alle.";
// clang-format on

std::string InCodePage437(const std::string& utf8) {
  std::string bytes;
  platform::TextToCp437(utf8, bytes);
  return bytes;
}

void WriteLetterheadData(Rig& rig, const std::string& letter = TwoPageLetter()) {
  rig.dir.Write("QUODLINE.PTN", Logo());
  rig.dir.Write("QUODLINE.ADR", Lines({"Jane Q. Sample", "Sample & Daughters Stationers", "12 Printers Row",
                                       "Inkwell, IN 46001", "Tel. (317) 555-0142"}));
  rig.dir.Write("letter.txt", letter);
  rig.record.LetterheadCount = 999;
  rig.record.PrintText = true;
  rig.record.TextName.Set("letter.txt");
}

void PrintNineHundredNinetyNineLetterheads(benchmark::State& state, const std::string& letter) {
  Rig rig;
  WriteLetterheadData(rig, letter);
  std::size_t bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove(rig.dir.File("LPT1.PRN"));
    common::ProgramState& program = rig.Start();
    state.ResumeTiming();
    printing::LetterheadJob(program, rig.jobs);
    state.PauseTiming();
    bytes = std::filesystem::file_size(rig.dir.File("LPT1.PRN"));
    rig.state.reset();
    rig.pc.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
  state.counters["output_bytes"] = static_cast<double>(bytes);
}
void BM_NineHundredNinetyNineLetterheads(benchmark::State& state) {
  PrintNineHundredNinetyNineLetterheads(state, TwoPageLetter());
}
BENCHMARK(BM_NineHundredNinetyNineLetterheads)->Unit(benchmark::kMillisecond);

// The same letter with accented letters, as a DOS file and as UTF-8: the
// UTF-8 letter may cost at most 10% more.
void BM_NineHundredNinetyNineLetterheadsCodePage437Letter(benchmark::State& state) {
  PrintNineHundredNinetyNineLetterheads(state, InCodePage437(TwoPageLetter(kGermanWords)));
}
BENCHMARK(BM_NineHundredNinetyNineLetterheadsCodePage437Letter)->Unit(benchmark::kMillisecond);

void BM_NineHundredNinetyNineLetterheadsUtf8Letter(benchmark::State& state) {
  PrintNineHundredNinetyNineLetterheads(state, TwoPageLetter(kGermanWords));
}
BENCHMARK(BM_NineHundredNinetyNineLetterheadsUtf8Letter)->Unit(benchmark::kMillisecond);

// The same bytes copied from one file to another, as cp would.
void BM_PlainCopyOfTheSameBytes(benchmark::State& state) {
  Rig rig;
  WriteLetterheadData(rig);
  printing::LetterheadJob(rig.Start(), rig.jobs);
  const std::string source = rig.dir.File("LPT1.PRN"), target = rig.dir.File("copy.prn");
  const std::size_t bytes = std::filesystem::file_size(source);
  std::vector<char> buffer(64 * 1024);
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove(target);
    state.ResumeTiming();
    const int in = open(source.c_str(), O_RDONLY);
    const int out = open(target.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    for (ssize_t n; (n = read(in, buffer.data(), buffer.size())) > 0;) {
      if (write(out, buffer.data(), static_cast<std::size_t>(n)) != n) state.SkipWithError("write failed");
    }
    close(in);
    close(out);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
}
BENCHMARK(BM_PlainCopyOfTheSameBytes)->Unit(benchmark::kMillisecond);

// Envelopes for a merge file of n addresses, without pauses.
void BM_MergeFileOfAddresses(benchmark::State& state) {
  Rig rig;
  const auto n = static_cast<int>(state.range(0));
  std::string merge;
  for (int i = 0; i < n; ++i) merge += Lines({"Name " + std::to_string(i), std::to_string(i) + " Long Street"});
  rig.dir.Write("QUODLINE.PTN", Lines({"#"}));
  rig.dir.Write("QUODLINE.MRG", merge);
  rig.record.MailSource = 1;
  rig.record.MailLines = 2;
  rig.record.PauseEach = false;
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove(rig.dir.File("LPT1.PRN"));
    common::ProgramState& program = rig.Start("\r");
    state.ResumeTiming();
    printing::EnvelopeJob(program, rig.jobs);
  }
  state.SetComplexityN(n);
  state.SetBytesProcessed(static_cast<std::int64_t>(merge.size()) * state.iterations());
}
BENCHMARK(BM_MergeFileOfAddresses)
    ->RangeMultiplier(4)
    ->Range(1 << 10, 1 << 16)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

// A letter of n lines printed under one letterhead.
void BM_LetterOfLines(benchmark::State& state) {
  Rig rig;
  const auto n = static_cast<int>(state.range(0));
  std::string letter;
  for (int i = 0; i < n; ++i) letter += "Line " + std::to_string(i) + " of a long letter.\r\n";
  rig.dir.Write("QUODLINE.PTN", Lines({"#"}));
  rig.dir.Write("letter.txt", letter);
  rig.record.TextName.Set("letter.txt");
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove(rig.dir.File("LPT1.PRN"));
    common::ProgramState& program = rig.Start("\r");
    state.ResumeTiming();
    printing::LetterheadCommand(program, rig.jobs, true);
  }
  state.SetComplexityN(n);
  state.SetBytesProcessed(static_cast<std::int64_t>(letter.size()) * state.iterations());
}
BENCHMARK(BM_LetterOfLines)
    ->RangeMultiplier(4)
    ->Range(1 << 12, 1 << 18)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

// The envelope address finder over a text of n letters.
void BM_SearchTextOfLetters(benchmark::State& state) {
  Rig rig;
  const auto n = static_cast<int>(state.range(0));
  std::string text;
  for (int i = 0; i < n; ++i) {
    text += Lines({"20 May", "", "Mr " + std::to_string(i), "1 Road", "", "Dear Sir,", "Thank you.", "!!QUODLINE!!"});
  }
  rig.dir.Write("QUODLINE.PTN", Lines({"#"}));
  rig.dir.Write("letters.txt", text);
  rig.record.TextName.Set("letters.txt");
  rig.record.MailSource = 3;
  rig.record.PauseEach = false;
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove(rig.dir.File("LPT1.PRN"));
    common::ProgramState& program = rig.Start("\r");
    state.ResumeTiming();
    printing::EnvelopeJob(program, rig.jobs);
  }
  state.SetComplexityN(n);
  state.SetBytesProcessed(static_cast<std::int64_t>(text.size()) * state.iterations());
}
BENCHMARK(BM_SearchTextOfLetters)
    ->RangeMultiplier(4)
    ->Range(1 << 8, 1 << 14)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

}  // namespace
