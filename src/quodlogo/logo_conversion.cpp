/*
 * Turns a grey image into a grid of dots and writes it out as lines of text. ConvertImage runs the
 * steps in order: PlanGrid fixes the grid, Resample averages the pixels into one value per dot,
 * OtsuThreshold finds the threshold unless one is given, and the dots are set by comparison or by
 * DitherDots. The Logo it fills is what the text functions read. Its dots cover only the grid's
 * imageRows; the rows from there up to grid.rows have no dots stored and show up only as empty
 * lines.
 */
#include "quodlogo/logo_conversion.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace quodlogo {
namespace {

// Dots need not be as far apart across as down: a shape that is square on paper takes this many
// rows for each dot across.
constexpr double kRowsPerDotAcross = double(kDotsPerInchDown) / kDotsPerInchAcross;
constexpr float kWhite = 255;

// Height over width of the image on paper.
double PaperAspect(const GreyImage& image) {
  const double pixels = double(image.height) / image.width;
  // Pixels count as square unless both resolutions are known. 300 x 300 pixels at 200 dpi across
  // and 100 down measure 1.5 by 3 inches, so the aspect is 1 * 200 / 100 = 2.
  return image.xDpi > 0 && image.yDpi > 0 ? pixels * image.xDpi / image.yDpi : pixels;
}

int RowsFor(double aspect, int width) { return std::max(1, int(std::lround(width * aspect * kRowsPerDotAcross))); }

// The inverse of RowsFor. It stays a long because a very flat image can ask for a huge width,
// which PlanGrid compares with the limit before narrowing it to int.
long WidthFor(double aspect, int rows) { return std::max(1L, std::lround(rows / (aspect * kRowsPerDotAcross))); }

// With bands of 7 rows, 15 becomes 21 and 14 stays 14.
int RoundedUpToBands(int rows) { return (rows + kBandRows - 1) / kBandRows * kBandRows; }

int DefaultWidth(const GreyImage& image) {
  // Without a resolution the image takes the full width; otherwise it keeps its own size on paper
  // as far as that fits.
  if (image.xDpi <= 0) return kMostDotsAcross;
  const long own = std::lround(image.width / image.xDpi * kDotsPerInchAcross);
  return int(std::clamp(own, 1L, long(kMostDotsAcross)));
}

// One output cell's share of the source: the pixels it covers and how much
// of each.
struct Span {
  int first = 0;
  std::vector<float> weights;
};

// Output cell o covers [o * in / out, (o + 1) * in / out) of the source;
// the weights of a span add up to 1.
std::vector<Span> Spans(int in, int out) {
  std::vector<Span> spans(static_cast<std::size_t>(out));
  const double scale = double(in) / out;
  for (int o = 0; o < out; ++o) {
    const double from = o * scale, to = (o + 1) * scale;
    Span& span = spans[static_cast<std::size_t>(o)];
    // Both ends are held inside the source and last is never before first, so each span has at
    // least one weight even when rounding moves a border. From 5 pixels to 2 cells the scale is
    // 2.5: cell 0 takes pixels 0, 1 and half of 2, with weights 0.4, 0.4 and 0.2.
    span.first = std::min(in - 1, int(std::floor(from)));
    const int last = std::max(span.first, std::min(in - 1, int(std::ceil(to)) - 1));
    for (int i = span.first; i <= last; ++i) {
      const double covered = std::min<double>(to, i + 1) - std::max<double>(from, i);
      span.weights.push_back(float(std::max(0.0, covered) / scale));
    }
  }
  return spans;
}

// Error diffusion over the grid: each cell's error from the nearer of black
// and white goes 7/16 to the right, 3/16 down left, 5/16 down, 1/16 down
// right.
void DitherDots(std::vector<float> values, int width, int height, int threshold, std::vector<std::uint8_t>& dots) {
  const auto at = [width](int x, int y) { return static_cast<std::size_t>(y) * width + x; };
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const float v = values[at(x, y)];
      const bool dot = v < float(threshold);
      dots[at(x, y)] = dot;
      const float error = v - (dot ? 0 : kWhite);
      if (x + 1 < width) values[at(x + 1, y)] += error * 7 / 16;
      if (y + 1 == height) continue;
      if (x > 0) values[at(x - 1, y + 1)] += error * 3 / 16;
      values[at(x, y + 1)] += error * 5 / 16;
      if (x + 1 < width) values[at(x + 1, y + 1)] += error / 16;
    }
  }
}

}  // namespace

// The first of dots, width and bands that is given decides and the others are ignored. The image
// must have a positive width and height, which both callers check first. On false, error is set
// and grid is left as it was.
bool PlanGrid(const GreyImage& image, const SizeRequest& request, DotGrid& grid, std::string& error) {
  const double aspect = PaperAspect(image);
  if (request.dots) {
    const auto [w, h] = *request.dots;
    if (w < 1 || w > kMostDotsAcross || h < 1 || h > kMostRows) {
      error = "--dots takes 1 to 200 dots across and 1 to 700 down";
      return false;
    }
    // Exact dots override the image's shape, and the rows are not rounded up to whole bands.
    grid = {w, h, h};
    return true;
  }
  if (request.width) {
    const int width = *request.width;
    if (width < 1 || width > kMostDotsAcross) {
      error = "--width takes 1 to 200 dots";
      return false;
    }
    const int rows = RowsFor(aspect, width);
    if (rows > kMostRows) {
      error = std::to_string(width) + " dots across make the image " + std::to_string(rows) +
              " rows high, more than the 700 rows of 100 bands";
      return false;
    }
    grid = {width, rows, RoundedUpToBands(rows)};
    return true;
  }
  if (request.bands) {
    const int bands = *request.bands;
    if (bands < 1 || bands > kMostBands) {
      error = "--bands takes 1 to 100";
      return false;
    }
    const int rows = bands * kBandRows;
    const long width = WidthFor(aspect, rows);
    if (width > kMostDotsAcross) {
      error = std::to_string(bands) + " bands keep the image's shape only at " + std::to_string(width) +
              " dots across, more than 200";
      return false;
    }
    grid = {int(width), rows, rows};
    return true;
  }
  int width = DefaultWidth(image);
  int rows = RowsFor(aspect, width);
  // A tall image is made narrower until it fits the bands there may be.
  if (rows > kMostRows) {
    // The width is worked back from the most rows and may not grow past the default. Rounding that
    // width can push the rows just over the limit again, hence the min.
    width = int(std::clamp(WidthFor(aspect, kMostRows), 1L, long(width)));
    rows = std::min(RowsFor(aspect, width), kMostRows);
  }
  grid = {width, rows, RoundedUpToBands(rows)};
  return true;
}

// Plans the grid from the pixel size alone, with resolutions of 0, and asks for up to four pixels
// per dot each way, never more than the image has. For exact dots of 200 x 100, a 4000 x 3000
// image needs 800 x 400. If no grid can be planned, the whole image is asked for.
void NeededPixels(const SizeRequest& request, int width, int height, int& neededWidth, int& neededHeight) {
  constexpr int kPixelsPerDot = 4;
  neededWidth = width;
  neededHeight = height;
  DotGrid grid;
  std::string error;
  if (width <= 0 || height <= 0 || !PlanGrid(GreyImage{width, height, {}, 0, 0}, request, grid, error)) return;
  neededWidth = std::min(width, kPixelsPerDot * grid.width);
  neededHeight = std::min(height, kPixelsPerDot * grid.imageRows);
}

// Each cell is the average of the source area it covers. Since the weights of a span add up to 1
// in both directions, an even grey keeps its value up to rounding. lightness must hold width *
// height values.
std::vector<float> Resample(const GreyImage& image, int width, int height) {
  const std::vector<Span> across = Spans(image.width, width);
  const std::vector<Span> down = Spans(image.height, height);
  // Across first, row by row of the source; then down, column by column.
  std::vector<float> rows(static_cast<std::size_t>(image.height) * width);
  for (int y = 0; y < image.height; ++y) {
    const std::uint8_t* in = image.lightness.data() + static_cast<std::size_t>(y) * image.width;
    float* out = rows.data() + static_cast<std::size_t>(y) * width;
    for (int x = 0; x < width; ++x) {
      const Span& span = across[static_cast<std::size_t>(x)];
      float sum = 0;
      for (std::size_t k = 0; k < span.weights.size(); ++k) sum += float(in[span.first + int(k)]) * span.weights[k];
      out[x] = sum;
    }
  }
  std::vector<float> cells(static_cast<std::size_t>(height) * width, 0.0f);
  for (int y = 0; y < height; ++y) {
    const Span& span = down[static_cast<std::size_t>(y)];
    float* out = cells.data() + static_cast<std::size_t>(y) * width;
    for (std::size_t k = 0; k < span.weights.size(); ++k) {
      const float* in = rows.data() + static_cast<std::size_t>(span.first + int(k)) * width;
      for (int x = 0; x < width; ++x) out[x] += in[x] * span.weights[k];
    }
  }
  return cells;
}

int OtsuThreshold(const std::vector<float>& values) {
  std::array<double, 256> histogram{};
  for (float v : values) histogram[static_cast<std::size_t>(std::clamp(std::lround(v), 0L, 255L))] += 1;
  const double total = double(values.size());
  double sumAll = 0;
  for (int i = 0; i < 256; ++i) sumAll += i * histogram[static_cast<std::size_t>(i)];
  // Dark are the values up to k; the k with the greatest variance between
  // the two classes is taken, the middle of its run of equals.
  double best = -1, darkCount = 0, darkSum = 0;
  // best starts below 0 so that k = 0 opens a run even when all values are equal. The variance is
  // then 0 throughout, the run is 0 to 254 and the threshold 128.
  int firstBest = 0, lastBest = 0;
  for (int k = 0; k < 255; ++k) {
    darkCount += histogram[static_cast<std::size_t>(k)];
    darkSum += k * histogram[static_cast<std::size_t>(k)];
    const double lightCount = total - darkCount;
    double between = 0;
    if (darkCount > 0 && lightCount > 0) {
      const double meanDark = darkSum / darkCount, meanLight = (sumAll - darkSum) / lightCount;
      between = darkCount * lightCount * (meanDark - meanLight) * (meanDark - meanLight);
    }
    // Ties within rounding count as ties.
    if (between > best * (1 + 1e-12) + 1e-9) {
      best = between;
      firstBest = lastBest = k;
    } else if (between >= best * (1 - 1e-12) - 1e-9 && lastBest == k - 1) {
      // Only a k right after the run extends it; an equal peak further on would otherwise pull the
      // middle into the dip between the two.
      lastBest = k;
    }
  }
  // One more than the middle k, because dots are the values below the threshold while k itself
  // counts as dark. With only 0 and 200 present, k = 0 to 199 tie and the result is 199 / 2 + 1 =
  // 100.
  return (firstBest + lastBest) / 2 + 1;
}

bool ConvertImage(const GreyImage& image, const ConversionOptions& options, Logo& logo, std::string& error) {
  if (image.width <= 0 || image.height <= 0) {
    error = "the image has no pixels";
    return false;
  }
  if (!PlanGrid(image, options.size, logo.grid, error)) return false;
  const int width = logo.grid.width, height = logo.grid.imageRows;
  std::vector<float> cells = Resample(image, width, height);
  logo.threshold = options.threshold ? *options.threshold : OtsuThreshold(cells);
  // DitherDots writes by index, so the dots get their size here, before cells is moved away.
  logo.dots.assign(cells.size(), 0);
  if (options.dither) {
    DitherDots(std::move(cells), width, height, logo.threshold, logo.dots);
  } else {
    for (std::size_t i = 0; i < cells.size(); ++i) logo.dots[i] = cells[i] < float(logo.threshold);
  }
  if (options.invert) {
    // Dots are 0 or 1, so the xor swaps them. Rows added to fill the last band are not stored and
    // stay empty.
    for (std::uint8_t& dot : logo.dots) dot ^= 1;
  }
  return true;
}

std::vector<std::string> PatternLines(const Logo& logo) {
  std::vector<std::string> lines(static_cast<std::size_t>(logo.grid.rows));
  const int width = logo.grid.width;
  for (int y = 0; y < logo.grid.imageRows; ++y) {
    const std::uint8_t* row = logo.dots.data() + static_cast<std::size_t>(y) * width;
    // Blank dots at the right end are left out, so a row without dots gives an empty line.
    int end = width;
    while (end > 0 && row[end - 1] == 0) --end;
    std::string& line = lines[static_cast<std::size_t>(y)];
    for (int x = 0; x < end; ++x) line += row[x] ? '#' : ' ';
  }
  return lines;
}

std::string PatternText(const Logo& logo, bool dosEnd) {
  std::string text;
  for (const std::string& line : PatternLines(logo)) {
    text += line;
    text += "\r\n";
  }
  // The DOS end-of-file character follows the last line break and has none of its own.
  if (dosEnd) text += '\x1a';
  return text;
}

// The rows reported include those added to fill the last band, not just the image's own.
std::string DecisionLine(const Logo& logo) {
  return "logo: " + std::to_string(logo.grid.width) + " x " + std::to_string(logo.grid.rows) + " dots, " +
         std::to_string(logo.grid.Bands()) + " bands, threshold " + std::to_string(logo.threshold);
}

}  // namespace quodlogo
