#pragma once
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace quodlogo {

// Follows a PNG file's chunks as its bytes go by, to tell whether it
// reached its end chunk (IEND) whole, and whether the Adler-32 that ends
// the image data's zlib stream holds. libpng takes a wrong Adler-32 after
// the last row for a warning, so this is how it is told, and a file that
// ends inside its end chunk is surely told cut short. (A chunk's wrong
// CRC-32 libpng names itself.)
class PngEndFinder {
 public:
  PngEndFinder();
  ~PngEndFinder();
  PngEndFinder(const PngEndFinder&) = delete;
  PngEndFinder& operator=(const PngEndFinder&) = delete;

  void Feed(const std::uint8_t* data, std::size_t size);
  // The data ended before the end chunk did; false once the chunks could
  // not be followed, so that only what is surely cut short counts.
  bool CutShort() const { return state_ != State::kEnded && state_ != State::kLost; }
  // The image data's zlib stream ends in a checksum that does not hold.
  bool WrongAdler() const { return wrongAdler_; }

 private:
  enum class State { kSignature, kLength, kType, kData, kChecksum, kEnded, kLost };
  void Take(std::uint8_t byte);
  void TakeData(const std::uint8_t* data, std::size_t size);
  void InflateImageData(const std::uint8_t* data, std::size_t size);
  void EndChunk();

  State state_ = State::kSignature;
  std::size_t count_ = 0;  // bytes of the current field so far
  std::uint32_t length_ = 0;
  std::string type_;
  z_stream zlib_{};
  bool zlibOpen_ = false;
  bool zlibDone_ = false;
  bool wrongAdler_ = false;
};

}  // namespace quodlogo
