#pragma once
#include <functional>
#include <set>
#include <string>

#include "common/control_file.h"
#include "common/control_record.h"
#include "common/screen_toolkit.h"
#include "platform/pc.h"
#include "platform/text_file.h"
#include "printing/form_range.h"
#include "printing/printer_stream.h"
#include "printing/style_tables.h"

namespace common {

// The graphics choice made by the first successful display of a run.
struct GraphicsState {
  bool GraphicsFirstUse = true;
  int ChosenDriver = 0;
  int ChosenMode = 0;
};

// What either program keeps for its whole run and the shared Parts work on.
struct ProgramState {
  explicit ProgramState(platform::PC& machine)
      : pc(machine), console(*machine.console), printer(*machine.printer, *machine.clock, *machine.display) {
    printer.SetCharsetSource([this] { return TableChoiceOf(ReadSpareSettings(record)); });
  }
  ProgramState(const ProgramState&) = delete;
  ProgramState& operator=(const ProgramState&) = delete;

  platform::PC& pc;
  platform::Console& console;
  ControlRecord record;
  ControlFile controlFile;
  WindowStack windows;
  // The longest text Typewriter takes: 80, or 255 in the logo editor.
  std::size_t typewriterLimit = 80;

  bool ControlFileReady = true;
  // A job run from the command line: nothing waits for a key, no box is
  // drawn for a missing file, and pauses only end the printer's part.
  bool unattended = false;
  // The forms of the next job that are printed.
  printing::FormRange formRange;
  // Told the forms of the run gone by, printed or left out, after each.
  std::function<void(int)> onFormCounted;
  // The outcome of the most recent attempt to open a data file.
  bool FileFound = false;
  // The data file of the most recent open that failed, as its "File ERROR"
  // box names it; the main menu looks for it again.
  std::string FailedFile;
  // The one-character entry of the menus; "9" means nothing is chosen.
  std::string MenuChoice;

  // What this run's jobs could not print as written, each said once on
  // standard error when the program ends.
  std::set<std::string> printWarnings;

  GraphicsState graphics;
  platform::DosTextFile patternFile;
  printing::PrinterStream printer;
  printing::StyleTables styles;
};

}  // namespace common
