#pragma once
// What the fuzz targets share. A broken property throws: under libFuzzer the
// uncaught exception ends the run as a crash and the input is saved; the
// replay tests catch it and name the corpus file.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

#define FUZZ_CHECK(condition)                                                                               \
  do {                                                                                                      \
    if (!(condition))                                                                                       \
      throw fuzz::PropertyBroken(std::string(__FILE__) + ":" + std::to_string(__LINE__) + ": " #condition); \
  } while (false)

namespace fuzz {

struct PropertyBroken : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Takes bytes from the front of the fuzzer's input; 0 once it is used up.
class InputReader {
 public:
  InputReader(const std::uint8_t* data, std::size_t size) : rest_(reinterpret_cast<const char*>(data), size) {}
  std::uint8_t Byte() {
    if (rest_.empty()) return 0;
    const auto b = static_cast<std::uint8_t>(rest_.front());
    rest_.remove_prefix(1);
    return b;
  }
  std::string_view Take(std::size_t n) {
    const std::string_view piece = rest_.substr(0, n);
    rest_.remove_prefix(piece.size());
    return piece;
  }
  std::string_view Rest() const { return rest_; }
  bool Empty() const { return rest_.empty(); }

 private:
  std::string_view rest_;
};

// A directory of its own for the files a target writes, made once per
// process and removed when it ends.
inline const std::string& ScratchDirectory() {
  static const std::string dir = [] {
    std::string pattern = std::filesystem::temp_directory_path() / "quodfuzz.XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no scratch directory");
    return pattern;
  }();
  static const struct Remover {
    ~Remover() {
      std::error_code ec;
      std::filesystem::remove_all(dir, ec);
    }
  } remover;
  return dir;
}

}  // namespace fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
