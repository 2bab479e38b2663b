#pragma once
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "platform/printer_settings.h"
#include "printing/handed_job.h"

namespace common {
struct ProgramState;
}

namespace printing {

// What a job counts as one form: a letterhead copy with all its pages, an
// envelope or index card, a label (a mailing label or a copy of the .LBL
// label; lineup labels are none), or the logo that the logo editor prints.
enum class FormKind { kLetterhead, kEnvelope, kLabel, kLogo };

// What a print job hands back: how many forms it printed, the trouble that
// kept it from printing (or from printing everything) and whether the
// printer refused and the job was aborted.
struct JobResult {
  FormKind kind = FormKind::kLetterhead;
  int forms = 0;
  // The forms of the run gone by, those left out before the range included.
  int passed = 0;
  // Of the forms, those the printer was handed, and where in the job's
  // bytes the others end, until the printer has taken them.
  int handedOver = 0;
  std::deque<std::uint64_t> formEnds;
  // The range's last form has gone by: the job prints no further form.
  bool rangeDone = false;
  // "quodline.ADR cannot be found", or empty.
  std::string trouble;
  bool aborted = false;
  // The envelopes, by number from 1, whose address found in the letters had
  // a line cut for want of room: printed all the same, and said.
  std::vector<int> cutAddresses;
  // The jobs handed to CUPS, in the order they were handed over, each with
  // its forms.
  std::vector<HandedJob> cupsJobs;

  // A job that could not open a file it needed, or whose printer refused.
  bool Failed() const { return aborted || !trouble.empty(); }
};

// The one place a job counts its forms: a form counts once the job has
// sent all its bytes, unless the printer refused them and the job was
// aborted before.
// It also ends a form of the range: the printer leaves out what is sent
// until the next form of the range begins.
void CountForm(common::ProgramState& state, JobResult& result);
// A form begins: left out unless it is in the range.
void BeginForm(common::ProgramState& state, const JobResult& result);
// Whether the job goes on to a further form.
bool JobGoesOn(const common::ProgramState& state, const JobResult& result);
// The first form of the run that the printer was not handed.
int FirstFormNotHandedOver(const common::ProgramState& state, const JobResult& result);

// A job starts: no file has failed yet in it.
JobResult StartJobResult(common::ProgramState& state, FormKind kind);
// The job has ended (its print job too): the last file that failed to open
// in it, unless a trouble was given already, and the printer's verdict.
void FinishJobResult(common::ProgramState& state, JobResult& result, bool printerTookAll);

// "label", "labels".
std::string FormNoun(FormKind kind, int count);

// The line that tells the user what went where: "20 envelopes sent to
// LPT1.PRN", "Labels shown on the screen", "Nothing printed: quodline.ADR
// cannot be found".
std::string JobResultLine(const JobResult& result, const platform::PrinterChoice& printer);

// The line of a job run from the command line: the menu's line when every
// form was handed over, else what stopped it, with the first form the
// printer was not handed: "Printer ERROR: CUPS queue epson: the queue is
// stopped; first form not handed over: 3401".
std::string CommandJobLine(const JobResult& result, const platform::PrinterChoice& printer, const std::string& refusal,
                           int firstNotHandedOver);

}  // namespace printing
