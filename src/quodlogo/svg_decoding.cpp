#include "quodlogo/svg_decoding.h"

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "platform/shared_library.h"
#include "quodlogo/bounded_decoding.h"
#include "quodlogo/decoder_parts.h"
#include "quodlogo/pixbuf_library.h"

namespace quodlogo {
namespace {

// An SVG is drawn at a whole multiple of its own size, about four pixels a
// dot of the widest logo, so that the averaging over each dot sees its
// edges; never more pixels than this across or down.
constexpr double kSvgRenderWidth = 4.0 * kMostDotsAcross;
constexpr double kSvgMostPixels = 4000;
// A drawing that gives neither its size nor a viewBox is drawn as a web
// page draws one: 300 x 150 pixels.
constexpr double kSvgDefaultWidth = 300;
constexpr double kSvgDefaultHeight = 150;
constexpr double kCssPixelsPerInch = 96;

// librsvg and the cairo it draws with, opened in the decoding process when
// a drawing is to be drawn: a program started for a raster image never
// loads them and the thirty libraries behind them (fonts, text layout,
// XML), which cost more than decoding a small image.
class DrawingLibrary {
 public:
  bool Open(std::string& reason) {
    // librsvg's interface of version 2, which brings cairo with it.
    const bool found =
        library_.Open("librsvg-2.so.2", reason) && library_.Find(newHandle, "rsvg_handle_new_from_data", reason) &&
        library_.Find(intrinsicDimensions, "rsvg_handle_get_intrinsic_dimensions", reason) &&
        library_.Find(renderDocument, "rsvg_handle_render_document", reason) &&
        library_.Find(createSurface, "cairo_image_surface_create", reason) &&
        library_.Find(surfaceStatus, "cairo_surface_status", reason) &&
        library_.Find(flushSurface, "cairo_surface_flush", reason) &&
        library_.Find(destroySurface, "cairo_surface_destroy", reason) &&
        library_.Find(surfaceWidth, "cairo_image_surface_get_width", reason) &&
        library_.Find(surfaceHeight, "cairo_image_surface_get_height", reason) &&
        library_.Find(surfaceStride, "cairo_image_surface_get_stride", reason) &&
        library_.Find(surfaceData, "cairo_image_surface_get_data", reason) &&
        library_.Find(createContext, "cairo_create", reason) && library_.Find(destroyContext, "cairo_destroy", reason);
    if (!found) reason = "SVG images cannot be drawn: " + reason;
    return found;
  }

  decltype(&rsvg_handle_new_from_data) newHandle = nullptr;
  decltype(&rsvg_handle_get_intrinsic_dimensions) intrinsicDimensions = nullptr;
  decltype(&rsvg_handle_render_document) renderDocument = nullptr;
  decltype(&cairo_image_surface_create) createSurface = nullptr;
  decltype(&cairo_surface_status) surfaceStatus = nullptr;
  decltype(&cairo_surface_flush) flushSurface = nullptr;
  decltype(&cairo_surface_destroy) destroySurface = nullptr;
  decltype(&cairo_image_surface_get_width) surfaceWidth = nullptr;
  decltype(&cairo_image_surface_get_height) surfaceHeight = nullptr;
  decltype(&cairo_image_surface_get_stride) surfaceStride = nullptr;
  decltype(&cairo_image_surface_get_data) surfaceData = nullptr;
  decltype(&cairo_create) createContext = nullptr;
  decltype(&cairo_destroy) destroyContext = nullptr;

 private:
  platform::SharedLibrary library_;
};

double Inches(const RsvgLength& length) {
  switch (length.unit) {
    case RSVG_UNIT_IN:
      return length.length;
    case RSVG_UNIT_CM:
      return length.length / 2.54;
    case RSVG_UNIT_MM:
      return length.length / 25.4;
    case RSVG_UNIT_PT:
      return length.length / 72;
    case RSVG_UNIT_PC:
      return length.length / 6;
    default:
      return 0;
  }
}

// One side of a drawing as the file gives it: in inches (a physical size),
// in pixels, or not at all (missing, or a percentage, which has nothing to
// be a share of).
struct SvgSide {
  double inches = 0;
  double pixels = 0;
  bool Given() const { return inches > 0 || pixels > 0; }
};

SvgSide SideOf(gboolean given, const RsvgLength& length) {
  if (!given || length.length <= 0) return {};
  if (Inches(length) > 0) return {Inches(length), 0};
  if (length.unit == RSVG_UNIT_PX) return {0, length.length};
  return {};
}

// The missing side from the given one in the box's proportions.
SvgSide Proportional(const SvgSide& given, double ratio) { return {given.inches * ratio, given.pixels * ratio}; }

// The pixel size to draw an SVG at and its resolution (0 when the file
// gives none). A side that is missing follows the other in the viewBox's
// proportions, or is that of a web page's default of 300 x 150. A physical
// size is drawn at four pixels a dot of the band grid (a side in pixels
// beside it counts 96 to the inch); one in pixels at a whole multiple; a
// drawing of no size but a viewBox as wide as the widest logo needs, in
// the box's shape.
bool SvgRenderSize(const DrawingLibrary& library, RsvgHandle* svg, double& width, double& height, double& dpi,
                   std::string& reason) {
  gboolean hasWidth = FALSE, hasHeight = FALSE, hasViewBox = FALSE;
  RsvgLength w{}, h{};
  RsvgRectangle viewBox{};
  library.intrinsicDimensions(svg, &hasWidth, &w, &hasHeight, &h, &hasViewBox, &viewBox);
  dpi = 0;
  const bool noArea = (hasWidth && w.length <= 0) || (hasHeight && h.length <= 0) ||
                      (hasViewBox && (viewBox.width <= 0 || viewBox.height <= 0));
  if (noArea) {
    reason = "the image has no pixels";
    return false;
  }
  SvgSide across = SideOf(hasWidth, w), down = SideOf(hasHeight, h);
  if (!across.Given() && !down.Given() && hasViewBox) {
    width = kSvgRenderWidth;
    height = kSvgRenderWidth * viewBox.height / viewBox.width;
  } else {
    if (!across.Given())
      across = hasViewBox && down.Given() ? Proportional(down, viewBox.width / viewBox.height)
                                          : SvgSide{0, kSvgDefaultWidth};
    if (!down.Given())
      down = hasViewBox ? Proportional(across, viewBox.height / viewBox.width) : SvgSide{0, kSvgDefaultHeight};
    if (across.inches > 0 || down.inches > 0) {
      dpi = 4.0 * kDotsPerInchAcross;
      width = (across.inches > 0 ? across.inches : across.pixels / kCssPixelsPerInch) * dpi;
      height = (down.inches > 0 ? down.inches : down.pixels / kCssPixelsPerInch) * dpi;
    } else {
      const double factor = std::max(1.0, std::round(kSvgRenderWidth / across.pixels));
      width = across.pixels * factor;
      height = down.pixels * factor;
    }
  }
  const double shrink = std::min(1.0, kSvgMostPixels / std::max(width, height));
  width = std::max(1.0, std::round(width * shrink));
  height = std::max(1.0, std::round(height * shrink));
  dpi *= shrink;
  return true;
}

// The images inside a drawing (data: URLs) are decoded by gdk-pixbuf's
// loaders within librsvg, which skips one that fails without a word; so
// each is looked at as its loader learns its size, refused before it is
// decoded when it is too large, and the drawing refused after it.
struct EmbeddedWatch {
  const PixbufLibrary* lib = nullptr;
  const DecodeLimits* limits = nullptr;
  double bytes = 0;  // what the drawing's own surfaces and the images need
  std::string refusal;
};

gboolean OnEmbeddedSize(GSignalInvocationHint*, guint count, const GValue* values, gpointer data) {
  auto& watch = *static_cast<EmbeddedWatch*>(data);
  if (count < 3) return TRUE;
  const PixbufLibrary& lib = *watch.lib;
  // The signal is a loader's, so the object is one.
  auto* loader = static_cast<GdkPixbufLoader*>(lib.g_value_get_object(&values[0]));
  const int width = lib.g_value_get_int(&values[1]), height = lib.g_value_get_int(&values[2]);
  const double pixels = double(width) * height;
  // The loader's pixels and librsvg's copy of them for cairo.
  watch.bytes += pixels * 8;
  std::string refusal;
  if (pixels > kMostPixels) {
    refusal = TooManyPixels("an image inside the drawing", width, height);
  } else if (watch.bytes > double(watch.limits->memoryBytes)) {
    refusal = MemoryRefusal(*watch.limits);
  }
  if (!refusal.empty()) {
    if (watch.refusal.empty()) watch.refusal = refusal;
    lib.gdk_pixbuf_loader_set_size(loader, 0, 0);
  }
  return TRUE;
}

// Watches every image loader's size while it lives.
class EmbeddedImageHook {
 public:
  explicit EmbeddedImageHook(EmbeddedWatch& watch) : lib_(*watch.lib) {
    const GType loaderType = lib_.gdk_pixbuf_loader_get_type();
    class_ = lib_.g_type_class_ref(loaderType);
    signal_ = lib_.g_signal_lookup("size-prepared", loaderType);
    hook_ = lib_.g_signal_add_emission_hook(signal_, 0, OnEmbeddedSize, &watch, nullptr);
  }
  ~EmbeddedImageHook() {
    lib_.g_signal_remove_emission_hook(signal_, hook_);
    lib_.g_type_class_unref(class_);
  }
  EmbeddedImageHook(const EmbeddedImageHook&) = delete;
  EmbeddedImageHook& operator=(const EmbeddedImageHook&) = delete;

 private:
  const PixbufLibrary& lib_;
  gpointer class_ = nullptr;
  guint signal_ = 0;
  gulong hook_ = 0;
};

bool SendSurface(const DrawingLibrary& library, cairo_surface_t* surface, double dpi, GreySink& sink) {
  const int w = library.surfaceWidth(surface), h = library.surfaceHeight(surface);
  if (!sink.Begin(w, h, dpi, dpi)) return false;
  const unsigned char* data = library.surfaceData(surface);
  const std::size_t stride = static_cast<std::size_t>(library.surfaceStride(surface));
  std::vector<std::uint8_t> grey(static_cast<std::size_t>(w));
  for (int y = 0; y < h; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::size_t>(y) * stride);
    for (int x = 0; x < w; ++x) {
      // Premultiplied: over white, the colour plus the white that shows
      // through.
      const std::uint32_t p = row[x];
      const double a = p >> 24, r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
      grey[static_cast<std::size_t>(x)] = Grey(Luma(r, g, b) + (255 - a));
    }
    if (!sink.Row(grey.data())) return false;
  }
  return true;
}

}  // namespace

bool DecodeDrawing(std::string bytes, const DecodeRequest& request, GreySink& sink, std::string& reason) {
  PixbufLibrary pixbuf;
  DrawingLibrary library;
  if (!LoadOutsideTheBound([&] { return OpenPixbuf(pixbuf, reason) && library.Open(reason); })) {
    if (SaysOutOfMemory(reason)) reason = MemoryRefusal(request.limits);
    return false;
  }
  EmbeddedWatch watch{&pixbuf, &request.limits, 0, {}};
  const EmbeddedImageHook hook(watch);
  GError* error = nullptr;
  // Made from memory without a base address, the SVG cannot pull in other
  // files.
  RsvgHandle* handle = library.newHandle(reinterpret_cast<const guint8*>(bytes.data()), bytes.size(), &error);
  if (handle == nullptr) {
    reason = TakeMessage(pixbuf, error, "not an SVG image");
    return false;
  }
  const ObjectPtr owner(handle, pixbuf.g_object_unref);
  bytes = std::string();
  double width = 0, height = 0, dpi = 0;
  if (!SvgRenderSize(library, handle, width, height, dpi, reason)) return false;
  const int w = int(width), h = int(height);
  watch.bytes = width * height * 4;
  if (watch.bytes > double(request.limits.memoryBytes)) {
    reason = MemoryRefusal(request.limits);
    return false;
  }
  const std::unique_ptr<cairo_surface_t, decltype(library.destroySurface)> surface(
      library.createSurface(CAIRO_FORMAT_ARGB32, w, h), library.destroySurface);
  if (library.surfaceStatus(surface.get()) != CAIRO_STATUS_SUCCESS) {
    reason = MemoryRefusal(request.limits);
    return false;
  }
  cairo_t* cr = library.createContext(surface.get());
  const RsvgRectangle viewport{0, 0, width, height};
  const bool drawn = library.renderDocument(handle, cr, &viewport, &error) != FALSE;
  library.destroyContext(cr);
  if (!watch.refusal.empty()) {
    if (error != nullptr) pixbuf.g_error_free(error);
    reason = watch.refusal;
    return false;
  }
  if (!drawn) {
    reason = TakeMessage(pixbuf, error, "the SVG could not be drawn");
    if (SaysOutOfMemory(reason)) reason = MemoryRefusal(request.limits);
    return false;
  }
  library.flushSurface(surface.get());
  return SendSurface(library, surface.get(), dpi, sink);
}

}  // namespace quodlogo
