#pragma once
#include <memory>
#include <string>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/display.h"
#include "platform/dos_files.h"
#include "platform/graphics.h"
#include "platform/keyboard.h"
#include "platform/printer_port.h"
#include "platform/printer_settings.h"
#include "platform/screen_memory.h"

namespace platform {

// The environment settings the platform reads.
struct PlatformSettings {
  bool headless = false;
  PrinterChoice printer;
  // QUODLINE_PRINTER named the printer: it decides over the user's choice.
  bool printerFromEnvironment = false;
  // The forms of a run that one job to a raw CUPS queue or class holds; 0:
  // the run is one job.
  int formsPerJob = 0;
  // Why the user's settings file was not used, for the program to show.
  std::string settingsWarning;
  int videoMode = -1;  // -1: from the terminal (7 without colours, else 3)
  std::string adapter = "vga";
  std::string screenDump;
  std::string attrsDump;
  std::string graphicsDumpPrefix;
  // QUODLINE_GRAPHICS: printed pages shown as text, as pixels, or as the
  // display can show them best.
  enum class PageView { kAsShown, kText, kPixels } pageView = PageView::kAsShown;
  bool realDelay = true;

  static PlatformSettings FromEnvironment();
};

// The personal computer the programs run on: every PC service, reached
// through this one object.
struct PC {
  PlatformSettings settings;
  ScreenMemory screen;
  Graphics graphics;
  std::unique_ptr<Keyboard> keyboard;
  std::unique_ptr<Clock> clock;
  std::unique_ptr<Display> display;
  std::unique_ptr<Console> console;
  std::unique_ptr<PrinterPort> printer;
  DosFiles files;
  int biosVideoMode = 3;

  PC(PlatformSettings s, DosFiles f) : settings(std::move(s)), files(std::move(f)) {}
};

// The PC of a program run: a real terminal or headless, as the settings say.
std::unique_ptr<PC> MakePC(const PlatformSettings& settings);

// A headless PC for tests: keys from the given bytes (PC encoded), files
// through the given DOS file layer, printer output to printerPath.
std::unique_ptr<PC> MakeTestPC(std::string keys, DosFiles files, const std::string& printerPath);

// Printed pages go on the text screen as text rather than on the graphics
// screen: where the display shows no pixels, or where QUODLINE_GRAPHICS asks.
bool PagesAsText(const PC& pc);

// Headless end of a run: writes the screen dumps that the settings ask for.
void WriteHeadlessDumps(const PC& pc);

}  // namespace platform
