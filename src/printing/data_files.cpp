/*
 * Fills the side lines of a print job from small text files and sends the printer its form length
 * and return address. The address, label and envelope readers share one routine and differ only in
 * a constant row that names the file and the job's array for its lines. PrintReturnAddress prints
 * the array that ReadEnvelopeFile fills. LetterLinesFit reads the letter through without keeping
 * any of it, only to find a line over the limit.
 */
#include <cmath>

#include "common/program_state.h"
#include "printing/letter_lines.h"
#include "printing/print_jobs.h"
#include "printing/printer_codes.h"

namespace printing {
namespace {

// One data-file reader: the file is opened with one extension and named in
// the message with another.
struct DataFileReader {
  common::ShortString<30> common::ControlRecord::*baseName;
  const char* openExtension;
  const char* messageExtension;
  SideLines PrintJobState::*lines;
  std::size_t lineLimit;
  int lineCount;
};

constexpr DataFileReader kAddressReader{&common::ControlRecord::AddressName, ".adr", ".ADR",
                                        &PrintJobState::AddressLines,        82,     10};
constexpr DataFileReader kLabelReader{&common::ControlRecord::LabelName, ".lbl", ".LBL",
                                      &PrintJobState::LabelLines,        82,     10};
constexpr DataFileReader kEnvelopeReader{&common::ControlRecord::EnvelopeName, ".ENV", ".ENV",
                                         &PrintJobState::ReturnLines,          40,     5};

constexpr int kReturnLinesPrinted = 6;

constexpr std::string_view kPageMarkers[] = {kPageMarker, "!!quodline!!"};

void ReadDataFile(common::ProgramState& state, PrintJobState& jobs, const DataFileReader& reader) {
  const std::string base = (state.record.*reader.baseName).Get();
  platform::DosTextFile file(printer::FileCommandReading());
  state.FileFound = file.Open(state.pc.files, common::DataPath(state.record, base + reader.openExtension));
  SideLines& lines = jobs.*reader.lines;
  // Blanked before the open is checked, so a missing or short file leaves no lines of an earlier
  // one behind.
  lines.fill(" ");
  if (!state.FileFound) {
    state.FailedFile = common::DataPath(state.record, base + reader.messageExtension);
    common::FileErrorBox(state, common::kDataErrorRect, {"File - " + state.FailedFile + " - cannot be found"});
    return;
  }
  // Lines are stored from index 1. A label file of three lines sets 1 to 3 and leaves 4 to 10
  // blank; lines past lineCount are not read.
  for (int i = 1; !file.Eof() && i <= reader.lineCount; ++i) {
    lines[static_cast<std::size_t>(i)] = file.ReadLine(reader.lineLimit);
  }
  file.Close();
}

}  // namespace

bool ContainsPageMarker(std::string_view line) {
  for (std::string_view marker : kPageMarkers) {
    if (line.find(marker) != std::string_view::npos) return true;
  }
  return false;
}

void ChooseNothing(common::ProgramState& state) { state.MenuChoice.assign(1, '9'); }

void SetFormLength(common::ProgramState& state, double inches) {
  // The form length is one byte; a size no settings menu allows only keeps
  // the low byte of its line count.
  const double lines = std::trunc(inches * 8);
  // Converting a double that long long cannot hold is undefined, so a huge value becomes 0, as
  // does NaN, which fails the comparison.
  const long long n = std::fabs(lines) < 1e15 ? static_cast<long long>(lines) : 0;
  // The form length begins every job a run is cut into.
  std::string bytes(kEighthInchSpacing);
  bytes += kFormLength;
  // 11 inches give 88 lines, sent as 88; 40 inches give 320, sent as 64.
  bytes += static_cast<char>(n & 0xFF);
  bytes += kTextSpacing;
  state.printer.SendOpening(bytes);
}

void PrintReturnAddress(common::ProgramState& state, const PrintJobState& jobs) {
  const int style = state.record.ReturnStyle;
  state.printer.Send(kPlainPrint);
  state.printer.Send(state.styles.ReturnOn(style));
  for (int i = 1; i <= kReturnLinesPrinted; ++i) {
    state.printer.SendText(jobs.ReturnLines[static_cast<std::size_t>(i)]);
    state.printer.SendLineEnd();
  }
  state.printer.Send(state.styles.ReturnOff(style));
}

bool LetterLinesFit(common::ProgramState& state, JobResult& result) {
  const std::string name = common::DataPath(state.record, state.record.TextName.Get());
  platform::DosTextFile file(printer::FileCommandReading());
  // A letter that cannot be opened counts as fitting: no box is shown and result stays as it was.
  if (!file.Open(state.pc.files, name)) return true;
  for (long number = 1; !file.Eof(); ++number) {
    file.ReadLine(kLetterLineLimit);
    // Tells only of the line just read, so it is asked after every ReadLine.
    if (!file.LastLineCut()) continue;
    common::FileErrorBox(
        state, common::kDataErrorRect,
        {"File - " + name + " - line " + std::to_string(number), "is longer than 1 MB; nothing of it is printed"});
    result.trouble = name + " line " + std::to_string(number) + " is longer than 1 MB";
    return false;
  }
  return true;
}

void ReadAddressFile(common::ProgramState& state, PrintJobState& jobs) { ReadDataFile(state, jobs, kAddressReader); }
void ReadLabelFile(common::ProgramState& state, PrintJobState& jobs) { ReadDataFile(state, jobs, kLabelReader); }
void ReadEnvelopeFile(common::ProgramState& state, PrintJobState& jobs) { ReadDataFile(state, jobs, kEnvelopeReader); }

}  // namespace printing
