// Replays a fuzz target's saved corpus, the crash cases included, as an
// ordinary test: every input that once found a fault keeps being tried.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "fuzz/fuzz_check.h"

namespace {

namespace fs = std::filesystem;

// libFuzzer saves an input that runs longer than its -timeout (10 s in
// `make fuzz`) as a fault; the replay holds every input to the same bound.
constexpr std::chrono::seconds kInputTimeLimit{10};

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
    const auto start = std::chrono::steady_clock::now();
    try {
      LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    } catch (const std::exception& broken) {
      ADD_FAILURE() << path.filename() << ": " << broken.what();
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, kInputTimeLimit) << path.filename() << " is too slow";
  }
}

}  // namespace
