#pragma once
#include <functional>
#include <string>

#include "quodlogo/image_loading.h"
#include "quodlogo/logo_conversion.h"

namespace quodlogo {

// What the decoding process does: tells the kind of the image as soon as it
// is known (tellKind, false when the parent is gone), then decodes it into
// the sink; false with the reason.
using Decoding =
    std::function<bool(const ImageInput& input, const DecodeRequest& request,
                       const std::function<bool(ImageKind)>& tellKind, GreySink& sink, std::string& reason)>;

// The image's own decoding (ImageDecoder).
bool DecodeImage(const ImageInput& input, const DecodeRequest& request, const std::function<bool(ImageKind)>& tellKind,
                 GreySink& sink, std::string& reason);

// Decodes the image in a process of its own, under hard bounds that hold
// whatever the libraries do: its data may grow by at most the memory limit
// (RLIMIT_DATA, counted from what it holds when it starts, so that the
// address space a sanitizer reserves beforehand does not count, nor what the
// libraries it opens take to load, see LoadOutsideTheBound) and it may
// use at most the processor seconds of the limit (RLIMIT_CPU). The grey
// pixels come back through a pipe. False with the reason: the decoder's
// own, or "the image needs more than 1 GiB to decode", "the drawing takes
// more than 20 s" when it went past a bound. The process dies with the
// program and holds none of its files; what it writes to its standard
// error beyond 64 KiB is cut.
bool DecodeBounded(const ImageInput& input, const DecodeRequest& request, GreyImage& image, std::string& reason,
                   const Decoding& decoding = DecodeImage);

// Runs load, the opening of a library in the decoding process, with the
// process's memory bound widened to its hard limit, then narrows it again
// by what the loading took: a library's own code and data are the
// program's, not the image's. Without a bound it only runs load.
bool LoadOutsideTheBound(const std::function<bool()>& load);

// "the drawing takes more than 20 s", "the decoding takes more than 20 s"
std::string TimeRefusal(ImageKind kind, const DecodeLimits& limits);

}  // namespace quodlogo
