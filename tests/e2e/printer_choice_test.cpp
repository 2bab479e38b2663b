// The printer chosen in the program: kept in the user's settings file, the
// printer devices in the list, both programs printing on it, and the screen
// as a printer.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "printer/byte_source.h"
#include "printer/page_raster.h"
#include "printer/printer.h"
#include "support/test_support.h"
#include "support/tmux_session.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ReadFile;
using testing_support::RunHeadless;
using testing_support::RunResult;
using testing_support::TempDir;

const std::string kPageDown("\0\x51", 2), kPageUp("\0\x49", 2), kEscape("\x1b");
constexpr const char* kPrinterRow = "   9. Printer                                          -  ";

// The example data folder, the printer left to the user's choice.
struct ChosenPrinter : ::testing::Test {
  TempDir dir;
  void SetUp() override {
    for (const auto& entry : fs::directory_iterator(std::string(QUODLINE_SOURCE_DIR) + "/examples")) {
      dir.Write(entry.path().filename().string(), ReadFile(entry.path().string()));
    }
    fs::create_directories(dir.Path() / "devices/usb");
  }
  // The settings of a run; more come last and win.
  std::vector<std::string> Env(const std::vector<std::string>& more = {}) const {
    std::vector<std::string> env = {"QUODLINE_PRINTER=", "QUODLINE_PRINTER_DEVICES=" + dir.File("devices"),
                                    // No scheduler to ask: the list has no queues.
                                    "CUPS_SERVER=" + dir.File("no-cups.sock")};
    env.insert(env.end(), more.begin(), more.end());
    return env;
  }
  void Choose(const std::string& text) const {
    fs::create_directories(dir.Path() / ".config/quodline");
    dir.Write(".config/quodline/settings", text);
  }
  // The printer row of the printer menu, as a run that stops there shows it.
  std::string PrinterRow(const std::vector<std::string>& env) const {
    const RunResult r = RunHeadless(dir, {}, "5\r2\r", env);
    for (const std::string& line : testing_support::DumpLines(r.screen)) {
      const std::size_t at = line.find(kPrinterRow);
      if (at != std::string::npos) return line.substr(at + std::string(kPrinterRow).size(), 19);
    }
    return "no printer row: " + r.screen;
  }
};

TEST_F(ChosenPrinter, TheChoiceIsKeptAtOnceReadBackAndADamagedFileGivesThePrinterFileWithAWarning) {
  EXPECT_EQ(PrinterRow(Env()), "LPT1.PRN file      ");
  EXPECT_FALSE(dir.Exists(".config/quodline/settings"));

  // Chosen, and the run ends without the save question being answered.
  const RunResult chosen = RunHeadless(dir, {}, "5\r2\r9\r2\r", Env());
  EXPECT_EQ(chosen.exitCode, 3);
  EXPECT_EQ(dir.Read(".config/quodline/settings"), "quodline settings 1\nprinter=screen\n");
  EXPECT_EQ(PrinterRow(Env()), "The screen         ");

  // Esc and an empty line keep the choice.
  for (const char* keep : {"\x1b", "\r", "7\r"}) {
    RunHeadless(dir, {}, std::string("5\r2\r9\r") + keep, Env());
    EXPECT_EQ(dir.Read(".config/quodline/settings"), "quodline settings 1\nprinter=screen\n") << keep;
  }

  Choose("quodline settings 1\nprinter=cups\n");
  const RunResult damaged = RunHeadless(dir, {}, "2\r0\r", Env());
  EXPECT_EQ(damaged.exitCode, 0);
  EXPECT_NE(damaged.stderrText.find(".config/quodline/settings: not a printer this program knows"), std::string::npos)
      << damaged.stderrText;
  EXPECT_FALSE(damaged.printer.empty()) << "the letterhead goes to the printer file";
  EXPECT_EQ(dir.Read(".config/quodline/settings"), "quodline settings 1\nprinter=cups\n") << "kept until chosen";
}

// The list without devices or queues: 1 the printer file, 2 the screen.
TEST_F(ChosenPrinter, AnotherProgramsFileIsNeverOverwrittenAndTheChoiceHoldsForTheRun) {
  const std::string other = "[core]\n\teditor = vi\n";
  dir.Write("other.conf", other);
  fs::create_directories(dir.Path() / ".config/quodline");
  fs::create_symlink("../../other.conf", dir.Path() / ".config/quodline/settings");

  const RunResult box = RunHeadless(dir, {}, "5\r2\r9\r2\r", Env());
  EXPECT_EQ(box.exitCode, 3);
  EXPECT_NE(box.screen.find("The printer holds for this run, not kept for later:"), std::string::npos) << box.screen;
  EXPECT_NE(box.screen.find("not a quodline settings file"), std::string::npos) << box.screen;
  EXPECT_EQ(dir.Read("other.conf"), other);

  // After the box the menu shows the screen, and a letterhead goes there,
  // not into the printer file; the other file stays as it was.
  EXPECT_EQ(PrinterRow(Env()), "LPT1.PRN file      ");
  const RunResult menu = RunHeadless(dir, {}, "5\r2\r9\r2\r\r", Env());
  EXPECT_NE(menu.screen.find(std::string(kPrinterRow) + "The screen"), std::string::npos) << menu.screen;
  fs::remove(dir.File("LPT1.PRN"));
  const RunResult job = RunHeadless(dir, {},
                                    "5\r2\r9\r2\r\r0\r0\rn\r2\r\x1b\x1b"
                                    "0\r",
                                    Env());
  EXPECT_EQ(job.exitCode, 0) << job.stderrText;
  EXPECT_FALSE(dir.Exists("LPT1.PRN"));
  EXPECT_EQ(dir.Read("other.conf"), other);
  EXPECT_TRUE(fs::is_symlink(dir.File(".config/quodline/settings")));
  EXPECT_NE(job.stderrText.find(".config/quodline/settings: not a quodline settings file"), std::string::npos)
      << job.stderrText;

  // A link to a settings file is written through.
  dir.Write("real.settings", "quodline settings 1\nprinter=file\n");
  fs::remove(dir.File(".config/quodline/settings"));
  fs::create_symlink("../../real.settings", dir.Path() / ".config/quodline/settings");
  RunHeadless(dir, {}, "5\r2\r9\r2\r", Env());
  EXPECT_EQ(dir.Read("real.settings"), "quodline settings 1\nprinter=screen\n");
  EXPECT_TRUE(fs::is_symlink(dir.File(".config/quodline/settings")));
}

// Both programs read the settings before they draw anything: a FIFO in its
// place is said in one line, and the run prints on the printer file.
TEST_F(ChosenPrinter, AFifoAsTheSettingsFileIsRefusedAndBothProgramsGoOn) {
  fs::create_directories(dir.Path() / ".config/quodline");
  ASSERT_TRUE(testing_support::MakeSpecialFile(dir.File(".config/quodline/settings"), S_IFIFO));
  dir.Write("logo.ptn", "##\r\n");
  const std::string line =
      dir.File(".config/quodline/settings") + ": not a regular file; the printer is the printer file LPT1.PRN\n";
  struct Case {
    const char* binary;
    std::vector<std::string> args;
    std::string keys;
  };
  // quodedit prints the logo (F3) and leaves (F9).
  const Case cases[] = {
      {QUODLINE_BIN, {}, "2\r0\r"},
      {QUODEDIT_BIN, {"logo.ptn"}, std::string("\r\0=\0C", 5)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.binary);
    fs::remove(dir.File("LPT1.PRN"));
    std::vector<std::string> args = {"-s", "KILL", "20", c.binary};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const RunResult r = RunHeadless(dir, args, c.keys, Env(), "/usr/bin/timeout");
    EXPECT_EQ(r.exitCode, 0) << r.stderrText;
    const std::string program = fs::path(c.binary).filename().string();
    EXPECT_EQ(r.stderrText, program + ": " + line);
    EXPECT_FALSE(r.printer.empty());
  }
}

TEST_F(ChosenPrinter, QuodlinePrinterDecidesWhileItIsSet) {
  Choose("quodline settings 1\nprinter=screen\n");
  const std::vector<std::string> env = Env({"QUODLINE_PRINTER=" + dir.File("elsewhere.prn")});
  EXPECT_EQ(PrinterRow(env), "set by environment ");
  const RunResult r = RunHeadless(dir, {}, "2\r0\r", env);
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  EXPECT_FALSE(dir.Read("elsewhere.prn").empty());
  // A choice made meanwhile is kept for the runs without it.
  RunHeadless(dir, {}, "5\r2\r9\r1\r", env);
  EXPECT_EQ(dir.Read(".config/quodline/settings"), "quodline settings 1\nprinter=file\n");
  EXPECT_EQ(PrinterRow(env), "set by environment ");
}

TEST_F(ChosenPrinter, APrinterDeviceIsListedChosenAndPrintedOn) {
  // A character device stands in for the USB printer; a regular file beside
  // it is no printer device.
  fs::create_symlink("/dev/null", dir.Path() / "devices/usb/lp0");
  dir.Write("devices/lp0", "");
  const RunResult list = RunHeadless(dir, {}, "5\r2\r9\r", Env());
  EXPECT_NE(list.screen.find("   2. usb/lp0, the printer device /"), std::string::npos) << list.screen;
  EXPECT_NE(list.screen.find("   3. The screen, page by page"), std::string::npos) << list.screen;
  RunHeadless(dir, {}, "5\r2\r9\r2\r", Env());
  EXPECT_EQ(PrinterRow(Env()), "usb/lp0            ");

  // The chosen device is written, by both programs: quodline's jobs,
  // quodedit's logo (F3) and its text (^K P).
  const RunResult intoFile = RunHeadless(dir, {}, "2\r0\r");
  fs::remove(dir.Path() / "devices/usb/lp0");
  dir.Write("devices/usb/lp0", "");
  const RunResult job = RunHeadless(dir, {}, "2\r0\r", Env());
  EXPECT_EQ(job.exitCode, 0) << job.stderrText;
  EXPECT_EQ(dir.Read("devices/usb/lp0"), intoFile.printer);

  // ^K P comes last: a key waiting while it prints stops it.
  dir.Write("logo.ptn", "##\r\n");
  fs::remove(dir.File("LPT1.PRN"));
  const std::string editKeys = std::string("\r\0=", 3) + "\x0bP";
  const RunResult logoToFile = RunHeadless(dir, {"logo.ptn"}, editKeys, {}, QUODEDIT_BIN);
  ASSERT_NE(logoToFile.printer.find("##"), std::string::npos);
  dir.Write("devices/usb/lp0", "");
  RunHeadless(dir, {"logo.ptn"}, editKeys, Env(), QUODEDIT_BIN);
  EXPECT_EQ(dir.Read("devices/usb/lp0"), logoToFile.printer);
}

TEST_F(ChosenPrinter, AQueueWithoutASchedulerIsARefusalThatSaysSo) {
  Choose("quodline settings 1\nprinter=cups epson\n");
  const RunResult box = RunHeadless(dir, {}, "2\r", Env());
  EXPECT_EQ(box.exitCode, 3);
  EXPECT_NE(box.screen.find("Printer - CUPS queue epson cannot be reached: the"), std::string::npos) << box.screen;
  EXPECT_NE(box.screen.find("CUPS scheduler does not answer"), std::string::npos) << box.screen;
  const RunResult aborted = RunHeadless(dir, {}, "2\ra\r0\r", Env());
  EXPECT_EQ(aborted.exitCode, 0) << aborted.stderrText;
  EXPECT_FALSE(dir.Exists("LPT1.PRN"));
}

TEST_F(ChosenPrinter, MoreThanFifteenPrintersAreTurnedWithPgDnAndPgUp) {
  // The printer file, twenty parallel ports, the screen.
  for (int n = 0; n < 20; ++n) fs::create_symlink("/dev/null", dir.Path() / ("devices/lp" + std::to_string(n)));
  const RunResult first = RunHeadless(dir, {}, "5\r2\r9\r", Env());
  EXPECT_NE(first.screen.find("  15. lp13, the printer device"), std::string::npos) << first.screen;
  EXPECT_EQ(first.screen.find("16. lp14"), std::string::npos) << first.screen;
  EXPECT_NE(first.screen.find("keeps it):" + std::string(11, ' ') + "PgDn, PgUp: 1-15 of 22 │"), std::string::npos)
      << first.screen;
  // The list sits inside the menu's frame: the menu's bottom row is its own.
  const std::vector<std::string> rows = testing_support::DumpLines(first.screen);
  ASSERT_GE(rows.size(), 20u);
  EXPECT_EQ(rows[18].substr(0, std::string("│╘═").size()), "│╘═") << first.screen;
  EXPECT_EQ(rows[19].substr(0, std::string("╘══").size()), "╘══") << first.screen;

  const RunResult turned = RunHeadless(dir, {}, "5\r2\r9\r1" + kPageDown, Env());
  EXPECT_NE(turned.screen.find("  16. lp14, the printer device"), std::string::npos) << turned.screen;
  EXPECT_NE(turned.screen.find("  22. The screen, page by page"), std::string::npos) << turned.screen;
  EXPECT_EQ(turned.screen.find("15. lp13"), std::string::npos) << turned.screen;
  EXPECT_NE(turned.screen.find("PgDn, PgUp: 16-22 of 22"), std::string::npos) << turned.screen;
  EXPECT_NE(turned.screen.find("keeps it): 1 "), std::string::npos) << "the typed digit stays";

  // Typed across the turns: 1, PgDn, PgUp, 7 is the 17th, lp15.
  RunHeadless(dir, {}, "5\r2\r9\r1" + kPageDown + kPageUp + "7\r", Env());
  EXPECT_EQ(dir.Read(".config/quodline/settings"), "quodline settings 1\nprinter=device lp15\n");
}

// The pages the virtual printer draws of a stream at a resolution.
std::vector<printer::PageImage> Pages(const std::string& stream, int dpi, std::vector<std::vector<bool>>& ink) {
  struct Keep : printer::PageOutput {
    std::vector<printer::PageImage> pages;
    std::vector<std::vector<bool>>* ink = nullptr;
    bool WritePage(const printer::PageImage& page) override {
      pages.push_back(page);
      std::vector<bool> pixels;
      for (int y = 0; y < page.height; ++y) {
        for (int x = 0; x < page.width; ++x) pixels.push_back(page.Ink(x, y));
      }
      ink->push_back(std::move(pixels));
      return true;
    }
  } keep;
  keep.ink = &ink;
  printer::PageRaster raster(dpi, {&keep});
  printer::Warnings warnings([](std::uint64_t, const std::string&) {});
  printer::Printer virtualPrinter(raster, warnings);
  printer::MemorySource source(stream);
  virtualPrinter.Print(source);
  virtualPrinter.Finish();
  return keep.pages;
}

// A page of the graphics dump: paper white (15) and ink black (0) where the
// page lies, centred across from the top, black around it.
::testing::AssertionResult ShowsPage(const std::string& pgm, const printer::PageImage& page,
                                     const std::vector<bool>& ink) {
  const std::string header = "P5\n640 350\n15\n";
  if (pgm.compare(0, header.size(), header) != 0) return ::testing::AssertionFailure() << "not a 640 x 350 dump";
  const std::string pixels = pgm.substr(header.size());
  const int left = (640 - page.width) / 2;
  for (int y = 0; y < 350; ++y) {
    for (int x = 0; x < 640; ++x) {
      const bool onPage = x >= left && x < left + page.width && y < page.height;
      const int expected = !onPage ? 0 : ink[static_cast<std::size_t>(y * page.width + x - left)] ? 0 : 15;
      if (pixels[static_cast<std::size_t>(y * 640 + x)] != expected) {
        return ::testing::AssertionFailure() << "pixel " << x << "," << y << " differs";
      }
    }
  }
  return ::testing::AssertionSuccess();
}

TEST_F(ChosenPrinter, TheScreenShowsEachPageAsTheVirtualPrinterDrawsItAtTheScreensResolution) {
  const RunResult intoFile = RunHeadless(dir, {}, "2\r0\r");
  ASSERT_EQ(intoFile.exitCode, 0);
  fs::remove(dir.File("LPT1.PRN"));
  Choose("quodline settings 1\nprinter=screen\n");
  const RunResult shown = RunHeadless(dir, {}, "2\r" + kPageDown + kPageDown + kPageUp + kEscape + "0\r",
                                      Env({"QUODLINE_GRAPHICS_DUMP=" + dir.File("shot")}));
  ASSERT_EQ(shown.exitCode, 0) << shown.stderrText;
  EXPECT_FALSE(dir.Exists("LPT1.PRN")) << "no paper, no file";
  EXPECT_EQ(shown.screen, intoFile.screen) << "back in the menu as after a printed job";

  // The example letter is two pages of 11 inches: 31 dots an inch fit them
  // into the 350 rows of the VGA screen.
  std::vector<std::vector<bool>> ink;
  const std::vector<printer::PageImage> pages = Pages(intoFile.printer, 31, ink);
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[0].height, 341);
  // Page 1, page 2 (the second PgDn stays there), page 1 again.
  EXPECT_TRUE(ShowsPage(dir.Read("shot-1.pgm"), pages[0], ink[0]));
  EXPECT_TRUE(ShowsPage(dir.Read("shot-2.pgm"), pages[1], ink[1]));
  EXPECT_TRUE(ShowsPage(dir.Read("shot-3.pgm"), pages[0], ink[0]));
  EXPECT_FALSE(dir.Exists("shot-4.pgm"));
  EXPECT_TRUE(dir.Exists(".state/quodline/screen.state"));
}

// The keys run out while a page is shown: the program ends there, with its
// dumps, and shows nothing more on the way out.
TEST_F(ChosenPrinter, AProgramThatEndsWhileAPageIsShownShowsNoMore) {
  Choose("quodline settings 1\nprinter=screen\n");
  const RunResult r = RunHeadless(dir, {}, "2\r", Env({"QUODLINE_GRAPHICS_DUMP=" + dir.File("shot")}));
  EXPECT_EQ(r.exitCode, 3);
  EXPECT_EQ(r.stderrText, "headless: out of keys\n");
  EXPECT_FALSE(r.screen.empty()) << "the dumps are written";
  EXPECT_TRUE(dir.Exists("shot-1.pgm"));
  EXPECT_FALSE(dir.Exists("shot-2.pgm"));
}

class ScreenPrinterInTmux : public testing_support::TmuxTest {};

// Black ink on the white paper: the page, not the menu, fills the terminal,
// and cells inside the page, away from its black edges, hold ink.
bool PageShown(testing_support::TmuxSession& tmux) {
  if (tmux.Shows("[ Main Menu ]")) return false;
  const auto white = [](const testing_support::Cell& cell) { return cell.bg == 231 || cell.fg == 231; };
  const auto inked = [](const testing_support::Cell& cell) {
    return cell.glyph.rfind("\xe2\x96", 0) == 0 && (cell.fg == 16 || cell.bg == 16);
  };
  int inkCells = 0;
  for (const auto& row : tmux.Cells()) {
    int first = -1, last = -1;
    for (int x = 0; x < static_cast<int>(row.size()); ++x) {
      if (!white(row[static_cast<std::size_t>(x)])) continue;
      if (first < 0) first = x;
      last = x;
    }
    for (int x = first + 1; x < last; ++x) inkCells += inked(row[static_cast<std::size_t>(x)]);
  }
  return inkCells > 0;
}

TEST_F(ScreenPrinterInTmux, ALetterheadIsShownPageByPageAndEscGoesBackToTheMenu) {
  TempDir dir;
  for (const auto& entry : fs::directory_iterator(std::string(QUODLINE_SOURCE_DIR) + "/examples")) {
    dir.Write(entry.path().filename().string(), ReadFile(entry.path().string()));
  }
  fs::create_directories(dir.Path() / ".config/quodline");
  dir.Write(".config/quodline/settings", "quodline settings 1\nprinter=screen\n");
  testing_support::TmuxSession tmux;
  // The raster of the page, which a terminal without pixel images shows
  // only when asked.
  tmux.Start(dir,
             testing_support::Recorded(dir, testing_support::OnTheTerminal(
                                                "", {QUODLINE_BIN},
                                                {"XDG_CONFIG_HOME=" + dir.File(".config"),
                                                 "XDG_STATE_HOME=" + dir.File(".state"), "QUODLINE_GRAPHICS=pixels"})),
             "tmux-256color");
  ASSERT_TRUE(tmux.WaitFor("Select Item Number:")) << tmux.Text();
  const std::string menu = tmux.Text();
  tmux.Keys({"2", "Enter"});
  ASSERT_TRUE(testing_support::WaitUntil([&] { return PageShown(tmux); })) << tmux.Text();
  const std::string firstPage = tmux.Text();
  tmux.Keys({"PageDown"});
  ASSERT_TRUE(testing_support::WaitUntil([&] { return PageShown(tmux) && tmux.Text() != firstPage; })) << tmux.Text();
  tmux.Keys({"Escape"});
  ASSERT_TRUE(tmux.WaitFor("[ Main Menu ]")) << tmux.Text();
  EXPECT_EQ(tmux.Text(), testing_support::WithMenuLine(menu, "Letterhead shown on the screen"));
  EXPECT_FALSE(dir.Exists("LPT1.PRN"));
  tmux.Keys({"0", "Enter"});
  ASSERT_TRUE(testing_support::WaitUntil([&] { return testing_support::Ended(dir); })) << tmux.Text();
  EXPECT_EQ(testing_support::ExitCode(dir), 0);
  EXPECT_EQ(dir.Read("stty.after"), dir.Read("stty.before"));
}

}  // namespace
