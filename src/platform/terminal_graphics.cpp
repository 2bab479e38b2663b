#include "platform/terminal_graphics.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "platform/chafa_library.h"

extern char** environ;

namespace platform {
namespace {

// Blank screen around the drawing that the symbol view keeps, in pixels.
constexpr int kDrawingMargin = 4;
// Cells are about twice as high as wide where the terminal does not say.
constexpr double kDefaultCellAspect = 0.5;
// libchafa matches symbols against 8 x 8 pixels of a cell.
constexpr int kWorkPixelsPerCell = 8;
constexpr int kQuadrantsPerCell = 2;

struct Region {
  int x = 0, y = 0, width = 0, height = 0;
};

Region WholeScreen(const Framebuffer& screen) { return {0, 0, screen.width, screen.height}; }

// The smallest rectangle holding every pixel that is not the background
// colour 0, with a margin; the whole screen when nothing is drawn.
Region DrawnRegion(const Framebuffer& screen) {
  int left = screen.width, right = -1, top = screen.height, bottom = -1;
  for (int y = 0; y < screen.height; ++y) {
    const std::uint8_t* row = screen.pixels.data() + static_cast<std::size_t>(y) * screen.width;
    for (int x = 0; x < screen.width; ++x) {
      if (row[x] == 0) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  if (right < 0) return WholeScreen(screen);
  left = std::max(0, left - kDrawingMargin);
  top = std::max(0, top - kDrawingMargin);
  right = std::min(screen.width - 1, right + kDrawingMargin);
  bottom = std::min(screen.height - 1, bottom + kDrawingMargin);
  return {left, top, right - left + 1, bottom - top + 1};
}

// A PC monitor shows every graphics mode on the same 4:3 tube, so a pixel
// is 4/3 * height / width as wide as it is high.
double PixelAspect(const Framebuffer& screen) { return 4.0 * screen.height / (3.0 * screen.width); }

// How many target dots one screen pixel becomes across and down, so that
// the region is as large as fits and keeps its shape (dotAspect: width over
// height of one target dot). Whole numbers keep every pixel the same size
// where the region fits at one dot per pixel or more.
void FitScale(const Framebuffer& screen, const Region& region, double dotAspect, int dotsAcross, int dotsDown,
              bool wholeDots, double& scaleX, double& scaleY) {
  const double widthPerHeight = PixelAspect(screen) / dotAspect;
  scaleY = std::min(double(dotsDown) / region.height, dotsAcross / (region.width * widthPerHeight));
  scaleX = scaleY * widthPerHeight;
  if (wholeDots && scaleX >= 1 && scaleY >= 1) {
    scaleX = std::floor(scaleX);
    scaleY = std::floor(scaleY);
  }
}

using Palette = std::array<std::uint32_t, 16>;

// A terminal without colours shows a cell in its foreground or its
// background colour, chosen by brightness, so dark colours would vanish
// into the black: there, everything drawn is white.
Palette PaletteFor(const Framebuffer& screen, bool monochrome) {
  if (!monochrome) return screen.palette;
  Palette palette;
  palette.fill(0xFFFFFF);
  palette[0] = 0x000000;
  return palette;
}

// The colour most pixels of the region have: what the drawing lies on,
// black around a logo, the paper of a printed page.
std::uint8_t BackgroundColour(const Framebuffer& screen, const Region& region) {
  std::array<std::size_t, 16> counts{};
  for (int y = region.y; y < region.y + region.height; ++y) {
    const std::uint8_t* row = screen.pixels.data() + static_cast<std::size_t>(y) * screen.width;
    for (int x = region.x; x < region.x + region.width; ++x) ++counts[row[x] & 15];
  }
  return static_cast<std::uint8_t>(std::max_element(counts.begin(), counts.end()) - counts.begin());
}

// The region resampled to width x height dots, each dot blown up to
// dotSize x dotSize RGBA pixels. A dot that covers several screen pixels
// takes the colour of any drawn one among them (one not of the
// background), so thin lines survive.
std::vector<std::uint8_t> Resample(const Framebuffer& screen, const Palette& palette, const Region& region, int width,
                                   int height, int dotSize) {
  const std::uint8_t background = BackgroundColour(screen, region);
  const int rowBytes = width * dotSize * 4;
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(rowBytes) * height * dotSize);
  for (int dy = 0; dy < height; ++dy) {
    const int y0 = region.y + dy * region.height / height;
    const int y1 = std::max(y0 + 1, region.y + (dy + 1) * region.height / height);
    for (int dx = 0; dx < width; ++dx) {
      const int x0 = region.x + dx * region.width / width;
      const int x1 = std::max(x0 + 1, region.x + (dx + 1) * region.width / width);
      std::uint8_t colour = background;
      for (int y = y0; y < y1 && colour == background; ++y) {
        for (int x = x0; x < x1 && colour == background; ++x) {
          colour = screen.pixels[static_cast<std::size_t>(y) * screen.width + x] & 15;
        }
      }
      const std::uint32_t rgb = palette[colour & 15];
      for (int py = 0; py < dotSize; ++py) {
        std::uint8_t* out = rgba.data() + static_cast<std::size_t>(dy * dotSize + py) * rowBytes +
                            static_cast<std::size_t>(dx) * dotSize * 4;
        for (int px = 0; px < dotSize; ++px, out += 4) {
          out[0] = static_cast<std::uint8_t>(rgb >> 16);
          out[1] = static_cast<std::uint8_t>(rgb >> 8);
          out[2] = static_cast<std::uint8_t>(rgb);
          out[3] = 255;
        }
      }
    }
  }
  return rgba;
}

std::string Emit(ChafaTermInfo* info, gchar* (*emit)(const ChafaTermInfo*, gchar*)) {
  gchar buffer[CHAFA_TERM_SEQ_LENGTH_MAX + 1] = {};
  gchar* end = emit(info, buffer);
  return std::string(buffer, end);
}

// Symbol rows end in a bare line feed; the terminal does not return the
// carriage on its own in raw mode.
std::string WithCarriageReturns(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 40);
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

}  // namespace

TerminalGraphics::TerminalGraphics(int colours) : chafa_(std::make_unique<ChafaLibrary>()) {
  if (!OpenChafa(*chafa_, unusable_)) {
    chafa_.reset();
    return;
  }
  termInfo_ = chafa_->chafa_term_db_detect(chafa_->chafa_term_db_get_default(), environ);
  if (chafa_->chafa_term_info_have_seq(termInfo_, CHAFA_TERM_SEQ_BEGIN_KITTY_IMMEDIATE_IMAGE_V1)) {
    pixelMode_ = CHAFA_PIXEL_MODE_KITTY;
  } else if (chafa_->chafa_term_info_have_seq(termInfo_, CHAFA_TERM_SEQ_BEGIN_SIXELS)) {
    pixelMode_ = CHAFA_PIXEL_MODE_SIXELS;
  } else if (chafa_->chafa_term_info_have_seq(termInfo_, CHAFA_TERM_SEQ_BEGIN_ITERM2_IMAGE)) {
    pixelMode_ = CHAFA_PIXEL_MODE_ITERM2;
  } else {
    pixelMode_ = CHAFA_PIXEL_MODE_SYMBOLS;
  }
  if (colours <= 0) {
    canvasMode_ = CHAFA_CANVAS_MODE_FGBG;
  } else if (colours < 16) {
    canvasMode_ = CHAFA_CANVAS_MODE_INDEXED_8;
  } else if (colours < 256) {
    canvasMode_ = CHAFA_CANVAS_MODE_INDEXED_16;
  } else if (chafa_->chafa_term_info_have_seq(termInfo_, CHAFA_TERM_SEQ_SET_COLOR_FGBG_DIRECT)) {
    canvasMode_ = CHAFA_CANVAS_MODE_TRUECOLOR;
  } else {
    canvasMode_ = CHAFA_CANVAS_MODE_INDEXED_240;
  }
}

TerminalGraphics::~TerminalGraphics() {
  if (chafa_ != nullptr) chafa_->chafa_term_info_unref(termInfo_);
}

bool TerminalGraphics::UsesPixels(const TerminalGeometry& terminal) const {
  return chafa_ != nullptr && pixelMode_ != CHAFA_PIXEL_MODE_SYMBOLS && terminal.cellWidth > 0 &&
         terminal.cellHeight > 0;
}

std::string TerminalGraphics::Render(const Framebuffer& screen, const TerminalGeometry& terminal) const {
  if (screen.width <= 0 || screen.height <= 0 ||
      screen.pixels.size() < static_cast<std::size_t>(screen.width) * screen.height) {
    return {};
  }
  if (chafa_ == nullptr) return Refusal(terminal);
  const bool pixels = UsesPixels(terminal);
  const Region region = pixels ? WholeScreen(screen) : DrawnRegion(screen);
  // Pixel images are drawn in the terminal's own pixels. Symbols draw a
  // cell as 2 x 2 quadrants, each of them given to libchafa as a solid
  // 4 x 4 block, so that it finds the exact quadrant symbol for every cell.
  const double cellAspect = terminal.cellWidth > 0 && terminal.cellHeight > 0
                                ? double(terminal.cellWidth) / terminal.cellHeight
                                : kDefaultCellAspect;
  const int dotsPerCellX = pixels ? terminal.cellWidth : kQuadrantsPerCell;
  const int dotsPerCellY = pixels ? terminal.cellHeight : kQuadrantsPerCell;
  // A pixel image that reaches the last row would scroll the terminal.
  const int rows = pixels ? std::max(1, terminal.rows - 1) : terminal.rows;
  double scaleX = 1, scaleY = 1;
  FitScale(screen, region, cellAspect * dotsPerCellY / dotsPerCellX, terminal.columns * dotsPerCellX,
           rows * dotsPerCellY, !pixels, scaleX, scaleY);
  const int dotsX = std::clamp(static_cast<int>(region.width * scaleX), 1, terminal.columns * dotsPerCellX);
  const int dotsY = std::clamp(static_cast<int>(region.height * scaleY), 1, rows * dotsPerCellY);
  const int width = (dotsX + dotsPerCellX - 1) / dotsPerCellX;
  const int height = (dotsY + dotsPerCellY - 1) / dotsPerCellY;
  const int dotSize = pixels ? 1 : kWorkPixelsPerCell / kQuadrantsPerCell;
  const std::vector<std::uint8_t> rgba = Resample(screen, PaletteFor(screen, canvasMode_ == CHAFA_CANVAS_MODE_FGBG),
                                                  region, width * dotsPerCellX, height * dotsPerCellY, dotSize);
  const int imageWidth = width * dotsPerCellX * dotSize;
  const int imageHeight = height * dotsPerCellY * dotSize;

  ChafaCanvasConfig* config = chafa_->chafa_canvas_config_new();
  chafa_->chafa_canvas_config_set_canvas_mode(config, static_cast<ChafaCanvasMode>(canvasMode_));
  chafa_->chafa_canvas_config_set_geometry(config, width, height);
  if (pixels) {
    chafa_->chafa_canvas_config_set_pixel_mode(config, static_cast<ChafaPixelMode>(pixelMode_));
    chafa_->chafa_canvas_config_set_cell_geometry(config, terminal.cellWidth, terminal.cellHeight);
  } else {
    chafa_->chafa_canvas_config_set_pixel_mode(config, CHAFA_PIXEL_MODE_SYMBOLS);
    ChafaSymbolMap* symbols = chafa_->chafa_symbol_map_new();
    chafa_->chafa_symbol_map_add_by_tags(
        symbols, static_cast<ChafaSymbolTags>(CHAFA_SYMBOL_TAG_SPACE | CHAFA_SYMBOL_TAG_SOLID | CHAFA_SYMBOL_TAG_HALF |
                                              CHAFA_SYMBOL_TAG_QUAD));
    chafa_->chafa_canvas_config_set_symbol_map(config, symbols);
    chafa_->chafa_symbol_map_unref(symbols);
  }
  chafa_->chafa_canvas_config_set_work_factor(config, 1.0f);
  ChafaCanvas* canvas = chafa_->chafa_canvas_new(config);
  chafa_->chafa_canvas_config_unref(config);
  chafa_->chafa_canvas_draw_all_pixels(canvas, CHAFA_PIXEL_RGBA8_UNASSOCIATED, rgba.data(), imageWidth, imageHeight,
                                       imageWidth * 4);
  GString* printed = chafa_->chafa_canvas_print(canvas, termInfo_);
  chafa_->chafa_canvas_unref(canvas);

  std::string out = Emit(termInfo_, chafa_->chafa_term_info_emit_cursor_to_top_left);
  const std::string_view body(printed->str, printed->len);
  out += pixels ? std::string(body) : WithCarriageReturns(body);
  out += Emit(termInfo_, chafa_->chafa_term_info_emit_reset_attributes);
  out += Emit(termInfo_, chafa_->chafa_term_info_emit_cursor_to_top_left);
  chafa_->g_string_free(printed, TRUE);
  return out;
}

// Without the library the picture's place holds the reason, from the top
// row down, the cursor home after it (every terminal that shows the text
// screen knows CSI H): the text screen comes back with the next key as ever.
std::string TerminalGraphics::Refusal(const TerminalGeometry& terminal) const {
  const std::string text = "The graphics screen cannot be shown: " + unusable_;
  const auto width = static_cast<std::size_t>(std::max(1, terminal.columns - 1));
  std::string out;
  for (std::size_t at = 0; at < text.size(); at += width) out += text.substr(at, width) + "\r\n";
  return out + "\x1b[H";
}

std::string TerminalGraphics::Remove() const {
  // Kitty keeps its images above the text until they are deleted.
  return pixelMode_ == CHAFA_PIXEL_MODE_KITTY ? std::string("\x1b_Ga=d\x1b\\") : std::string();
}

}  // namespace platform
