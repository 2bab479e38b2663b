/*
 * Walks a PNG byte by byte as a state machine, chunk after chunk, keeping only its place and the
 * current chunk's length and type. Feed may be given pieces cut anywhere, because the state,
 * count_ and length_ carry over between calls. IDAT data also runs through zlib, to learn whether
 * its closing checksum holds.
 */
#include "quodlogo/png_end.h"

#include <algorithm>
#include <cstring>

namespace quodlogo {
namespace {

constexpr std::size_t kPngSignatureBytes = 8;
// A chunk's length is at most 2^31 - 1.
constexpr std::uint32_t kLongestChunk = 0x7fffffffu;
// zlib's own words for a stream whose Adler-32 is wrong.
constexpr const char* kWrongAdler = "incorrect data check";

}  // namespace

PngEndFinder::PngEndFinder() { zlibOpen_ = inflateInit(&zlib_) == Z_OK; }

PngEndFinder::~PngEndFinder() {
  if (zlibOpen_) inflateEnd(&zlib_);
}

void PngEndFinder::Feed(const std::uint8_t* data, std::size_t size) {
  std::size_t i = 0;
  while (i < size && state_ != State::kEnded && state_ != State::kLost) {
    if (state_ == State::kData) {
      // Data is taken in runs, up to the end of the chunk or of the piece. kData is entered only
      // with a length above zero, so n is at least 1 and the loop moves on.
      const std::size_t n = std::min<std::size_t>(length_ - count_, size - i);
      TakeData(data + i, n);
      i += n;
    } else {
      Take(data[i++]);
    }
  }
}

void PngEndFinder::Take(std::uint8_t byte) {
  switch (state_) {
    case State::kSignature:
      if (++count_ == kPngSignatureBytes) {
        state_ = State::kLength;
        count_ = 0;
      }
      break;
    case State::kLength:
      // Most significant byte first: 0, 0, 1, 2 give 258. EndChunk zeroes length_ for the next
      // one.
      length_ = (length_ << 8) | byte;
      if (++count_ < 4) break;
      state_ = length_ > kLongestChunk ? State::kLost : State::kType;
      type_.clear();
      count_ = 0;
      break;
    case State::kType:
      type_ += static_cast<char>(byte);
      if (++count_ < 4) break;
      count_ = 0;
      state_ = length_ > 0 ? State::kData : State::kChecksum;
      break;
    case State::kChecksum:
      if (++count_ == 4) EndChunk();
      break;
    default:
      break;
  }
}

void PngEndFinder::TakeData(const std::uint8_t* data, std::size_t size) {
  if (type_ == "IDAT") InflateImageData(data, size);
  count_ += size;
  if (count_ == length_) {
    state_ = State::kChecksum;
    count_ = 0;
  }
}

// The image data goes through zlib, its output thrown away, for the
// Adler-32 at the stream's end.
void PngEndFinder::InflateImageData(const std::uint8_t* data, std::size_t size) {
  if (!zlibOpen_ || zlibDone_) return;
  zlib_.next_in = const_cast<Bytef*>(data);
  zlib_.avail_in = static_cast<uInt>(size);
  Bytef out[16 * 1024];
  // One piece can inflate to more than out holds, hence the loop.
  while (zlib_.avail_in > 0 && !zlibDone_) {
    zlib_.next_out = out;
    zlib_.avail_out = sizeof out;
    const int result = inflate(&zlib_, Z_NO_FLUSH);
    if (result == Z_STREAM_END) {
      zlibDone_ = true;
    } else if (result != Z_OK) {
      zlibDone_ = true;
      // Other errors end the inflating too, but leave wrongAdler_ false.
      wrongAdler_ = result == Z_DATA_ERROR && zlib_.msg != nullptr && std::strcmp(zlib_.msg, kWrongAdler) == 0;
    }
  }
}

void PngEndFinder::EndChunk() {
  state_ = type_ == "IEND" ? State::kEnded : State::kLength;
  count_ = 0;
  length_ = 0;
}

}  // namespace quodlogo
