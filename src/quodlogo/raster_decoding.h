#pragma once
#include <cstddef>
#include <functional>
#include <string>

#include "quodlogo/image_loading.h"

namespace quodlogo {

// Reads up to size bytes of the image: 0 at its end, -1 with the reason.
using ReadChunk = std::function<long(char* data, std::size_t size, std::string& reason)>;

// Decodes a raster image with gdk-pixbuf's loader of the name (null: the
// one gdk-pixbuf recognises), fed piece by piece: an image too large is
// refused in the size callback, before the loader allocates; a JPEG is
// decoded smaller where request allows; one cut short is refused; the
// pixels go upright to sink.
bool DecodeRaster(const ReadChunk& read, const char* loader, const DecodeRequest& request, GreySink& sink,
                  std::string& reason);

}  // namespace quodlogo
