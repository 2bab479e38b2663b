#pragma once
#include <memory>
#include <string>

#include "platform/graphics.h"

typedef struct ChafaTermInfo ChafaTermInfo;

namespace platform {

struct ChafaLibrary;

// The size of the terminal: cells, and the pixels of one cell where the
// terminal reports them (0 when it does not).
struct TerminalGeometry {
  int columns = 80;
  int rows = 25;
  int cellWidth = 0;
  int cellHeight = 0;
};

// Draws the graphics screen in the terminal with libchafa. Terminals that
// take pixel images (sixel, kitty, iTerm2) get the whole screen with every
// pixel; the others get Unicode quadrant blocks, and since a
// whole graphics screen in so few symbols would blur single dots away, they
// show the part of the screen that holds the drawing, as large as fits.
class TerminalGraphics {
 public:
  // colours: what the terminal shows (0 none, 8, 16, 256).
  explicit TerminalGraphics(int colours);
  TerminalGraphics(const TerminalGraphics&) = delete;
  TerminalGraphics& operator=(const TerminalGraphics&) = delete;
  ~TerminalGraphics();

  // The bytes that draw the screen from the top left corner of the
  // terminal; they leave the cursor there and the attributes reset.
  std::string Render(const Framebuffer& screen, const TerminalGeometry& terminal) const;
  // The bytes that take pixel images off the terminal again.
  std::string Remove() const;
  // True when the terminal takes pixel images: the screen is shown dot for
  // dot; else as symbols.
  bool UsesPixels(const TerminalGeometry& terminal) const;

 private:
  std::string Refusal(const TerminalGeometry& terminal) const;

  // Loaded when the first picture is to be shown; null when it cannot be,
  // unusable_ saying why.
  std::unique_ptr<ChafaLibrary> chafa_;
  std::string unusable_;
  ChafaTermInfo* termInfo_ = nullptr;
  int pixelMode_ = 0;
  int canvasMode_ = 0;
};

}  // namespace platform
