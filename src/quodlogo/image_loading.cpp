#include "quodlogo/image_loading.h"

#include <cairo.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

namespace quodlogo {
namespace {

// An SVG is drawn at a whole multiple of its own size, about four pixels a
// dot of the widest logo, so that the averaging over each dot sees its
// edges; never more pixels than this across or down.
constexpr double kSvgRenderWidth = 4.0 * kMostDotsAcross;
constexpr double kSvgMostPixels = 4000;
constexpr std::size_t kSvgSniffBytes = 4096;

// Holds one reference to a GObject (loader, handle, pixbuf).
struct UnrefObject {
  void operator()(void* object) const { g_object_unref(object); }
};
using ObjectPtr = std::unique_ptr<void, UnrefObject>;

std::string TakeMessage(GError* error, const char* otherwise) {
  std::string text = error != nullptr && error->message != nullptr ? error->message : otherwise;
  if (error != nullptr) g_error_free(error);
  return text;
}

float Luma(float r, float g, float b) { return 0.299f * r + 0.587f * g + 0.114f * b; }

bool LooksLikeSvg(std::string_view bytes) {
  if (bytes.size() >= 2 && bytes[0] == '\x1f' && bytes[1] == '\x8b') return true;  // gzipped SVG
  return bytes.substr(0, kSvgSniffBytes).find("<svg") != std::string_view::npos;
}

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

bool IsPixels(const RsvgLength& length) { return length.unit == RSVG_UNIT_PX; }

// The pixel size to draw an SVG at and its resolution (0 when the file
// gives none): a size in absolute units is drawn at four pixels a dot of
// the band grid, one in pixels at a whole multiple, one in neither (a
// percentage, or none) as wide as the widest logo needs, in the shape of
// its viewBox.
bool SvgRenderSize(RsvgHandle* svg, double& width, double& height, double& dpi, std::string& reason) {
  gboolean hasWidth = FALSE, hasHeight = FALSE, hasViewBox = FALSE;
  RsvgLength w{}, h{};
  RsvgRectangle viewBox{};
  rsvg_handle_get_intrinsic_dimensions(svg, &hasWidth, &w, &hasHeight, &h, &hasViewBox, &viewBox);
  dpi = 0;
  const bool noArea = (hasWidth && w.length <= 0) || (hasHeight && h.length <= 0) ||
                      (hasViewBox && (viewBox.width <= 0 || viewBox.height <= 0));
  if (noArea) {
    reason = "the image has no pixels";
    return false;
  }
  if (hasWidth && hasHeight && Inches(w) > 0 && Inches(h) > 0) {
    dpi = 4.0 * kDotsPerInchAcross;
    width = Inches(w) * dpi;
    height = Inches(h) * dpi;
  } else if (hasWidth && hasHeight && IsPixels(w) && IsPixels(h) && w.length > 0 && h.length > 0) {
    const double factor = std::max(1.0, std::round(kSvgRenderWidth / w.length));
    width = w.length * factor;
    height = h.length * factor;
  } else if (hasViewBox && viewBox.width > 0 && viewBox.height > 0) {
    width = kSvgRenderWidth;
    height = kSvgRenderWidth * viewBox.height / viewBox.width;
  } else {
    reason = "the SVG gives neither a size nor a viewBox";
    return false;
  }
  const double shrink = std::min(1.0, kSvgMostPixels / std::max(width, height));
  width = std::max(1.0, std::round(width * shrink));
  height = std::max(1.0, std::round(height * shrink));
  dpi *= shrink;
  return true;
}

bool LoadSvg(std::string_view bytes, GreyImage& image, std::string& reason) {
  GError* error = nullptr;
  // Made from memory without a base address, the SVG cannot pull in other
  // files.
  RsvgHandle* handle = rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(bytes.data()), bytes.size(), &error);
  if (handle == nullptr) {
    reason = TakeMessage(error, "not an SVG image");
    return false;
  }
  const ObjectPtr owner(handle);
  double width = 0, height = 0, dpi = 0;
  if (!SvgRenderSize(handle, width, height, dpi, reason)) return false;
  const int w = int(width), h = int(height);
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_t* cr = cairo_create(surface);
  const RsvgRectangle viewport{0, 0, width, height};
  const bool drawn = rsvg_handle_render_document(handle, cr, &viewport, &error) != FALSE;
  cairo_destroy(cr);
  if (!drawn) {
    cairo_surface_destroy(surface);
    reason = TakeMessage(error, "the SVG could not be drawn");
    return false;
  }
  cairo_surface_flush(surface);
  image = {w, h, std::vector<float>(static_cast<std::size_t>(w) * h), dpi, dpi};
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < h; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::size_t>(y) * stride);
    for (int x = 0; x < w; ++x) {
      // Premultiplied: over white, the colour plus the white that shows
      // through.
      const std::uint32_t p = row[x];
      const float a = float(p >> 24), r = float((p >> 16) & 255), g = float((p >> 8) & 255), b = float(p & 255);
      image.lightness[static_cast<std::size_t>(y) * w + x] = Luma(r, g, b) + (255 - a);
    }
  }
  cairo_surface_destroy(surface);
  return true;
}

double DpiOption(GdkPixbuf* pixbuf, const char* key) {
  const gchar* value = gdk_pixbuf_get_option(pixbuf, key);
  return value != nullptr ? std::atof(value) : 0;
}

// A file of a few bytes can declare any size; a logo needs at most 200 x
// 700 dots. Larger images are refused as soon as their size is known,
// before they are decoded.
constexpr double kMostPixels = 50e6;
constexpr std::size_t kWriteChunk = 64 * 1024;

// What the loader tells while it reads: the image's size, and how far down
// it has filled the image in. Every loader says so for each stretch of rows
// it decodes; a file cut short leaves the rest of the image blank, and some
// of them (PNG, JPEG, the netpbm formats) do not count that as an error.
struct LoadWatch {
  double pixels = 0;
  int width = 0, height = 0;
  bool rowsReported = false;
  int bottom = 0;
};

void NoteSize(GdkPixbufLoader*, gint width, gint height, gpointer data) {
  auto* watch = static_cast<LoadWatch*>(data);
  watch->width = width;
  watch->height = height;
  watch->pixels = double(width) * height;
}

std::string TooLarge(const LoadWatch& watch) {
  return "the image is " + std::to_string(watch.width) + " x " + std::to_string(watch.height) +
         " pixels, more than 50 million";
}

void NoteRows(GdkPixbufLoader*, gint, gint y, gint, gint height, gpointer data) {
  auto* watch = static_cast<LoadWatch*>(data);
  watch->rowsReported = true;
  watch->bottom = std::max(watch->bottom, y + height);
}

bool LoadRaster(std::string_view bytes, GreyImage& image, std::string& reason) {
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  const ObjectPtr loaderOwner(loader);
  LoadWatch watch;
  g_signal_connect(loader, "size-prepared", G_CALLBACK(NoteSize), &watch);
  g_signal_connect(loader, "area-updated", G_CALLBACK(NoteRows), &watch);
  GError* error = nullptr;
  for (std::size_t at = 0; at < bytes.size(); at += kWriteChunk) {
    const std::string_view chunk = bytes.substr(at, kWriteChunk);
    if (!gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(chunk.data()), chunk.size(), &error)) {
      gdk_pixbuf_loader_close(loader, nullptr);
      reason = TakeMessage(error, "not an image");
      return false;
    }
    if (watch.pixels > kMostPixels) {
      gdk_pixbuf_loader_close(loader, nullptr);
      reason = TooLarge(watch);
      return false;
    }
  }
  const bool closed = gdk_pixbuf_loader_close(loader, &error) != FALSE;
  // The loader keeps the first bytes until it knows the format, so a short
  // file's size is known only now.
  if (watch.pixels > kMostPixels) {
    if (error != nullptr) g_error_free(error);
    reason = TooLarge(watch);
    return false;
  }
  if (!closed) {
    reason = TakeMessage(error, "not an image");
    return false;
  }
  GdkPixbuf* loaded = gdk_pixbuf_loader_get_pixbuf(loader);
  if (loaded == nullptr) {
    reason = "not an image";
    return false;
  }
  if (watch.bottom < gdk_pixbuf_get_height(loaded)) {
    reason = "the image ends early: the file is cut short";
    return false;
  }
  // A photograph's camera may have stored it on its side.
  GdkPixbuf* pixbuf = gdk_pixbuf_apply_embedded_orientation(loaded);
  const ObjectPtr pixbufOwner(pixbuf);
  const int w = gdk_pixbuf_get_width(pixbuf), h = gdk_pixbuf_get_height(pixbuf);
  const int channels = gdk_pixbuf_get_n_channels(pixbuf);
  const bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
  if (gdk_pixbuf_get_bits_per_sample(pixbuf) != 8 || channels < 3) {
    reason = "an image layout the program does not know";
    return false;
  }
  image = {w, h, std::vector<float>(static_cast<std::size_t>(std::max(0, w)) * std::max(0, h)),
           DpiOption(pixbuf, "x-dpi"), DpiOption(pixbuf, "y-dpi")};
  const guchar* pixels = gdk_pixbuf_read_pixels(pixbuf);
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  for (int y = 0; y < h; ++y) {
    const guchar* p = pixels + static_cast<std::size_t>(y) * stride;
    for (int x = 0; x < w; ++x, p += channels) {
      const float luma = Luma(p[0], p[1], p[2]);
      const float a = alpha ? static_cast<float>(p[3]) / 255.0f : 1.0f;
      image.lightness[static_cast<std::size_t>(y) * w + x] = a * luma + (1 - a) * 255;
    }
  }
  return true;
}

}  // namespace

bool LoadImage(std::string_view bytes, GreyImage& image, std::string& reason) {
  if (bytes.empty()) {
    reason = "the file is empty";
    return false;
  }
  return LooksLikeSvg(bytes) ? LoadSvg(bytes, image, reason) : LoadRaster(bytes, image, reason);
}

}  // namespace quodlogo
