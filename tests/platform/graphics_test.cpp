/*
 * Drives a Graphics object through its public calls and checks what comes back: the driver and
 * mode integers that Start rewrites in place, the result code, and the framebuffer's size, pixels,
 * palette and generation counter. A typical case builds a fresh object, registers the built-in
 * drivers, calls Start and then reads Screen; registration comes first because starting an
 * unregistered driver ends in an error code. The last two tests put a headless display over such
 * an object and check which numbered PGM files its Present leaves on disk.
 */
#include "platform/graphics.h"

#include <gtest/gtest.h>

#include "platform/headless_display.h"
#include "platform/pc.h"
#include "support/test_support.h"

namespace platform {
namespace {

using testing_support::ReadFile;
using testing_support::TempDir;

// ASSERT macros return from the function they stand in, so this helper has to return void. A
// failed registration ends the loop here but does not stop the calling test.
void RegisterAll(Graphics& graphics) {
  for (const BuiltinDriver* d : {&kBuiltinCgaDriver, &kBuiltinEgaVgaDriver, &kBuiltinHercDriver}) {
    ASSERT_GE(graphics.RegisterBuiltinDriver(*d), 0) << d->name;
  }
}

// Pixels are stored row by row, one element each: (10, 10) on a 640 wide screen is index 6410.
// Nothing is checked here, so x and y must lie inside the current mode.
std::uint8_t Pixel(const Graphics& graphics, int x, int y) {
  const Framebuffer& s = graphics.Screen();
  return s.pixels[static_cast<std::size_t>(y * s.width + x)];
}

TEST(Graphics, DetectionFollowsTheAdapterSetting) {
  struct Case {
    const char* adapter;
    int driver, mode;
  };
  // Names match in either case, and an unknown one such as amstrad gives the same driver 9 and
  // mode 2 as vga.
  const Case cases[] = {{"vga", 9, 2},   {"ega", 3, 1}, {"cga", 1, 4},  {"herc", 7, 0},
                        {"none", -2, 0}, {"VGA", 9, 2}, {"Herc", 7, 0}, {"amstrad", 9, 2}};
  for (const Case& c : cases) {
    Graphics graphics;
    graphics.SetAdapter(c.adapter);
    int driver = 0, mode = 0;
    graphics.Detect(driver, mode);
    EXPECT_EQ(driver, c.driver) << c.adapter;
    if (driver >= 0) {
      EXPECT_EQ(mode, c.mode) << c.adapter;
    }
    EXPECT_EQ(graphics.Result(), c.driver < 0 ? kGraphicsNotDetected : kGraphicsOk) << c.adapter;
  }
}

TEST(Graphics, EachModeHasItsSizeColoursAndPalette) {
  struct Case {
    int driver, mode, width, height;
    std::uint8_t colour3;  // what colour 3 becomes in the mode
    std::uint32_t colour3Rgb;
  };
  // In 1/4 and 7/0 colour 3 is stored as 1 and shows white. In 1/0 it stays 3, but the palette
  // turns it into 0xFFFF55 instead of 0x00AAAA.
  const Case cases[] = {
      {9, 2, 640, 480, 3, 0x00AAAA}, {9, 1, 640, 350, 3, 0x00AAAA}, {9, 0, 640, 200, 3, 0x00AAAA},
      {3, 1, 640, 350, 3, 0x00AAAA}, {1, 4, 640, 200, 1, 0xFFFFFF}, {1, 0, 320, 200, 3, 0xFFFF55},
      {7, 0, 720, 348, 1, 0xFFFFFF},
  };
  for (const Case& c : cases) {
    Graphics graphics;
    graphics.SetAdapter("none");  // a driver named explicitly needs no detection
    RegisterAll(graphics);
    // Start takes both by reference and may overwrite them, so it gets copies and the case keeps
    // the expected values.
    int driver = c.driver, mode = c.mode;
    graphics.Start(driver, mode, "");
    ASSERT_EQ(driver, c.driver) << c.driver << "/" << c.mode;
    EXPECT_TRUE(graphics.Active());
    const Framebuffer& s = graphics.Screen();
    EXPECT_EQ(s.width, c.width);
    EXPECT_EQ(s.height, c.height);
    EXPECT_EQ(s.pixels.size(), static_cast<std::size_t>(c.width * c.height));
    // The bottom right corner is the last element of the buffer, index 250559 for 720 x 348, so
    // drawing there also proves the full size can be addressed.
    graphics.PutPixel(c.width - 1, c.height - 1, 3);
    EXPECT_EQ(Pixel(graphics, c.width - 1, c.height - 1), c.colour3) << c.driver << "/" << c.mode;
    EXPECT_EQ(s.palette[c.colour3], c.colour3Rgb) << c.driver << "/" << c.mode;
  }
}

TEST(Graphics, FailedStartsReportTheirCode) {
  struct Case {
    const char* what;
    bool registered;
    int driver, mode, failure;
    int expected;
  };
  // The first four rows force no failure and fail by themselves. The last two name drivers and
  // modes that start normally when registered, so only the forced code can stop them.
  const Case cases[] = {
      {"no adapter", true, 0, 0, 0, kGraphicsNotDetected},
      {"driver not built in", false, 9, 1, 0, kGraphicsDriverFileNotFound},
      {"unknown driver", true, 42, 0, 0, kGraphicsInvalidDriver},
      {"unknown mode", true, 9, 7, 0, kGraphicsInvalidMode},
      {"driver does not match", true, 9, 1, kGraphicsInvalidDriver, kGraphicsInvalidDriver},
      {"no memory", true, 1, 4, kGraphicsNoDriverMemory, kGraphicsNoDriverMemory},
  };
  for (const Case& c : cases) {
    Graphics graphics;
    graphics.SetAdapter("none");
    if (c.registered) RegisterAll(graphics);
    graphics.SetStartFailure(c.failure);
    int driver = c.driver, mode = c.mode;
    graphics.Start(driver, mode, "C:\\");
    // A failed Start leaves its error code in the driver variable, and Result gives the same code.
    EXPECT_EQ(driver, c.expected) << c.what;
    EXPECT_EQ(graphics.Result(), c.expected) << c.what;
    EXPECT_FALSE(graphics.Active()) << c.what;
    EXPECT_NE(Graphics::ErrorText(c.expected), Graphics::ErrorText(kGraphicsOk)) << c.what;
  }
}

TEST(Graphics, AStartFailureLastsUntilCleared) {
  Graphics graphics;
  RegisterAll(graphics);
  graphics.SetStartFailure(kGraphicsNoDriverMemory);
  // Two attempts show that the first failed start does not use up the forced failure.
  for (int attempt = 0; attempt < 2; ++attempt) {
    int driver = 0, mode = 0;
    graphics.Start(driver, mode, "");
    EXPECT_EQ(driver, kGraphicsNoDriverMemory);
  }
  graphics.SetStartFailure(kGraphicsOk);
  // Driver 0 asks Start to detect the adapter. None was set here, and the default leads to VGA in
  // mode 2, so both variables are overwritten.
  int driver = 0, mode = 0;
  graphics.Start(driver, mode, "");
  EXPECT_EQ(driver, kVgaDriver);
  EXPECT_EQ(mode, 2);
  EXPECT_EQ(graphics.Screen().height, 480);
}

TEST(Graphics, TheDriverTableHoldsTenDrivers) {
  Graphics graphics;
  // The ten drivers serve the same number, so only their names tell them apart.
  const int serves[] = {kVgaDriver};
  std::vector<std::string> names;
  for (int i = 0; i < 10; ++i) names.push_back("D" + std::to_string(i));
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(graphics.RegisterBuiltinDriver({names[static_cast<std::size_t>(i)], serves}), i);
  }
  // Registering a known driver again keeps its slot; a new one finds no room.
  EXPECT_EQ(graphics.RegisterBuiltinDriver({names[3], serves}), 3);
  EXPECT_EQ(graphics.Result(), kGraphicsOk);
  EXPECT_LT(graphics.RegisterBuiltinDriver(kBuiltinCgaDriver), 0);
  EXPECT_EQ(graphics.Result(), kGraphicsError);
  EXPECT_EQ(Graphics::ErrorText(graphics.Result()), "Graphics error");
}

TEST(Graphics, PixelsOutsideTheModeAreIgnored) {
  Graphics graphics;
  RegisterAll(graphics);
  graphics.PutPixel(1, 1, 3);  // not started yet: nothing to draw on
  int driver = kVgaDriver, mode = 1;
  graphics.Start(driver, mode, "");
  const std::uint64_t cleared = graphics.Screen().generation;
  // Some of these points would still fall inside the buffer if only the index were checked: (640,
  // 0) is index 640, the start of row 1, and (100000, 5) is 103200 of 224000. Each coordinate has
  // to be checked against its own limit.
  for (auto [x, y] : {std::pair{-1, 0}, {0, -1}, {640, 0}, {0, 350}, {100000, 5}}) graphics.PutPixel(x, y, 3);
  EXPECT_EQ(graphics.Screen().generation, cleared);
  EXPECT_EQ(std::count(graphics.Screen().pixels.begin(), graphics.Screen().pixels.end(), 0), 640 * 350);
  graphics.PutPixel(639, 349, 3);
  graphics.PutPixel(0, 0, 19);  // colours are taken modulo 16
  EXPECT_EQ(Pixel(graphics, 639, 349), 3);
  EXPECT_EQ(Pixel(graphics, 0, 0), 3);
  const std::uint64_t drawn = graphics.Screen().generation;
  EXPECT_GT(drawn, cleared);
  graphics.PutPixel(0, 0, 3);  // no change, no new generation
  EXPECT_EQ(graphics.Screen().generation, drawn);
}

TEST(Graphics, SetModeAndReturnToText) {
  // The character, its attribute and the cursor start away from their reset values, so the checks
  // after ReturnToText can see the change. The screen is declared before graphics and so outlives
  // the object that writes to it.
  ScreenMemory text;
  text.Put(5, 5, 'X', 0x1E);
  text.cursorColumn = 9;
  text.cursorRow = 9;
  Graphics graphics;
  graphics.SetTextScreen(text);
  RegisterAll(graphics);
  graphics.SetMode(1);
  EXPECT_EQ(graphics.Result(), kGraphicsNotStarted);
  EXPECT_FALSE(graphics.Active());

  int driver = kCgaDriver, mode = 4;
  graphics.Start(driver, mode, "");
  graphics.PutPixel(10, 10, 1);
  graphics.ReturnToText();
  EXPECT_FALSE(graphics.Active());
  EXPECT_EQ(text.Char(5, 5), ' ');
  EXPECT_EQ(text.Attr(5, 5), 0x07);
  EXPECT_EQ(text.cursorColumn, 1);
  EXPECT_EQ(text.cursorRow, 1);

  // ReturnToText leaves the driver loaded, so SetMode is enough to go back to graphics without a
  // second Start.
  graphics.SetMode(4);
  EXPECT_TRUE(graphics.Active());
  EXPECT_EQ(Pixel(graphics, 10, 10), 0);  // the mode comes back cleared
  graphics.SetMode(1);                    // a 320 x 200 mode of the same driver
  EXPECT_EQ(graphics.Screen().width, 320);
  graphics.SetMode(9);
  EXPECT_EQ(graphics.Result(), kGraphicsInvalidMode);
}

TEST(HeadlessDisplay, DumpsEachFinishedGraphicsScreenOnce) {
  TempDir dir;
  PlatformSettings settings;
  settings.graphicsDumpPrefix = dir.File("shot");
  Graphics graphics;
  RegisterAll(graphics);
  HeadlessDisplay display(graphics, settings);
  display.Present();  // text mode: nothing
  EXPECT_FALSE(dir.Exists("shot-1.pgm"));

  int driver = kCgaDriver, mode = 4;
  graphics.Start(driver, mode, "");
  graphics.PutPixel(0, 0, 1);
  graphics.PutPixel(639, 199, 1);
  display.Present();
  display.Present();  // unchanged: no second file
  // The header is 3 + 8 + 3 = 14 bytes long, so index 14 is pixel (0, 0) and the last byte is
  // pixel (639, 199). The bytes are colour numbers, with 15 as the highest.
  std::string expected = "P5\n640 200\n15\n" + std::string(640 * 200, '\0');
  expected[14] = 1;
  expected.back() = 1;
  EXPECT_EQ(ReadFile(dir.File("shot-1.pgm")), expected);
  EXPECT_FALSE(dir.Exists("shot-2.pgm"));

  // A file of the next number already there (a child program's) is kept.
  dir.Write("shot-2.pgm", "theirs");
  // Setting the same mode again makes a new, cleared screen, which is dumped although nothing was
  // drawn on it. Number 2 is taken, so it goes to 3.
  graphics.SetMode(4);
  display.Present();
  EXPECT_EQ(ReadFile(dir.File("shot-2.pgm")), "theirs");
  EXPECT_EQ(ReadFile(dir.File("shot-3.pgm")), "P5\n640 200\n15\n" + std::string(640 * 200, '\0'));
}

TEST(HeadlessDisplay, WithoutAPrefixNothingIsWritten) {
  PlatformSettings settings;
  Graphics graphics;
  RegisterAll(graphics);
  HeadlessDisplay display(graphics, settings);
  int driver = 0, mode = 0;
  graphics.Start(driver, mode, "");
  display.Present();
  // An empty prefix put in front of the usual ending would give this name in the working
  // directory.
  EXPECT_FALSE(std::filesystem::exists("-1.pgm"));
}

}  // namespace
}  // namespace platform
