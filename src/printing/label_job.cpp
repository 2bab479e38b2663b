#include <algorithm>

#include "common/control_record.h"
#include "common/logo_pattern.h"
#include "common/program_state.h"
#include "printing/print_jobs.h"
#include "printing/printer_codes.h"

namespace printing {
namespace {

constexpr int kSideTextBands = 10;

// The dummy label printed while the stock is aligned.
constexpr std::string_view kLineupLines[] = {
    "First line of Label     ",
    "Align Form - Press Enter",
    "Vellumate Program",
};

bool AnswerIsYes(const std::string& answer) { return !answer.empty() && (answer[0] == 'y' || answer[0] == 'Y'); }

// The logo's lines and, once the logo has ended, blank lines until the
// band beside which the last line of an address goes has begun: a mailing
// label under a logo of fewer bands than address lines keeps every line of
// its address, in the column beside the logo.
class AddressBands : public common::LogoLineSource {
 public:
  AddressBands(common::LogoLineSource& logo, int addressLines)
      : logo_(logo), leastLines_(addressLines > 0 ? (addressLines - 1) * int(common::kBandHeight) + 1 : 0) {}
  bool AtEnd() override { return logo_.AtEnd() && given_ >= leastLines_; }
  std::string NextLine() override {
    ++given_;
    return logo_.AtEnd() ? std::string() : logo_.NextLine();
  }

 private:
  common::LogoLineSource& logo_;
  int leastLines_;
  int given_ = 0;
};

void PrintLabel(common::ProgramState& state, PrintJobState& jobs, common::LogoLineSource& source) {
  const auto labelBeside = [&state, &jobs](int band) {
    if (band > kSideTextBands) return;
    state.printer.Send(state.styles.On(state.record.LabelStyle));
    state.printer.SendText(jobs.LabelLines[static_cast<std::size_t>(band)]);
  };
  common::PrintLogoInNotice(state, source, labelBeside, [&state, &jobs] {
    if (state.record.EnvUnderLogo) PrintReturnAddress(state, jobs);
    state.printer.Send(state.styles.Off(state.record.LabelStyle));
  });
}

// The next address of the merge file as label lines, its empty lines left
// out as the envelope leaves them out; the number of lines, or -1 at the
// end of the file.
int ReadLabelAddress(common::ProgramState& state, PrintJobState& jobs) {
  if (jobs.MergeFile.Eof()) return -1;
  jobs.LabelLines.fill("");
  int taken = 0;
  for (int i = 1; i <= MergeBlockLines(state.record); ++i) {
    std::string line = ReadMergeLine(jobs);
    if (line.empty() || taken == kSideTextBands) continue;
    jobs.LabelLines[static_cast<std::size_t>(++taken)] = std::move(line);
  }
  return taken;
}

// Before the first label of a job: the form length and the lineup. False
// when the job was aborted at the lineup.
bool PrepareFirstLabel(common::ProgramState& state) {
  SetFormLength(state, state.record.LabelSize);
  if (state.record.LineupLabels > 0) PrintLineupLabels(state);
  return !state.printer.Aborted();
}

// LabelCount labels for every address of the merge file, one after another.
void PrintMergeLabels(common::ProgramState& state, PrintJobState& jobs, JobResult& result) {
  bool first = true;
  for (int lines; JobGoesOn(state, result) && (lines = ReadLabelAddress(state, jobs)) >= 0;) {
    for (jobs.CopyNumber = 1; jobs.CopyNumber <= CopiesOf(jobs, state.record.LabelCount) && JobGoesOn(state, result);
         ++jobs.CopyNumber) {
      state.patternFile.Rewind();
      if (first && !PrepareFirstLabel(state)) return;
      first = false;
      BeginForm(state, result);
      common::PatternFileSource logo(state.patternFile);
      AddressBands source(logo, lines);
      PrintLabel(state, jobs, source);
      state.printer.Send(static_cast<std::uint8_t>(kFormFeed));
      CountForm(state, result);
    }
  }
}

void MergeLabelJob(common::ProgramState& state, PrintJobState& jobs, JobResult& result) {
  common::OpenPatternFile(state);
  if (!state.FileFound || !OpenMergeFile(state, jobs)) {
    ChooseNothing(state);
  } else {
    PrintMergeLabels(state, jobs, result);
  }
  jobs.MergeFile.Close();
  state.patternFile.Close();
}

}  // namespace

void PrintLabelLogo(common::ProgramState& state, PrintJobState& jobs) {
  common::PatternFileSource source(state.patternFile);
  PrintLabel(state, jobs, source);
}

void PrintLineupLabels(common::ProgramState& state) {
  common::PrintingNotice(state);
  std::string answer;
  do {
    for (int label = 0; label < state.record.LineupLabels; ++label) {
      for (std::string_view line : kLineupLines) {
        state.printer.SendText(line);
        state.printer.SendLineEnd();
      }
      state.printer.Send(static_cast<std::uint8_t>(kFormFeed));
    }
    if (!state.printer.BeforePause() || state.unattended) break;
    state.console.WriteLn("Is label properly aligned (y or n)");
    answer = state.console.ReadLn(1);
  } while (!AnswerIsYes(answer));
  common::CloseWindow(state);
}

JobResult LabelJob(common::ProgramState& state, PrintJobState& jobs) {
  const common::ControlRecord& r = state.record;
  JobResult result = StartJobResult(state, FormKind::kLabel);
  PlanJobCut(state, jobs, FormKind::kLabel);
  if (r.EnvUnderLogo) ReadEnvelopeFile(state, jobs);
  if (common::ReadSpareSettings(r).Labels == common::LabelSource::MergeFile) {
    MergeLabelJob(state, jobs, result);
    FinishJobResult(state, result, state.printer.EndJob());
    return result;
  }
  ReadLabelFile(state, jobs);
  common::OpenPatternFile(state);
  for (jobs.CopyNumber = 1; jobs.CopyNumber <= CopiesOf(jobs, r.LabelCount) && JobGoesOn(state, result);
       ++jobs.CopyNumber) {
    state.patternFile.Rewind();
    if (!state.FileFound) {
      ChooseNothing(state);
      continue;
    }
    if (jobs.CopyNumber == 1 && !PrepareFirstLabel(state)) break;
    BeginForm(state, result);
    PrintLabelLogo(state, jobs);
    state.printer.Send(static_cast<std::uint8_t>(kFormFeed));
    CountForm(state, result);
  }
  state.patternFile.Close();
  FinishJobResult(state, result, state.printer.EndJob());
  return result;
}

}  // namespace printing
