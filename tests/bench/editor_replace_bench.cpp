// Global replacement over a full text of English: every "the" by "THE"
// (same length: nothing moves) and by "those" (the tail moves once per
// replacement), with the end of the run typed ahead (no drawing between
// replacements) and typed after (the cursor and the window follow every
// replacement). Build without sanitizers:
//   cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release && cmake --build build/bench --target quod_bench
#include <benchmark/benchmark.h>

#include <string>

#include "editcore/block_find_rig.h"

namespace {

using block_find_rig::Ctrl;
using block_find_rig::kEndEdit;
using block_find_rig::kEnter;
using block_find_rig::kTextLimit;
using block_find_rig::Rig;

constexpr const char* kProse =
    "The printer stood by the window of the shop, and the paper ran through the rollers while the "
    "owner read the letters that the post had brought. On the desk lay the order book, the ruler and "
    "the stamp; in the corner waited the boxes of envelopes for the customers of the town. Whenever "
    "the bell over the door rang, the owner looked up from the work and smiled at the visitor. ";

// English in lines of at most 72 characters, cut to exactly bytes.
std::string English(std::size_t bytes) {
  const std::string prose = kProse;
  std::string text;
  std::string line;
  std::size_t at = 0;
  while (text.size() < bytes) {
    const std::size_t space = prose.find(' ', at);
    const std::string word = prose.substr(at, space - at);
    at = (space + 1) % prose.size();
    if (line.size() + word.size() + 1 > 72) {
      text += line + "\r\n";
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
  }
  text.resize(bytes - 2);
  // A blank at the cut would go when its line is stored.
  if (text.back() == ' ') text.back() = '.';
  return text + "\r\n";
}

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The largest text of English that every "the" replaced by with leaves
// within the limit during the run (its final line end included); the same
// length takes a text of the full 57,412 bytes.
std::string TextFor(const std::string& with) {
  const std::size_t growth = with.size() - 3;
  if (growth == 0) return English(kTextLimit);
  const auto fits = [growth](std::size_t size) {
    return size + growth * Count(English(size), "the") <= kTextLimit - 1;
  };
  std::size_t size = kTextLimit - 1 - growth * Count(English(kTextLimit - 1), "the");
  while (fits(size + 1)) ++size;
  return English(size);
}

void ReplaceAll(benchmark::State& state, const std::string& with, bool typedAhead) {
  const std::string text = TextFor(with);
  const std::size_t growth = with.size() - 3;
  const std::size_t replacements = Count(text, "the");
  const std::string keys = Ctrl('Q') + "A" + "the" + kEnter + with + kEnter + "GN" + kEnter;
  for (auto _ : state) {
    state.PauseTiming();
    Rig rig(text);
    rig.keyboard->patience = 1 << 30;
    if (!typedAhead) rig.Type(kEndEdit);
    state.ResumeTiming();
    rig.Run(typedAhead ? keys + kEndEdit : keys);
    state.PauseTiming();
    const bool complete = rig.in.TextEnd == text.size() + growth * replacements;
    state.ResumeTiming();
    if (!complete) {
      state.SkipWithError(("not every occurrence replaced: " + std::to_string(rig.in.TextEnd) + " of " +
                           std::to_string(text.size() + growth * replacements))
                              .c_str());
      break;
    }
  }
  state.counters["bytes"] = static_cast<double>(text.size());
  state.counters["replacements"] = static_cast<double>(replacements);
}

void BM_ReplaceTheByTHE_TypedAhead(benchmark::State& state) { ReplaceAll(state, "THE", true); }
void BM_ReplaceTheByThose_TypedAhead(benchmark::State& state) { ReplaceAll(state, "those", true); }
void BM_ReplaceTheByTHE_Drawn(benchmark::State& state) { ReplaceAll(state, "THE", false); }
void BM_ReplaceTheByThose_Drawn(benchmark::State& state) { ReplaceAll(state, "those", false); }

BENCHMARK(BM_ReplaceTheByTHE_TypedAhead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReplaceTheByThose_TypedAhead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReplaceTheByTHE_Drawn)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReplaceTheByThose_Drawn)->Unit(benchmark::kMillisecond);

}  // namespace
