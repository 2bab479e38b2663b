#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "quodlogo/image_loading.h"
#include "quodlogo/logo_images.h"

namespace {

using Samples = std::vector<std::vector<std::uint16_t>>;  // each row's samples, pixel by pixel

struct Layout {
  int colourType = 0;  // 0 grey, 2 RGB, 3 palette, 4 grey and alpha, 6 RGBA
  int depth = 8;
  bool interlaced = false;
  int channels = 1;
};

// The bytes of one row of pixels x0, x0 + step, ... packed at the depth,
// after its filter byte (none).
std::string PackedRow(const Layout& layout, const std::vector<std::uint16_t>& row, int x0, int step) {
  std::string bytes(1, '\0');
  int bits = 0;
  unsigned accumulator = 0;
  for (std::size_t i = static_cast<std::size_t>(x0) * layout.channels; i < row.size();
       i += static_cast<std::size_t>(step) * layout.channels) {
    for (int c = 0; c < layout.channels; ++c) {
      const std::uint16_t sample = row[i + static_cast<std::size_t>(c)];
      if (layout.depth == 16) {
        bytes += char(sample >> 8);
        bytes += char(sample & 0xff);
      } else {
        accumulator = (accumulator << layout.depth) | sample;
        bits += layout.depth;
        if (bits == 8) {
          bytes += char(accumulator);
          accumulator = 0;
          bits = 0;
        }
      }
    }
  }
  if (bits > 0) bytes += char(accumulator << (8 - bits));
  return bytes;
}

// The image data before compression: the rows, or the rows of each of the
// seven interlacing passes that holds pixels.
std::string RawRows(const Layout& layout, const Samples& rows) {
  struct Pass {
    int x0, y0, dx, dy;
  };
  const std::vector<Pass> passes = layout.interlaced
                                       ? std::vector<Pass>{{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                                           {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}}
                                       : std::vector<Pass>{{0, 0, 1, 1}};
  const int width = static_cast<int>(rows[0].size()) / layout.channels;
  std::string raw;
  for (const Pass& pass : passes) {
    if (pass.x0 >= width) continue;
    for (std::size_t y = static_cast<std::size_t>(pass.y0); y < rows.size(); y += static_cast<std::size_t>(pass.dy)) {
      raw += PackedRow(layout, rows[y], pass.x0, pass.dx);
    }
  }
  return raw;
}

std::string Compressed(const std::string& raw) {
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  std::string out(size, '\0');
  compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
           static_cast<uLong>(raw.size()));
  out.resize(size);
  return out;
}

// A PNG of the layout and samples, with the chunks given (PLTE, tRNS)
// before its image data.
std::string Png(const Layout& layout, const Samples& rows, const std::string& extraChunks = "") {
  const auto width = static_cast<std::uint32_t>(rows[0].size() / static_cast<std::size_t>(layout.channels));
  const std::string header = logo_test::BigEndian32(width) +
                             logo_test::BigEndian32(static_cast<std::uint32_t>(rows.size())) + char(layout.depth) +
                             char(layout.colourType) + '\0' + '\0' + char(layout.interlaced ? 1 : 0);
  return std::string("\x89PNG\r\n\x1a\n") + logo_test::PngChunk("IHDR", header) + extraChunks +
         logo_test::PngChunk("IDAT", Compressed(RawRows(layout, rows))) + logo_test::PngChunk("IEND", "");
}

// Every depth, colour type and interlacing comes out as the lightness of its
// pixels over white: 16-bit samples by their high byte, colours by their
// luma, transparency (alpha or tRNS) laid over white.
TEST(PngLayouts, EveryLayoutGivesTheLightnessOfItsPixelsOverWhite) {
  const Layout grey8{0, 8, false, 1}, grey1{0, 1, false, 1}, grey16{0, 16, false, 1}, rgb8{2, 8, false, 3};
  const Layout palette8{3, 8, false, 1}, palette4{3, 4, true, 1}, greyAlpha8{4, 8, false, 2};
  const Layout rgba16{6, 16, false, 4}, rgba8Interlaced{6, 8, true, 4}, grey8Interlaced{0, 8, true, 1};
  const Samples greys = {{0, 128, 255}, {255, 64, 0}};
  // Black, white and red, the black transparent and the red half so.
  const std::string palette = logo_test::PngChunk("PLTE", std::string("\0\0\0\xff\xff\xff\xff\0\0", 9));
  const std::string paletteAlpha = logo_test::PngChunk("tRNS", std::string("\0\xff\x80", 3));
  struct Case {
    const char* what;
    std::string png;
    std::vector<std::uint8_t> lightness;
  };
  const Case cases[] = {
      {"8-bit grey", Png(grey8, greys), {0, 128, 255, 255, 64, 0}},
      {"1-bit grey", Png(grey1, {{0, 1, 0}, {1, 1, 0}}), {0, 255, 0, 255, 255, 0}},
      {"16-bit grey", Png(grey16, {{0, 0x80ff, 0xffff}, {0x40ff, 0, 0xff00}}), {0, 128, 255, 64, 0, 255}},
      {"grey with a transparent value",
       Png(grey8, greys, logo_test::PngChunk("tRNS", std::string("\0\0", 2))),
       {255, 128, 255, 255, 64, 255}},
      {"RGB",
       Png(rgb8, {{255, 0, 0, 0, 255, 0, 0, 0, 255}, {0, 0, 0, 255, 255, 255, 128, 128, 128}}),
       {76, 150, 29, 0, 255, 128}},
      {"palette with transparency",
       Png(palette8, {{0, 1, 2}, {2, 1, 0}}, palette + paletteAlpha),
       {255, 255, 165, 165, 255, 255}},
      {"4-bit palette, interlaced", Png(palette4, {{1, 0, 1}, {0, 1, 2}}, palette), {255, 0, 255, 0, 255, 76}},
      {"grey and alpha",
       Png(greyAlpha8, {{0, 0, 0, 255, 0, 128}, {255, 0, 64, 255, 255, 255}}),
       {255, 0, 127, 255, 64, 255}},
      {"16-bit RGBA",
       Png(rgba16, {{0xffff, 0, 0, 0xffff, 0, 0, 0, 0, 0, 0, 0, 0xffff},
                    {0xffff, 0xffff, 0xffff, 0xffff, 0, 0, 0, 0x8000, 0x8000, 0x8000, 0x8000, 0xffff}}),
       {76, 255, 0, 255, 127, 128}},
      {"RGBA, interlaced",
       Png(rgba8Interlaced,
           {{0, 0, 0, 255, 255, 0, 0, 255, 0, 0, 0, 0}, {0, 255, 0, 255, 0, 0, 255, 255, 9, 9, 9, 255}}),
       {0, 76, 255, 150, 29, 9}},
      {"grey, interlaced", Png(grey8Interlaced, greys), {0, 128, 255, 255, 64, 0}},
  };
  for (const Case& c : cases) {
    quodlogo::GreyImage image;
    std::string reason;
    ASSERT_TRUE(quodlogo::LoadImage(c.png, image, reason)) << c.what << ": " << reason;
    EXPECT_EQ(image.width, 3) << c.what;
    EXPECT_EQ(image.height, 2) << c.what;
    EXPECT_EQ(image.lightness, c.lightness) << c.what;
  }
}

// A file that ends before its image data begins, and one cut inside its
// rows, are refused as they always were.
TEST(PngLayouts, AFileCutShortIsRefusedWhereverItEnds) {
  const std::string png = Png({0, 8, true, 1}, {{0, 128, 255}, {255, 64, 0}});
  const std::size_t imageData = png.find("IDAT");
  struct Case {
    std::size_t size;
    const char* reason;
  };
  const Case cases[] = {
      {8, "Premature end-of-file encountered"},
      {imageData - 4, "Premature end-of-file encountered"},
      {imageData + 12, "the image ends early: the file is cut short"},
      {png.size() - 1, "the image ends early: the file is cut short"},
  };
  for (const Case& c : cases) {
    quodlogo::GreyImage image;
    std::string reason;
    EXPECT_FALSE(quodlogo::LoadImage(png.substr(0, c.size), image, reason)) << c.size;
    EXPECT_EQ(reason, c.reason) << c.size;
  }
}

}  // namespace
