#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "printer/byte_source.h"
#include "printermodel/character_tables.h"
#include "printermodel/command_grammar.h"
#include "printer/font.h"
#include "printer/page_sink.h"
#include "printer/paper_units.h"
#include "printer/warnings.h"

namespace printer {

enum class Script { kNone, kSuper, kSub };

// The widest line spacing: ESC "A" 255, 255/72 inch.
inline constexpr int kWidestSpacing216 = 3 * 255;

// Everything the printer remembers between bytes. Positions are paper units;
// `down` counts from the start of the paper, `across` from its left edge.
struct PrinterState {
  std::int64_t across = kLineStart;
  std::int64_t down = 0;
  std::int64_t leftMargin = kLineStart;
  std::int64_t rightMargin = kLineStart + kLineLength;
  int spacing216 = 36;      // line spacing in 1/216 inch
  int extraSpace = 0;       // dot columns added after every character
  int perforationSkip = 0;  // lines left blank above each perforation

  // The forms: each page is formLength long and begins where the last ended.
  std::int64_t formLength = 11 * kDownPerInch;
  std::int64_t pageTop = 0;
  bool pageTouched = false;     // the page is to be output even if blank
  std::int64_t lowestDot = -1;  // the lowest dot centre on the page so far

  bool elite = false;
  bool condensed = false;
  bool doubleWidth = false;
  bool doubleWidthLine = false;  // SO: until the line ends
  bool emphasised = false;
  bool doubleStrike = false;
  bool italic = false;
  bool underline = false;
  bool letterQuality = false;
  Script script = Script::kNone;
  int topBit = -1;                                   // ESC "=" / ESC ">": the top bit of characters forced to 0 or 1
  UpperHalfTable table = UpperHalfTable::kGraphics;  // ESC "t"
  int internationalSet = 0;                          // ESC "R": USA
  bool upperControlsPrintable = true;                // ESC "6" / ESC "7": codes 128 to 159 print

  // The density modes that ESC "K", "L", "Y" and "Z" stand for.
  std::array<int, 4> imageModes{0, 1, 2, 3};
  // Horizontal tab stops in character columns; the default is every eighth.
  std::vector<int> tabStops;

  bool operator==(const PrinterState&) const = default;
};

// An FX-class 9-pin printer: reads a byte stream and puts the dots it prints
// on pages of a PageSink. Unknown and malformed sequences are skipped with
// their parameter bytes and reported through Warnings; the rest still prints.
class Printer {
 public:
  // The switch-on table is the one in force when the printer is switched on
  // and after every ESC "@".
  Printer(PageSink& sink, Warnings& warnings, UpperHalfTable switchOnTable = UpperHalfTable::kGraphics);

  // Before anything is printed: the printer as an earlier run left it (see
  // Saved), the head where it stood on its form. That form was shown by the
  // earlier run, so it is shown again only when something is printed on it.
  void Restore(const PrinterState& saved);

  // Prints everything the source holds.
  void Print(ByteSource& source);
  // Against a stream that goes on for ever without doing anything (NUL
  // bytes from a device, say): once more than `bytes` bytes in a row have
  // neither printed nor moved the head or the paper, `passed` is told; it
  // may stop the source.
  void SetIdleLimit(std::uint64_t bytes, std::function<void()> passed);
  // The end of the stream: the page in progress is finished at its full
  // length when anything stands on it; a sheet still blank is no page.
  void Finish();

  int PagesEnded() const { return pagesEnded_; }
  // After Finish: what the printer keeps for the next run, the head's place
  // down counted from the top of its form.
  PrinterState Saved() const;

 private:
  struct EscCommand;
  static const EscCommand* FindCommand(std::uint8_t code);

  void CountIdle(std::uint64_t bytes, bool idle);
  void Control(std::uint8_t code, std::uint8_t sent);
  void Escape();
  bool Param(std::uint8_t& byte);
  void Warn(const std::string& kind, const std::string& text);
  void Truncated();

  // Commands, one per ESC sequence; p_ holds their fixed parameters.
  void Reset();
  void SelectCondensed() { state_.condensed = true; }
  void CancelCondensed() { state_.condensed = false; }
  void DoubleWidthLine() { state_.doubleWidthLine = true; }
  void CancelDoubleWidthLine() { state_.doubleWidthLine = false; }
  void InterCharacterSpace() { state_.extraSpace = p_[0]; }
  void MasterSelect();
  void TopBitZero() { state_.topBit = 0; }
  void TopBitOne() { state_.topBit = 1; }
  void TopBitAsSent() { state_.topBit = -1; }
  void UpperControlsPrint() { state_.upperControlsPrintable = true; }
  void UpperControlsAct() { state_.upperControlsPrintable = false; }
  void SelectInternationalSet();
  void SelectTable();
  void UserCharacters();
  void StarImage();
  void NinePinImage();
  void KImage() { FixedImage(0); }
  void LImage() { FixedImage(1); }
  void YImage() { FixedImage(2); }
  void ZImage() { FixedImage(3); }
  void Underline() { state_.underline = (p_[0] & 1) != 0; }
  void EighthSpacing() { state_.spacing216 = 27; }
  void SevenSeventySecondSpacing() { state_.spacing216 = 21; }
  void SixthSpacing() { state_.spacing216 = 36; }
  void Spacing216() { state_.spacing216 = p_[0]; }
  void Spacing72() { state_.spacing216 = 3 * p_[0]; }
  void ItalicOn() { state_.italic = true; }
  void ItalicOff() { state_.italic = false; }
  void ReassignImageMode();
  void VerticalTabs();
  void FormLength();
  void HorizontalTabs();
  void EmphasisedOn() { state_.emphasised = true; }
  void EmphasisedOff() { state_.emphasised = false; }
  void DoubleStrikeOn() { state_.doubleStrike = true; }
  void DoubleStrikeOff() { state_.doubleStrike = false; }
  void Feed216() { MoveDown(p_[0] * kDownPer216th); }
  void Elite() { state_.elite = true; }
  void Pica() { state_.elite = false; }
  void PerforationSkip();
  void NoPerforationSkip() { state_.perforationSkip = 0; }
  void RightMargin();
  void LeftMargin();
  void ScriptOn() { state_.script = (p_[0] & 1) != 0 ? Script::kSub : Script::kSuper; }
  void ScriptOff() { state_.script = Script::kNone; }
  void DoubleWidth() { state_.doubleWidth = (p_[0] & 1) != 0; }
  void LetterQuality() { state_.letterQuality = (p_[0] & 1) != 0; }
  void Skip();
  void AbsolutePosition();
  void RelativePosition();

  // The head and the paper.
  void CarriageReturn() { state_.across = state_.leftMargin; }
  void LineFeed();
  void FormFeed();
  void MoveDown(std::int64_t distance);
  void EndPage(std::int64_t height);
  void BeginPage(std::int64_t length);
  void SetForm(std::int64_t length);
  void Backspace();
  void Tab();

  // Dots.
  std::int64_t ColumnWidth() const;
  std::int64_t CharacterWidth() const;
  void PrintCharacter(std::uint8_t code);
  void PrintGlyph(std::uint8_t sent, PrintedCharacter printed);
  void DrawGlyph(const Glyph& glyph, std::int64_t left, bool italic);
  void FixedImage(int which);
  void Image(std::int64_t columnWidth, int count, bool nineBits);
  void PinRows(std::int64_t across, std::int64_t step, int count, unsigned pins, int pinCount);
  void Dot(std::int64_t across, std::int64_t belowLine);
  void ImageDots(std::int64_t across, std::int64_t step, int count, std::int64_t belowLine);

  PageSink& sink_;
  Warnings& warnings_;
  ByteSource* source_ = nullptr;
  UpperHalfTable switchOnTable_;
  PrinterState state_;
  // The sequence being read: its form, its parameters, and the length of its
  // data where the parameters give it.
  const CommandForm* form_ = nullptr;
  std::array<std::uint8_t, kMostParams> p_{};
  std::size_t dataLength_ = 0;
  std::uint64_t sequenceStart_ = 0;
  bool ended_ = false;  // the stream ended inside a sequence
  bool pageBegun_ = false;
  bool pageContinued_ = false;   // the page goes on with a form an earlier run showed
  std::int64_t headOnForm_ = 0;  // where Finish found the head, from the top of its form
  int pagesEnded_ = 0;
  std::uint64_t dots_ = 0;  // dots printed so far
  std::uint64_t idleLimit_ = UINT64_MAX;
  std::uint64_t idleInARow_ = 0;
  std::function<void()> idlePassed_;
};

}  // namespace printer
