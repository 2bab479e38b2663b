// An independent check: netpbm's pbmtoepson turns images into 9-pin bit-image
// streams; printing them must give back every black pixel of the image as a
// dot at the image's grid, and nothing else.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <random>

#include "printer/page_raster.h"
#include "printer_rig.h"
#include "support/test_support.h"

namespace {

using namespace printer_test;
using testing_support::TempDir;

struct Bitmap {
  int width;
  int height;
  std::vector<bool> black;
  bool At(int x, int y) const { return black[static_cast<std::size_t>(y) * width + x]; }
};

Bitmap RandomBitmap(int width, int height, unsigned seed) {
  std::mt19937 random(seed);
  Bitmap b{width, height, {}};
  for (int i = 0; i < width * height; ++i) b.black.push_back(random() % 3 == 0);
  return b;
}

Bitmap Checkerboard(int width, int height) {
  Bitmap b{width, height, {}};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) b.black.push_back((x + y) % 2 == 0);
  }
  return b;
}

std::string PlainPbm(const Bitmap& b) {
  std::string text = "P1\n" + std::to_string(b.width) + " " + std::to_string(b.height) + "\n";
  for (int y = 0; y < b.height; ++y) {
    for (int x = 0; x < b.width; ++x) text += b.At(x, y) ? '1' : '0';
    text += '\n';
  }
  return text;
}

// pbmtoepson's stream for the image at a horizontal density.
std::string EpsonStream(const TempDir& dir, const Bitmap& b, int dpi) {
  dir.Write("image.pbm", PlainPbm(b));
  const std::string command = "pbmtoepson -protocol=escp9 -dpi=" + std::to_string(dpi) + " " + dir.File("image.pbm") +
                              " > " + dir.File("image.prn");
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  return dir.Read("image.prn");
}

// Where the image's dots belong: column c at c/dpi inch from the start of the
// line, row r r/72 inch below the top of the first page; columns past the
// 8-inch line are dropped.
std::vector<std::set<DotAt>> ExpectedDots(const Bitmap& b, int dpi) {
  const std::int64_t page = 11 * kDownPerInch;
  std::vector<std::set<DotAt>> pages;
  for (int y = 0; y < b.height; ++y) {
    for (int x = 0; x < b.width; ++x) {
      const std::int64_t across = kLineStart + x * kAcrossPerInch / dpi;
      if (!b.At(x, y) || x * kAcrossPerInch / dpi >= printer::kLineLength) continue;
      const std::int64_t down = kTopPinCentre + y * kPinPitch;
      const auto index = static_cast<std::size_t>(down / page);
      if (pages.size() <= index) pages.resize(index + 1);
      pages[index].insert({across, down % page});
    }
  }
  return pages;
}

TEST(Netpbm, PbmtoepsonImagesPrintDotForDotAtEveryDensity) {
  TempDir dir;
  struct Case {
    const char* name;
    Bitmap image;
    int dpi;
  };
  const Case cases[] = {
      {"random at 60", RandomBitmap(90, 30, 1), 60},
      {"random at 72", RandomBitmap(101, 17, 2), 72},
      {"random at 80", RandomBitmap(64, 25, 3), 80},
      {"random at 90", RandomBitmap(77, 9, 4), 90},
      {"random at 120", RandomBitmap(200, 40, 5), 120},
      {"random at 144", RandomBitmap(150, 23, 6), 144},
      {"random at 240", RandomBitmap(333, 16, 7), 240},
      {"checkerboard at 240", Checkerboard(120, 24), 240},
      {"one pixel", RandomBitmap(1, 1, 8), 120},
      // Wider than the 8-inch line: the columns beyond it are dropped.
      {"wider than the line at 240", RandomBitmap(2000, 20, 9), 240},
      {"wider than the line at 60", RandomBitmap(500, 12, 10), 60},
      // Taller than a page: it goes on over the perforation.
      {"taller than a page", RandomBitmap(40, 830, 11), 90},
  };
  for (const Case& c : cases) {
    const Printout out = Print(EpsonStream(dir, c.image, c.dpi));
    const auto expected = ExpectedDots(c.image, c.dpi);
    ASSERT_EQ(out.pages.size(), expected.size()) << c.name;
    for (std::size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(out.pages[i].dots, expected[i]) << c.name << ", page " << i + 1;
    }
    const bool wide = c.image.width * kAcrossPerInch / c.dpi > printer::kLineLength;
    EXPECT_EQ(out.warnings.size(), wide ? 1u : 0u) << c.name;
  }
}

// The raster holds a disc of ink around every dot centre and no ink away
// from all of them.
TEST(Netpbm, TheRasterHasInkAtEveryDotAndNowhereElse) {
  TempDir dir;
  const Bitmap image = RandomBitmap(60, 20, 12);
  const int dpi = 120;
  const std::string stream = EpsonStream(dir, image, dpi);
  // The image stands in the top half inch of the page, the rest is checked blank.
  struct Keep : printer::PageOutput {
    std::vector<std::vector<bool>> pages;
    int width = 0;
    bool WritePage(const printer::PageImage& page) override {
      width = page.width;
      EXPECT_LE(page.endInkRow, page.dpi / 2);
      std::vector<bool> ink;
      for (int y = 0; y < page.dpi / 2; ++y) {
        for (int x = 0; x < page.width; ++x) ink.push_back(page.Ink(x, y));
      }
      pages.push_back(std::move(ink));
      return true;
    }
  } keep;
  for (const int rasterDpi : {360, 720}) {
    keep.pages.clear();
    printer::PageRaster raster(rasterDpi, {&keep});
    printer::Warnings warnings(nullptr);
    printer::Printer printer(raster, warnings);
    printer::MemorySource source(stream);
    printer.Print(source);
    printer.Finish();
    ASSERT_EQ(keep.pages.size(), 1u);
    const auto dots = ExpectedDots(image, dpi)[0];
    const double radius = rasterDpi / 144.0;
    const int height = static_cast<int>(keep.pages[0].size() / static_cast<std::size_t>(keep.width));
    std::vector<bool> near(keep.pages[0].size(), false);
    for (const auto& [across, down] : dots) {
      const int cx = printer::PixelAcross(across, rasterDpi);
      const int cy = printer::PixelDown(down, rasterDpi);
      EXPECT_TRUE(keep.pages[0][static_cast<std::size_t>(cy) * keep.width + cx]) << across << "," << down;
      for (int y = std::max(0, cy - 6); y <= std::min(height - 1, cy + 6); ++y) {
        for (int x = std::max(0, cx - 6); x <= cx + 6; ++x) {
          if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius)
            near[static_cast<std::size_t>(y) * keep.width + x] = true;
        }
      }
    }
    std::size_t stray = 0;
    for (std::size_t i = 0; i < near.size(); ++i) stray += keep.pages[0][i] && !near[i];
    EXPECT_EQ(stray, 0u) << rasterDpi;
  }
}

}  // namespace
