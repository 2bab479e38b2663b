#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace platform {
class DosTextFile;
}

namespace common {

struct ProgramState;

// A logo band is seven lines of character art printed in one pass of the
// print head: 200 dot columns, the top line on bit 6 of each column byte.
inline constexpr std::size_t kBandHeight = 7;
inline constexpr std::size_t kBandWidth = 200;
inline constexpr std::array<std::uint16_t, kBandHeight> kDotWeights{64, 32, 16, 8, 4, 2, 1};
// At most this many characters of a pattern-file line are read.
inline constexpr std::size_t kPatternLineLimit = 250;
inline constexpr const char* kLogoTooWideMessage = "   Your logo is bigger than 200 characters across";

// Where a logo printer takes its lines: the pattern file, or the text being
// edited in the logo editor.
class LogoLineSource {
 public:
  virtual ~LogoLineSource() = default;
  // Tested before every line of a band; once true, the band loop stops after
  // the band in progress.
  virtual bool AtEnd() = 0;
  // Decoded text (platform/text_codec.h): a character is a column.
  virtual std::string NextLine() = 0;
};

// The open pattern file as a line source for one logo; a file that is not
// open is at its end. Once the end is met it stays met, so the last band's
// missing lines cost no further reads of the file.
class PatternFileSource : public LogoLineSource {
 public:
  explicit PatternFileSource(platform::DosTextFile& file) : file_(file) {}
  bool AtEnd() override;
  std::string NextLine() override;

 private:
  platform::DosTextFile& file_;
  bool atEnd_ = false;
};

// The band conversion's state: the lines of the current band, one dot sum
// per column, and the 1-based number of the band within its logo.
struct BandConversion {
  std::array<std::string, kBandHeight> BandLines;
  std::array<std::uint16_t, kBandWidth> BandColumns{};
  int BandNumber = 1;
};

// Opens DataPath(PatternName + ".ptn") and sets FileFound. A missing file is
// reported in the "File ERROR" box; the text colour is then yellow.
void OpenPatternFile(ProgramState& state);

// Reads the next seven lines of the source and sends them as one band of
// bit-image graphics. A line wider than 200 characters is reported on the
// screen and cut.
void PrintLogoBand(ProgramState& state, LogoLineSource& source, BandConversion& band);

// What a logo printer sends after the dots of band b, before the line end.
using BandSideText = std::function<void(int bandNumber)>;

// The band loop that every logo printer shares: band after band until the
// source is at its end, each with its side text (if any) and a line end.
void PrintLogoBands(ProgramState& state, LogoLineSource& source, const BandSideText& sideText);

// A logo printed inside the "Printing" notice: the notice, band spacing and
// plain print, the band loop, then the epilogue (if any) before the notice
// closes.
void PrintLogoInNotice(ProgramState& state, LogoLineSource& source, const BandSideText& sideText,
                       const std::function<void()>& epilogue);

}  // namespace common
