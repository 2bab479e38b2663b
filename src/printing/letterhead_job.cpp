#include <algorithm>

#include "common/logo_pattern.h"
#include "common/program_state.h"
#include "printing/letter_lines.h"
#include "printing/print_jobs.h"
#include "printing/printer_codes.h"

namespace printing {
namespace {

constexpr int kSideTextBands = 10;

// The address beside logo bands 1 to 10.
common::BandSideText AddressBeside(common::ProgramState& state, const PrintJobState& jobs) {
  return [&state, &jobs](int band) {
    if (band > kSideTextBands) return;
    state.printer.Send(state.styles.On(state.record.AddressStyle));
    state.printer.SendText(jobs.AddressLines[static_cast<std::size_t>(band)]);
  };
}

// A page marker: the logo and address again from the logo's first line, then
// the lines of the logo's space are read and the last of them printed.
void StartNewPage(common::ProgramState& state, PrintJobState& jobs, platform::DosTextFile& text, std::string& line) {
  const common::ControlRecord& r = state.record;
  state.patternFile.Close();
  common::OpenPatternFile(state);
  state.printer.Send(state.styles.Off(r.TextStyle));
  state.printer.Send(state.styles.On(r.AddressStyle));
  PrintLetterheadLogo(state, jobs);
  state.printer.Send(state.styles.Off(r.AddressStyle));
  // Printers in IBM mode only store ESC "A" until ESC "2" puts it in force.
  state.printer.Send(kTextSpacing);
  state.printer.Send(state.styles.On(r.TextStyle));
  for (int i = 0; i < r.SkipLines; ++i) line = text.ReadLine(kLetterLineLimit);
  state.printer.Send(" ");
  state.printer.SendLineEnd();
}

LetterLayout LayoutOf(const common::ControlRecord& r) {
  return {std::max<int>(1, r.LeftMargin), CarriageColumns(r.TextStyle),
          common::TableChoiceOf(common::ReadSpareSettings(r))};
}

// A letter line after the margin's blanks; a line too long for the carriage
// as several, each after the same blanks. Its bytes are made for the first
// copy and kept for the others.
void PrintLetterLine(common::ProgramState& state, PrintJobState& jobs, const LetterLayout& layout,
                     const std::string& line) {
  const std::string& bytes = jobs.LetterLines.Of(line, [&](std::string& out) {
    for (const std::string& piece : WrapLetterLine(line, layout.margin, layout.columns, layout.table)) {
      out.append(static_cast<std::size_t>(layout.margin), ' ');
      state.printer.AppendText(out, piece);
      out += kLineEnd;
    }
  });
  // Each piece ends with a line end; the last is sent as one, so that a
  // long letter shows the screen as it prints.
  state.printer.Send(std::string_view(bytes).substr(0, bytes.size() - kLineEnd.size()));
  state.printer.SendLineEnd();
}

}  // namespace

void PrintLetterheadLogo(common::ProgramState& state, PrintJobState& jobs) {
  common::PatternFileSource source(state.patternFile);
  common::PrintLogoInNotice(state, source, AddressBeside(state, jobs),
                            [&state] { state.printer.Send(state.styles.Off(state.record.AddressStyle)); });
}

void PrintTextFile(common::ProgramState& state, PrintJobState& jobs) {
  const common::ControlRecord& r = state.record;
  const std::string name = common::DataPath(r, r.TextName.Get());
  platform::DosTextFile& text = jobs.TextFile;
  state.FileFound = text.Open(state.pc.files, name);
  if (!state.FileFound) {
    state.FailedFile = name;
    common::FileErrorBox(state, common::kDataErrorRect, {"File - " + name + " - cannot be found"});
    return;
  }
  common::PrintingNotice(state);
  state.printer.Send(state.styles.Off(r.AddressStyle));
  state.printer.Send(kTextSpacing);
  state.printer.Send(state.styles.On(r.TextStyle));
  for (int i = 0; i < r.SkipLines; ++i) text.ReadLine(kLetterLineLimit);
  const LetterLayout layout = LayoutOf(r);
  jobs.LetterLines.Use(layout);
  std::string line;
  while (!text.Eof() && !state.printer.Aborted()) {
    line = text.ReadLine(kLetterLineLimit);
    if (ContainsPageMarker(line)) StartNewPage(state, jobs, text, line);
    PrintLetterLine(state, jobs, layout, line);
  }
  if (text.DroppedEscapes() > 0) {
    state.printWarnings.insert(name +
                               ": ESC followed by a character beyond ASCII begins no printer command; "
                               "both are left out");
  }
  if (!line.empty() && line.back() == kFormFeed) jobs.PageEjected = true;
  state.printer.Send(state.styles.Off(r.TextStyle));
  text.Close();
  common::CloseWindow(state);
}

JobResult LetterheadJob(common::ProgramState& state, PrintJobState& jobs) {
  const common::ControlRecord& r = state.record;
  JobResult result = StartJobResult(state, FormKind::kLetterhead);
  PlanJobCut(state, jobs, FormKind::kLetterhead);
  // The 66 lines count at the spacing in force; a job before may have left
  // the 7/72-inch band spacing, so the 1/6 inch of an 11-inch sheet is set.
  state.printer.SendOpening(kSixLinesPerInch);
  state.printer.SendOpening(kFormLength66);
  state.printer.SendOpening(kLineEnd);
  ReadAddressFile(state, jobs);
  common::OpenPatternFile(state);
  const bool printable = !r.PrintText || !state.FileFound || LetterLinesFit(state, result);
  if (!printable) ChooseNothing(state);
  jobs.LetterLines.KeepLines(CopiesOf(jobs, r.LetterheadCount) > 1);
  for (jobs.CopyNumber = 1;
       printable && jobs.CopyNumber <= CopiesOf(jobs, r.LetterheadCount) && JobGoesOn(state, result);
       ++jobs.CopyNumber) {
    state.patternFile.Rewind();
    // FileFound is the most recent open's: a copy whose text file was
    // missing is the last one printed.
    if (!state.FileFound) {
      ChooseNothing(state);
      continue;
    }
    BeginForm(state, result);
    PrintLetterheadLogo(state, jobs);
    if (r.PrintText) PrintTextFile(state, jobs);
    if (CopiesOf(jobs, r.LetterheadCount) > 1 && !jobs.PageEjected)
      state.printer.Send(static_cast<std::uint8_t>(kFormFeed));
    jobs.PageEjected = false;
    CountForm(state, result);
  }
  state.patternFile.Close();
  jobs.LetterLines.Clear();
  FinishJobResult(state, result, state.printer.EndJob());
  return result;
}

JobResult LetterheadCommand(common::ProgramState& state, PrintJobState& jobs, bool textFollows) {
  JobResult result = StartJobResult(state, FormKind::kLetterhead);
  common::OpenPatternFile(state);
  const bool patternOpened = state.FileFound;
  // The missing logo is why nothing prints, whatever the address file does.
  if (!patternOpened) result.trouble = state.FailedFile + " cannot be found";
  ReadAddressFile(state, jobs);
  if (patternOpened && (!textFollows || LetterLinesFit(state, result))) {
    PrintLetterheadLogo(state, jobs);
    if (textFollows) PrintTextFile(state, jobs);
    CountForm(state, result);
  }
  state.patternFile.Close();
  jobs.LetterLines.Clear();
  FinishJobResult(state, result, state.printer.EndJob());
  return result;
}

}  // namespace printing
