#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quodlogo {

// The dot grid of the letterhead's band graphics: 120 dots an inch across,
// 72 down, at most 200 across, in bands of seven rows.
inline constexpr int kDotsPerInchAcross = 120;
inline constexpr int kDotsPerInchDown = 72;
inline constexpr int kMostDotsAcross = 200;
inline constexpr int kBandRows = 7;
// A logo of 100 bands is almost ten inches high: more than any form.
inline constexpr int kMostBands = 100;
inline constexpr int kMostRows = kMostBands * kBandRows;

// An image as lightness, 0 black to 255 white, with transparent parts
// already laid over white; its resolution where the file gives one.
struct GreyImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> lightness;  // width * height, row by row
  double xDpi = 0;                      // 0: not known
  double yDpi = 0;
};

// The size asked for on the command line, as given (PlanGrid checks it).
struct SizeRequest {
  struct Dots {
    int width = 0;
    int height = 0;
  };
  std::optional<int> width;
  std::optional<int> bands;
  std::optional<Dots> dots;  // --dots: both, taken exactly
};

struct ConversionOptions {
  SizeRequest size;
  std::optional<int> threshold;  // none: Otsu's
  bool dither = false;
  bool invert = false;
};

// The dots of the image: rows that the picture fills, and the whole rows of
// the pattern (the picture's rows rounded up to whole bands, unless --dots
// gave them exactly).
struct DotGrid {
  int width = 0;
  int imageRows = 0;
  int rows = 0;
  int Bands() const { return (rows + kBandRows - 1) / kBandRows; }
};

struct Logo {
  DotGrid grid;
  int threshold = 0;
  std::vector<std::uint8_t> dots;  // grid.width * grid.imageRows, 1 = a dot
};

// The grid for an image: by default 200 across, or its own width where its
// resolution is known and it is narrower, and the rows that keep its shape
// on paper; --width or --bands fix one side, --dots both. False with the
// reason for a size out of range.
bool PlanGrid(const GreyImage& image, const SizeRequest& request, DotGrid& grid, std::string& error);

// The fewest pixels across and down that the conversion asked for needs of
// an image of width x height (of unknown resolution): four to each dot
// either way, or all the image has, so that a loader that can decode a
// smaller copy of it need not decode all of it.
void NeededPixels(const SizeRequest& request, int width, int height, int& neededWidth, int& neededHeight);

// The image's lightness averaged over the area of each of width x height
// cells; an image of that very size comes back as it is.
std::vector<float> Resample(const GreyImage& image, int width, int height);

// The threshold that best separates the light and the dark values (Otsu's
// method): a value is dark when it lies below it. Of splits that part the
// values equally well the first is taken, or the middle of a run of them
// (a gap between values, where every split in it parts them alike).
int OtsuThreshold(const std::vector<float>& values);

// The whole conversion; false with the reason for an image of no pixels or
// a size out of range.
bool ConvertImage(const GreyImage& image, const ConversionOptions& options, Logo& logo, std::string& error);

// The lines of the pattern: "#" for a dot, a blank for none, no trailing
// blanks; the blank rows that fill the last band are empty lines.
std::vector<std::string> PatternLines(const Logo& logo);

// The pattern file: "#" for a dot, lines without trailing blanks, each
// ended by CR LF; the end-of-file mark after the last one for DOS.
std::string PatternText(const Logo& logo, bool dosEnd);

// "logo: 200 x 35 dots, 5 bands, threshold 118", the same words for one
// band, so that scripts read every line alike.
std::string DecisionLine(const Logo& logo);

}  // namespace quodlogo
