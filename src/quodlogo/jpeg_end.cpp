/*
 * Walks a JPEG byte by byte as a state machine. Its whole position is kept in members, so Feed may
 * get the file in order in pieces cut anywhere, even inside a length. Segments are skipped by
 * their length and scan data is searched for the next marker. The end-of-image marker and bytes
 * that do not fit both stop the walk for good, and CutShort reads the state reached.
 */
#include "quodlogo/jpeg_end.h"

namespace quodlogo {
namespace {

constexpr std::uint8_t kStartOfImage = 0xd8, kEndOfImage = 0xd9, kStartOfScan = 0xda;

// Markers that stand alone, without a length: the start, restarts, TEM.
bool StandsAlone(std::uint8_t marker) {
  return marker == kStartOfImage || (marker >= 0xd0 && marker <= 0xd7) || marker == 0x01;
}

}  // namespace

void JpegEndFinder::Marker(std::uint8_t marker) {
  if (marker == kEndOfImage) {
    state_ = State::kEnded;
  } else if (StandsAlone(marker)) {
    // afterScanHeader_ must be set before the call: it tells a restart inside scan data, which
    // goes on with that data, from a lone marker between segments.
    state_ = afterScanHeader_ ? State::kEntropy : State::kExpectMarker;
  } else {
    marker_ = marker;
    state_ = State::kLengthHigh;
  }
}

void JpegEndFinder::Feed(const std::uint8_t* data, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) {
    const std::uint8_t byte = data[i];
    switch (state_) {
      case State::kExpectMarker:
        state_ = byte == 0xff ? State::kMarker : State::kLost;
        break;
      case State::kMarker:
        if (byte != 0xff) Marker(byte);  // 0xff: fill before the marker
        break;
      case State::kLengthHigh:
        skip_ = std::size_t{byte} << 8;
        state_ = State::kLengthLow;
        break;
      case State::kLengthLow:
        skip_ += byte;
        if (skip_ < 2) {
          state_ = State::kLost;
          break;
        }
        // The length counts its own two bytes: 0x00 0x10 leaves 14 to skip.
        skip_ -= 2;
        afterScanHeader_ = marker_ == kStartOfScan;
        state_ = skip_ > 0 ? State::kSkip : (afterScanHeader_ ? State::kEntropy : State::kExpectMarker);
        break;
      case State::kSkip: {
        const std::size_t n = skip_ < size - i ? skip_ : size - i;
        skip_ -= n;
        // The loop's ++i steps over the last of the n bytes; n is at least 1, as this state is
        // entered only with bytes left to skip.
        i += n - 1;
        if (skip_ == 0) state_ = afterScanHeader_ ? State::kEntropy : State::kExpectMarker;
        break;
      }
      case State::kEntropy:
        if (byte == 0xff) state_ = State::kEntropyMarker;
        break;
      case State::kEntropyMarker:
        if (byte == 0x00) {
          state_ = State::kEntropy;  // a stuffed 0xff of the data
        } else if (byte != 0xff) {
          afterScanHeader_ = byte >= 0xd0 && byte <= 0xd7;  // a restart stays in the scan
          Marker(byte);
        }
        break;
      case State::kEnded:
      case State::kLost:
        return;
    }
  }
}

}  // namespace quodlogo
