#pragma once
#include <string>
#include <vector>

#include "platform/printer_settings.h"

namespace common {
struct ProgramState;
}

namespace mainprog {

// One printer of the list that item 9 of the printer menu opens.
struct PrinterOffer {
  platform::PrinterChoice choice;
  std::string text;  // as the list shows it
};

// Every printer there is to choose now: the printer file, the printer
// devices the user may write, each CUPS queue, each queue with a driver
// again through the virtual printer, and the screen.
std::vector<PrinterOffer> PrinterOffers();

// The printer menu's value for item 9: the choice, or "set by environment"
// while QUODLINE_PRINTER decides.
std::string PrinterRowValue(common::ProgramState& state);

// Item 9: the list of printers in a window over the menu. A typed number
// and Enter take that printer for the next job and keep it in the user's
// settings file at once; Esc or an empty line keep the printer.
void ChoosePrinter(common::ProgramState& state);

}  // namespace mainprog
