/*
 * Displays a logo pattern through quodline's menus in headless runs and checks the graphics
 * picture that each display dumps. The fixture writes the pattern and names the dump prefix and
 * the adapter in the environment; display n of a run is then read from shot-n.pgm and reduced to
 * its size, its lit dots and their colours. The text screen is checked as well, both behind the
 * graphics and after the return to the menu.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <set>

#include "common/control_record.h"
#include "support/test_support.h"

namespace {

using testing_support::DumpLines;
using testing_support::RunHeadless;
using testing_support::RunResult;
using testing_support::TempDir;

// Dots are (x, y) pairs counted from 0 at the top left. As a set they can be compared whole, so a
// stray dot fails a test just as a missing one does.
struct Picture {
  int width = 0;
  int height = 0;
  std::set<std::pair<int, int>> dots;
  std::set<int> colours;  // of the dots
};

// A binary PGM with maxval 15, as the headless run writes it.
Picture ReadPgm(const std::string& bytes) {
  Picture p;
  int maxval = 0;
  int headerLength = 0;
  // %n stores the offset of the first pixel but is not counted in sscanf's result, hence 3 and not
  // 4.
  if (std::sscanf(bytes.c_str(), "P5\n%d %d\n%d\n%n", &p.width, &p.height, &maxval, &headerLength) != 3 ||
      maxval != 15) {
    ADD_FAILURE() << "not a PGM of maxval 15";
    return p;
  }
  const std::string pixels = bytes.substr(static_cast<std::size_t>(headerLength));
  EXPECT_EQ(pixels.size(), static_cast<std::size_t>(p.width * p.height));
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    if (pixels[i] == 0) continue;
    // Pixels are stored row by row: at width 640, index 32841 is x 201, y 51.
    p.dots.insert({static_cast<int>(i) % p.width, static_cast<int>(i) / p.width});
    p.colours.insert(pixels[i]);
  }
  return p;
}

struct LogoSession : ::testing::Test {
  TempDir dir;
  void SetUp() override {
    dir.Write("Quodline.def", testing_support::ControlFileBytes());
    dir.Write("quodline.ptn", "##\r\n\r\n\t x\r\n");
  }
  RunResult Run(const std::string& keys, const std::string& adapter = "vga") {
    return RunHeadless(dir, {}, keys, {"QUODLINE_GRAPHICS_DUMP=" + dir.File("shot"), "QUODLINE_ADAPTER=" + adapter});
  }
  Picture Shot(int n) { return ReadPgm(dir.Read("shot-" + std::to_string(n) + ".pgm")); }
};

constexpr const char* kNoAdapterLine = "Can not detect your graphics card= defaulting to CGA";

TEST_F(LogoSession, TheDumpShowsExactlyTheDotsOfThePattern) {
  // 300 characters, of which 250 are expected as dots; the '+' is the 250th and so the last one
  // drawn.
  std::string longLine(300, '-');
  longLine[249] = '+';
  dir.Write("quodline.ptn", "##\r\n\r\n\t x\x02\r\n" + longLine + "\r\n");
  // The "0" that ends the display is the first key of the next entry, which
  // leaves the Display/Edit menu; the last "0" quits.
  const RunResult r = Run("1\r1\r0\r0\r");
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  const Picture p = Shot(1);
  EXPECT_EQ(p.width, 640);
  EXPECT_EQ(p.height, 350);
  std::set<std::pair<int, int>> expected = {{201, 51}, {202, 51}, {201, 53}, {203, 53}, {204, 53}};
  for (int c = 1; c <= 250; ++c) expected.insert({200 + c, 54});
  EXPECT_EQ(p.dots, expected);
  EXPECT_EQ(p.colours, std::set<int>{3});
  EXPECT_FALSE(dir.Exists("shot-2.pgm"));
}

TEST_F(LogoSession, TheTextScreenComesBackExactly) {
  const RunResult menu = Run("1\r");
  // The x ends the display, and the keys then run out at the menu, where the first run stopped
  // too.
  const RunResult shown = Run("1\r1\rx\r");
  ASSERT_EQ(shown.exitCode, 3);
  EXPECT_EQ(shown.screen, menu.screen);
  EXPECT_EQ(shown.attrs, menu.attrs);
  EXPECT_NE(shown.screen.find("Display/Edit"), std::string::npos);
}

TEST_F(LogoSession, EachAdapterShowsTheLogoInItsMode) {
  struct Case {
    const char* adapter;
    int width, height, colour;
  };
  const Case cases[] = {
      {"vga", 640, 350, 3}, {"ega", 640, 350, 3}, {"cga", 640, 200, 1}, {"herc", 720, 348, 1}, {"none", 640, 200, 1}};
  for (const Case& c : cases) {
    // Each run numbers its pictures from 1, so an old file could pass for this adapter's.
    std::filesystem::remove(dir.File("shot-1.pgm"));
    // The keys run out while the logo is still up, so the text dump shows what lies behind the
    // graphics.
    const RunResult r = Run("1\r1\r", c.adapter);
    EXPECT_EQ(r.exitCode, 3) << c.adapter;
    const Picture p = Shot(1);
    EXPECT_EQ(p.width, c.width) << c.adapter;
    EXPECT_EQ(p.height, c.height) << c.adapter;
    // Two dots from "##", one from the tab and one from the x.
    EXPECT_EQ(p.dots.size(), 4u) << c.adapter;
    EXPECT_EQ(p.colours, std::set<int>{c.colour}) << c.adapter;
    // The message stays on the text screen behind the graphics.
    const bool message = DumpLines(r.screen)[0].starts_with(kNoAdapterLine);
    EXPECT_EQ(message, std::string(c.adapter) == "none") << c.adapter;
  }
}

TEST_F(LogoSession, WithoutAnAdapterTheCgaModeStaysForTheRun) {
  // The x leaves the first display and the last 1 opens a second, during which the keys run out.
  const RunResult r = Run("1\r1\rx\r1\r", "none");
  EXPECT_EQ(r.exitCode, 3);
  for (int n : {1, 2}) {
    const Picture p = Shot(n);
    EXPECT_EQ(p.width, 640) << n;
    EXPECT_EQ(p.height, 200) << n;
    EXPECT_TRUE(p.dots.contains({201, 51})) << n;
  }
  // The run ends in the second display, so a message written again would still be on the top row.
  EXPECT_FALSE(DumpLines(r.screen)[0].starts_with(kNoAdapterLine));
}

}  // namespace
