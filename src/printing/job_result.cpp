/*
 * Counts the forms of a print job as they are sent and words the line that reports its outcome.
 * StartJobResult comes first, BeginForm and CountForm then bracket each form, and FinishJobResult
 * settles the result after the printer has ended the job. Three counts are kept apart: forms
 * passed in the run, forms inside the wanted range, and forms the printer has taken. Forms outside
 * state.formRange still run through the job, with the printer set to drop them.
 */
#include "printing/job_result.h"

#include "common/program_state.h"

namespace printing {
namespace {

struct FormNouns {
  FormKind kind;
  std::string_view one;
  std::string_view many;
};

constexpr FormNouns kFormNouns[] = {
    {FormKind::kLetterhead, "letterhead", "letterheads"},
    {FormKind::kEnvelope, "envelope", "envelopes"},
    {FormKind::kLabel, "label", "labels"},
    {FormKind::kLogo, "logo", "logos"},
};

std::string Noun(FormKind kind, int count) {
  for (const FormNouns& nouns : kFormNouns) {
    if (nouns.kind == kind) return std::string(count == 1 ? nouns.one : nouns.many);
  }
  return {};
}

}  // namespace

std::string FormNoun(FormKind kind, int count) { return Noun(kind, count); }

namespace {

// The printer as the user chose it: "LPT1.PRN", "CUPS queue epson".
std::string PrinterName(const platform::PrinterChoice& printer) {
  using platform::PrinterKind;
  switch (printer.kind) {
    case PrinterKind::kScreen:
      return "the screen";
    case PrinterKind::kCupsRaw:
    case PrinterKind::kCupsPdf:
      return "CUPS queue " + printer.name;
    case PrinterKind::kCommand:
      // Leaves off the first character of the name, which must not be empty: substr(1) throws on
      // an empty string.
      return "the command " + printer.name.substr(1);
    case PrinterKind::kFile:
    case PrinterKind::kDevice:
      break;
  }
  return printer.name;
}

// Where the forms went.
std::string Destination(const platform::PrinterChoice& printer) {
  using platform::PrinterKind;
  if (printer.kind == PrinterKind::kScreen) return "shown on the screen";
  if (printer.kind == PrinterKind::kCupsPdf) return "sent as PDF to " + PrinterName(printer);
  return "sent to " + PrinterName(printer);
}

// "3 letterheads sent to LPT1.PRN"; the screen shows its pages, which need
// no count: "Labels shown on the screen".
// "; an address line cut on envelope 2", "...on envelopes 2, 5 and 9".
std::string CutAddressesNote(const std::vector<int>& envelopes) {
  if (envelopes.empty()) return "";
  std::string list;
  for (std::size_t i = 0; i < envelopes.size(); ++i) {
    // With two envelopes, i = 1 is already the last, so they are joined by " and " without a
    // comma.
    if (i > 0) list += i + 1 == envelopes.size() ? " and " : ", ";
    list += std::to_string(envelopes[i]);
  }
  return std::string("; an address line cut on envelope") + (envelopes.size() > 1 ? "s " : " ") + list;
}

std::string Counted(const JobResult& result, const platform::PrinterChoice& printer) {
  const std::string noun = Noun(result.kind, result.forms);
  if (printer.kind != platform::PrinterKind::kScreen) {
    return std::to_string(result.forms) + " " + noun + " " + Destination(printer);
  }
  std::string text = noun + " " + Destination(printer);
  // The arithmetic needs a lower-case ASCII first letter, which the nouns in the table have.
  text[0] = static_cast<char>(text[0] - 'a' + 'A');
  return text;
}

// The forms whose bytes the printer has taken count as handed over.
void SettleHandedOver(const common::ProgramState& state, JobResult& result) {
  // formEnds holds the sent count at the end of each form, oldest first. With ends at 400, 800 and
  // 1200 and 900 handed over, two forms are settled and the third waits.
  while (!result.formEnds.empty() && result.formEnds.front() <= state.printer.Handed()) {
    result.formEnds.pop_front();
    ++result.handedOver;
  }
}

}  // namespace

void CountForm(common::ProgramState& state, JobResult& result) {
  // Goes up for dropped and refused forms too, because it numbers the forms of the run.
  ++result.passed;
  if (!state.printer.Aborted() && state.formRange.Holds(result.passed)) {
    ++result.forms;
    result.formEnds.push_back(state.printer.Sent());
    state.printer.FormEnded(result.passed);
  }
  SettleHandedOver(state, result);
  // For a range of 3 to 4, dropping stops after form 2, as form 3 is next; after form 4 rangeDone
  // keeps it off, so the bytes that close the job still go out.
  result.rangeDone = state.formRange.EndsAt(result.passed);
  // What follows belongs to the next form, or ends the job once the range has.
  state.printer.SetDropping(!result.rangeDone && !state.formRange.Holds(result.passed + 1));
  if (state.onFormCounted) state.onFormCounted(result.passed);
}

void BeginForm(common::ProgramState& state, const JobResult& result) {
  state.printer.FormBegins();
  // passed counts ended forms, so the one starting is passed + 1. The first form needs this call,
  // since StartJobResult turned dropping off and CountForm has not run yet.
  state.printer.SetDropping(!state.formRange.Holds(result.passed + 1));
}

bool JobGoesOn(const common::ProgramState& state, const JobResult& result) {
  return !state.printer.Aborted() && !result.rangeDone;
}

int FirstFormNotHandedOver(const common::ProgramState& state, const JobResult& result) {
  // Relies on forms being handed over in order: a range from 3001 with 120 taken gives 3121.
  return state.formRange.first + result.handedOver;
}

JobResult StartJobResult(common::ProgramState& state, FormKind kind) {
  // FinishJobResult reports whatever name is left here, so one from an earlier job must not
  // remain.
  state.FailedFile.clear();
  state.printer.SetDropping(false);
  state.printer.ResetCounts();
  JobResult result;
  result.kind = kind;
  return result;
}

void FinishJobResult(common::ProgramState& state, JobResult& result, bool printerTookAll) {
  if (result.trouble.empty() && !state.FailedFile.empty()) result.trouble = state.FailedFile + " cannot be found";
  result.aborted = result.aborted || !printerTookAll;
  state.printer.SetDropping(false);
  // Settles once more, since the printer may have taken further bytes after the last CountForm.
  SettleHandedOver(state, result);
  result.cupsJobs = state.printer.HandedJobs();
}

std::string JobResultLine(const JobResult& result, const platform::PrinterChoice& printer) {
  const std::string trouble = result.trouble.empty() ? "" : "; " + result.trouble;
  if (result.aborted) {
    // The printer takes bytes later than the job sends them, so the forms
    // the job finished may have been refused with the rest: none is said
    // to be sent.
    return "Printing aborted: " + PrinterName(printer) + " refused the " + Noun(result.kind, 1) + " job" + trouble;
  }
  if (result.forms == 0) return "Nothing printed" + (result.trouble.empty() ? "" : ": " + result.trouble);
  return Counted(result, printer) + trouble + CutAddressesNote(result.cutAddresses);
}

std::string CommandJobLine(const JobResult& result, const platform::PrinterChoice& printer, const std::string& refusal,
                           int firstNotHandedOver) {
  const std::string first = "; first form not handed over: " + std::to_string(firstNotHandedOver);
  if (result.aborted) {
    return "Printer ERROR: " + PrinterName(printer) + ": " + (refusal.empty() ? "refused" : refusal) + first;
  }
  // Unlike JobResultLine, trouble makes this an error line even when some forms were printed.
  if (!result.trouble.empty()) return "File ERROR: " + result.trouble + first;
  return JobResultLine(result, printer);
}

}  // namespace printing
