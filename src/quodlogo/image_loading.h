#pragma once
#include <string>
#include <string_view>

#include "quodlogo/logo_conversion.h"

namespace quodlogo {

// Decodes an image file's bytes with the system's image libraries:
// gdk-pixbuf for PNG, JPEG, GIF, BMP, TIFF, the netpbm formats and the
// rest of its loaders, librsvg for SVG (drawn with cairo). The resolution
// is kept where the file gives one (and for an SVG sized in inches,
// centimetres, millimetres, points or picas). False with the library's
// reason.
bool LoadImage(std::string_view bytes, GreyImage& image, std::string& reason);

}  // namespace quodlogo
