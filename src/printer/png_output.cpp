#include "printer/png_output.h"

#include <cairo.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/fd_io.h"
#include "printer/output_file.h"

namespace printer {
namespace {

struct PngFile {
  int fd;
  bool failed = false;
  int error = 0;
};

cairo_status_t WriteToFile(void* closure, const unsigned char* data, unsigned int length) {
  auto* file = static_cast<PngFile*>(closure);
  if (platform::WriteFully(file->fd, data, length)) return CAIRO_STATUS_SUCCESS;
  if (!file->failed) file->error = errno;
  file->failed = true;
  return CAIRO_STATUS_WRITE_ERROR;
}

// Paper white (255), ink black (0); a row of blank words is filled at once.
void ToGrey(const PageImage& page, std::uint8_t* grey, int greyStride) {
  for (int y = 0; y < page.height; ++y) {
    std::uint8_t* out = grey + static_cast<std::ptrdiff_t>(y) * greyStride;
    std::memset(out, 255, static_cast<std::size_t>(page.width));
    if (y < page.firstInkRow || y >= page.endInkRow) continue;
    const auto* row = reinterpret_cast<const std::uint32_t*>(page.bits + static_cast<std::ptrdiff_t>(y) * page.stride);
    for (int w = 0; w * 32 < page.width; ++w) {
      if (row[w] == 0) continue;
      for (int x = w * 32; x < w * 32 + 32 && x < page.width; ++x) {
        if (page.Ink(x, y)) out[x] = 0;
      }
    }
  }
}

}  // namespace

std::string PageFileName(const std::string& pattern, int n) {
  const std::size_t at = pattern.find("%d");
  if (at == std::string::npos) return NumberedName(pattern, n);
  return pattern.substr(0, at) + std::to_string(n) + pattern.substr(at + 2);
}

bool WritePng(const PageImage& page, const std::string& name, std::vector<std::uint8_t>& grey, std::string& error) {
  if (page.width <= 0 || page.height <= 0) {
    error = name + ": the page is less than a pixel high";
    return false;
  }
  // A grey image: cairo writes an A8 surface as one grey byte per pixel.
  const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_A8, page.width);
  grey.resize(static_cast<std::size_t>(stride) * page.height);
  ToGrey(page, grey.data(), stride);
  cairo_surface_t* image =
      cairo_image_surface_create_for_data(grey.data(), CAIRO_FORMAT_A8, page.width, page.height, stride);
  PngFile file{open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666)};
  if (file.fd < 0) {
    error = name + ": " + std::strerror(errno);
    cairo_surface_destroy(image);
    return false;
  }
  const cairo_status_t status = cairo_surface_write_to_png_stream(image, &WriteToFile, &file);
  cairo_surface_destroy(image);
  const bool closed = close(file.fd) == 0;
  if (file.failed || status != CAIRO_STATUS_SUCCESS || !closed) {
    error = name + ": " +
            (file.failed ? std::strerror(file.error)
             : closed    ? cairo_status_to_string(status)
                         : std::strerror(errno));
    // Half an image is no page.
    unlink(name.c_str());
    return false;
  }
  return true;
}

bool PngOutput::WritePage(const PageImage& page) {
  ++pages_;
  return WritePng(page, PageFileName(pattern_, pages_), grey_, error_);
}

}  // namespace printer
