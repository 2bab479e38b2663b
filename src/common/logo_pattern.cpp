/*
 * Turns lines of character art into bit-image bands, seven lines to a band, and sends them to the
 * printer. PrintLogoInNotice wraps the band loop of PrintLogoBands, which has PrintLogoBand refill
 * one shared BandConversion until the source reports its end. A PatternFileSource only reads, so
 * its file must be opened beforehand, as OpenPatternFile does for the state's pattern file.
 */
#include "common/logo_pattern.h"

#include "common/program_state.h"
#include "platform/text_file.h"
#include "printing/printer_codes.h"

namespace common {
namespace {

constexpr char kBlank = ' ';
// A line that the source no longer gives stays ten blanks: no dots.
constexpr std::size_t kEmptyBandLineLength = 10;

}  // namespace

bool PatternFileSource::AtEnd() {
  if (!atEnd_) atEnd_ = file_.Eof();
  return atEnd_;
}

std::string PatternFileSource::NextLine() { return file_.ReadLine(kPatternLineLimit); }

void OpenPatternFile(ProgramState& state) {
  const std::string base = state.record.PatternName.Get();
  state.FileFound = state.patternFile.Open(state.pc.files, DataPath(state.record, base + ".ptn"));
  if (!state.FileFound) {
    state.FailedFile = DataPath(state.record, base + ".PTN");
    FileErrorBox(state, kPatternErrorRect, {"", "File - " + state.FailedFile + " - cannot be found"});
    state.console.TextColor(platform::colours::kYellow);
  }
}

void PrintLogoBand(ProgramState& state, LogoLineSource& source, BandConversion& band) {
  // One BandConversion serves the whole logo, so dots of the band before would otherwise add into
  // this one.
  band.BandColumns.fill(0);
  for (std::size_t i = 0; i < kBandHeight; ++i) {
    std::string& line = band.BandLines[i];
    // Asked for each line because a logo may end inside a band: nine lines give a second band of
    // two lines and five blank ones.
    if (source.AtEnd()) {
      line.assign(kEmptyBandLineLength, kBlank);
    } else {
      line = source.NextLine();
    }
    if (platform::CharacterCount(line) > kBandWidth) state.console.WriteLn(kLogoTooWideMessage);
    // One column a character, in code page 437 and in UTF-8 alike.
    const std::uint16_t weight = kDotWeights[i];
    std::size_t column = 0;
    for (std::size_t b = 0; b < line.size(); ++b) {
      if (platform::IsContinuationByte(line[b])) continue;
      if (column == kBandWidth) break;
      // Dots in the first and last lines of a band give 64 + 1 = 65. A line adds its weight once
      // per column, so a sum stays within 127 and fits the byte sent.
      if (line[b] != kBlank) band.BandColumns[column] = static_cast<std::uint16_t>(band.BandColumns[column] + weight);
      ++column;
    }
  }
  std::array<char, printing::kBandHeader.size() + kBandWidth> bytes{};
  printing::kBandHeader.copy(bytes.data(), printing::kBandHeader.size());
  for (std::size_t j = 0; j < kBandWidth; ++j) {
    bytes[printing::kBandHeader.size() + j] = static_cast<char>(band.BandColumns[j] & 0xFF);
  }
  state.printer.Send(std::string_view(bytes.data(), bytes.size()));
}

void PrintLogoBands(ProgramState& state, LogoLineSource& source, const BandSideText& sideText) {
  BandConversion band;
  band.BandNumber = 1;
  while (!source.AtEnd()) {
    PrintLogoBand(state, source, band);
    if (sideText) sideText(band.BandNumber);
    ++band.BandNumber;
    state.printer.SendLineEnd();
  }
}

void PrintLogoInNotice(ProgramState& state, LogoLineSource& source, const BandSideText& sideText,
                       const std::function<void()>& epilogue) {
  // Opens the window that CloseWindow below takes down.
  PrintingNotice(state);
  state.printer.Send(printing::kBandSpacing);
  state.printer.Send(printing::kPlainPrint);
  PrintLogoBands(state, source, sideText);
  if (epilogue) epilogue();
  CloseWindow(state);
}

}  // namespace common
