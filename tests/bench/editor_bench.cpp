// Every key of the editor must be handled well under a millisecond, also in
// a full text: typing, splitting and joining lines near the start of 57,000
// bytes, and paging through them. The screen cells a typed key changes tell
// what the terminal presenter has to send for it. Build without sanitizers:
//   cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release && cmake --build build/bench --target quod_bench
#include <benchmark/benchmark.h>

#include <array>
#include <string>

#include "editcore/editor_rig.h"

namespace {

using namespace editor_test;

// About 57,000 bytes in lines of 70 characters, just under the limit.
std::string FullText() {
  std::string text;
  while (text.size() + 72 < 57000) text += std::string(70, 'x') + "\r\n";
  return text;
}

// One run of the keys, repeated; the keys of a run leave the text as it was.
void RunKeys(benchmark::State& state, const std::string& start, const std::string& keys, int keyCount) {
  Rig rig;
  rig.Load(FullText());
  rig.Run(start + kF1);
  for (auto _ : state) rig.Run(keys + kF1);
  state.SetItemsProcessed(state.iterations() * keyCount);
}

void BM_TypeAndDeleteNearTheStart(benchmark::State& state) {
  RunKeys(state, kDown + Repeat(kRight, 30), Repeat("a" + kBackspace, 120), 240);
}
BENCHMARK(BM_TypeAndDeleteNearTheStart);

void BM_SplitAndJoinNearTheStart(benchmark::State& state) {
  RunKeys(state, kDown + Repeat(kRight, 30), Repeat(kEnter + kBackspace, 120), 240);
}
BENCHMARK(BM_SplitAndJoinNearTheStart);

void BM_PageDownAndUp(benchmark::State& state) { RunKeys(state, "", Repeat(kPgDn, 60) + Repeat(kPgUp, 60), 120); }
BENCHMARK(BM_PageDownAndUp);

void BM_LineDownAndUp(benchmark::State& state) { RunKeys(state, "", Repeat(kDown, 60) + Repeat(kUp, 60), 120); }
BENCHMARK(BM_LineDownAndUp);

// Keys typed one at a time: each waits for the screen and the status line.
void BM_TypeAndDeleteOneKeyAtATime(benchmark::State& state) {
  Rig rig;
  rig.Load(FullText());
  rig.Run(kDown + Repeat(kRight, 30) + kF1);
  ScriptKeyboard& keyboard = rig.UseScriptKeyboard();
  for (auto _ : state) {
    keyboard.Add(Repeat("a" + kBackspace, 120), false);
    keyboard.Add(kF1, false);
    rig.Run("");
  }
  state.SetItemsProcessed(state.iterations() * 240);
}
BENCHMARK(BM_TypeAndDeleteOneKeyAtATime);

void BM_SplitAndJoinOneKeyAtATime(benchmark::State& state) {
  Rig rig;
  rig.Load(FullText());
  rig.Run(kDown + Repeat(kRight, 30) + kF1);
  ScriptKeyboard& keyboard = rig.UseScriptKeyboard();
  for (auto _ : state) {
    keyboard.Add(Repeat(kEnter + kBackspace, 120), false);
    keyboard.Add(kF1, false);
    rig.Run("");
  }
  state.SetItemsProcessed(state.iterations() * 240);
}
BENCHMARK(BM_SplitAndJoinOneKeyAtATime);

void BM_PageDownAndUpOneKeyAtATime(benchmark::State& state) {
  Rig rig;
  rig.Load(FullText());
  ScriptKeyboard& keyboard = rig.UseScriptKeyboard();
  for (auto _ : state) {
    keyboard.Add(Repeat(kPgDn, 60) + Repeat(kPgUp, 60), false);
    keyboard.Add(kF1, false);
    rig.Run("");
  }
  state.SetItemsProcessed(state.iterations() * 120);
}
BENCHMARK(BM_PageDownAndUpOneKeyAtATime);

// Screen cells changed per typed key, with the user waiting for the screen
// after every key.
void CellsPerKey(benchmark::State& state, const std::string& start, const std::string& key) {
  double cells = 0;
  int keys = 0;
  for (auto _ : state) {
    Rig rig;
    rig.Load(FullText());
    rig.Run(start + kF1);
    ScriptKeyboard& keyboard = rig.UseScriptKeyboard();
    for (int i = 0; i < 50; ++i) keyboard.Add(key, false);
    keyboard.Add(kF1, false);
    auto last = rig.pc->screen;
    bool first = true;
    keyboard.onWait = [&] {
      std::size_t changed = 0;
      for (std::size_t i = 0; i < last.bytes.size(); i += 2) {
        if (last.bytes[i] != rig.pc->screen.bytes[i] || last.bytes[i + 1] != rig.pc->screen.bytes[i + 1]) ++changed;
      }
      if (!first) {
        cells += static_cast<double>(changed);
        ++keys;
      }
      first = false;
      last = rig.pc->screen;
    };
    rig.Run("");
  }
  state.counters["cells_per_key"] = cells / keys;
}

void BM_CellsPerKeyTypingAtLineEnd(benchmark::State& state) { CellsPerKey(state, kDown + kEnd + kEnter, "a"); }
BENCHMARK(BM_CellsPerKeyTypingAtLineEnd)->Iterations(3);

void BM_CellsPerKeyTypingInALine(benchmark::State& state) { CellsPerKey(state, kDown + Repeat(kRight, 10), "a"); }
BENCHMARK(BM_CellsPerKeyTypingInALine)->Iterations(3);

}  // namespace
