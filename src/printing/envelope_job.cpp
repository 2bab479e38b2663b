#include <algorithm>
#include <string>
#include <vector>

#include "common/logo_pattern.h"
#include "common/program_state.h"
#include "printing/letter_lines.h"
#include "printing/print_jobs.h"
#include "printing/printer_codes.h"

namespace printing {
namespace {

constexpr int kMergeSource = 1, kKeyboardSource = 2, kSearchSource = 3;
constexpr int kMailAddressEntries = 10;
constexpr int kAddressLinesTaken = 5;
constexpr int kOneLineParagraphsPassed = 4;
using namespace platform::colours;
constexpr const char* kPrintingLine = " Printing..... Please wait...";

void SendMailLine(common::ProgramState& state, std::string_view line) {
  state.printer.SendBlanks(std::max<int>(1, state.record.MailColumn));
  state.printer.SendText(line);
  state.printer.SendLineEnd();
}

// Search line k, where every line past the last one read is empty.
const std::string& SearchLine(const PrintJobState& jobs, int k) {
  return jobs.SearchLines[static_cast<std::size_t>(std::min(k, kLastSearchIndex))];
}

bool BlankSearchLine(const PrintJobState& jobs, int k) { return IsBlankLine(SearchLine(jobs, k)); }

int NextSearchIndex(int i) { return std::min(i + 1, kLastSearchIndex); }

// Passes over blank lines; never past the always-empty last entry.
int SkipBlankSearchLines(const PrintJobState& jobs, int i) {
  while (i < kLastSearchIndex && BlankSearchLine(jobs, i)) ++i;
  return i;
}

// Reads on to the line after the next page marker; false at the end of the
// text.
bool SkipToNextLetter(PrintJobState& jobs) {
  platform::DosTextFile& file = jobs.SearchFile;
  if (jobs.SearchAtLetterStart) {
    jobs.SearchAtLetterStart = false;
  } else {
    while (!file.Eof()) {
      if (ContainsPageMarker(file.ReadLine(kLetterLineLimit))) break;
    }
  }
  return !file.Eof();
}

// Up to 35 lines of the letter; a line holding the page marker ends the
// letter early and is left out, and the next letter starts after it.
void ReadLetterStart(PrintJobState& jobs) {
  platform::DosTextFile& file = jobs.SearchFile;
  for (int i = 1; !file.Eof() && i <= kSearchLineCount; ++i) {
    std::string line = file.ReadLine(kLetterLineLimit);
    if (ContainsPageMarker(line)) {
      jobs.SearchAtLetterStart = true;
      return;
    }
    jobs.SearchLines[static_cast<std::size_t>(i)] = std::move(line);
  }
}

// The first paragraph of two or more lines, passing over up to four
// one-line paragraphs (date, reference); at most five lines of it.
void ChooseAddressBlock(PrintJobState& jobs) {
  int i = SkipBlankSearchLines(jobs, 1);
  for (int pass = 0; pass < kOneLineParagraphsPassed; ++pass) {
    if (BlankSearchLine(jobs, i + 1)) i = SkipBlankSearchLines(jobs, NextSearchIndex(i));
  }
  int j = 1;
  do {
    const std::string& line = SearchLine(jobs, i);
    jobs.MailAddress[static_cast<std::size_t>(j)] = line;
    ++j;
    ++i;
  } while (!(BlankSearchLine(jobs, i) || i > kLastSearchIndex || j > kAddressLinesTaken));
}

// Drops the leading blanks of each address line, looking at all but its
// last character.
void TrimAddressLines(PrintJobState& jobs) {
  for (int k = 1; k <= kMailAddressEntries; ++k) {
    std::string& line = jobs.MailAddress[static_cast<std::size_t>(k)];
    for (std::size_t c = 0; c + 1 < line.size(); ++c) {
      if (line[c] != ' ') {
        line.erase(0, c);
        break;
      }
    }
  }
}

void PrintMergeAddress(common::ProgramState& state, PrintJobState& jobs) {
  for (int i = 1; i <= MergeBlockLines(state.record); ++i) {
    const std::string line = ReadMergeLine(jobs);
    if (!line.empty()) SendMailLine(state, line);
  }
}

void TypeMailingAddress(common::ProgramState& state, PrintJobState& jobs) {
  platform::Console& console = state.console;
  common::OpenWindow(state, 10, 5, 68, 20, kWhite, kBrown, "Envelope Mailing Address");
  console.ClrScr();
  for (int k = 0; k < 3; ++k) console.WriteLn();
  for (int i = 1; i <= state.record.MailLines; ++i) {
    // A refusal of what was printed so far is answered before the question;
    // after an abort nothing more is asked.
    state.printer.Flush();
    if (state.printer.Aborted()) break;
    console.WriteLn("  Enter address line " + std::to_string(i));
    console.WriteLn();
    // Typed in code page 437, printed as the characters typed.
    const std::string line = platform::Cp437ToText(console.ReadLn(kMailLineLimit));
    if (i <= kMailAddressEntries) jobs.MailAddress[static_cast<std::size_t>(i)] = line;
    console.WriteLn();
    SendMailLine(state, line);
  }
  common::CloseWindow(state);
}

// The pieces an address line found in a letter prints as: a line of up to
// 40 characters as it is, as ever; a longer one whole when it fits the
// carriage right of MailColumn at the mailing style's pitch, else broken at
// blanks, each further piece taking one of the envelope's spare lines.
// False when pieces were left over for want of a spare line.
bool FitFoundLine(common::ProgramState& state, const std::string& line, int& spare, std::vector<std::string>& pieces) {
  const common::ControlRecord& r = state.record;
  if (platform::CharacterCount(line) <= kMailLineLimit) {
    pieces = {line};
    return true;
  }
  const printer::TableChoice table = common::TableChoiceOf(common::ReadSpareSettings(r));
  pieces = WrapLetterLine(line, std::max<int>(1, r.MailColumn), CarriageColumns(r.MailStyle), table);
  const std::size_t room = 1 + static_cast<std::size_t>(std::max(0, spare));
  const bool whole = pieces.size() <= room;
  if (!whole) pieces.resize(room);
  spare -= static_cast<int>(pieces.size()) - 1;
  return whole;
}

// False when a line was cut for want of room.
bool PrintFoundAddress(common::ProgramState& state, const PrintJobState& jobs) {
  int lines = 0;
  for (int i = 1; i <= kMailAddressEntries; ++i) lines += jobs.MailAddress[static_cast<std::size_t>(i)].empty() ? 0 : 1;
  int spare = kAddressLinesTaken - lines;
  bool whole = true;
  std::vector<std::string> pieces;
  for (int i = 1; i <= kMailAddressEntries; ++i) {
    const std::string& line = jobs.MailAddress[static_cast<std::size_t>(i)];
    if (line.empty()) continue;
    whole = FitFoundLine(state, line, spare, pieces) && whole;
    for (const std::string& piece : pieces) SendMailLine(state, piece);
  }
  return whole;
}

// Names the envelope being printed on the screen and keeps its number for
// the job's line.
void TellCutAddress(common::ProgramState& state, JobResult& result) {
  const int envelope = result.passed + 1;
  result.cutAddresses.push_back(envelope);
  state.console.WriteLn(" Envelope " + std::to_string(envelope) + ": an address line is cut");
}

void PrintEnvelope(common::ProgramState& state, PrintJobState& jobs, JobResult& result) {
  const common::ControlRecord& r = state.record;
  BeginForm(state, result);
  state.printer.Send(kPaperOutOff);
  state.printer.Send(kBandSpacing);
  common::PatternFileSource source(state.patternFile);
  common::PrintLogoBands(state, source, nullptr);
  PrintReturnAddress(state, jobs);
  state.printer.SendLineEnds(r.BlankLines);
  state.printer.Send(state.styles.On(r.MailStyle));
  state.printer.SendLineEnd();
  if (r.MailSource == kMergeSource) PrintMergeAddress(state, jobs);
  if (r.MailSource == kKeyboardSource) TypeMailingAddress(state, jobs);
  if (r.MailSource == kSearchSource && !PrintFoundAddress(state, jobs)) TellCutAddress(state, result);
  EjectEnvelope(state);
  CountForm(state, result);
}

// Whether the run has a further envelope: the next letter of the text, or
// the next block of the merge file.
bool NextEnvelopeFollows(common::ProgramState& state, PrintJobState& jobs) {
  const int source = state.record.MailSource;
  if (source == kSearchSource) return FindMailingAddress(state, jobs, true);
  return source == kMergeSource && !jobs.MergeFile.Eof();
}

// False when the job was aborted at the pause.
bool PrepareNextEnvelope(common::ProgramState& state) {
  if (!InsertEnvelope(state)) return false;
  state.console.ClrScr();
  if (state.record.MailSource == kSearchSource) state.console.WriteLn();
  state.console.WriteLn(kPrintingLine);
  state.patternFile.Rewind();
  state.printer.Send(state.styles.Off(state.record.MailStyle));
  state.printer.SendLineEnd();
  return true;
}

// A job the run is cut into ends as the run does: the mailing style off,
// a line end and, for a set envelope size, the form feed.
void SetEnvelopeJobClosing(common::ProgramState& state) {
  const common::ControlRecord& r = state.record;
  std::string closing = state.styles.Off(r.MailStyle) + std::string(kLineEnd);
  if (r.EnvelopeSize != 0) closing += kFormFeed;
  state.printer.SetClosing(std::move(closing));
}

// The envelopes of a run after the first insertion, until the source has
// no further address or the job is aborted.
void PrintEnvelopes(common::ProgramState& state, PrintJobState& jobs, JobResult& result) {
  const common::ControlRecord& r = state.record;
  state.console.WriteLn();
  state.console.WriteLn(kPrintingLine);
  if (r.MailSource == kSearchSource) FindMailingAddress(state, jobs, false);
  // The line end is how a job of envelopes begins, after the form length.
  if (!r.PauseEach) state.printer.SendOpening(kLineEnd);
  for (;;) {
    PrintEnvelope(state, jobs, result);
    if (!JobGoesOn(state, result) || !NextEnvelopeFollows(state, jobs)) break;
    if (!PrepareNextEnvelope(state)) break;
  }
  state.printer.Send(state.styles.Off(r.MailStyle));
  state.printer.SendLineEnd();
}

}  // namespace

bool IsBlankLine(std::string_view text) {
  if (text.empty()) return true;
  text = text.substr(0, platform::LastCharacterStart(text));
  return text.find_first_not_of(' ') == std::string_view::npos;
}

bool FindMailingAddress(common::ProgramState& state, PrintJobState& jobs, bool continuing) {
  jobs.MailAddress.fill("");
  jobs.SearchLines.fill("");
  if (!continuing) {
    const std::string name = common::DataPath(state.record, state.record.TextName.Get());
    jobs.SearchAtLetterStart = false;
    state.FileFound = jobs.SearchFile.Open(state.pc.files, name);
    if (!state.FileFound) {
      state.FailedFile = name;
      common::FileErrorBox(state, common::kDataErrorRect, {"File - " + name + " - cannot be found"});
      return false;
    }
  } else {
    if (!jobs.SearchFile.IsOpen()) return false;
    if (!SkipToNextLetter(jobs)) return false;
  }
  ReadLetterStart(jobs);
  ChooseMailingAddress(jobs);
  return true;
}

void ChooseMailingAddress(PrintJobState& jobs) {
  ChooseAddressBlock(jobs);
  TrimAddressLines(jobs);
}

bool TypesMailingAddresses(const common::ControlRecord& r) { return r.MailSource == kKeyboardSource; }

bool InsertEnvelope(common::ProgramState& state) {
  const common::ControlRecord& r = state.record;
  if (!r.PauseEach) return true;
  if (!state.printer.BeforePause()) return false;
  if (!state.unattended) {
    state.console.WriteLn();
    state.console.Write("Please insert an envelope - Press Enter when ready...");
    state.console.ReadLn(0);
    state.console.ClrScr();
  }
  if (r.InsertFeeds > 1) state.printer.SendLineEnds(r.InsertFeeds);
  return true;
}

void EjectEnvelope(common::ProgramState& state) {
  const common::ControlRecord& r = state.record;
  if (!r.PauseEach) {
    state.printer.Send(static_cast<std::uint8_t>(kFormFeed));
  } else if (r.EjectFeeds > 1) {
    state.printer.SendLineEnds(r.EjectFeeds);
  }
}

bool OpenMergeFile(common::ProgramState& state, PrintJobState& jobs) {
  const std::string name = common::DataPath(state.record, state.record.MergeName.Get() + ".MRG");
  state.FileFound = jobs.MergeFile.Open(state.pc.files, name);
  if (!state.FileFound) {
    state.FailedFile = name;
    common::FileErrorBox(state, common::kDataErrorRect, {"File - " + name + "    cannot be found"});
  }
  return state.FileFound;
}

std::string ReadMergeLine(PrintJobState& jobs) { return jobs.MergeFile.ReadLine(kMergeLineLimit); }

int MergeBlockLines(const common::ControlRecord& record) { return std::max<int>(1, record.MailLines); }

void PrintEnvelopeRun(common::ProgramState& state, PrintJobState& jobs, JobResult& result) {
  const common::ControlRecord& r = state.record;
  if (r.MailSource == kMergeSource && !OpenMergeFile(state, jobs)) return;
  common::PrintingNotice(state);
  if (InsertEnvelope(state)) PrintEnvelopes(state, jobs, result);
  jobs.MergeFile.Close();
  jobs.SearchFile.Close();
  common::CloseWindow(state);
}

JobResult EnvelopeJob(common::ProgramState& state, PrintJobState& jobs) {
  const common::ControlRecord& r = state.record;
  JobResult result = StartJobResult(state, FormKind::kEnvelope);
  PlanJobCut(state, jobs, FormKind::kEnvelope);
  SetEnvelopeJobClosing(state);
  ReadEnvelopeFile(state, jobs);
  common::OpenPatternFile(state);
  const bool printable = r.MailSource != kSearchSource || !state.FileFound || LetterLinesFit(state, result);
  if (!printable) ChooseNothing(state);
  for (jobs.CopyNumber = 1; printable && jobs.CopyNumber <= CopiesOf(jobs, r.EnvelopeCount) && JobGoesOn(state, result);
       ++jobs.CopyNumber) {
    state.patternFile.Rewind();
    // FileFound is the most recent open's: after the first copy, the merge
    // or text file's of the run before.
    if (!state.FileFound) {
      ChooseNothing(state);
      continue;
    }
    if (jobs.CopyNumber == 1 && r.EnvelopeSize != 0) SetFormLength(state, r.EnvelopeSize);
    PrintEnvelopeRun(state, jobs, result);
    if (r.EnvelopeSize != 0) state.printer.Send(static_cast<std::uint8_t>(kFormFeed));
  }
  state.patternFile.Close();
  FinishJobResult(state, result, state.printer.EndJob());
  return result;
}

JobResult EnvelopeCommand(common::ProgramState& state, PrintJobState& jobs) {
  const common::ControlRecord& r = state.record;
  JobResult result = StartJobResult(state, FormKind::kEnvelope);
  ReadEnvelopeFile(state, jobs);
  common::OpenPatternFile(state);
  if (state.FileFound && (r.MailSource != kSearchSource || LetterLinesFit(state, result))) {
    if (r.EnvelopeSize != 0) SetFormLength(state, r.EnvelopeSize);
    PrintEnvelopeRun(state, jobs, result);
  }
  state.patternFile.Close();
  FinishJobResult(state, result, state.printer.EndJob());
  return result;
}

}  // namespace printing
