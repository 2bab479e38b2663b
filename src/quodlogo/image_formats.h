#pragma once
#include <cstddef>
#include <string_view>

namespace quodlogo {

// How an image file is decoded: as a raster image (by libpng for a PNG, by
// one of gdk-pixbuf's loaders otherwise), or drawn by librsvg.
enum class ImageKind { kUnknown, kRaster, kDrawing };

struct ImageFormat {
  ImageKind kind = ImageKind::kUnknown;
  // gdk-pixbuf's name of the loader for the signature found ("png" is
  // decoded with libpng); null when no signature matched and gdk-pixbuf is
  // left to tell.
  const char* loader = nullptr;
};

// The bytes a signature needs at most.
inline constexpr std::size_t kSignatureBytes = 8;

// The format by the file's first bytes: a signature first (so that a PNG
// whose text holds "<svg" is a PNG), an SVG only for a file that starts as
// XML (or is gzipped, as .svgz files are), and otherwise a raster image for
// gdk-pixbuf to recognise. head holds the file's first bytes after any
// leading blanks and byte-order mark (at least kSignatureBytes of them, or
// the whole file).
ImageFormat FormatOf(std::string_view head);

// True for the blanks XML allows before its first markup.
bool IsXmlBlank(char c);

}  // namespace quodlogo
