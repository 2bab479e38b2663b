#pragma once
// What the raster and the SVG decoders share.
#include <cstdint>
#include <memory>
#include <string>

#include "quodlogo/pixbuf_library.h"

namespace quodlogo {

// Holds one reference to a GObject (loader, handle, pixbuf), given back
// with the library's g_object_unref.
using ObjectPtr = std::unique_ptr<void, decltype(&::g_object_unref)>;

// The library's message (or otherwise, without one) as one line, the
// error freed: some libraries end theirs with a line break.
std::string TakeMessage(const PixbufLibrary& pixbuf, GError* error, const char* otherwise);

// A lightness rounded to a grey value, 0 to 255.
std::uint8_t Grey(double lightness);
// The lightness of a colour (Rec. 601 weights).
double Luma(double r, double g, double b);

// "the image is 60000 x 60000 pixels, more than 50 million"
std::string TooManyPixels(const char* what, int width, int height);

}  // namespace quodlogo
