#pragma once
#include <cstddef>
#include <cstdint>

namespace quodlogo {

// Follows a JPEG file's markers as its bytes go by, to tell whether it
// reached its end-of-image marker. The JPEG loader fills the rows of a file
// cut short with grey and does not count it as an error, so this is how a
// truncated JPEG is told. A thumbnail's end inside the Exif data is skipped
// with its segment.
class JpegEndFinder {
 public:
  void Feed(const std::uint8_t* data, std::size_t size);
  // The data ended before the image did; false once the markers could not
  // be followed, so that only what is surely cut short counts.
  bool CutShort() const { return state_ != State::kEnded && state_ != State::kLost; }

 private:
  enum class State { kExpectMarker, kMarker, kLengthHigh, kLengthLow, kSkip, kEntropy, kEntropyMarker, kEnded, kLost };
  void Marker(std::uint8_t marker);

  State state_ = State::kExpectMarker;
  std::uint8_t marker_ = 0;
  std::size_t skip_ = 0;
  bool afterScanHeader_ = false;
};

}  // namespace quodlogo
