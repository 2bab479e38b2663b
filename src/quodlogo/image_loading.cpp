#include "quodlogo/image_loading.h"

#include <cairo.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <librsvg/rsvg.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "quodlogo/jpeg_end.h"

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
constexpr std::size_t kReadChunk = 64 * 1024;
constexpr std::string_view kUtf8Mark = "\xef\xbb\xbf";

// Holds one reference to a GObject (loader, handle, pixbuf).
struct UnrefObject {
  void operator()(void* object) const { g_object_unref(object); }
};
using ObjectPtr = std::unique_ptr<void, UnrefObject>;

// The library's message as one line: some end theirs with a line break.
std::string TakeMessage(GError* error, const char* otherwise) {
  std::string text = error != nullptr && error->message != nullptr ? error->message : otherwise;
  if (error != nullptr) g_error_free(error);
  text.erase(text.find_last_not_of(" \t\r\n") + 1);
  std::replace_if(
      text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
  return text;
}

std::uint8_t Grey(double lightness) { return static_cast<std::uint8_t>(std::clamp(std::lround(lightness), 0L, 255L)); }

double Luma(double r, double g, double b) { return 0.299 * r + 0.587 * g + 0.114 * b; }

// The words in which the libraries and the sanitizers say that memory ran
// out, in their errors or before they end the process.
// clang-format off
constexpr std::string_view kOutOfMemoryWords[] = {
    "out of memory", "failed to allocate", "memory allocation of", "allocation-size-too-big",
    "cannot allocate memory", "bad_alloc", "not enough memory", "insufficient memory", "nomemory",
};
// clang-format on

std::string TooManyPixels(const char* what, int width, int height) {
  return std::string(what) + " is " + std::to_string(width) + " x " + std::to_string(height) +
         " pixels, more than 50 million";
}

// The bytes of the image, read as they are needed: the first ones kept
// while the format is told, then handed on in pieces, never more than the
// decoding may hold.
class InputReader {
 public:
  InputReader(const ImageInput& input, std::uint64_t mostBytes) : input_(input), mostBytes_(mostBytes) {}

  // Makes the first count bytes not yet handed on available in Head()
  // (fewer at the end of the file).
  bool Peek(std::size_t count, std::string& reason) {
    while (head_.size() - headStart_ < count) {
      char buffer[kReadChunk];
      const long n = ReadMore(buffer, sizeof buffer, reason);
      if (n < 0) return false;
      if (n == 0) break;
      head_.append(buffer, static_cast<std::size_t>(n));
    }
    return true;
  }
  std::string_view Head() const { return std::string_view(head_).substr(headStart_); }
  void Skip(std::size_t count) {
    headStart_ += std::min(count, head_.size() - headStart_);
    if (headStart_ == head_.size()) DropHead();
  }

  // Up to size bytes; 0 at the end, -1 with the reason.
  long Read(char* data, std::size_t size, std::string& reason) {
    if (headStart_ < head_.size()) {
      const std::size_t n = std::min(size, head_.size() - headStart_);
      std::memcpy(data, head_.data() + headStart_, n);
      headStart_ += n;
      if (headStart_ == head_.size()) DropHead();
      return static_cast<long>(n);
    }
    return ReadMore(data, size, reason);
  }

  // The rest of the file in one piece, for the drawing, which needs all of
  // it at once: a regular file is read into a buffer of its size.
  bool ReadAll(std::string& bytes, std::string& reason) {
    if (input_.size > 0) bytes.reserve(static_cast<std::size_t>(input_.size));
    char buffer[kReadChunk];
    for (;;) {
      const long n = Read(buffer, sizeof buffer, reason);
      if (n < 0) return false;
      if (n == 0) return true;
      bytes.append(buffer, static_cast<std::size_t>(n));
    }
  }

  std::uint64_t BytesRead() const { return total_; }

 private:
  long ReadMore(char* data, std::size_t size, std::string& reason) {
    long n = 0;
    if (input_.fd < 0) {
      const std::size_t left = input_.bytes.size() - std::min<std::size_t>(input_.bytes.size(), total_);
      n = static_cast<long>(std::min(size, left));
      std::memcpy(data, input_.bytes.data() + total_, static_cast<std::size_t>(n));
    } else {
      do {
        n = read(input_.fd, data, size);
      } while (n < 0 && errno == EINTR);
      if (n < 0) {
        reason = std::strerror(errno);
        return -1;
      }
    }
    total_ += static_cast<std::uint64_t>(n);
    if (total_ > mostBytes_) {
      reason = "the file is larger than " + MemoryText(mostBytes_) + ", the most an image may take to decode";
      return -1;
    }
    return n;
  }

  void DropHead() {
    head_ = std::string();
    headStart_ = 0;
  }

  ImageInput input_;
  std::uint64_t mostBytes_;
  std::uint64_t total_ = 0;
  std::string head_;
  std::size_t headStart_ = 0;
};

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

Orientation OrientationOf(GdkPixbuf* pixbuf) {
  const gchar* value = gdk_pixbuf_get_option(pixbuf, "orientation");
  const int n = value != nullptr ? std::atoi(value) : 1;
  return n >= 1 && n <= 8 ? kOrientations[n - 1] : kOrientations[0];
}

double DpiOption(GdkPixbuf* pixbuf, const char* key) {
  const gchar* value = gdk_pixbuf_get_option(pixbuf, key);
  return value != nullptr ? std::atof(value) : 0;
}

// The pixbuf's pixels upright, over white, row by row into sink; one row
// of lightness beside the pixbuf. scale is how much smaller than the file's
// pixels the loader decoded them, for the resolution.
bool SendPixbuf(GdkPixbuf* pixbuf, double scale, GreySink& sink) {
  const int w = gdk_pixbuf_get_width(pixbuf), h = gdk_pixbuf_get_height(pixbuf);
  const int channels = gdk_pixbuf_get_n_channels(pixbuf);
  const bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
  const Orientation turn = OrientationOf(pixbuf);
  double xDpi = DpiOption(pixbuf, "x-dpi") / scale, yDpi = DpiOption(pixbuf, "y-dpi") / scale;
  if (turn.swap) std::swap(xDpi, yDpi);
  const int width = turn.swap ? h : w, height = turn.swap ? w : h;
  if (!sink.Begin(width, height, xDpi, yDpi)) return false;
  const guchar* pixels = gdk_pixbuf_read_pixels(pixbuf);
  const std::size_t stride = static_cast<std::size_t>(gdk_pixbuf_get_rowstride(pixbuf));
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
  gdk_pixbuf_loader_set_size(loader, 0, 0);
}

bool IsLoader(GdkPixbufLoader* loader, const char* name) {
  GdkPixbufFormat* format = gdk_pixbuf_loader_get_format(loader);
  gchar* formatName = format != nullptr ? gdk_pixbuf_format_get_name(format) : nullptr;
  const bool is = formatName != nullptr && std::strcmp(formatName, name) == 0;
  g_free(formatName);
  return is;
}

// JPEG's loader decodes at a half, a quarter or an eighth of the size when
// asked for no more, at little cost; the others would decode it all and
// scale a copy.
void AskForSmallerJpeg(GdkPixbufLoader* loader, const LoadWatch& watch, int width, int height) {
  if (!watch.request->needed || !IsLoader(loader, "jpeg")) return;
  int neededWidth = width, neededHeight = height;
  watch.request->needed(width, height, neededWidth, neededHeight);
  int shrink = 1;
  while (shrink < 8 && width / (shrink * 2) >= neededWidth && height / (shrink * 2) >= neededHeight) shrink *= 2;
  if (shrink > 1) gdk_pixbuf_loader_set_size(loader, (width + shrink - 1) / shrink, (height + shrink - 1) / shrink);
}

void OnSizePrepared(GdkPixbufLoader* loader, gint width, gint height, gpointer data) {
  auto& watch = *static_cast<LoadWatch*>(data);
  watch.declaredWidth = width;
  const double pixels = double(width) * height;
  if (IsLoader(loader, "svg")) {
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
  GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
  if (pixbuf == nullptr) return;
  watch.rowsLeft = gdk_pixbuf_get_height(pixbuf);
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

GdkPixbufLoader* NewLoader(const char* type, std::string& reason) {
  if (type == nullptr) return gdk_pixbuf_loader_new();
  GError* error = nullptr;
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type(type, &error);
  if (loader == nullptr) reason = TakeMessage(error, "no loader for the format");
  return loader;
}

// The loader's reason for a failure, unless the program stopped it.
std::string LoaderFailure(GError* error, const LoadWatch& watch) {
  if (watch.refusal.empty() && error != nullptr && error->domain == GDK_PIXBUF_ERROR &&
      error->code == GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY) {
    g_error_free(error);
    return MemoryRefusal(watch.request->limits);
  }
  if (watch.refusal.empty()) return TakeMessage(error, "not an image");
  if (error != nullptr) g_error_free(error);
  return watch.refusal;
}

bool DecodeRaster(InputReader& input, const char* type, const DecodeRequest& request, GreySink& sink,
                  std::string& reason) {
  GdkPixbufLoader* loader = NewLoader(type, reason);
  if (loader == nullptr) return false;
  const ObjectPtr loaderOwner(loader);
  LoadWatch watch{&request, 0, {}, {}, 0};
  g_signal_connect(loader, "size-prepared", G_CALLBACK(OnSizePrepared), &watch);
  g_signal_connect(loader, "area-prepared", G_CALLBACK(OnAreaPrepared), &watch);
  g_signal_connect(loader, "area-updated", G_CALLBACK(OnAreaUpdated), &watch);
  const bool jpeg = type != nullptr && std::strcmp(type, "jpeg") == 0;
  JpegEndFinder jpegEnd;
  GError* error = nullptr;
  std::vector<char> chunk(kReadChunk);
  for (;;) {
    const long n = input.Read(chunk.data(), chunk.size(), reason);
    if (n < 0) {
      gdk_pixbuf_loader_close(loader, nullptr);
      return false;
    }
    if (n == 0) break;
    if (jpeg) jpegEnd.Feed(reinterpret_cast<const std::uint8_t*>(chunk.data()), static_cast<std::size_t>(n));
    if (!gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(chunk.data()), static_cast<gsize>(n),
                                 &error)) {
      gdk_pixbuf_loader_close(loader, nullptr);
      reason = LoaderFailure(error, watch);
      return false;
    }
  }
  // The loader keeps the first bytes until it knows the format, so a short
  // file's size is known only now.
  if (!gdk_pixbuf_loader_close(loader, &error) || !watch.refusal.empty()) {
    reason = LoaderFailure(error, watch);
    return false;
  }
  GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
  if (pixbuf == nullptr) {
    reason = "not an image";
    return false;
  }
  if (watch.rowsFilled.empty() || watch.rowsLeft > 0 || (jpeg && jpegEnd.CutShort())) {
    reason = "the image ends early: the file is cut short";
    return false;
  }
  if (gdk_pixbuf_get_bits_per_sample(pixbuf) != 8 || gdk_pixbuf_get_n_channels(pixbuf) < 3) {
    reason = "an image layout the program does not know";
    return false;
  }
  const double scale = watch.declaredWidth > 0 ? double(watch.declaredWidth) / gdk_pixbuf_get_width(pixbuf) : 1;
  return SendPixbuf(pixbuf, scale, sink);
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
  const DecodeLimits* limits = nullptr;
  double bytes = 0;  // what the drawing's own surfaces and the images need
  std::string refusal;
};

gboolean OnEmbeddedSize(GSignalInvocationHint*, guint count, const GValue* values, gpointer data) {
  auto& watch = *static_cast<EmbeddedWatch*>(data);
  if (count < 3) return TRUE;
  auto* loader = GDK_PIXBUF_LOADER(g_value_get_object(&values[0]));
  const int width = g_value_get_int(&values[1]), height = g_value_get_int(&values[2]);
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
    gdk_pixbuf_loader_set_size(loader, 0, 0);
  }
  return TRUE;
}

// Watches every image loader's size while it lives.
class EmbeddedImageHook {
 public:
  explicit EmbeddedImageHook(EmbeddedWatch& watch) {
    class_ = g_type_class_ref(GDK_TYPE_PIXBUF_LOADER);
    signal_ = g_signal_lookup("size-prepared", GDK_TYPE_PIXBUF_LOADER);
    hook_ = g_signal_add_emission_hook(signal_, 0, OnEmbeddedSize, &watch, nullptr);
  }
  ~EmbeddedImageHook() {
    g_signal_remove_emission_hook(signal_, hook_);
    g_type_class_unref(class_);
  }
  EmbeddedImageHook(const EmbeddedImageHook&) = delete;
  EmbeddedImageHook& operator=(const EmbeddedImageHook&) = delete;

 private:
  gpointer class_ = nullptr;
  guint signal_ = 0;
  gulong hook_ = 0;
};

bool SendSurface(cairo_surface_t* surface, double dpi, GreySink& sink) {
  const int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
  if (!sink.Begin(w, h, dpi, dpi)) return false;
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const std::size_t stride = static_cast<std::size_t>(cairo_image_surface_get_stride(surface));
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

struct SurfaceDeleter {
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};

bool DecodeDrawing(InputReader& input, const DecodeRequest& request, GreySink& sink, std::string& reason) {
  std::string bytes;
  if (!input.ReadAll(bytes, reason)) return false;
  EmbeddedWatch watch{&request.limits, 0, {}};
  const EmbeddedImageHook hook(watch);
  GError* error = nullptr;
  // Made from memory without a base address, the SVG cannot pull in other
  // files.
  RsvgHandle* handle = rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(bytes.data()), bytes.size(), &error);
  if (handle == nullptr) {
    reason = TakeMessage(error, "not an SVG image");
    return false;
  }
  const ObjectPtr owner(handle);
  bytes = std::string();
  double width = 0, height = 0, dpi = 0;
  if (!SvgRenderSize(handle, width, height, dpi, reason)) return false;
  const int w = int(width), h = int(height);
  watch.bytes = width * height * 4;
  if (watch.bytes > double(request.limits.memoryBytes)) {
    reason = MemoryRefusal(request.limits);
    return false;
  }
  const std::unique_ptr<cairo_surface_t, SurfaceDeleter> surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h));
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
    reason = MemoryRefusal(request.limits);
    return false;
  }
  cairo_t* cr = cairo_create(surface.get());
  const RsvgRectangle viewport{0, 0, width, height};
  const bool drawn = rsvg_handle_render_document(handle, cr, &viewport, &error) != FALSE;
  cairo_destroy(cr);
  if (!watch.refusal.empty()) {
    if (error != nullptr) g_error_free(error);
    reason = watch.refusal;
    return false;
  }
  if (!drawn) {
    reason = TakeMessage(error, "the SVG could not be drawn");
    if (SaysOutOfMemory(reason)) reason = MemoryRefusal(request.limits);
    return false;
  }
  cairo_surface_flush(surface.get());
  return SendSurface(surface.get(), dpi, sink);
}

// A sink that keeps the image in memory.
class GreyImageSink : public GreySink {
 public:
  explicit GreyImageSink(GreyImage& image) : image_(image) {}
  bool Begin(int width, int height, double xDpi, double yDpi) override {
    image_ = {width, height, {}, xDpi, yDpi};
    image_.lightness.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    return true;
  }
  bool Row(const std::uint8_t* lightness) override {
    image_.lightness.insert(image_.lightness.end(), lightness, lightness + image_.width);
    return true;
  }

 private:
  GreyImage& image_;
};

}  // namespace

std::string MemoryText(std::uint64_t bytes) {
  constexpr std::uint64_t kMiB = std::uint64_t{1} << 20, kGiB = std::uint64_t{1} << 30;
  if (bytes >= kGiB && bytes % kGiB == 0) return std::to_string(bytes / kGiB) + " GiB";
  return std::to_string((bytes + kMiB - 1) / kMiB) + " MiB";
}

bool SaysOutOfMemory(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return std::any_of(std::begin(kOutOfMemoryWords), std::end(kOutOfMemoryWords),
                     [&](std::string_view words) { return lower.find(words) != std::string::npos; });
}

std::string MemoryRefusal(const DecodeLimits& limits) {
  return "the image needs more than " + MemoryText(limits.memoryBytes) + " to decode";
}

struct ImageDecoder::State {
  State(const ImageInput& input, const DecodeRequest& decodeRequest)
      : request(decodeRequest), reader(input, decodeRequest.limits.memoryBytes) {}
  DecodeRequest request;
  InputReader reader;
  ImageFormat format;
};

ImageDecoder::ImageDecoder(const ImageInput& input, const DecodeRequest& request)
    : state_(std::make_unique<State>(input, request)) {}

ImageDecoder::~ImageDecoder() = default;

bool ImageDecoder::Identify(std::string& reason) {
  InputReader& reader = state_->reader;
  // Blanks and a byte-order mark may stand before XML's first markup, as
  // many as there are.
  for (;;) {
    if (!reader.Peek(kSignatureBytes, reason)) return false;
    const std::string_view head = reader.Head();
    if (head.starts_with(kUtf8Mark)) {
      reader.Skip(kUtf8Mark.size());
    } else if (!head.empty() && IsXmlBlank(head[0])) {
      reader.Skip(std::min(head.size(), head.find_first_not_of(" \t\r\n")));
    } else {
      break;
    }
  }
  if (reader.Head().empty()) {
    reason = reader.BytesRead() == 0 ? "the file is empty" : "Unrecognized image file format";
    return false;
  }
  state_->format = FormatOf(reader.Head());
  return true;
}

ImageKind ImageDecoder::Kind() const { return state_->format.kind; }

bool ImageDecoder::Decode(GreySink& sink, std::string& reason) {
  switch (state_->format.kind) {
    case ImageKind::kRaster:
      return DecodeRaster(state_->reader, state_->format.loader, state_->request, sink, reason);
    case ImageKind::kDrawing:
      return DecodeDrawing(state_->reader, state_->request, sink, reason);
    default:
      reason = "Unrecognized image file format";
      return false;
  }
}

bool LoadImage(std::string_view bytes, GreyImage& image, std::string& reason) {
  ImageDecoder decoder(ImageInput{-1, bytes, static_cast<long long>(bytes.size())}, DecodeRequest{});
  GreyImageSink sink(image);
  return decoder.Identify(reason) && decoder.Decode(sink, reason);
}

}  // namespace quodlogo
