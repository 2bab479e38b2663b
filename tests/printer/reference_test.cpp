// Pages as the paper shows them, kept as reference images: hand-built
// streams and the streams of quodline's three jobs from fixed data. Any dot
// that moves shows up as a difference. To accept a deliberate change, run
// with QUODPRINT_UPDATE_REFERENCES=1 and look at the new images.
#include <cairo.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>

#include "printermodel/character_tables.h"
#include "printer/page_raster.h"
#include "printer/png_output.h"
#include "printer_rig.h"
#include "support/test_support.h"

namespace {

using namespace printer_test;
using testing_support::ControlFileBytes;
using testing_support::RunHeadless;
using testing_support::TempDir;

// The references are 120 dpi: a dot is under two pixels, a move of 1/120
// inch one pixel. Each has a close look at 360 and 720 dpi beside it, where
// a dot is a disc of several pixels.
constexpr int kReferenceDpi = 120;
constexpr int kCloseDpis[] = {360, 720};

struct Page {
  std::vector<std::uint8_t> bits;
  printer::PageImage image;
};

struct KeepPages : printer::PageOutput {
  std::vector<Page> pages;
  bool WritePage(const printer::PageImage& image) override {
    Page page;
    page.bits.assign(image.bits, image.bits + static_cast<std::ptrdiff_t>(image.stride) * image.height);
    page.image = image;
    pages.push_back(std::move(page));
    pages.back().image.bits = pages.back().bits.data();
    return true;
  }
};

std::vector<Page> Render(const std::string& stream, std::vector<Report>* reports = nullptr, int dpi = kReferenceDpi) {
  KeepPages keep;
  printer::PageRaster raster(dpi, {&keep});
  printer::Warnings warnings([reports](std::uint64_t offset, const std::string& text) {
    if (reports != nullptr) reports->push_back({offset, text});
  });
  printer::Printer printer(raster, warnings);
  printer::MemorySource source(stream);
  printer.Print(source);
  printer.Finish();
  return std::move(keep.pages);
}

// The ink of a PNG as cairo reads it: grey or RGB, dark is ink.
bool ReadInk(const std::string& path, int& width, int& height, std::vector<bool>& ink) {
  cairo_surface_t* png = cairo_image_surface_create_from_png(path.c_str());
  if (cairo_surface_status(png) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(png);
    return false;
  }
  width = cairo_image_surface_get_width(png);
  height = cairo_image_surface_get_height(png);
  const int stride = cairo_image_surface_get_stride(png);
  const cairo_format_t format = cairo_image_surface_get_format(png);
  const unsigned char* data = cairo_image_surface_get_data(png);
  ink.clear();
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const unsigned char* p = data + static_cast<std::ptrdiff_t>(y) * stride;
      const unsigned value = format == CAIRO_FORMAT_A8 ? p[x] : reinterpret_cast<const std::uint32_t*>(p)[x] & 0xffu;
      ink.push_back(value < 128);
    }
  }
  cairo_surface_destroy(png);
  return true;
}

// Compares the top `inches` of a page with tests/printer/reference/NAME.png.
void ExpectLikeReference(const Page& page, double inches, const std::string& name) {
  printer::PageImage crop = page.image;
  crop.height = std::min(crop.height, static_cast<int>(inches * crop.dpi));
  crop.endInkRow = std::min(crop.endInkRow, crop.height);
  crop.firstInkRow = std::min(crop.firstInkRow, crop.endInkRow);
  const std::string reference = std::string(QUODLINE_SOURCE_DIR) + "/tests/printer/reference/" + name + ".png";
  const std::string actual = std::string(QUODLINE_BUILD_DIR) + "/printer-actual-" + name + ".png";
  printer::PngWork work;
  std::string error;
  ASSERT_TRUE(
      printer::WritePng(crop, std::getenv("QUODPRINT_UPDATE_REFERENCES") != nullptr ? reference : actual, work, error))
      << error;
  int width = 0, height = 0;
  std::vector<bool> expected;
  ASSERT_TRUE(ReadInk(reference, width, height, expected)) << "no reference image " << reference;
  ASSERT_EQ(width, crop.width) << name;
  ASSERT_EQ(height, crop.height) << name;
  std::size_t differ = 0;
  int firstX = -1, firstY = -1;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      if (expected[static_cast<std::size_t>(y) * width + x] == crop.Ink(x, y)) continue;
      if (differ++ == 0) firstX = x, firstY = y;
    }
  }
  EXPECT_EQ(differ, 0u) << name << ": pixels differ from the reference, the first at " << firstX << "," << firstY
                        << "; the page as printed now is " << actual;
}

// The first page of a stream against its reference at every resolution.
void ExpectLikeReferences(const std::string& stream, const Page& page, double inches, const std::string& name) {
  ExpectLikeReference(page, inches, name);
  for (const int dpi : kCloseDpis) {
    const auto close = Render(stream, nullptr, dpi);
    ASSERT_FALSE(close.empty()) << name;
    ExpectLikeReference(close[0], inches, name + "-" + std::to_string(dpi));
  }
}

TEST(Reference, TheStylesOfText) {
  const std::string stream =
      "Pica draft: Quodline 0123 {[( @#$% )]} jumpy" + kCrLf + kEsc + "M" + "Elite: Quodline jumpy" + kEsc + "P" +
      kCrLf + "\x0f" + "Condensed pica: Quodline jumpy" + kEsc + "M" + " and elite" + kEsc + "P" + "\x12" + kCrLf +
      kEsc + "W1" + "Double" + kEsc + "W0" + " " + "\x0e" + "SO line" + kCrLf + kEsc + "E" + "Emphasised" + kEsc + "F" +
      " " + kEsc + "G" + "Double-strike" + kEsc + "H" + " " + kEsc + "4" + "Italics" + kEsc + "5" + kCrLf + "H" + kEsc +
      "S" + Bytes({0}) + "2" + kEsc + "T" + "O x" + kEsc + "S" + Bytes({1}) + "i" + kEsc + "T" + " " + kEsc + "-1" +
      "underlined" + kEsc + "-0" + " " + kEsc + "x1" + "Near letter quality" + kEsc + "x0" + kCrLf +
      "Not ASCII: " + Bytes({0x82, 0x01, 0xff}) + kCrLf;
  std::vector<Report> reports;
  const auto pages = Render(stream, &reports);
  ASSERT_EQ(pages.size(), 1u);
  ExpectLikeReferences(stream, pages[0], 1.5, "styles");
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].offset, stream.find(Bytes({0x82, 0x01})) + 1);
}

std::uint32_t BigEndian(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<std::uint8_t>(bytes[at + i]);
  return value;
}

// The image data of a PNG as a strict reader takes it: every chunk's CRC
// right, and the zlib stream whole, its Adler-32 checked. Empty when not.
std::string StrictImageData(const std::string& png) {
  std::string compressed;
  for (std::size_t at = 8; at + 12 <= png.size();) {
    const std::uint32_t length = BigEndian(png, at);
    if (at + 12 + length > png.size()) return "";
    const auto* typed = reinterpret_cast<const Bytef*>(png.data() + at + 4);
    if (crc32(0, typed, length + 4) != BigEndian(png, at + 8 + length)) return "";
    if (png.compare(at + 4, 4, "IDAT") == 0) compressed += png.substr(at + 8, length);
    at += 12 + length;
  }
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return "";
  std::string data(1 << 24, '\0');
  z.next_in = reinterpret_cast<Bytef*>(compressed.data());
  z.avail_in = static_cast<uInt>(compressed.size());
  z.next_out = reinterpret_cast<Bytef*>(data.data());
  z.avail_out = static_cast<uInt>(data.size());
  const int result = inflate(&z, Z_FINISH);
  data.resize(z.total_out);
  inflateEnd(&z);
  return result == Z_STREAM_END ? data : "";
}

// A PNG page is the raster pixel for pixel, as a 1-bit grey image; rows
// that are not a whole number of bytes or words wide included, and runs of
// blank rows of every length.
TEST(Reference, APngPageIsTheRasterPixelForPixelInOneBitGrey) {
  std::string stream = "Dots " + kEsc + "E" + "and" + kEsc + "F" + kCrLf + Image(kEsc + "K", "\xff\x81\xff");
  for (const int gap : {1, 2, 3, 30, 255}) stream += kEsc + "J" + Bytes({gap}) + Image(kEsc + "K", "\x80\x01");
  TempDir dir;
  for (const int dpi : {100, 250, 360}) {
    const auto pages = Render(stream, nullptr, dpi);
    ASSERT_EQ(pages.size(), 1u);
    const printer::PageImage& page = pages[0].image;
    printer::PngWork work;
    std::string error;
    const std::string file = dir.File("page.png");
    ASSERT_TRUE(printer::WritePng(page, file, work, error)) << error;
    const std::string bytes = dir.Read("page.png");
    ASSERT_GT(bytes.size(), 26u);
    EXPECT_EQ(bytes[24], 1) << "bit depth, " << dpi << " dpi";
    EXPECT_EQ(bytes[25], 0) << "colour type grey, " << dpi << " dpi";
    int width = 0, height = 0;
    std::vector<bool> ink;
    ASSERT_TRUE(ReadInk(file, width, height, ink));
    ASSERT_EQ(width, page.width);
    ASSERT_EQ(height, page.height);
    std::size_t differ = 0, inked = 0;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        differ += ink[static_cast<std::size_t>(y) * width + x] != page.Ink(x, y);
        inked += page.Ink(x, y);
      }
    }
    EXPECT_EQ(differ, 0u) << dpi << " dpi";
    EXPECT_GT(inked, 0u);
    // Each row is the filter byte 0 and the pixels, the first in the top
    // bit, ink 0.
    const std::string data = StrictImageData(bytes);
    const std::size_t rowBytes = (static_cast<std::size_t>(width) + 7) / 8;
    ASSERT_EQ(data.size(), static_cast<std::size_t>(height) * (rowBytes + 1)) << dpi << " dpi";
    differ = 0;
    for (int y = 0; y < height; ++y) {
      const std::size_t row = static_cast<std::size_t>(y) * (rowBytes + 1);
      differ += data[row] != 0;
      for (int x = 0; x < static_cast<int>(rowBytes * 8); ++x) {
        const bool white = (static_cast<std::uint8_t>(data[row + 1 + static_cast<std::size_t>(x) / 8]) & 0x80 >> x % 8);
        differ += white == (x < width && page.Ink(x, y));
      }
    }
    EXPECT_EQ(differ, 0u) << dpi << " dpi";
  }
}

// A band of all dots is solid at every resolution: no row or column of
// white pixels runs through it, however the pixels fall between the dots.
// Below 300 dpi a dot is under four pixels across; the pixels are drawn by
// how much of them the dots cover.
TEST(Reference, ASolidBandHasNoWhiteRowOrColumnAtAnyResolution) {
  // Every density whose dots touch or overlap on paper (60 dpi leaves gaps
  // between the columns there as well): 120, 240, 80, 72, 90 and 144.
  const int modes[] = {1, 3, 4, 5, 6, 7};
  for (const int mode : modes) {
    const std::string stream = kEsc + "C" + Bytes({0, 1}) + Image(kEsc + "*" + Bytes({mode}), std::string(200, '\xff'));
    for (int dpi = 60; dpi < 300; dpi += 10) {
      const auto pages = Render(stream, nullptr, dpi);
      ASSERT_EQ(pages.size(), 1u);
      const printer::PageImage& page = pages[0].image;
      std::vector<int> rowInk(static_cast<std::size_t>(page.height)), columnInk(static_cast<std::size_t>(page.width));
      for (int y = 0; y < page.height; ++y) {
        for (int x = 0; x < page.width; ++x) {
          if (!page.Ink(x, y)) continue;
          ++rowInk[static_cast<std::size_t>(y)];
          ++columnInk[static_cast<std::size_t>(x)];
        }
      }
      const auto whiteInside = [](const std::vector<int>& ink) {
        const auto first = std::find_if(ink.begin(), ink.end(), [](int n) { return n > 0; });
        const auto last = std::find_if(ink.rbegin(), ink.rend(), [](int n) { return n > 0; }).base();
        return first < last ? std::count(first, last, 0) : -1;
      };
      EXPECT_EQ(whiteInside(rowInk), 0) << "white rows: mode " << mode << ", " << dpi << " dpi";
      EXPECT_EQ(whiteInside(columnInk), 0) << "white columns: mode " << mode << ", " << dpi << " dpi";
    }
  }
}

// Every page starts from white at every resolution: nothing of one page
// shows on the next. The second of two envelopes is the same page as that
// envelope printed alone after the settings the stream starts with. The
// resolutions are checked in four ranges, which run side by side.
class EveryResolution : public testing::TestWithParam<std::pair<int, int>> {};

TEST_P(EveryResolution, APageShowsNothingOfThePageBefore) {
  const std::string both =
      testing_support::ReadFile(std::string(QUODLINE_SOURCE_DIR) + "/tests/printer/fixtures/two-envelopes.prn");
  const std::string settings = both.substr(0, both.find(kCrLf));
  const std::string second = both.substr(both.find(kCrLf + kFormFeed) + 3);
  ASSERT_FALSE(second.empty());
  // The pixels of a page's rows, as far as it reaches.
  const auto pixels = [](const Page& page) {
    return std::vector<std::uint8_t>(
        page.bits.begin(), page.bits.begin() + static_cast<std::ptrdiff_t>(page.image.stride) * page.image.height);
  };
  for (int dpi = GetParam().first; dpi <= GetParam().second; ++dpi) {
    const auto pages = Render(both, nullptr, dpi);
    const auto alone = Render(settings + second, nullptr, dpi);
    ASSERT_EQ(pages.size(), 2u) << dpi << " dpi";
    ASSERT_EQ(alone.size(), 1u) << dpi << " dpi";
    EXPECT_TRUE(pixels(pages[1]) == pixels(alone[0])) << dpi << " dpi";
  }
}

INSTANTIATE_TEST_SUITE_P(Reference, EveryResolution,
                         testing::Values(std::pair{60, 119}, std::pair{120, 179}, std::pair{180, 239},
                                         std::pair{240, 290}, std::pair{360, 360}));

TEST(Reference, BandsAtEveryDensity) {
  std::string stream = kEsc + "1";
  const int modes[] = {0, 1, 3, 4, 5, 6, 7};
  for (const int mode : modes) {
    std::string columns;
    for (int c = 0; c < 96; ++c) columns += static_cast<char>((c % 8 < 4 ? 0x7f : 0x2a) >> (c % 3));
    stream += Image(kEsc + "*" + Bytes({mode}), columns) + " mode " + std::to_string(mode) + kCrLf;
  }
  const auto pages = Render(stream);
  ASSERT_EQ(pages.size(), 1u);
  ExpectLikeReferences(stream, pages[0], 1.0, "densities");
}

// Both tables of the codes 128 to 255 and the twelve codes of every
// international set. The graphics table's boxes are drawn again at 1/8-inch
// spacing, where they join down as well as across.
TEST(Reference, TheUpperHalfInBothTablesAndEveryInternationalSet) {
  const auto spaced = [](int from, int to) {
    std::string line;
    for (int code = from; code <= to; ++code) line += std::string(1, static_cast<char>(code)) + " ";
    return line + kCrLf;
  };
  std::string graphics;
  for (int row = 128; row < 256; row += 16) graphics += spaced(row, row + 15);
  graphics += kEsc + "0" +
              "\xc9\xcd\xcd\xcb\xcd\xcd\xbb \xda\xc4\xc4\xc2\xc4\xc4\xbf \xd5\xcd\xd1\xb8 \xd6\xc4\xd2\xb7" + kCrLf +
              "\xba\xb0\xb1\xba\xb2\xdb\xba \xb3  \xb3  \xb3 \xb3 \xb3\xb3 \xba \xba\xba" + kCrLf +
              "\xcc\xcd\xcd\xce\xcd\xcd\xb9 \xc3\xc4\xc4\xc5\xc4\xc4\xb4 \xc6\xcd\xd8\xb5 \xc7\xc4\xd7\xb6" + kCrLf +
              "\xc8\xcd\xcd\xca\xcd\xcd\xbc \xc0\xc4\xc4\xc1\xc4\xc4\xd9 \xd4\xcd\xcf\xbe \xd3\xc4\xd0\xbd" + kCrLf +
              "\xdc\xdc\xdf\xdf\xdd\xde \xfe" + kCrLf;
  std::string italic = kEsc + "t" + Bytes({0});
  for (int row = 160; row < 255; row += 16) italic += spaced(row, std::min(row + 15, 254));
  std::string international;
  const std::string replaced = "#$@[\\]^`{|}~";
  for (int set = 0; set < printer::kInternationalSets; ++set) {
    std::string name(printer::InternationalSetName(set));
    international += kEsc + "R" + Bytes({set}) + name + std::string(15 - name.size(), ' ');
    for (const char code : replaced) international += std::string(1, code) + " ";
    // The same codes from the italic table.
    international += kEsc + "t" + Bytes({0});
    for (const char code : replaced) international += static_cast<char>(code | 0x80);
    international += kEsc + "t" + Bytes({1}) + kCrLf;
  }
  struct Case {
    const char* name;
    std::string stream;
    double inches;
  };
  const Case cases[] = {
      {"upper-graphics", graphics, 2.2},
      {"upper-italic", italic, 1.1},
      {"international", international, 2.3},
  };
  for (const Case& c : cases) {
    std::vector<Report> reports;
    const auto pages = Render(c.stream, &reports);
    ASSERT_EQ(pages.size(), 1u) << c.name;
    ExpectLikeReferences(c.stream, pages[0], c.inches, c.name);
    // Sets 9 to 12 print, with one warning that an FX-class printer lacks them.
    const bool laterSets = std::string(c.name) == "international";
    ASSERT_EQ(reports.size(), laterSets ? 1u : 0u) << c.name;
    if (laterSets) {
      EXPECT_EQ(reports[0].text,
                "ESC 'R' 9 selects Norway, which an FX-class printer lacks; printed as later printers print it");
    }
  }
}

// The data of a small shop: a logo of three bands, an address beside it, a
// letter, a return address, a merge address and a label text.
struct Shop {
  TempDir dir;
  std::vector<std::string> logo = {
      "  #####    #   #    #####   ####    #       ###  #   #  #####",
      " #     #   #   #   #     #  #   #   #        #   ##  #  #",
      " #     #   #   #   #     #  #    #  #        #   # # #  ####",
      " #   # #   #   #   #     #  #    #  #        #   #  ##  #",
      "  ##### #   ###     #####   #####   #####   ###  #   #  #####",
      "",
      "############################################################",
      "",
      "        s t a t i o n e r y",
      "",
  };
  Shop() {
    dir.Write("QUODLINE.PTN", print_test_lines(logo));
    dir.Write("QUODLINE.ADR", print_test_lines({"Jane Q. Sample", "12 Printers Row", "Inkwell, IN 46001"}));
    dir.Write("QUODLINE.ENV", print_test_lines({"Jane Q. Sample", "12 Printers Row", "Inkwell, IN 46001"}));
    dir.Write("QUODLINE.LBL", print_test_lines({"FRAGILE", "Printed matter"}));
    dir.Write("QUODLINE.MRG", print_test_lines({"Mr. Arthur Penn", "44 Quill Street", "Nibsville, OH 43001"}));
    dir.Write("letter.txt", print_test_lines({"", "", "", "1 December 2026", "", "Dear Mr. Penn,", "",
                                              "Your paper is on its way.", "", "Jane Q. Sample"}));
  }
  static std::string print_test_lines(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& line : lines) out += line + "\r\n";
    return out;
  }
  std::string Run(const std::string& keys, const std::function<void(common::ControlRecord&)>& edit) {
    dir.Write("Quodline.def", ControlFileBytes(edit));
    std::filesystem::remove(dir.File("LPT1.PRN"));
    const auto r = RunHeadless(dir, {}, keys);
    EXPECT_EQ(r.exitCode, 0) << r.stderrText;
    return r.printer;
  }
};

TEST(Reference, QuodlinesLetterheadEnvelopeAndLabel) {
  Shop shop;
  struct Case {
    const char* name;
    std::string keys;
    std::function<void(common::ControlRecord&)> settings;
    std::size_t pages;
    std::int64_t height;
    double crop;
  };
  const Case cases[] = {
      {"letterhead", "2\r0\r",
       [](common::ControlRecord& r) {
         r.LetterheadCount = 1;
         r.PrintText = true;
         r.SkipLines = 3;
         r.TextName.Set("letter.txt");
         r.AddressStyle = 1;
       },
       1, 11 * kDownPerInch, 2.5},
      {"envelope", "3\r0\r",
       [](common::ControlRecord& r) {
         r.MailSource = 1;
         r.MailLines = 3;
         r.MailColumn = 30;
         r.PauseEach = false;
         r.EnvelopeSize = 4.125;
         r.EnvelopeCount = 1;
         r.ReturnStyle = 3;
       },
       // Without a pause each envelope ends with a form feed, and the job
       // sends a line and a form feed of its own: a blank second form.
       2, 33 * kDownPerInch / 8, 4.125},
      {"label", "4\r0\r",
       [](common::ControlRecord& r) {
         r.LabelCount = 2;
         r.LabelSize = 1.5;
         r.LineupLabels = 0;
         r.LabelStyle = 1;
       },
       2, 3 * kDownPerInch / 2, 1.5},
  };
  for (const Case& c : cases) {
    const std::string stream = shop.Run(c.keys, c.settings);
    ASSERT_FALSE(stream.empty()) << c.name;
    const Printout dots = Print(stream);
    EXPECT_TRUE(dots.warnings.empty()) << c.name << ": " << (dots.warnings.empty() ? "" : dots.warnings[0].text);
    ASSERT_EQ(dots.pages.size(), c.pages) << c.name;
    for (const auto& page : dots.pages) EXPECT_EQ(page.height, c.height) << c.name;
    const auto pages = Render(stream);
    ASSERT_EQ(pages.size(), c.pages) << c.name;
    ExpectLikeReferences(stream, pages[0], c.crop, c.name);
  }
}

// The letterhead's logo dots stand where the band bytes put them: logo line
// l, column j at 1/120 inch steps from the start of the line, band l / 7 one
// 7/72-inch line below the other, and the address beside the bands.
TEST(Reference, TheLetterheadLogoDotsAreWhereTheBandsPutThem) {
  Shop shop;
  const std::string stream = shop.Run("2\r0\r", [](common::ControlRecord& r) { r.LetterheadCount = 1; });
  const Printout out = Print(stream);
  ASSERT_EQ(out.pages.size(), 1u);
  const std::int64_t firstBand = kDownPerInch / 6;  // ESC "C" "B" and one line end come first
  const std::int64_t logoRight = kLineStart + 200 * kAcrossPerInch / 120;
  std::set<DotAt> expected;
  for (std::size_t l = 0; l < shop.logo.size(); ++l) {
    for (std::size_t j = 0; j < shop.logo[l].size(); ++j) {
      if (shop.logo[l][j] == ' ') continue;
      const auto band = static_cast<std::int64_t>(l / 7);
      const auto pin = static_cast<std::int64_t>(l % 7) + 1;  // bit 6 of the column byte is the second pin
      expected.insert({kLineStart + static_cast<std::int64_t>(j) * kAcrossPerInch / 120,
                       firstBand + band * 7 * kDownPerInch / 72 + kTopPinCentre + pin * kPinPitch});
    }
  }
  std::set<DotAt> logo;
  std::set<std::int64_t> addressLines;
  for (const auto& dot : out.pages[0].dots) {
    if (dot.first < logoRight) {
      logo.insert(dot);
    } else {
      addressLines.insert((dot.second - firstBand) / (7 * kDownPerInch / 72));
    }
  }
  EXPECT_EQ(logo, expected);
  // Three address lines, beside the first three of the logo's two bands and
  // the line under them.
  EXPECT_EQ(addressLines, (std::set<std::int64_t>{0, 1}));
}

}  // namespace
