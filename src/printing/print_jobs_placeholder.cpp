// Placeholder until the print jobs land.
#include "printing/print_jobs.h"

namespace printing {
// Empty bodies stand in for the declared jobs: a call returns at once, printing nothing and
// changing neither state nor jobs.
void LetterheadJob(common::ProgramState&, PrintJobState&) {}
void LetterheadCommand(common::ProgramState&, PrintJobState&, bool) {}
void EnvelopeJob(common::ProgramState&, PrintJobState&) {}
void EnvelopeCommand(common::ProgramState&, PrintJobState&) {}
void LabelJob(common::ProgramState&, PrintJobState&) {}
// Sets no refusal handler; with none set, PrinterStream takes a refused write as an abort.
void InstallPrinterRefusalBox(common::ProgramState&) {}
}  // namespace printing
