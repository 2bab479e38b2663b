#include "quodlogo/png_decoding.h"

#include <png.h>

#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "quodlogo/decoder_parts.h"
#include "quodlogo/png_end.h"

namespace quodlogo {
namespace {

constexpr std::size_t kReadPiece = 64 * 1024;
constexpr double kMetresPerInch = 0.0254;

// What the decoding of one PNG has learnt, shared with libpng's callbacks.
struct PngState {
  const DecodeRequest* request = nullptr;
  // libpng's words for an error, kept without allocating: its error
  // callback leaves by longjmp.
  char message[256] = {};
  std::string refusal;  // the program's own reason to stop
  int width = 0;
  int height = 0;
  double xDpi = 0;
  double yDpi = 0;
  int channels = 0;
  bool interlaced = false;
  std::size_t rowBytes = 0;
  std::vector<std::uint8_t> grey;  // width * height, once the header is read
  // An interlaced image's rows as libpng gives them, its passes laid over
  // each other; made grey when all have come.
  std::vector<std::uint8_t> passRows;
  std::vector<bool> rowsFilled;
  int rowsLeft = 0;
  bool ended = false;
};

PngState& StateOf(png_structp png) { return *static_cast<PngState*>(png_get_progressive_ptr(png)); }

[[noreturn]] void OnError(png_structp png, png_const_charp message) {
  auto* state = static_cast<PngState*>(png_get_error_ptr(png));
  std::strncpy(state->message, message != nullptr ? message : "", sizeof state->message - 1);
  png_longjmp(png, 1);
}

// Warnings (an ancillary chunk damaged and skipped) do not stop a decoding
// and are not shown.
void OnWarning(png_structp, png_const_charp) {}

// One row of pixels of the channels (grey, grey and alpha, RGB, RGBA) as
// lightness over white.
void GreyRow(const std::uint8_t* pixels, int width, int channels, std::uint8_t* grey) {
  const bool alpha = channels == 2 || channels == 4;
  const bool colour = channels >= 3;
  for (int x = 0; x < width; ++x) {
    const std::uint8_t* p = pixels + static_cast<std::size_t>(x) * channels;
    const double r = p[0], g = colour ? p[1] : p[0], b = colour ? p[2] : p[0];
    const double a = alpha ? p[channels - 1] / 255.0 : 1.0;
    grey[x] = Grey(a * Luma(r, g, b) + (1 - a) * 255);
  }
}

// The resolution, where the file gives it in pixels a metre, as whole dots
// an inch.
void ReadResolution(png_structp png, png_infop info, PngState& state) {
  png_uint_32 x = 0, y = 0;
  int unit = 0;
  if (png_get_pHYs(png, info, &x, &y, &unit) == 0 || unit != PNG_RESOLUTION_METER) return;
  state.xDpi = double(static_cast<long long>(x * kMetresPerInch + 0.5));
  state.yDpi = double(static_cast<long long>(y * kMetresPerInch + 0.5));
}

// The pixels come as 8-bit grey or RGB, with alpha where the file has any
// transparency, whatever the depth, palette or interlacing.
void AskForEightBitPixels(png_structp png, png_infop info, PngState& state) {
  png_set_expand(png);
  if (png_get_bit_depth(png, info) == 16) png_set_strip_16(png);
  state.interlaced = png_set_interlace_handling(png) > 1;
  png_read_update_info(png, info);
  state.channels = png_get_channels(png, info);
  state.rowBytes = png_get_rowbytes(png, info);
}

bool MakeRoom(PngState& state) {
  try {
    const std::size_t pixels = static_cast<std::size_t>(state.width) * static_cast<std::size_t>(state.height);
    state.grey.assign(pixels, 0);
    if (state.interlaced) state.passRows.assign(state.rowBytes * static_cast<std::size_t>(state.height), 0);
    state.rowsFilled.assign(static_cast<std::size_t>(state.height), false);
  } catch (const std::bad_alloc&) {
    state.refusal = MemoryRefusal(state.request->limits);
  }
  state.rowsLeft = state.height;
  return state.refusal.empty();
}

// The header is read: an image too large is refused before any of its rows
// is decoded. No object with a destructor may live in this frame while
// libpng runs: it leaves by longjmp on an error.
void OnHeader(png_structp png, png_infop info) {
  PngState& state = StateOf(png);
  state.width = static_cast<int>(png_get_image_width(png, info));
  state.height = static_cast<int>(png_get_image_height(png, info));
  const double pixels = double(state.width) * state.height;
  if (pixels > kMostPixels) {
    state.refusal = TooManyPixels("the image", state.width, state.height);
  } else if (pixels * 3 > double(state.request->limits.memoryBytes)) {
    state.refusal = MemoryRefusal(state.request->limits);
  } else {
    AskForEightBitPixels(png, info, state);
    ReadResolution(png, info, state);
    MakeRoom(state);
  }
  if (!state.refusal.empty()) png_process_data_pause(png, 0);
}

// A row of a pass (null where the pass leaves the row as it was).
void OnRow(png_structp png, png_bytep row, png_uint_32 y, int) {
  PngState& state = StateOf(png);
  if (row == nullptr || y >= static_cast<png_uint_32>(state.height)) return;
  if (state.interlaced) {
    png_progressive_combine_row(png, state.passRows.data() + state.rowBytes * y, row);
  } else {
    GreyRow(row, state.width, state.channels, state.grey.data() + static_cast<std::size_t>(state.width) * y);
  }
  if (!state.rowsFilled[y]) {
    state.rowsFilled[y] = true;
    --state.rowsLeft;
  }
}

void OnEnd(png_structp png, png_infop) { StateOf(png).ended = true; }

// Hands libpng the next bytes; false once it met an error. No object with
// a destructor lives in this frame, which libpng leaves by longjmp.
bool Process(png_structp png, png_infop info, std::uint8_t* data, std::size_t size) {
  if (setjmp(png_jmpbuf(png)) != 0) return false;
  png_process_data(png, info, data, size);
  return true;
}

// The reader and its information, destroyed together.
struct PngReader {
  png_structp png = nullptr;
  png_infop info = nullptr;
  PngReader(const PngReader&) = delete;
  PngReader& operator=(const PngReader&) = delete;
  explicit PngReader(PngState& state) {
    png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state, OnError, OnWarning);
    if (png != nullptr) info = png_create_info_struct(png);
    if (info != nullptr) png_set_progressive_read_fn(png, &state, OnHeader, OnRow, OnEnd);
  }
  ~PngReader() { png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr); }
};

// libpng's reason for an error, in the words the program has always given
// for one; memory that ran out is the program's refusal.
std::string LibraryFailure(const PngState& state) {
  if (SaysOutOfMemory(state.message)) return MemoryRefusal(state.request->limits);
  return std::string("Fatal error reading PNG image file: ") + state.message;
}

// The whole file through libpng and the end finder; false with the reason.
bool ReadAll(const ReadChunk& read, PngReader& reader, PngState& state, PngEndFinder& end, std::string& reason) {
  std::vector<char> piece(kReadPiece);
  for (;;) {
    const long n = read(piece.data(), piece.size(), reason);
    if (n <= 0) return n == 0;
    auto* bytes = reinterpret_cast<std::uint8_t*>(piece.data());
    end.Feed(bytes, static_cast<std::size_t>(n));
    if (!Process(reader.png, reader.info, bytes, static_cast<std::size_t>(n))) {
      reason = state.refusal.empty() ? LibraryFailure(state) : state.refusal;
      return false;
    }
    if (!state.refusal.empty()) {
      reason = state.refusal;
      return false;
    }
  }
}

bool SendGrey(PngState& state, GreySink& sink) {
  const std::size_t width = static_cast<std::size_t>(state.width);
  if (!sink.Begin(state.width, state.height, state.xDpi, state.yDpi)) return false;
  for (std::size_t y = 0; y < static_cast<std::size_t>(state.height); ++y) {
    if (state.interlaced)
      GreyRow(state.passRows.data() + state.rowBytes * y, state.width, state.channels, &state.grey[y * width]);
    if (!sink.Row(&state.grey[y * width])) return false;
  }
  return true;
}

}  // namespace

bool DecodePng(const ReadChunk& read, const DecodeRequest& request, GreySink& sink, std::string& reason) {
  PngState state;
  state.request = &request;
  PngReader reader(state);
  if (reader.info == nullptr) {
    reason = MemoryRefusal(request.limits);
    return false;
  }
  PngEndFinder end;
  if (!ReadAll(read, reader, state, end, reason)) return false;
  if (end.WrongAdler()) {
    reason = "the checksum of the image data (Adler-32) is wrong: the file is damaged";
    return false;
  }
  if (state.width == 0) {
    // The words the program has always given for a file that ends before
    // its image data begins.
    reason = "Premature end-of-file encountered";
    return false;
  }
  if (!state.ended || state.rowsLeft > 0 || end.CutShort()) {
    reason = "the image ends early: the file is cut short";
    return false;
  }
  return SendGrey(state, sink);
}

}  // namespace quodlogo
