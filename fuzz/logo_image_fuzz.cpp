// An image through quodlogo's conversion: whatever the bytes and the size
// asked for, no crash, and a logo that is made keeps the size rules: 1 to
// 200 dots across, the rows of whole bands (or exactly those of --dots),
// at most 100 bands, and a pattern of those lines, "#" and blanks only,
// no trailing blank, each ended by CR LF.
//
// Input: four bytes of options, then the image file. Bytes that no loader
// takes are converted as a grey image of their own.
#include <string>

#include "fuzz/fuzz_check.h"
#include "quodlogo/image_loading.h"
#include "quodlogo/logo_conversion.h"

namespace {

quodlogo::ConversionOptions OptionsFrom(fuzz::InputReader& input) {
  const std::uint8_t mode = input.Byte(), a = input.Byte(), b = input.Byte(), flags = input.Byte();
  quodlogo::ConversionOptions options;
  switch (mode % 4) {
    case 1:
      options.size.width = a;
      break;
    case 2:
      options.size.bands = b % 128;
      break;
    case 3:
      options.size.dots = quodlogo::SizeRequest::Dots{a, b * 3};
      break;
    default:
      break;
  }
  if (flags & 1) options.threshold = mode;
  options.dither = (flags & 2) != 0;
  options.invert = (flags & 4) != 0;
  return options;
}

quodlogo::GreyImage RawGrey(std::string_view bytes) {
  quodlogo::GreyImage image;
  if (bytes.empty()) return image;
  image.width = 1 + static_cast<unsigned char>(bytes[0]) % 64;
  image.height = static_cast<int>((bytes.size() - 1) / static_cast<std::size_t>(image.width));
  for (std::size_t i = 0; i < static_cast<std::size_t>(image.width * image.height); ++i) {
    image.lightness.push_back(static_cast<unsigned char>(bytes[1 + i]));
  }
  return image;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::InputReader input(data, size);
  const quodlogo::ConversionOptions options = OptionsFrom(input);
  quodlogo::GreyImage image;
  std::string reason;
  if (!quodlogo::LoadImage(input.Rest(), image, reason)) image = RawGrey(input.Rest());
  quodlogo::Logo logo;
  if (!quodlogo::ConvertImage(image, options, logo, reason)) {
    FUZZ_CHECK(!reason.empty());
    return 0;
  }
  const quodlogo::DotGrid& grid = logo.grid;
  FUZZ_CHECK(grid.width >= 1 && grid.width <= quodlogo::kMostDotsAcross);
  FUZZ_CHECK(grid.imageRows >= 1 && grid.imageRows <= grid.rows && grid.rows <= quodlogo::kMostRows);
  if (options.size.dots) {
    FUZZ_CHECK(grid.width == options.size.dots->width && grid.rows == options.size.dots->height);
  } else {
    FUZZ_CHECK(grid.rows % quodlogo::kBandRows == 0 && grid.rows - grid.imageRows < quodlogo::kBandRows);
  }
  if (options.size.width) FUZZ_CHECK(grid.width == *options.size.width);
  if (options.size.bands) FUZZ_CHECK(grid.rows == *options.size.bands * quodlogo::kBandRows);
  FUZZ_CHECK(logo.threshold >= 0 && logo.threshold <= 256);
  const std::string text = quodlogo::PatternText(logo, false);
  int lines = 0;
  for (std::size_t start = 0; start < text.size(); ++lines) {
    const std::size_t end = text.find("\r\n", start);
    FUZZ_CHECK(end != std::string::npos);
    const std::string_view line = std::string_view(text).substr(start, end - start);
    FUZZ_CHECK(line.size() <= static_cast<std::size_t>(grid.width));
    FUZZ_CHECK(line.find_first_not_of("# ") == std::string_view::npos);
    FUZZ_CHECK(line.empty() || line.back() == '#');
    start = end + 2;
  }
  FUZZ_CHECK(lines == grid.rows);
  return 0;
}
