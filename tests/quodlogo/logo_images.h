#pragma once
// Images for the quodlogo tests, made by the tests themselves: netpbm
// files written byte by byte, and the other formats saved by gdk-pixbuf
// and netpbm's converters.
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace logo_test {

// Art: '#' black, '.' white, '-' black but fully transparent.
using Art = std::vector<std::string>;

inline std::string Pbm(const Art& art) {
  std::string out = "P1\n" + std::to_string(art[0].size()) + " " + std::to_string(art.size()) + "\n";
  for (const std::string& row : art) {
    for (char c : row) out += c == '#' ? "1 " : "0 ";
    out += "\n";
  }
  return out;
}

// A binary grey map of the given lightness per pixel, row by row.
inline std::string Pgm(int width, int height, const std::vector<std::uint8_t>& grey) {
  return "P5\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n" +
         std::string(grey.begin(), grey.end());
}

inline std::uint32_t Crc32(const std::string& bytes) {
  std::uint32_t crc = 0xffffffffu;
  for (unsigned char byte : bytes) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

inline std::string BigEndian32(std::uint32_t value) {
  return {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
}

// A PNG chunk of the type and data, with its length and checksum.
inline std::string PngChunk(const std::string& type, const std::string& data) {
  return BigEndian32(static_cast<std::uint32_t>(data.size())) + type + data + BigEndian32(Crc32(type + data));
}

// The art as pixels; without alpha a transparent pixel is white.
inline GdkPixbuf* ArtPixbuf(const Art& art, bool alpha) {
  const int w = static_cast<int>(art[0].size()), h = static_cast<int>(art.size());
  const int channels = alpha ? 4 : 3;
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, alpha, 8, w, h);
  guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      guchar* p = pixels + y * stride + x * channels;
      const char c = art[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
      const guchar v = c == '#' || (alpha && c == '-') ? 0 : 255;
      p[0] = p[1] = p[2] = v;
      if (alpha) p[3] = c == '-' ? 0 : 255;
    }
  }
  return pixbuf;
}

// The art saved by gdk-pixbuf as "png", "jpeg", "bmp" or "tiff"; the keys and
// values are the saver's options (such as "x-dpi", "300").
inline std::string Saved(const Art& art, const char* type, const std::vector<std::string>& options = {}) {
  // JPEG and BMP have no transparency.
  const std::string format = type;
  GdkPixbuf* pixbuf = ArtPixbuf(art, format != "jpeg" && format != "bmp");
  std::vector<char*> keys, values;
  for (std::size_t i = 0; i + 1 < options.size(); i += 2) {
    keys.push_back(const_cast<char*>(options[i].c_str()));
    values.push_back(const_cast<char*>(options[i + 1].c_str()));
  }
  keys.push_back(nullptr);
  values.push_back(nullptr);
  gchar* buffer = nullptr;
  gsize size = 0;
  GError* error = nullptr;
  const bool ok = gdk_pixbuf_save_to_bufferv(pixbuf, &buffer, &size, type, keys.data(), values.data(), &error);
  g_object_unref(pixbuf);
  std::string bytes = ok ? std::string(buffer, size) : std::string();
  g_free(buffer);
  if (error != nullptr) g_error_free(error);
  return bytes;
}

// The art as a GIF, through netpbm's converter.
inline std::string Gif(const testing_support::TempDir& dir, const Art& art) {
  dir.Write("art.pbm", Pbm(art));
  const std::string command = "pamtogif < '" + dir.File("art.pbm") + "' > '" + dir.File("art.gif") + "' 2>/dev/null";
  return std::system(command.c_str()) == 0 ? dir.Read("art.gif") : std::string();
}

// The art as an SVG of one-pixel squares, width and height in pixels.
inline std::string Svg(const Art& art) {
  std::string out = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(art[0].size()) +
                    "\" height=\"" + std::to_string(art.size()) + "\">\n";
  for (std::size_t y = 0; y < art.size(); ++y) {
    for (std::size_t x = 0; x < art[y].size(); ++x) {
      if (art[y][x] == '#') {
        out += "<rect x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\" width=\"1\" height=\"1\"/>\n";
      }
    }
  }
  return out + "</svg>\n";
}

}  // namespace logo_test
