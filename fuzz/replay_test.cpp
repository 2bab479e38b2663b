// Replays a fuzz target's saved corpus, the crash cases included, as an
// ordinary test: every input that once found a fault keeps being tried.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "fuzz/fuzz_check.h"

namespace {

namespace fs = std::filesystem;

TEST(FuzzCorpus, EveryInputHolds) {
  std::vector<fs::path> inputs;
  for (const auto& entry : fs::recursive_directory_iterator(QUODLINE_FUZZ_CORPUS)) {
    if (entry.is_regular_file()) inputs.push_back(entry.path());
  }
  std::sort(inputs.begin(), inputs.end());
  ASSERT_FALSE(inputs.empty()) << "no corpus in " << QUODLINE_FUZZ_CORPUS;
  for (const fs::path& path : inputs) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    try {
      LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    } catch (const std::exception& broken) {
      ADD_FAILURE() << path.filename() << ": " << broken.what();
    }
  }
}

}  // namespace
