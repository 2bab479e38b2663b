// The quodlogo program as a user runs it: images in, logo patterns out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "quodlogo/logo_images.h"
#include "support/test_support.h"

namespace {

using logo_test::Art;
using testing_support::ProgramRun;
using testing_support::TempDir;

// The tests name files in args as dir.Write named them, so the program works inside dir. What it
// prints comes back in the ProgramRun, with standard output and standard error kept apart.
ProgramRun Quodlogo(const TempDir& dir, const std::vector<std::string>& args, const std::string& input = "") {
  return testing_support::RunProgram(QUODLOGO_BIN, dir, args, input);
}

// quodlogo on a file named "image" holding the bytes, the arguments before it.
ProgramRun QuodlogoOn(const std::string& image, std::vector<std::string> args) {
  // Each call has a directory of its own, gone on return, so one case cannot read the image of
  // another.
  TempDir dir;
  dir.Write("image", image);
  args.push_back("image");
  return Quodlogo(dir, args);
}

// The lines of a pattern file, which must end every line with CR LF and
// keep no trailing blank.
std::vector<std::string> PatternLines(const std::string& text) {
  // The expectations here are EXPECT and not ASSERT, because ASSERT can only be used in a function
  // that returns void. An empty text gives no lines; "#\r\n\r\n" gives "#" and "".
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find("\r\n", start);
    EXPECT_NE(end, std::string::npos) << "a line without CR LF";
    // Without this the loop would not end: npos + 2 wraps round to 1, and the search would start
    // again near the front.
    if (end == std::string::npos) break;
    lines.push_back(text.substr(start, end - start));
    // The empty() test must come first, since back() on an empty string is undefined.
    EXPECT_TRUE(lines.back().empty() || lines.back().back() != ' ') << "trailing blank";
    start = end + 2;
  }
  return lines;
}

// The art as the pattern prints it: '#' stays, everything else a blank,
// trailing blanks gone.
std::vector<std::string> Dots(const Art& art) {
  std::vector<std::string> lines;
  for (std::string row : art) {
    // The '-' of a transparent pixel becomes a blank here just as '.' does.
    std::replace_if(
        row.begin(), row.end(), [](char c) { return c != '#'; }, ' ');
    // For "#  # " the last dot is at 3, so the text is cut from 4 on. In a row without dots
    // find_last_not_of gives npos, and npos + 1 wraps to 0, which empties the row.
    row.erase(row.find_last_not_of(' ') + 1);
    lines.push_back(row);
  }
  return lines;
}

// The width is taken from the first row, so the art needs at least one row and rows of equal
// length. kShape gives "20x14".
std::string DotsOption(const Art& art) { return std::to_string(art[0].size()) + "x" + std::to_string(art.size()); }

// clang-format off
const Art kShape = {
    "####.....#######....",
    "#..#....##.....##...",
    "#..#...##.......##..",
    "####...##.......##..",
    "........##.....##...",
    ".........#######....",
    "....................",
    "##################..",
    "#................#..",
    "#..############..#..",
    "#..#..........#..#..",
    "#..############..#..",
    "#................#..",
    "##################..",
};
// clang-format on

TEST(Quodlogo, NetpbmImagesPixelForPixel) {
  struct Case {
    const char* what;
    std::string image;
    std::vector<std::string> args;
    std::vector<std::string> lines;
  };
  const std::string p4 = std::string("P4\n10 2\n") + "\xC0\x40" + "\x01\x80";
  const Case cases[] = {
      {"plain bitmap", logo_test::Pbm({"#..#", ".##.", "####"}), {"--dots", "4x3"}, {"#  #", " ##", "####"}},
      {"raw bitmap", p4, {"--dots", "10x2"}, {"##       #", "       ##"}},
      {"grey map: below the threshold is a dot",
       logo_test::Pgm(4, 1, {99, 100, 101, 0}),
       {"--dots", "4x1", "--threshold", "100"},
       {"#  #"}},
      {"colour map by lightness",
       "P3\n3 1\n255\n255 0 0  255 255 0  0 0 255\n",
       {"--dots", "3x1", "--threshold", "128"},
       {"# #"}},
      {"inverted", logo_test::Pbm({"#..#", ".##.", "####"}), {"--dots", "4x3", "--invert"}, {" ##", "#  #", ""}},
      {"rows of a band left blank", logo_test::Pbm({"##", "#."}), {"--dots", "2x2"}, {"##", "#"}},
      {"transparent is white", logo_test::Saved({"#-#", "-#-"}, "png"), {"--dots", "3x2"}, {"# #", " #"}},
      // Splits after 19 and after 33 part the values equally well: the
      // first is taken, not the middle between them.
      {"Otsu's tie: the first of two maxima", logo_test::Pgm(4, 1, {19, 30, 33, 44}), {"--dots", "4x1"}, {"#"}},
  };
  for (const Case& c : cases) {
    const ProgramRun run = QuodlogoOn(c.image, c.args);
    EXPECT_EQ(run.exitCode, 0) << c.what << ": " << run.err;
    EXPECT_EQ(PatternLines(run.out), c.lines) << c.what;
  }
}

// Each format is run twice: at the size of the shape, where the dots must equal the art, and at
// the default width, where the formats are compared with one another.
TEST(Quodlogo, EveryFormatOfTheSameShapeGivesTheSameDots) {
  TempDir dir;
  const struct {
    const char* format;
    std::string bytes;
  } images[] = {
      {"netpbm", logo_test::Pbm(kShape)},
      {"PNG", logo_test::Saved(kShape, "png")},
      {"JPEG", logo_test::Saved(kShape, "jpeg", {"quality", "100"})},
      {"GIF", logo_test::Gif(dir, kShape)},
      {"BMP", logo_test::Saved(kShape, "bmp")},
      {"TIFF", logo_test::Saved(kShape, "tiff")},
      {"SVG", logo_test::Svg(kShape)},
  };
  // Holds the scaled output of the first format, which the later ones must match byte for byte.
  std::string scaled;
  for (const auto& image : images) {
    // An empty image would test nothing about its format, so the test stops here.
    ASSERT_FALSE(image.bytes.empty()) << image.format;
    // The file has the same name, without an extension, for each format, so the program has to
    // tell the format from the bytes.
    dir.Write("image", image.bytes);
    const ProgramRun exact = Quodlogo(dir, {"--dots", DotsOption(kShape), "image"});
    EXPECT_EQ(exact.exitCode, 0) << image.format << ": " << exact.err;
    EXPECT_EQ(PatternLines(exact.out), Dots(kShape)) << image.format;
    // Scaled to 200 across, the same dots for every format as well.
    const ProgramRun wide = Quodlogo(dir, {"image"});
    // 200 dots across are 200 / 120 inch. The height is 14/20 of that, and at 72 rows an inch this
    // makes 200 x 14/20 x 72/120 = 84 rows, exactly 12 bands of 7.
    EXPECT_EQ(wide.err, "logo: 200 x 84 dots, 12 bands, threshold 128\n") << image.format;
    if (scaled.empty()) scaled = wide.out;
    EXPECT_EQ(wide.out, scaled) << image.format;
  }
}

// The art of a pixbuf: '#' for black, '.' for white.
Art PixbufArt(GdkPixbuf* pixbuf) {
  Art art;
  const guchar* pixels = gdk_pixbuf_read_pixels(pixbuf);
  const int channels = gdk_pixbuf_get_n_channels(pixbuf), stride = gdk_pixbuf_get_rowstride(pixbuf);
  for (int y = 0; y < gdk_pixbuf_get_height(pixbuf); ++y) {
    std::string row;
    for (int x = 0; x < gdk_pixbuf_get_width(pixbuf); ++x) row += pixels[y * stride + x * channels] < 128 ? '#' : '.';
    art.push_back(row);
  }
  return art;
}

TEST(Quodlogo, APhotographStoredOnItsSideIsTurnedUpright) {
  const std::string jpeg = logo_test::Saved(kShape, "jpeg", {"quality", "100"});
  for (char orientation = 1; orientation <= 8; ++orientation) {
    // An Exif segment of one entry, the orientation, after the start of
    // the image.
    // clang-format off
    const char segment[] = {
        '\xff', '\xe1', 0, 0x22, 'E', 'x', 'i', 'f', 0, 0,
        'M', 'M', 0, 0x2a, 0, 0, 0, 8,                        // the TIFF header
        0, 1, 0x01, 0x12, 0, 3, 0, 0, 0, 1, 0, orientation, 0, 0,  // one entry
        0, 0, 0, 0,
    };
    // clang-format on
    const std::string exif(segment, sizeof segment);
    // The library's own turning of the art is the answer.
    GdkPixbuf* stored = logo_test::ArtPixbuf(kShape, false);
    gdk_pixbuf_set_option(stored, "orientation", std::to_string(orientation).c_str());
    GdkPixbuf* upright = gdk_pixbuf_apply_embedded_orientation(stored);
    const Art expected = PixbufArt(upright);
    g_object_unref(upright);
    g_object_unref(stored);
    const ProgramRun run = QuodlogoOn(jpeg.substr(0, 2) + exif + jpeg.substr(2), {"--dots", DotsOption(expected)});
    EXPECT_EQ(run.exitCode, 0) << int(orientation) << ": " << run.err;
    EXPECT_EQ(PatternLines(run.out), Dots(expected)) << "orientation " << int(orientation);
  }
}

TEST(Quodlogo, SizesKeepTheShapeOnPaper) {
  // 600 x 150: a quarter as high as wide. On paper a dot is 1/120 inch
  // across and a row 1/72 inch down.
  // Black on the left, white on the right: every row has dots.
  const Art wide(150, std::string(300, '#') + std::string(300, '.'));
  struct Case {
    const char* what;
    std::string image;
    std::vector<std::string> args;
    std::string decision;
    int imageRows;
  };
  const Case cases[] = {
      {"200 across", logo_test::Saved(wide, "png"), {}, "logo: 200 x 35 dots, 5 bands", 30},
      {"--width", logo_test::Saved(wide, "png"), {"--width", "100"}, "logo: 100 x 21 dots, 3 bands", 15},
      {"--bands", logo_test::Saved(wide, "png"), {"--bands", "2"}, "logo: 93 x 14 dots, 2 bands", 14},
      {"600 dpi: its own inch",
       logo_test::Saved(wide, "png", {"x-dpi", "600", "y-dpi", "600"}),
       {},
       "logo: 120 x 21 dots, 3 bands",
       18},
      {"300 dpi: two inches, cut to 200",
       logo_test::Saved(wide, "png", {"x-dpi", "300", "y-dpi", "300"}),
       {},
       "logo: 200 x 35 dots, 5 bands",
       30},
      {"an SVG in inches",
       "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1in\" height=\"0.25in\">"
       "<rect width=\"100%\" height=\"100%\"/></svg>",
       {},
       "logo: 120 x 21 dots, 3 bands",
       18},
      {"a JPEG decoded at a fraction of its size keeps its own inch",
       logo_test::Saved(Art(500, std::string(1000, '#') + std::string(1000, '.')), "jpeg",
                        {"x-dpi", "2000", "y-dpi", "2000"}),
       {},
       "logo: 120 x 21 dots, 3 bands",
       18},
      {"an SVG's width in inches and its viewBox",
       "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1in\" viewBox=\"0 0 100 50\">"
       "<rect width=\"100%\" height=\"100%\"/></svg>",
       {},
       "logo: 120 x 42 dots, 6 bands",
       36},
      {"an SVG's height in inches and its viewBox",
       "<svg xmlns=\"http://www.w3.org/2000/svg\" height=\"0.5in\" viewBox=\"0 0 100 50\">"
       "<rect width=\"100%\" height=\"100%\"/></svg>",
       {},
       "logo: 120 x 42 dots, 6 bands",
       36},
      {"an SVG's width in pixels and its viewBox",
       "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" viewBox=\"0 0 100 25\">"
       "<rect width=\"100%\" height=\"100%\"/></svg>",
       {},
       "logo: 200 x 35 dots, 5 bands",
       30},
      {"an SVG of neither size nor viewBox: 300 x 150",
       "<svg xmlns=\"http://www.w3.org/2000/svg\"><rect width=\"100%\" height=\"100%\"/></svg>",
       {},
       "logo: 200 x 63 dots, 9 bands",
       60},
      {"a tall image is made narrower",
       logo_test::Pgm(10, 5000, std::vector<std::uint8_t>(50000, 0)),
       {},
       "logo: 2 x 602 dots, 86 bands",
       600},
  };
  for (const Case& c : cases) {
    const ProgramRun run = QuodlogoOn(c.image, c.args);
    EXPECT_EQ(run.exitCode, 0) << c.what;
    EXPECT_EQ(run.err.substr(0, run.err.find(", threshold")), c.decision) << c.what;
    const std::vector<std::string> lines = PatternLines(run.out);
    EXPECT_EQ(lines.size() % 7, 0u) << c.what;
    // The picture fills its rows; the rows after it that fill the last band
    // are blank.
    for (std::size_t y = 0; y < lines.size(); ++y) {
      EXPECT_EQ(lines[y].empty(), y >= static_cast<std::size_t>(c.imageRows)) << c.what << " row " << y;
    }
  }
}

// The images have the size asked for with --dots, so column x of the ramp is column x of the
// pattern and the expected dots can be computed.
TEST(Quodlogo, ThresholdAndDitherOnAGreyRamp) {
  // Lightness rising from 0 on the left to 255 on the right.
  const auto ramp = [](int width, int height) {
    // Dividing by width - 1 brings the last column to exactly 255, so the width must be at least
    // 2.
    std::vector<std::uint8_t> grey;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) grey.push_back(static_cast<std::uint8_t>(std::lround(x * 255.0 / (width - 1))));
    }
    return logo_test::Pgm(width, height, grey);
  };
  // The ramp rises from the left, so the dots of a row are one unbroken run and its length tells
  // everything. For 100, column 77 rounds to 99 and column 78 to 100, so the run is 78 dots. The
  // 199 belongs to a ramp 200 wide and must change with it.
  const auto darkerThan = [](int threshold) {
    int n = 0;
    while (std::lround(n * 255.0 / 199) < threshold) ++n;
    return std::string(static_cast<std::size_t>(n), '#');
  };
  TempDir dir;
  dir.Write("ramp.pgm", ramp(200, 7));
  const ProgramRun given = Quodlogo(dir, {"--dots", "200x7", "--threshold", "100", "ramp.pgm"});
  EXPECT_EQ(given.err, "logo: 200 x 7 dots, 1 bands, threshold 100\n");
  EXPECT_EQ(PatternLines(given.out), std::vector<std::string>(7, darkerThan(100)));

  // Otsu's threshold parts an even ramp in the middle.
  const ProgramRun otsu = Quodlogo(dir, {"--dots", "200x7", "ramp.pgm"});
  int threshold = 0;
  // The threshold the program names is read back and used to compute the expected dots, so message
  // and pattern have to agree. The test stops if it cannot be read, since the checks below depend
  // on it.
  ASSERT_EQ(std::sscanf(otsu.err.c_str(), "logo: 200 x 7 dots, 1 bands, threshold %d", &threshold), 1) << otsu.err;
  EXPECT_NEAR(threshold, 128, 3);
  EXPECT_EQ(PatternLines(otsu.out), std::vector<std::string>(7, darkerThan(threshold)));

  // Dithered, every stretch of the ramp is as dark as its mean.
  dir.Write("ramp.pgm", ramp(200, 70));
  // The taller ramp gives each stretch 20 x 70 = 1400 dots, enough for a share of dots to be
  // compared with a mean.
  const ProgramRun dithered = Quodlogo(dir, {"--dots", "200x70", "--dither", "--threshold", "128", "ramp.pgm"});
  const std::vector<std::string> lines = PatternLines(dithered.out);
  // The share below is divided by 70 rows, so another number of rows would make it meaningless.
  ASSERT_EQ(lines.size(), 70u);
  for (int from = 0; from < 200; from += 20) {
    int dots = 0;
    double lightness = 0;
    for (int x = from; x < from + 20; ++x) {
      lightness += x * 255.0 / 199;
      // Lines have lost their trailing blanks, so a column past the end of a line counts as white
      // and must not be read.
      for (const std::string& line : lines)
        dots += x < static_cast<int>(line.size()) && line[static_cast<std::size_t>(x)] == '#';
    }
    // The first stretch has a mean lightness of 9.5 x 255/199, about 12, so about 95 of 100 dots
    // are expected; 5 in 100 either way are let pass.
    EXPECT_NEAR(dots / (20.0 * 70), 1 - lightness / 20 / 255, 0.05) << "columns from " << from;
  }
}

TEST(Quodlogo, TheFormatIsToldByTheFirstBytes) {
  const std::string png = logo_test::Saved(kShape, "png");
  // A text chunk that holds an SVG, before the image data.
  const std::string text = "Comment" + std::string(1, '\0') + "<svg xmlns=\"http://www.w3.org/2000/svg\"/>";
  // After the signature and the header chunk.
  const std::string withText = png.substr(0, 33) + logo_test::PngChunk("tEXt", text) + png.substr(33);
  const std::string svg = logo_test::Svg(kShape);
  const std::string prolog =
      "<?xml version=\"1.0\"?>\n<!-- " + std::string(5000, 'c') + " -->\n<?editor keep?>\n<!DOCTYPE svg>\n";
  const struct {
    const char* what;
    std::string image;
  } cases[] = {
      {"a PNG whose text holds <svg", withText},
      {"an SVG after 5 KB of prolog", prolog + svg},
      {"an SVG after a byte-order mark and blanks", "\xef\xbb\xbf \r\n\t" + svg},
  };
  for (const auto& c : cases) {
    const ProgramRun run = QuodlogoOn(c.image, {"--dots", DotsOption(kShape)});
    EXPECT_EQ(run.exitCode, 0) << c.what << ": " << run.err;
    EXPECT_EQ(PatternLines(run.out), Dots(kShape)) << c.what;
  }
}

TEST(Quodlogo, AnOutputFileIsReplacedOnlyByASuccessfulRun) {
  const std::string old = "old pattern\r\n";
  const std::string pbm = logo_test::Pbm({"#.#"});
  TempDir dir;
  dir.Write("QUODLINE.PTN", old);
  dir.Write("good.pbm", pbm);
  dir.Write("cut.png", logo_test::Saved(kShape, "png").substr(0, 60));
  const ProgramRun failed = Quodlogo(dir, {"-o", "QUODLINE.PTN", "cut.png"});
  EXPECT_EQ(failed.exitCode, 1);
  EXPECT_EQ(failed.out, "");
  EXPECT_EQ(failed.err.rfind("quodlogo: cut.png: ", 0), 0u) << failed.err;
  EXPECT_EQ(dir.Read("QUODLINE.PTN"), old);
  EXPECT_FALSE(dir.Exists("QUODLINE.BAK"));

  const ProgramRun made = Quodlogo(dir, {"--dots", "3x1", "-o", "QUODLINE.PTN", "good.pbm"});
  EXPECT_EQ(made.exitCode, 0) << made.err;
  EXPECT_EQ(made.out, "");
  EXPECT_EQ(made.err, "logo: 3 x 1 dots, 1 bands, threshold 128\n");
  EXPECT_EQ(dir.Read("QUODLINE.PTN"), "# #\r\n");
  EXPECT_EQ(dir.Read("QUODLINE.BAK"), old);

  EXPECT_EQ(Quodlogo(dir, {"--dots", "3x1", "-o", "NEW.PTN", "good.pbm"}).exitCode, 0);
  EXPECT_EQ(dir.Read("NEW.PTN"), "# #\r\n");
  EXPECT_FALSE(dir.Exists("NEW.BAK"));

  std::filesystem::create_directory(dir.Path() / "folder");
  const ProgramRun folder = Quodlogo(dir, {"-o", "folder", "good.pbm"});
  EXPECT_EQ(folder.exitCode, 1);
  EXPECT_EQ(folder.err, "quodlogo: folder: Is a directory\n");
}

// The pattern never replaces the image it is made from, whatever name
// reaches it; an image read through a pipe is no file that could be lost.
TEST(Quodlogo, AnOutputThatIsTheImageItselfIsRefused) {
  const std::string image = logo_test::Pbm({"#.#"});
  const std::string quodlogo = std::string("'") + QUODLOGO_BIN + "' --dots 3x1 -o ";
  const struct {
    const char* what;
    std::string command;
    std::string output;
  } cases[] = {
      {"the same name", quodlogo + "logo.pbm logo.pbm", "logo.pbm"},
      {"a hard link", quodlogo + "hard.pbm logo.pbm", "hard.pbm"},
      {"a symbolic link as the output", quodlogo + "soft.pbm logo.pbm", "soft.pbm"},
      {"a symbolic link as the image", quodlogo + "logo.pbm soft.pbm", "logo.pbm"},
      {"standard input redirected from it", quodlogo + "logo.pbm < logo.pbm", "logo.pbm"},
      {"standard input through a link", quodlogo + "hard.pbm - < soft.pbm", "hard.pbm"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    dir.Write("logo.pbm", image);
    std::filesystem::create_hard_link(dir.Path() / "logo.pbm", dir.Path() / "hard.pbm");
    std::filesystem::create_symlink("logo.pbm", dir.Path() / "soft.pbm");
    const ProgramRun run = testing_support::RunProgram("/bin/sh", dir, {"-c", c.command});
    EXPECT_EQ(run.exitCode, 1) << c.what;
    EXPECT_EQ(run.out, "") << c.what;
    EXPECT_EQ(run.err, "quodlogo: " + c.output + ": is the image itself; write the pattern to another file\n")
        << c.what;
    EXPECT_EQ(dir.Read("logo.pbm"), image) << c.what;
    EXPECT_FALSE(dir.Exists("logo.BAK") || dir.Exists("hard.BAK") || dir.Exists("soft.BAK")) << c.what;
  }
  TempDir dir;
  dir.Write("logo.pbm", image);
  const ProgramRun piped =
      testing_support::RunProgram("/bin/sh", dir, {"-c", "cat logo.pbm | " + quodlogo + "logo.pbm"});
  EXPECT_EQ(piped.exitCode, 0) << piped.err;
  EXPECT_EQ(dir.Read("logo.pbm"), "# #\r\n");
  EXPECT_EQ(dir.Read("logo.BAK"), image);
}

// Replacing an old pattern keeps it as its .BAK; when that name reaches the
// image, the image would be lost after it was read, so the run is refused
// before anything is written. A pattern not there yet keeps no backup.
TEST(Quodlogo, ABackupThatWouldReplaceTheImageIsRefused) {
  const std::string image = logo_test::Pbm({"#.#"});
  const std::string quodlogo = std::string("'") + QUODLOGO_BIN + "' --dots 3x1 -o ";
  const struct {
    const char* what;
    std::string command;
    std::string refused;  // the output and the backup named, or empty: made
    std::string made;     // the pattern written when not refused
  } cases[] = {
      {"the image by the backup's name", quodlogo + "X.PTN X.BAK", "X.PTN: its old pattern would be kept as X.BAK", ""},
      {"an output without extension", quodlogo + "X X.BAK", "X: its old pattern would be kept as X.BAK", ""},
      {"standard input from the backup", quodlogo + "X.PTN - < X.BAK", "X.PTN: its old pattern would be kept as X.BAK",
       ""},
      {"the image under a second name", quodlogo + "X.PTN hard.pbm", "X.PTN: its old pattern would be kept as X.BAK",
       ""},
      {"no old pattern to keep", quodlogo + "NEW.PTN X.BAK", "", "NEW.PTN"},
      {"a backup that is another file", quodlogo + "Y.PTN X.BAK", "", "Y.PTN"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    dir.Write("X.BAK", image);
    dir.Write("X.PTN", "old pattern\r\n");
    dir.Write("X", "old pattern\r\n");
    dir.Write("Y.PTN", "old pattern\r\n");
    std::filesystem::create_hard_link(dir.Path() / "X.BAK", dir.Path() / "hard.pbm");
    const ProgramRun run = testing_support::RunProgram("/bin/sh", dir, {"-c", c.command});
    EXPECT_EQ(dir.Read("X.BAK"), image) << c.what;
    if (c.refused.empty()) {
      EXPECT_EQ(run.exitCode, 0) << c.what << ": " << run.err;
      EXPECT_EQ(dir.Read(c.made), "# #\r\n") << c.what;
      continue;
    }
    EXPECT_EQ(run.exitCode, 1) << c.what;
    EXPECT_EQ(run.out, "") << c.what;
    EXPECT_EQ(run.err, "quodlogo: " + c.refused + ", which is the image; write the pattern to another file\n")
        << c.what;
    EXPECT_EQ(dir.Read("X.PTN"), "old pattern\r\n") << c.what;
    EXPECT_EQ(dir.Read("X"), "old pattern\r\n") << c.what;
  }
}

// A pattern whose backup name is a second name of it is overwritten where
// it lies; the backup becomes a copy of the old pattern.
TEST(Quodlogo, ABackupThatIsASecondNameOfThePatternBecomesACopy) {
  TempDir dir;
  dir.Write("QUODLINE.PTN", "old pattern\r\n");
  dir.Write("good.pbm", logo_test::Pbm({"#.#"}));
  std::filesystem::create_hard_link(dir.Path() / "QUODLINE.PTN", dir.Path() / "QUODLINE.BAK");
  const ProgramRun made = Quodlogo(dir, {"--dots", "3x1", "-o", "QUODLINE.PTN", "good.pbm"});
  EXPECT_EQ(made.exitCode, 0) << made.err;
  EXPECT_EQ(dir.Read("QUODLINE.PTN"), "# #\r\n");
  EXPECT_EQ(dir.Read("QUODLINE.BAK"), "old pattern\r\n");
}

// A pattern named X.BAK is its own backup's name: it is replaced and no
// backup is kept, whether it is replaced by a new file or, having a second
// name, overwritten where it lies (the second name then shows the new bytes).
TEST(Quodlogo, APatternNamedAsItsOwnBackupIsReplaced) {
  for (const bool secondName : {false, true}) {
    TempDir dir;
    dir.Write("X.BAK", "old pattern\r\n");
    dir.Write("good.pbm", logo_test::Pbm({"#.#"}));
    if (secondName) std::filesystem::create_hard_link(dir.Path() / "X.BAK", dir.Path() / "other.PTN");
    const ProgramRun made = Quodlogo(dir, {"--dots", "3x1", "-o", "X.BAK", "good.pbm"});
    EXPECT_EQ(made.exitCode, 0) << made.err;
    EXPECT_EQ(dir.Read("X.BAK"), "# #\r\n") << secondName;
    if (secondName) {
      EXPECT_EQ(dir.Read("other.PTN"), "# #\r\n");
    }
  }
}

TEST(Quodlogo, AFileSizeLimitIsAnErrorThatNamesTheOutput) {
  TempDir dir;
  dir.Write("LOGO.PTN", "old\r\n");
  dir.Write("wide.pbm", logo_test::Pbm({std::string(100, '#')}));
  const ProgramRun file =
      testing_support::RunProgram(QUODLOGO_BIN, dir, {"--dots", "100x1", "-o", "LOGO.PTN", "wide.pbm"}, "", 50);
  EXPECT_EQ(file.exitCode, 1);
  EXPECT_EQ(file.err, "quodlogo: LOGO.PTN: File too large\n");
  EXPECT_EQ(dir.Read("LOGO.PTN"), "old\r\n");
  const ProgramRun out = testing_support::RunProgram(QUODLOGO_BIN, dir, {"--dots", "100x1", "wide.pbm"}, "", 50);
  EXPECT_EQ(out.exitCode, 1);
  EXPECT_EQ(out.err, "quodlogo: standard output: File too large\n");
}

// A PNG is decoded with libpng alone; the other raster formats with
// gdk-pixbuf, which only the decoding process loads (its loader's listing
// goes to the error file the program keeps, so the listing on the standard
// error is the program's); neither loads the drawing library or the
// printing one. Their many libraries cost more to load than a small logo
// costs to decode.
TEST(Quodlogo, ARasterImageLoadsOnlyTheLibrariesItsFormatNeeds) {
  struct Case {
    const char* file;
    std::string image;
  };
  const Case cases[] = {
      {"logo.png", logo_test::Saved(kShape, "png")},
      {"logo.pgm", logo_test::Pgm(2, 1, {0, 255})},
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.Write(c.file, c.image);
    const ProgramRun run = testing_support::RunProgram(
        "/bin/sh", dir, {"-c", std::string("LD_DEBUG=files '") + QUODLOGO_BIN + "' -o LOGO.PTN " + c.file});
    EXPECT_EQ(run.exitCode, 0) << c.file << ": " << run.err;
    ASSERT_NE(run.err.find("libpng16"), std::string::npos) << c.file << ": no listing of the libraries loaded";
    for (const char* library :
         {"libgdk_pixbuf", "libglib", "libgobject", "librsvg", "libcairo", "libpango", "libcups"}) {
      EXPECT_EQ(run.err.find(library), std::string::npos) << c.file << ": the program loads " << library;
    }
  }
}

TEST(Quodlogo, TheVersionAsTheOtherProgramsGiveIt) {
  TempDir dir;
  const ProgramRun run = Quodlogo(dir, {"--version"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, "quodlogo 3.0C\n");
  EXPECT_EQ(run.err, "");
}

TEST(Quodlogo, TheEndOfFileMarkOnlyForDos) {
  TempDir dir;
  dir.Write("a.pbm", logo_test::Pbm({"#."}));
  EXPECT_EQ(Quodlogo(dir, {"a.pbm"}, "").out.back(), '\n');
  // "-" takes the image from standard input. The mark is the byte 1A, straight after the last CR
  // LF.
  const ProgramRun dos = Quodlogo(dir, {"--dos", "--dots", "2x1", "-"}, logo_test::Pbm({"#."}));
  EXPECT_EQ(dos.out, "#\r\n\x1a");
}

// A PNG's chunks, each its type and data.
struct PngChunk {
  std::string type;
  std::string data;
};

std::vector<PngChunk> ChunksOf(const std::string& png) {
  std::vector<PngChunk> chunks;
  for (std::size_t at = 8; at + 12 <= png.size();) {
    const auto byte = [&](std::size_t i) { return std::uint32_t(static_cast<unsigned char>(png[at + i])); };
    const std::uint32_t length = byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
    chunks.push_back({png.substr(at + 4, 4), png.substr(at + 8, length)});
    at += 12 + length;
  }
  return chunks;
}

// The PNG of the chunks, each with its right length and checksum.
std::string PngOf(const std::vector<PngChunk>& chunks) {
  std::string png = "\x89PNG\r\n\x1a\n";
  for (const PngChunk& chunk : chunks) png += logo_test::PngChunk(chunk.type, chunk.data);
  return png;
}

// The PNG with the chunks of the type changed as given.
std::string Changed(const std::string& png, const std::string& type, const std::function<void(std::string&)>& change) {
  std::vector<PngChunk> chunks = ChunksOf(png);
  for (PngChunk& chunk : chunks) {
    if (chunk.type == type) change(chunk.data);
  }
  return PngOf(chunks);
}

TEST(Quodlogo, BadInputIsOneLineAndExitOne) {
  const std::string png = logo_test::Saved(kShape, "png");
  struct Case {
    std::vector<std::string> args;
    std::string image;
    std::string err;
  };
  // The chunks up to the image data, which the end chunk follows.
  std::vector<PngChunk> head = ChunksOf(png);
  ASSERT_GE(head.size(), 3u);
  ASSERT_EQ(head.back().type, "IEND");
  head.pop_back();
  const std::string idat = head.back().data;
  ASSERT_EQ(head.back().type, "IDAT");
  head.pop_back();
  const std::string cutShort = "quodlogo: image: the image ends early: the file is cut short\n";
  // Every row is there, the file ends before its end chunk.
  const std::string withoutEnd = png.substr(0, png.size() - 12);
  const std::string declaringAGibibyte = PngOf(head) + logo_test::BigEndian32(0x3fffffff) + "IDAT" + idat;
  // The zlib stream's last byte is its Adler-32's.
  const std::string wrongAdler = Changed(png, "IDAT", [](std::string& data) { data.back() ^= 1; });
  std::string wrongCrc = withoutEnd;
  wrongCrc.back() ^= 1;
  wrongCrc += png.substr(png.size() - 12);
  const Case cases[] = {
      {{"missing.png"}, "", "quodlogo: missing.png: No such file or directory\n"},
      {{"image"}, withoutEnd, cutShort},
      {{"image"}, declaringAGibibyte, cutShort},
      {{"image"},
       wrongAdler,
       "quodlogo: image: the checksum of the image data (Adler-32) is wrong: the file is damaged\n"},
      {{"image"}, wrongCrc, "quodlogo: image: Fatal error reading PNG image file: IDAT: CRC error\n"},
      {{"image"}, "just some text\n", "quodlogo: image: Unrecognized image file format\n"},
      {{"image"}, "", "quodlogo: image: the file is empty\n"},
      {{"-"}, "", "quodlogo: standard input: the file is empty\n"},
      {{"image"}, png.substr(0, png.size() / 2), "quodlogo: image: the image ends early: the file is cut short\n"},
      {{"image"}, logo_test::Saved(kShape, "jpeg").substr(0, 400), ""},
      {{"image"},
       logo_test::Pgm(100, 100, std::vector<std::uint8_t>(5000, 0)),
       "quodlogo: image: the image ends early: the file is cut short\n"},
      // A few bytes may claim any size: it is refused before it is decoded.
      {{"image"},
       "P5\n10000 10000\n255\n",
       "quodlogo: image: the image is 10000 x 10000 pixels, more than 50 million\n"},
      {{"image"},
       "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"0\" height=\"10\"/>",
       "quodlogo: image: the image has no pixels\n"},
      {{"image"}, "P1\n0 0\n", ""},
      {{"--width", "0", "image"}, png, "quodlogo: image: --width takes 1 to 200 dots\n"},
      {{"--width", "201", "image"}, png, "quodlogo: image: --width takes 1 to 200 dots\n"},
      {{"--bands", "101", "image"}, png, "quodlogo: image: --bands takes 1 to 100\n"},
      {{"--bands", "30", "image"},
       png,
       "quodlogo: image: 30 bands keep the image's shape only at 500 dots across, more than 200\n"},
      {{"--dots", "201x7", "image"}, png, "quodlogo: image: --dots takes 1 to 200 dots across and 1 to 700 down\n"},
      {{"--dots", "7x701", "image"}, png, "quodlogo: image: --dots takes 1 to 200 dots across and 1 to 700 down\n"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.Write("image", c.image);
    const ProgramRun run = Quodlogo(dir, c.args, c.image);
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_EQ(run.out, "") << run.err;
    if (!c.err.empty()) {
      EXPECT_EQ(run.err, c.err);
    } else {
      // The library's own words: one line, naming the file.
      EXPECT_EQ(run.err.rfind("quodlogo: image: ", 0), 0u) << run.err;
      EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
  }
  // Options that are no size at all are refused with the usage hint.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{{"--threshold", "256"},
                                                                                    {"--dots", "7"},
                                                                                    {"--width", "10", "--bands", "2"},
                                                                                    {"a", "b"},
                                                                                    {"--sharpen"},
                                                                                    {"--preview", "-o", "LOGO.PTN"},
                                                                                    {"--max-memory", "0"},
                                                                                    {"--max-time", "-1"}}) {
    TempDir dir;
    const ProgramRun run = Quodlogo(dir, args);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("\nTry 'quodlogo --help'.\n"), std::string::npos) << run.err;
  }
}

}  // namespace
