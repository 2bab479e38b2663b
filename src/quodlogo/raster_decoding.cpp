#include "quodlogo/raster_decoding.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "quodlogo/bounded_decoding.h"
#include "quodlogo/decoder_parts.h"
#include "quodlogo/jpeg_end.h"
#include "quodlogo/pixbuf_library.h"

namespace quodlogo {
namespace {

// An orientation of the camera's (the Exif values 1 to 8): the pixel of
// the stored image at the upright one's (x, y) is found by swapping the two
// and then counting x from the right or y from the bottom.
struct Orientation {
  bool swap = false;
  bool fromRight = false;
  bool fromBottom = false;
};

// clang-format off
constexpr Orientation kOrientations[] = {
    {false, false, false}, {false, true,  false}, {false, true,  true}, {false, false, true},
    {true,  false, false}, {true,  false, true},  {true,  true,  true}, {true,  true,  false},
};
// clang-format on

Orientation OrientationOf(const PixbufLibrary& lib, GdkPixbuf* pixbuf) {
  const gchar* value = lib.gdk_pixbuf_get_option(pixbuf, "orientation");
  const int n = value != nullptr ? std::atoi(value) : 1;
  return n >= 1 && n <= 8 ? kOrientations[n - 1] : kOrientations[0];
}

double DpiOption(const PixbufLibrary& lib, GdkPixbuf* pixbuf, const char* key) {
  const gchar* value = lib.gdk_pixbuf_get_option(pixbuf, key);
  return value != nullptr ? std::atof(value) : 0;
}

// The pixbuf's pixels upright, over white, row by row into sink; one row
// of lightness beside the pixbuf. scale is how much smaller than the file's
// pixels the loader decoded them, for the resolution.
bool SendPixbuf(const PixbufLibrary& lib, GdkPixbuf* pixbuf, double scale, GreySink& sink) {
  const int w = lib.gdk_pixbuf_get_width(pixbuf), h = lib.gdk_pixbuf_get_height(pixbuf);
  const int channels = lib.gdk_pixbuf_get_n_channels(pixbuf);
  const bool alpha = lib.gdk_pixbuf_get_has_alpha(pixbuf);
  const Orientation turn = OrientationOf(lib, pixbuf);
  double xDpi = DpiOption(lib, pixbuf, "x-dpi") / scale, yDpi = DpiOption(lib, pixbuf, "y-dpi") / scale;
  if (turn.swap) std::swap(xDpi, yDpi);
  const int width = turn.swap ? h : w, height = turn.swap ? w : h;
  if (!sink.Begin(width, height, xDpi, yDpi)) return false;
  const guchar* pixels = lib.gdk_pixbuf_read_pixels(pixbuf);
  const std::size_t stride = static_cast<std::size_t>(lib.gdk_pixbuf_get_rowstride(pixbuf));
  std::vector<std::uint8_t> row(static_cast<std::size_t>(width));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      int sx = turn.swap ? y : x, sy = turn.swap ? x : y;
      if (turn.fromRight) sx = w - 1 - sx;
      if (turn.fromBottom) sy = h - 1 - sy;
      const guchar* p = pixels + static_cast<std::size_t>(sy) * stride + static_cast<std::size_t>(sx) * channels;
      const double a = alpha ? p[3] / 255.0 : 1.0;
      row[static_cast<std::size_t>(x)] = Grey(a * Luma(p[0], p[1], p[2]) + (1 - a) * 255);
    }
    if (!sink.Row(row.data())) return false;
  }
  return true;
}

// What the loader tells while it reads: the image's size, and which of its
// rows it has filled in. Every loader says so for each stretch of rows it
// decodes; a file cut short leaves rows never filled (at the top, for a
// BMP stored bottom up), and some loaders do not count that as an error.
struct LoadWatch {
  const PixbufLibrary* lib = nullptr;
  const DecodeRequest* request = nullptr;
  int declaredWidth = 0;
  std::string refusal;
  std::vector<bool> rowsFilled;
  int rowsLeft = 0;
};

// Refused in the size callback, before the loader allocates: a size of 0
// makes every loader stop.
void Refuse(GdkPixbufLoader* loader, LoadWatch& watch, std::string reason) {
  watch.refusal = std::move(reason);
  watch.lib->gdk_pixbuf_loader_set_size(loader, 0, 0);
}

bool IsLoader(const PixbufLibrary& lib, GdkPixbufLoader* loader, const char* name) {
  GdkPixbufFormat* format = lib.gdk_pixbuf_loader_get_format(loader);
  gchar* formatName = format != nullptr ? lib.gdk_pixbuf_format_get_name(format) : nullptr;
  const bool is = formatName != nullptr && std::strcmp(formatName, name) == 0;
  lib.g_free(formatName);
  return is;
}

// JPEG's loader decodes at a half, a quarter or an eighth of the size when
// asked for no more, at little cost; the others would decode it all and
// scale a copy.
void AskForSmallerJpeg(GdkPixbufLoader* loader, const LoadWatch& watch, int width, int height) {
  if (!watch.request->needed || !IsLoader(*watch.lib, loader, "jpeg")) return;
  int neededWidth = width, neededHeight = height;
  watch.request->needed(width, height, neededWidth, neededHeight);
  int shrink = 1;
  while (shrink < 8 && width / (shrink * 2) >= neededWidth && height / (shrink * 2) >= neededHeight) shrink *= 2;
  if (shrink > 1)
    watch.lib->gdk_pixbuf_loader_set_size(loader, (width + shrink - 1) / shrink, (height + shrink - 1) / shrink);
}

void OnSizePrepared(GdkPixbufLoader* loader, gint width, gint height, gpointer data) {
  auto& watch = *static_cast<LoadWatch*>(data);
  watch.declaredWidth = width;
  const double pixels = double(width) * height;
  if (IsLoader(*watch.lib, loader, "svg")) {
    // A drawing that does not start as XML is not taken for one.
    Refuse(loader, watch, "Unrecognized image file format");
  } else if (pixels > kMostPixels) {
    Refuse(loader, watch, TooManyPixels("the image", width, height));
  } else if (pixels * 3 > double(watch.request->limits.memoryBytes)) {
    Refuse(loader, watch, MemoryRefusal(watch.request->limits));
  } else {
    AskForSmallerJpeg(loader, watch, width, height);
  }
}

void OnAreaPrepared(GdkPixbufLoader* loader, gpointer data) {
  auto& watch = *static_cast<LoadWatch*>(data);
  GdkPixbuf* pixbuf = watch.lib->gdk_pixbuf_loader_get_pixbuf(loader);
  if (pixbuf == nullptr) return;
  watch.rowsLeft = watch.lib->gdk_pixbuf_get_height(pixbuf);
  watch.rowsFilled.assign(static_cast<std::size_t>(watch.rowsLeft), false);
}

void OnAreaUpdated(GdkPixbufLoader*, gint, gint y, gint, gint height, gpointer data) {
  auto& watch = *static_cast<LoadWatch*>(data);
  const int last = std::min(y + height, static_cast<int>(watch.rowsFilled.size()));
  for (int row = std::max(0, y); row < last; ++row) {
    if (!watch.rowsFilled[static_cast<std::size_t>(row)]) {
      watch.rowsFilled[static_cast<std::size_t>(row)] = true;
      --watch.rowsLeft;
    }
  }
}

GdkPixbufLoader* NewLoader(const PixbufLibrary& lib, const char* type, std::string& reason) {
  if (type == nullptr) return lib.gdk_pixbuf_loader_new();
  GError* error = nullptr;
  GdkPixbufLoader* loader = lib.gdk_pixbuf_loader_new_with_type(type, &error);
  if (loader == nullptr) reason = TakeMessage(lib, error, "no loader for the format");
  return loader;
}

// The loader's reason for a failure, unless the program stopped it.
std::string LoaderFailure(GError* error, const LoadWatch& watch) {
  const PixbufLibrary& lib = *watch.lib;
  if (watch.refusal.empty() && error != nullptr && error->domain == lib.gdk_pixbuf_error_quark() &&
      error->code == GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY) {
    lib.g_error_free(error);
    return MemoryRefusal(watch.request->limits);
  }
  if (watch.refusal.empty()) return TakeMessage(lib, error, "not an image");
  if (error != nullptr) lib.g_error_free(error);
  return watch.refusal;
}

// Feeds the whole file to the loader and closes it; false with the reason.
bool FeedLoader(const ReadChunk& read, GdkPixbufLoader* loader, const LoadWatch& watch, JpegEndFinder* jpegEnd,
                std::string& reason) {
  const PixbufLibrary& lib = *watch.lib;
  GError* error = nullptr;
  std::vector<char> chunk(64 * 1024);
  for (;;) {
    const long n = read(chunk.data(), chunk.size(), reason);
    if (n < 0) {
      lib.gdk_pixbuf_loader_close(loader, nullptr);
      return false;
    }
    if (n == 0) break;
    if (jpegEnd != nullptr) jpegEnd->Feed(reinterpret_cast<const std::uint8_t*>(chunk.data()), std::size_t(n));
    if (!lib.gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(chunk.data()), gsize(n), &error)) {
      lib.gdk_pixbuf_loader_close(loader, nullptr);
      reason = LoaderFailure(error, watch);
      return false;
    }
  }
  // The loader keeps the first bytes until it knows the format, so a short
  // file's size is known only now.
  if (!lib.gdk_pixbuf_loader_close(loader, &error) || !watch.refusal.empty()) {
    reason = LoaderFailure(error, watch);
    return false;
  }
  return true;
}

void Watch(const PixbufLibrary& lib, GdkPixbufLoader* loader, LoadWatch& watch) {
  lib.g_signal_connect_data(loader, "size-prepared", G_CALLBACK(OnSizePrepared), &watch, nullptr, GConnectFlags(0));
  lib.g_signal_connect_data(loader, "area-prepared", G_CALLBACK(OnAreaPrepared), &watch, nullptr, GConnectFlags(0));
  lib.g_signal_connect_data(loader, "area-updated", G_CALLBACK(OnAreaUpdated), &watch, nullptr, GConnectFlags(0));
}

}  // namespace

bool DecodeRaster(const ReadChunk& read, const char* type, const DecodeRequest& request, GreySink& sink,
                  std::string& reason) {
  PixbufLibrary lib;
  if (!LoadOutsideTheBound([&] { return OpenPixbuf(lib, reason); })) {
    if (SaysOutOfMemory(reason)) reason = MemoryRefusal(request.limits);
    return false;
  }
  GdkPixbufLoader* loader = NewLoader(lib, type, reason);
  if (loader == nullptr) return false;
  const ObjectPtr loaderOwner(loader, lib.g_object_unref);
  LoadWatch watch{&lib, &request, 0, {}, {}, 0};
  Watch(lib, loader, watch);
  const bool jpeg = type != nullptr && std::strcmp(type, "jpeg") == 0;
  JpegEndFinder jpegEnd;
  if (!FeedLoader(read, loader, watch, jpeg ? &jpegEnd : nullptr, reason)) return false;
  GdkPixbuf* pixbuf = lib.gdk_pixbuf_loader_get_pixbuf(loader);
  if (pixbuf == nullptr) {
    reason = "not an image";
    return false;
  }
  if (watch.rowsFilled.empty() || watch.rowsLeft > 0 || (jpeg && jpegEnd.CutShort())) {
    reason = "the image ends early: the file is cut short";
    return false;
  }
  if (lib.gdk_pixbuf_get_bits_per_sample(pixbuf) != 8 || lib.gdk_pixbuf_get_n_channels(pixbuf) < 3) {
    reason = "an image layout the program does not know";
    return false;
  }
  const double scale = watch.declaredWidth > 0 ? double(watch.declaredWidth) / lib.gdk_pixbuf_get_width(pixbuf) : 1;
  return SendPixbuf(lib, pixbuf, scale, sink);
}

}  // namespace quodlogo
