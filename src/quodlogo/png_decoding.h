#pragma once
#include <string>

#include "quodlogo/image_loading.h"
#include "quodlogo/raster_decoding.h"

namespace quodlogo {

// Decodes a PNG with libpng, fed piece by piece: an image too large is
// refused as soon as its header is read, before its rows are decoded; one
// cut short or whose image data fails its checksum is refused; its pixels
// go over white to sink, with its resolution where it gives one. (libpng
// alone takes a fraction of the memory that gdk-pixbuf and the GLib behind
// it take to load, which is most of what a small logo costs.)
bool DecodePng(const ReadChunk& read, const DecodeRequest& request, GreySink& sink, std::string& reason);

}  // namespace quodlogo
