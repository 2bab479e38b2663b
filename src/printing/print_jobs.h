#pragma once
#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text_file.h"
#include "printermodel/command_grammar.h"
#include "printing/form_range.h"
#include "printing/job_result.h"
#include "printing/letter_lines.h"

namespace common {
struct ControlRecord;
struct ProgramState;
}  // namespace common

namespace printing {

struct PrintJobState;

// Cuts the run into jobs of the user's forms per job where the printer
// takes them so (a raw CUPS queue or class), each named for its forms of the
// whole run. Before anything of the run is sent.
void PlanJobCut(common::ProgramState& state, const PrintJobState& jobs, FormKind kind);
// The forms of the whole run, from a quick pass over its merge or letter
// file, times the copies; 0 where they are not known before the run ends
// (addresses typed at the keyboard, a file that cannot be opened).
int RunFormTotal(common::ProgramState& state, const PrintJobState& jobs, FormKind kind);
// The last form a run of that many forms prints in the range; 0 when
// neither tells it.
int LastFormOfRun(const FormRange& range, int total);

// The side texts, entries 1 to 10.
using SideLines = std::array<std::string, 11>;

inline constexpr int kSearchLineCount = 35;
// A typed address line holds 40 characters; an address line found in a
// letter of up to 40 prints as it stands.
inline constexpr std::size_t kMailLineLimit = 40;
// Of a merge-file line, the first 72 characters are used.
inline constexpr std::size_t kMergeLineLimit = 72;
// Past the last search line lies one that always counts as empty.
inline constexpr int kLastSearchIndex = kSearchLineCount + 1;

// The side texts read from the small data files, and the state the jobs
// share between copies and envelopes.
struct PrintJobState {
  SideLines AddressLines;
  SideLines LabelLines;
  SideLines ReturnLines;
  bool PageEjected = false;
  int CopyNumber = 0;
  // The copies of this run when the command line gives them, over the
  // control file's count (which stops at 999); 0 keeps the control file's.
  int CopiesThisRun = 0;

  // The letter under a letterhead; kept so that its buffer serves every copy.
  // These files go to the printer: their commands are kept byte for byte.
  platform::DosTextFile TextFile{printer::FileCommandReading()};
  // The printer's bytes of its lines, for the copies of one job.
  LetterLineBytes LetterLines;

  // The mailing address of the current envelope, entries 1 to 10.
  SideLines MailAddress;
  // The lines read from the start of a letter, entries 1 to 35; entry 36
  // stays empty.
  std::array<std::string, kLastSearchIndex + 1> SearchLines;
  platform::DosTextFile MergeFile{printer::FileCommandReading()};
  platform::DosTextFile SearchFile{printer::FileCommandReading()};
  // The last search stopped at a page marker: the next letter starts right
  // after it.
  bool SearchAtLetterStart = false;
};

// The page marker as this system writes it; a line that holds it starts a
// new letterhead page and, for the envelope search, a new letter.
inline constexpr std::string_view kPageMarker = "!!QUODLINE!!";

// True when the line holds "!!QUODLINE!!" or "!!quodline!!".
bool ContainsPageMarker(std::string_view line);

// MenuChoice "9": the main menu waits for a new entry.
void ChooseNothing(common::ProgramState& state);

// Form length of the given size in lines of 1/8 inch, then 1/6-inch spacing.
void SetFormLength(common::ProgramState& state, double inches);

// The data-file readers: each sets FileFound and refills its side text.
void ReadAddressFile(common::ProgramState& state, PrintJobState& jobs);
// The copies a job prints: this run's when given, else the control file's.
inline int CopiesOf(const PrintJobState& jobs, int fileCount) {
  return jobs.CopiesThisRun > 0 ? jobs.CopiesThisRun : fileCount;
}

void ReadLabelFile(common::ProgramState& state, PrintJobState& jobs);
void ReadEnvelopeFile(common::ProgramState& state, PrintJobState& jobs);
// Plain print, then the return address in its own style, lines 1 to 6.
void PrintReturnAddress(common::ProgramState& state, const PrintJobState& jobs);

// The letter file, when it opens, read through before anything of it is
// printed: false, with the "File ERROR" box naming the file and the line
// and the job's trouble saying so, when a line is longer than a letter line
// may be; the job then prints no copy. A file that does not open is left to
// the job, which reports it as missing.
bool LetterLinesFit(common::ProgramState& state, JobResult& result);

void PrintLetterheadLogo(common::ProgramState& state, PrintJobState& jobs);
void PrintTextFile(common::ProgramState& state, PrintJobState& jobs);
// The jobs: each tells what it printed where (JobResult).
JobResult LetterheadJob(common::ProgramState& state, PrintJobState& jobs);
JobResult LetterheadCommand(common::ProgramState& state, PrintJobState& jobs, bool textFollows);

bool IsBlankLine(std::string_view text);
bool FindMailingAddress(common::ProgramState& state, PrintJobState& jobs, bool continuing);
// The address the search takes from the lines of a letter's start in
// SearchLines (entries 1 to 35, each read whole), into
// MailAddress, which must be empty.
void ChooseMailingAddress(PrintJobState& jobs);
// The pause before an envelope; false when the job was aborted there.
// The envelopes' mailing addresses are typed at the keyboard.
bool TypesMailingAddresses(const common::ControlRecord& r);
bool InsertEnvelope(common::ProgramState& state);
void EjectEnvelope(common::ProgramState& state);
// One run of envelopes; each one printed counts in the result.
void PrintEnvelopeRun(common::ProgramState& state, PrintJobState& jobs, JobResult& result);
JobResult EnvelopeJob(common::ProgramState& state, PrintJobState& jobs);
JobResult EnvelopeCommand(common::ProgramState& state, PrintJobState& jobs);

// Opens DataPath(MergeName + ".MRG") as the MergeFile and sets FileFound;
// a missing file is reported in the "File ERROR" box.
bool OpenMergeFile(common::ProgramState& state, PrintJobState& jobs);
// The next line of the MergeFile; empty at its end.
std::string ReadMergeLine(PrintJobState& jobs);
// The lines of one address of the merge file: MailLines, and at least one,
// so that a run always moves on through the file.
int MergeBlockLines(const common::ControlRecord& record);

void PrintLabelLogo(common::ProgramState& state, PrintJobState& jobs);
void PrintLineupLabels(common::ProgramState& state);
JobResult LabelJob(common::ProgramState& state, PrintJobState& jobs);

// Shows the red "Printer ERROR" box when the printer refuses data.
void InstallPrinterRefusalBox(common::ProgramState& state);

// Runs a program: the printer stream hands its bytes to the device before
// every wait, refusals are answered in the "Printer ERROR" box, and a
// ProgramExit ends the run with its code and message. However it ends, the
// last print job is ended and the screen shown.
int RunWithPrinter(common::ProgramState& state, const std::function<void()>& program, std::string& message);

}  // namespace printing
