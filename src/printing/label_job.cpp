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

}  // namespace

void PrintLabelLogo(common::ProgramState& state, PrintJobState& jobs) {
  common::PatternFileSource source(state.patternFile);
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
    if (!state.printer.BeforePause()) break;
    state.console.WriteLn("Is label properly aligned (y or n)");
    answer = state.console.ReadLn(1);
  } while (!AnswerIsYes(answer));
  common::CloseWindow(state);
}

void LabelJob(common::ProgramState& state, PrintJobState& jobs) {
  const common::ControlRecord& r = state.record;
  if (r.EnvUnderLogo) ReadEnvelopeFile(state, jobs);
  ReadLabelFile(state, jobs);
  common::OpenPatternFile(state);
  for (jobs.CopyNumber = 1; jobs.CopyNumber <= r.LabelCount && !state.printer.Aborted(); ++jobs.CopyNumber) {
    state.patternFile.Rewind();
    if (!state.FileFound) {
      ChooseNothing(state);
      continue;
    }
    if (jobs.CopyNumber == 1) {
      SetFormLength(state, r.LabelSize);
      if (r.LineupLabels > 0) PrintLineupLabels(state);
      if (state.printer.Aborted()) break;
    }
    PrintLabelLogo(state, jobs);
    state.printer.Send(static_cast<std::uint8_t>(kFormFeed));
  }
  state.patternFile.Close();
  state.printer.EndJob();
}

}  // namespace printing
