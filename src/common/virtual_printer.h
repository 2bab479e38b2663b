#pragma once
#include <string>

#include "common/logo_display.h"
#include "platform/part_spool.h"
#include "printer/virtual_pages.h"

namespace common {

struct ProgramState;

// The virtual printer at the program's printer port for as long as it
// lives: a queue that takes PDF gets the pages it draws, and printing on
// the screen shows them. Its memory lasts from job to job and run to run in
// the user's state directory, one file for the screen and one a queue.
class VirtualPrinter {
 public:
  VirtualPrinter(ProgramState& state, DisplayingProgram program);
  ~VirtualPrinter();
  VirtualPrinter(const VirtualPrinter&) = delete;
  VirtualPrinter& operator=(const VirtualPrinter&) = delete;

 private:
  ProgramState& state_;
  DisplayingProgram program_;
};

// The file that keeps the memory of the virtual printer for a queue, or for
// the screen when the queue is empty.
std::string VirtualPrinterStatePath(const std::string& queue);

// A job's pages on the graphics screen, one at a time, as the logo display
// shows the logo: PgDn and PgUp turn them, Esc goes back to the text
// screen. A page is drawn in black on white at the top of the screen,
// centred across, at the resolution that fits the screen.
void ShowPrintedPages(ProgramState& state, DisplayingProgram program, const platform::PartSpool& part);

}  // namespace common
