#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "quodlogo/image_formats.h"
#include "quodlogo/logo_conversion.h"

namespace quodlogo {

// A file of a few bytes can declare any size; a logo needs at most 200 x
// 700 dots. Larger images are refused as soon as their size is known,
// before they are decoded.
inline constexpr double kMostPixels = 50e6;

// What decoding an image may take: the memory beyond what the program had
// before, and processor seconds. The loader refuses an image whose pixels
// alone would need more memory as soon as it knows the size; the hard
// bounds are kept by the decoding process (see DecodeBounded).
struct DecodeLimits {
  std::uint64_t memoryBytes = std::uint64_t{1} << 30;
  int seconds = 20;
};

// "1 GiB", "300 MiB".
std::string MemoryText(std::uint64_t bytes);
// Whether a library's message or a sanitizer's report says that memory
// ran out.
bool SaysOutOfMemory(std::string_view text);
// "the image needs more than 1 GiB to decode"
std::string MemoryRefusal(const DecodeLimits& limits);

// Where the image's bytes come from: a file descriptor (its size when it is
// a regular file, -1 for a pipe) or bytes in memory.
struct ImageInput {
  int fd = -1;
  std::string_view bytes;  // when fd < 0
  long long size = -1;
};

struct DecodeRequest {
  DecodeLimits limits;
  // The fewest pixels across and down wanted of an image of the size given
  // (see NeededPixels); a loader that can decode a smaller copy of the
  // image (JPEG's, by halves) decodes no smaller. None: the whole image.
  std::function<void(int width, int height, int& neededWidth, int& neededHeight)> needed;
};

// Takes the decoded image: its size and resolution first, then its rows
// from the top, width lightness values each. False stops the decoding.
class GreySink {
 public:
  virtual ~GreySink() = default;
  virtual bool Begin(int width, int height, double xDpi, double yDpi) = 0;
  virtual bool Row(const std::uint8_t* lightness) = 0;
};

// Decodes an image with the system's image libraries: libpng for PNG,
// gdk-pixbuf for JPEG, GIF, BMP, TIFF, the netpbm formats and the rest of
// its loaders, librsvg for SVG (drawn with cairo). The format is told by the first
// bytes (see FormatOf); a photograph that its camera stored on its side is
// turned upright; an image cut short is refused in every format. The
// resolution is kept where the file gives one (and for an SVG sized in
// inches, centimetres, millimetres, points or picas).
class ImageDecoder {
 public:
  ImageDecoder(const ImageInput& input, const DecodeRequest& request);
  ~ImageDecoder();
  ImageDecoder(const ImageDecoder&) = delete;
  ImageDecoder& operator=(const ImageDecoder&) = delete;

  // Reads the first bytes and tells the format; false with the reason.
  bool Identify(std::string& reason);
  ImageKind Kind() const;
  // Decodes the rest into sink; false with the reason (the library's own
  // words where it gives them).
  bool Decode(GreySink& sink, std::string& reason);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The whole decoding of bytes in memory, in this process: the early
// refusals hold, the hard bounds do not.
bool LoadImage(std::string_view bytes, GreyImage& image, std::string& reason);

}  // namespace quodlogo
