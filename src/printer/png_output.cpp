/*
 * Encodes each page as a 1-bit grey PNG with libpng, turning the raster's bytes into PNG bytes by
 * a table built at compile time. PngOutput::WritePage numbers the page, PageFileName makes its
 * name, and WritePng opens the file, lets WritePngRows encode it and picks the reason if that
 * fails. PngFile carries the descriptor and the cause of a failure between these functions and
 * libpng's callbacks. Errors leave libpng by longjmp, so the code that owns strings and vectors
 * stays outside WritePngRows.
 */
#include "printer/png_output.h"

#include <fcntl.h>
#include <png.h>
#include <unistd.h>

#include <array>
#include <bit>
#include <cerrno>
#include <csetjmp>
#include <cstring>

#include "platform/fd_io.h"
#include "printer/output_file.h"

namespace printer {
namespace {

struct PngFile {
  int fd;
  int error = 0;  // errno of the first failed write
  const char* libpngError = nullptr;
};

void WriteToFile(png_structp png, png_bytep data, png_size_t length) {
  auto* file = static_cast<PngFile*>(png_get_io_ptr(png));
  if (platform::WriteFully(file->fd, data, length)) return;
  // errno is saved first, because png_error does not return: it ends in OnError.
  file->error = errno;
  png_error(png, "write failed");
}

// Given no flush function, libpng would use its default, which treats the io pointer as a FILE.
void FlushNothing(png_structp) {}

void OnError(png_structp png, png_const_charp message) {
  auto* file = static_cast<PngFile*>(png_get_io_ptr(png));
  // A failed write also arrives here as "write failed"; its errno says more, so the message is
  // kept only for libpng's own errors.
  if (file->error == 0) file->libpngError = message;
  png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

// A byte of the raster as a byte of a 1-bit grey PNG row: the first pixel in
// the most significant bit, white 1 and ink 0. In the raster's own layout a
// little-endian word holds its first pixel in its lowest bit.
constexpr std::array<std::uint8_t, 256> BuildPngBytes() {
  std::array<std::uint8_t, 256> table{};
  for (int b = 0; b < 256; ++b) {
    int reversed = 0;
    for (int bit = 0; bit < 8; ++bit) {
      // On a little-endian machine 0x01, ink in the first pixel, is reversed to 0x80 and inverted
      // to 0x7f.
      if ((b & (1 << bit)) != 0) reversed |= 0x80 >> bit;
    }
    const int msbFirst = std::endian::native == std::endian::little ? reversed : b;
    table[static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(~msbFirst & 0xff);
  }
  return table;
}
constexpr std::array<std::uint8_t, 256> kPngBytes = BuildPngBytes();

void ToPngRow(const PageImage& page, int y, std::uint8_t* out) {
  const std::size_t bytes = (static_cast<std::size_t>(page.width) + 7) / 8;
  // Rows outside the ink range become white without a look at the bitmap.
  if (y < page.firstInkRow || y >= page.endInkRow) {
    std::memset(out, 0xff, bytes);
    return;
  }
  const std::uint8_t* row = page.bits + static_cast<std::ptrdiff_t>(y) * page.stride;
  for (std::size_t i = 0; i < bytes; ++i) out[i] = kPngBytes[row[i]];
}

// Only plain data lives here: libpng leaves by longjmp on an error.
bool WritePngRows(PngFile& file, const PageImage& page, std::uint8_t* row) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &file, &OnError, &OnWarning);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  // An error in any later call returns here with a non-zero value. png and info are set before
  // setjmp and not changed after it, so they still hold what has to be destroyed.
  if (info == nullptr || setjmp(png_jmpbuf(png)) != 0) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &file, &WriteToFile, &FlushNothing);
  // Text and dots compress best without filters.
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_IHDR(png, info, static_cast<png_uint_32>(page.width), static_cast<png_uint_32>(page.height), 1,
               PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // Dots per inch to whole dots per metre, rounded down: 240 * 10000 / 254 gives 9448.
  const auto perMetre = static_cast<png_uint_32>(page.dpi * 10000 / 254);
  png_set_pHYs(png, info, perMetre, perMetre, PNG_RESOLUTION_METER);
  png_write_info(png, info);
  for (int y = 0; y < page.height; ++y) {
    ToPngRow(page, y, row);
    png_write_row(png, row);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

std::string PageFileName(const std::string& pattern, int n) {
  // Only the first "%d" counts: "page-%d.png" with 3 gives "page-3.png".
  const std::size_t at = pattern.find("%d");
  if (at == std::string::npos) return NumberedName(pattern, n);
  return pattern.substr(0, at) + std::to_string(n) + pattern.substr(at + 2);
}

bool WritePng(const PageImage& page, const std::string& name, std::vector<std::uint8_t>& row, std::string& error) {
  if (page.width <= 0 || page.height <= 0) {
    error = name + ": the page is less than a pixel high";
    return false;
  }
  row.resize((static_cast<std::size_t>(page.width) + 7) / 8);
  PngFile file{open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666)};
  if (file.fd < 0) {
    error = name + ": " + std::strerror(errno);
    return false;
  }
  const bool written = WritePngRows(file, page, row.data());
  // The file is closed whether or not the rows were written, and a failing close fails the page,
  // since a write error can surface that late.
  const bool closed = close(file.fd) == 0;
  if (written && closed) return true;
  error = name + ": " +
          (file.error != 0               ? std::strerror(file.error)
           : file.libpngError != nullptr ? file.libpngError
           : closed                      ? "the image could not be made"
                                         : std::strerror(errno));
  // Half an image is no page.
  unlink(name.c_str());
  return false;
}

bool PngOutput::WritePage(const PageImage& page) {
  // Counted before writing, so a page that fails still uses up its number.
  ++pages_;
  return WritePng(page, PageFileName(pattern_, pages_), row_, error_);
}

}  // namespace printer
