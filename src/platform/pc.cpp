/*
 * Turns environment variables into PlatformSettings and assembles a PC from them, either on a real
 * terminal or headless. MakePC and MakeTestPC follow the same path: graphics are wired first, then
 * keyboard, display, clock and printer are made, and the console comes last because it is built on
 * them. After a headless run, WriteHeadlessDumps saves the text screen to the files the settings
 * name.
 */
#include "platform/pc.h"

#include <fstream>

#include "platform/cp437.h"
#include "platform/environment.h"
#include "platform/headless_display.h"
#include "platform/process.h"
#include "platform/terminal.h"

namespace platform {
namespace {

// Detection follows the adapter setting; going back to text mode clears the
// text screen.
void WireGraphics(PC& pc) {
  pc.graphics.SetAdapter(pc.settings.adapter);
  pc.graphics.SetTextScreen(pc.screen);
}

// Dereferences keyboard, clock and display, so all three must exist before this is called.
void WireConsole(PC& pc) { pc.console = std::make_unique<Console>(pc.screen, *pc.keyboard, *pc.clock, *pc.display); }

}  // namespace

PlatformSettings PlatformSettings::FromEnvironment() {
  PlatformSettings s;
  s.headless = EnvironmentOr("QUODLINE_CONSOLE", "terminal") == "headless";
  const std::string printer = EnvironmentOr("QUODLINE_PRINTER");
  s.printerFromEnvironment = !printer.empty();
  // QUODLINE_PRINTER names a file or a command, which no cut applies to, so
  // the settings file is not read then.
  const UserSettings user = s.printerFromEnvironment ? UserSettings{} : LoadUserSettings(s.settingsWarning);
  s.printer = s.printerFromEnvironment ? ChoiceFromTarget(printer) : user.printer;
  s.formsPerJob = user.formsPerJob;
  const std::string mode = EnvironmentOr("QUODLINE_VIDEO_MODE");
  // Any value other than 7 or 3 leaves videoMode at -1, and MakePC then picks the mode.
  if (mode == "7") s.videoMode = 7;
  if (mode == "3") s.videoMode = 3;
  s.adapter = EnvironmentOr("QUODLINE_ADAPTER", "vga");
  s.screenDump = EnvironmentOr("QUODLINE_SCREEN");
  s.attrsDump = EnvironmentOr("QUODLINE_SCREEN_ATTRS");
  s.graphicsDumpPrefix = EnvironmentOr("QUODLINE_GRAPHICS_DUMP");
  const std::string view = EnvironmentOr("QUODLINE_GRAPHICS");
  if (view == "text") s.pageView = PlatformSettings::PageView::kText;
  if (view == "pixels") s.pageView = PlatformSettings::PageView::kPixels;
  // The fallback depends on s.headless, which must be set by now: virtual time when headless, real
  // time on a terminal. A value other than "real" selects the virtual clock.
  s.realDelay = EnvironmentOr("QUODLINE_DELAY", s.headless ? "virtual" : "real") == "real";
  return s;
}

std::unique_ptr<PC> MakePC(const PlatformSettings& settings) {
  auto pc = std::make_unique<PC>(settings, DosFiles::FromEnvironment());
  TakeOverScreen(pc->screen);
  WireGraphics(*pc);
  if (settings.headless) {
    pc->keyboard = std::make_unique<HeadlessKeyboard>(0);
    pc->display = std::make_unique<HeadlessDisplay>(pc->graphics, pc->settings);
    // There is no terminal to ask about colours here, so an unset mode (-1) becomes 3.
    pc->biosVideoMode = settings.videoMode == 7 ? 7 : 3;
  } else {
    TerminalParts terminal = OpenTerminal(pc->screen, pc->graphics);
    pc->keyboard = std::move(terminal.keyboard);
    pc->display = std::move(terminal.display);
    // A mode from the environment wins over what the terminal can do; with -1, a terminal with
    // colours gets 3 and one without gets 7.
    pc->biosVideoMode = settings.videoMode >= 0 ? settings.videoMode : (terminal.hasColours ? 3 : 7);
  }
  if (settings.realDelay) {
    pc->clock = std::make_unique<RealClock>();
  } else {
    pc->clock = std::make_unique<VirtualClock>();
  }
  pc->printer = std::make_unique<PrinterPort>(settings.printer);
  WireConsole(*pc);
  return pc;
}

bool PagesAsText(const PC& pc) {
  switch (pc.settings.pageView) {
    case PlatformSettings::PageView::kText:
      return true;
    case PlatformSettings::PageView::kPixels:
      return false;
    case PlatformSettings::PageView::kAsShown:
      break;
  }
  // Reached only for kAsShown. It asks the display, so pc.display must be set.
  return !pc.display->ShowsPixels();
}

// Takes its settings from the arguments and the struct's defaults instead of FromEnvironment, and
// biosVideoMode keeps its default of 3.
std::unique_ptr<PC> MakeTestPC(std::string keys, DosFiles files, const std::string& printerPath) {
  PlatformSettings settings;
  settings.headless = true;
  settings.realDelay = false;
  settings.printer = ChoiceFromTarget(printerPath);
  auto pc = std::make_unique<PC>(settings, std::move(files));
  WireGraphics(*pc);
  pc->keyboard = std::make_unique<HeadlessKeyboard>(std::move(keys));
  pc->display = std::make_unique<HeadlessDisplay>(pc->graphics, pc->settings);
  pc->clock = std::make_unique<VirtualClock>();
  pc->printer = std::make_unique<PrinterPort>(printerPath);
  WireConsole(*pc);
  return pc;
}

void WriteHeadlessDumps(const PC& pc) {
  if (!pc.settings.headless) return;
  if (!pc.settings.screenDump.empty()) {
    std::ofstream out(pc.settings.screenDump, std::ios::binary | std::ios::trunc);
    for (int row = 1; row <= kScreenRows; ++row) {
      std::string line;
      for (int column = 1; column <= kScreenColumns; ++column) {
        // Rows and columns count from 1. Characters beyond ASCII take several bytes in UTF-8, so a
        // dumped line can be longer in bytes than kScreenColumns.
        AppendUtf8(line, Cp437ToUnicode(pc.screen.Char(column, row)));
      }
      out << line << '\n';
    }
  }
  if (!pc.settings.attrsDump.empty()) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::ofstream out(pc.settings.attrsDump, std::ios::binary | std::ios::trunc);
    for (int row = 1; row <= kScreenRows; ++row) {
      std::string line;
      for (int column = 1; column <= kScreenColumns; ++column) {
        const std::uint8_t attr = pc.screen.Attr(column, row);
        // Two hex digits per cell, high nibble first: attribute 0x1F is written as "1f".
        line += kHex[attr >> 4];
        line += kHex[attr & 15];
      }
      out << line << '\n';
    }
    // Follows the last row, so a reader of the dump finds the cursor on line kScreenRows + 1,
    // column before row.
    out << "cursor " << pc.screen.cursorColumn << ' ' << pc.screen.cursorRow << '\n';
  }
}

}  // namespace platform
