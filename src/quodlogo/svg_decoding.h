#pragma once
#include <string>

#include "quodlogo/image_loading.h"

namespace quodlogo {

// Draws an SVG (or a gzipped one) with librsvg into a cairo surface at the
// size its width, height and viewBox give, and sends its pixels over white
// to sink. An image inside it (a data: URL) that is too large is refused
// before it is decoded.
bool DecodeDrawing(std::string bytes, const DecodeRequest& request, GreySink& sink, std::string& reason);

}  // namespace quodlogo
