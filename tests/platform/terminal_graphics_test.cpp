#include "platform/terminal_graphics.h"

#include <gtest/gtest.h>

namespace {

// The picture library is loaded by the first renderer: on a terminal
// without colours or pixel images, a white square drawn on black comes out
// as full block symbols.
TEST(TerminalGraphics, ADrawingBecomesBlockSymbolsFromTheLoadedLibrary) {
  platform::Framebuffer screen;
  screen.width = 64;
  screen.height = 48;
  screen.pixels.assign(static_cast<std::size_t>(screen.width) * screen.height, 0);
  screen.palette[15] = 0xFFFFFF;
  for (int y = 16; y < 32; ++y) {
    for (int x = 16; x < 48; ++x) screen.pixels[static_cast<std::size_t>(y) * screen.width + x] = 15;
  }
  const platform::TerminalGraphics renderer(0);
  const platform::TerminalGeometry terminal;
  EXPECT_FALSE(renderer.UsesPixels(terminal));
  const std::string bytes = renderer.Render(screen, terminal);
  EXPECT_EQ(bytes.find("cannot be shown"), std::string::npos) << bytes;
  EXPECT_NE(bytes.find("\u2588"), std::string::npos) << bytes;
}

}  // namespace
