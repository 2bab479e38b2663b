/*
 * Draws a finished logo on a graphics screen and renders that screen as bytes for a terminal.
 * PatternLines supplies the rows, DrawLogoLine draws them, and Geometry and TerminalColours tell
 * the renderer about the terminal. Nothing is written to outFd here; the caller sends the string.
 */
#include "quodlogo/logo_preview.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include "common/logo_display.h"
#include "platform/graphics.h"
#include "platform/terminal_graphics.h"
#include "quodlogo/terminal_colours.h"

namespace quodlogo {
namespace {

platform::TerminalGeometry Geometry(int fd) {
  platform::TerminalGeometry geometry;
  winsize size{};
  // A size of 0 keeps the defaults and avoids a division by zero. A terminal that reports no pixel
  // size gives cells of 0 x 0.
  if (ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    geometry.columns = size.ws_col;
    geometry.rows = size.ws_row;
    geometry.cellWidth = size.ws_xpixel / size.ws_col;
    geometry.cellHeight = size.ws_ypixel / size.ws_row;
  }
  return geometry;
}

}  // namespace

std::string PreviewBytes(const Logo& logo, int outFd) {
  platform::Graphics graphics;
  graphics.RegisterBuiltinDriver(platform::kBuiltinEgaVgaDriver);
  int driver = platform::kVgaDriver, mode = 2;
  graphics.Start(driver, mode, "");
  const std::vector<std::string> lines = PatternLines(logo);
  for (std::size_t n = 0; n < lines.size(); ++n) common::DrawLogoLine(graphics, int(n) + 1, lines[n]);
  const platform::TerminalGeometry geometry = Geometry(outFd);
  const platform::TerminalGraphics renderer(isatty(outFd) ? TerminalColours(outFd) : 0);
  return "\x1b[H\x1b[2J" + renderer.Render(graphics.Screen(), geometry) + "\x1b[" + std::to_string(geometry.rows) +
         ";1H";
}

}  // namespace quodlogo
