#pragma once
#include <array>
#include <string>

namespace common {
struct ProgramState;
}

namespace printing {

// The side texts read from the small data files, entries 1 to 10, and the
// state the jobs share between copies.
struct PrintJobState {
  std::array<std::string, 11> AddressLines;
  std::array<std::string, 11> LabelLines;
  std::array<std::string, 11> ReturnLines;
  bool PageEjected = false;
  int CopyNumber = 0;
};

void LetterheadJob(common::ProgramState& state, PrintJobState& jobs);
void LetterheadCommand(common::ProgramState& state, PrintJobState& jobs, bool textFollows);
void EnvelopeJob(common::ProgramState& state, PrintJobState& jobs);
void EnvelopeCommand(common::ProgramState& state, PrintJobState& jobs);
void LabelJob(common::ProgramState& state, PrintJobState& jobs);

// Shows the red "Printer ERROR" box when the printer refuses data.
void InstallPrinterRefusalBox(common::ProgramState& state);

}  // namespace printing
