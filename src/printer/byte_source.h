#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace printer {

// The printer's input, read a byte at a time through a buffer, with the
// offset of every byte for the reports.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  bool Next(std::uint8_t& byte) {
    if (next_ == end_ && !Refill()) return false;
    byte = *next_++;
    ++offset_;
    return true;
  }
  // The offset of the next byte, which is the number of bytes read so far.
  std::uint64_t Offset() const { return offset_; }
  // Ends the input here: Next gives no more bytes.
  void Stop() {
    next_ = end_;
    stopped_ = true;
  }

 protected:
  // Fills the buffer with up to capacity bytes; 0 at the end of the input.
  virtual std::size_t Read(std::uint8_t* buffer, std::size_t capacity) = 0;

 private:
  bool Refill();

  std::array<std::uint8_t, 1 << 16> buffer_{};
  const std::uint8_t* next_ = nullptr;
  const std::uint8_t* end_ = nullptr;
  std::uint64_t offset_ = 0;
  bool stopped_ = false;
};

// A stream held in memory.
class MemorySource : public ByteSource {
 public:
  explicit MemorySource(std::string_view bytes) : bytes_(bytes) {}

 protected:
  std::size_t Read(std::uint8_t* buffer, std::size_t capacity) override;

 private:
  std::string_view bytes_;
};

}  // namespace printer
