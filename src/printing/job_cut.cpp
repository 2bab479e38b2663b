#include <climits>

#include "common/control_record.h"
#include "common/program_state.h"
#include "printing/print_jobs.h"

namespace printing {
namespace {

constexpr int kMergeSource = 1, kSearchSource = 3;

// The addresses of the merge file as the jobs read them, a block of lines
// each until the file's end; 0 without a file.
long long MergeAddresses(common::ProgramState& state) {
  const common::ControlRecord& r = state.record;
  platform::DosTextFile file{printer::FileCommandReading()};
  if (!file.Open(state.pc.files, common::DataPath(r, r.MergeName.Get() + ".MRG"))) return 0;
  long long addresses = 0;
  while (!file.Eof()) {
    for (int i = 0; i < MergeBlockLines(r); ++i) file.ReadLine(kMergeLineLimit);
    ++addresses;
  }
  return addresses;
}

// The letters of the text file as the envelope search finds them: the
// first, and one after every page marker that the text goes on after.
long long Letters(common::ProgramState& state) {
  const common::ControlRecord& r = state.record;
  platform::DosTextFile file{printer::FileCommandReading()};
  if (!file.Open(state.pc.files, common::DataPath(r, r.TextName.Get()))) return 0;
  long long letters = 1;
  while (!file.Eof()) {
    if (ContainsPageMarker(file.ReadLine(kLetterLineLimit)) && !file.Eof()) ++letters;
  }
  return letters;
}

// The forms of each copy of the run; 0 where the run does not know them
// before it ends (addresses typed at the keyboard).
long long FormsOfACopy(common::ProgramState& state, FormKind kind) {
  const common::ControlRecord& r = state.record;
  switch (kind) {
    case FormKind::kLabel:
      return common::ReadSpareSettings(r).Labels == common::LabelSource::MergeFile ? MergeAddresses(state) : 1;
    case FormKind::kEnvelope:
      if (r.MailSource == kMergeSource) return MergeAddresses(state);
      return r.MailSource == kSearchSource ? Letters(state) : 0;
    case FormKind::kLetterhead:
    case FormKind::kLogo:
      break;
  }
  return 1;
}

int CopiesOfKind(const common::ControlRecord& r, const PrintJobState& jobs, FormKind kind) {
  switch (kind) {
    case FormKind::kLabel:
      return CopiesOf(jobs, r.LabelCount);
    case FormKind::kEnvelope:
      return CopiesOf(jobs, r.EnvelopeCount);
    case FormKind::kLetterhead:
    case FormKind::kLogo:
      break;
  }
  return CopiesOf(jobs, r.LetterheadCount);
}

}  // namespace

int RunFormTotal(common::ProgramState& state, const PrintJobState& jobs, FormKind kind) {
  const long long forms = FormsOfACopy(state, kind) * std::max(0, CopiesOfKind(state.record, jobs, kind));
  return forms > 0 && forms <= INT_MAX ? static_cast<int>(forms) : 0;
}

int LastFormOfRun(const FormRange& range, int total) {
  if (total == 0 || range.last == 0) return std::max(total, range.last);
  return std::min(total, range.last);
}

void PlanJobCut(common::ProgramState& state, const PrintJobState& jobs, FormKind kind) {
  const int formsPerJob = state.pc.settings.formsPerJob;
  if (!state.printer.WouldCut(formsPerJob)) return;
  // A quick pass over the file first, so that every job is named for its
  // range of the whole run.
  const int total = RunFormTotal(state, jobs, kind);
  state.printer.CutJobs(
      {formsPerJob, FormNoun(kind, 2), state.formRange.first, LastFormOfRun(state.formRange, total), total});
}

}  // namespace printing
