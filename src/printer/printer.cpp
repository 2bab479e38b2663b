#include "printer/printer.h"

#include <algorithm>

namespace printer {

// What the printer does for an ESC sequence, by its command byte; how many
// bytes the sequence has is the grammar's. `unshown` names what the pages do
// not show of a sequence that is read but not carried out. A sequence of the
// grammar that is not listed (the paper-out detector, half speed) changes
// nothing the pages show.
struct Printer::EscCommand {
  std::uint8_t code;
  // Null for a sequence that is read and then ignored.
  void (Printer::*run)();
  const char* unshown;
};

namespace {

// Dot column widths across, in paper units.
constexpr std::int64_t kPicaColumn = kAcrossPerInch / 120;
constexpr std::int64_t kEliteColumn = kAcrossPerInch / 144;
// 102960 * 100 / 1716 is 6000 units a character, or 500 for each of its 12 columns. The assertion
// below keeps both divisions free of a remainder, which would otherwise add up along a line.
constexpr std::int64_t kCondensedPicaColumn = kAcrossPerInch * 100 / 1716 / 12;  // 17.16 characters per inch
constexpr std::int64_t kCondensedEliteColumn = kAcrossPerInch / 240;
constexpr int kCellColumns = 12;
// The same distance at every pitch: one pica column, but two columns of condensed elite.
constexpr std::int64_t kEmphasisOffset = kAcrossPerInch / 120;
static_assert(kAcrossPerInch * 100 % 1716 == 0 && kAcrossPerInch * 100 / 1716 % 12 == 0);

// The dot columns per inch of the bit-image densities of ESC "*".
constexpr std::int64_t kDensityColumn[8] = {
    kAcrossPerInch / 60, kAcrossPerInch / 120, kAcrossPerInch / 120, kAcrossPerInch / 240,
    kAcrossPerInch / 80, kAcrossPerInch / 72,  kAcrossPerInch / 90,  kAcrossPerInch / 144,
};

constexpr int kDefaultTabEvery = 8;

// The pins of a bit image byte, the top pin in bit 0: the most significant
// bit of the byte is the top pin.
constexpr std::array<unsigned, 256> kPinsOfByte = [] {
  std::array<unsigned, 256> pins{};
  for (unsigned byte = 0; byte < 256; ++byte) {
    for (int bit = 0; bit < 8; ++bit) {
      if ((byte & (0x80u >> bit)) != 0) pins[byte] |= 1u << bit;
    }
  }
  return pins;
}();

}  // namespace

const Printer::EscCommand* Printer::FindCommand(std::uint8_t code) {
  static constexpr EscCommand kCommands[] = {
      {14, &Printer::DoubleWidthLine, nullptr},
      {15, &Printer::SelectCondensed, nullptr},
      {' ', &Printer::InterCharacterSpace, nullptr},
      {'!', &Printer::MasterSelect, nullptr},
      {'#', &Printer::TopBitAsSent, nullptr},
      {'$', &Printer::AbsolutePosition, nullptr},
      {'&', &Printer::UserCharacters, nullptr},
      {'*', &Printer::StarImage, nullptr},
      {'-', &Printer::Underline, nullptr},
      {'/', nullptr, "vertical tab channels"},
      {'0', &Printer::EighthSpacing, nullptr},
      {'1', &Printer::SevenSeventySecondSpacing, nullptr},
      {'2', &Printer::SixthSpacing, nullptr},
      {'3', &Printer::Spacing216, nullptr},
      {'4', &Printer::ItalicOn, nullptr},
      {'5', &Printer::ItalicOff, nullptr},
      {'6', &Printer::UpperControlsPrint, nullptr},
      {'7', &Printer::UpperControlsAct, nullptr},
      {'=', &Printer::TopBitZero, nullptr},
      {'>', &Printer::TopBitOne, nullptr},
      {'?', &Printer::ReassignImageMode, nullptr},
      {'@', &Printer::Reset, nullptr},
      {'A', &Printer::Spacing72, nullptr},
      {'B', &Printer::VerticalTabs, nullptr},
      {'C', &Printer::FormLength, nullptr},
      {'D', &Printer::HorizontalTabs, nullptr},
      {'E', &Printer::EmphasisedOn, nullptr},
      {'F', &Printer::EmphasisedOff, nullptr},
      {'G', &Printer::DoubleStrikeOn, nullptr},
      {'H', &Printer::DoubleStrikeOff, nullptr},
      {'J', &Printer::Feed216, nullptr},
      {'K', &Printer::KImage, nullptr},
      {'L', &Printer::LImage, nullptr},
      {'M', &Printer::Elite, nullptr},
      {'N', &Printer::PerforationSkip, nullptr},
      {'O', &Printer::NoPerforationSkip, nullptr},
      {'P', &Printer::Pica, nullptr},
      {'Q', &Printer::RightMargin, nullptr},
      {'R', &Printer::SelectInternationalSet, nullptr},
      {'S', &Printer::ScriptOn, nullptr},
      {'T', &Printer::ScriptOff, nullptr},
      {'W', &Printer::DoubleWidth, nullptr},
      {'Y', &Printer::YImage, nullptr},
      {'Z', &Printer::ZImage, nullptr},
      {'\\', &Printer::RelativePosition, nullptr},
      {'^', &Printer::NinePinImage, nullptr},
      {'b', &Printer::VerticalTabs, "vertical tab channels"},
      {'e', nullptr, "tab increments"},
      {'f', &Printer::Skip, nullptr},
      {'j', nullptr, "reverse feed"},
      {'l', &Printer::LeftMargin, nullptr},
      {'p', nullptr, "proportional spacing; the text keeps its fixed pitch"},
      {'t', &Printer::SelectTable, nullptr},
      {'x', &Printer::LetterQuality, nullptr},
  };
  static const auto kIndex = [] {
    std::array<const EscCommand*, 256> index{};
    for (const EscCommand& command : kCommands) index[command.code] = &command;
    return index;
  }();
  return kIndex[code];
}

Printer::Printer(PageSink& sink, Warnings& warnings, UpperHalfTable switchOnTable)
    : sink_(sink), warnings_(warnings), switchOnTable_(switchOnTable) {
  Reset();
  BeginPage(state_.formLength);
}

// Goes on from a saved state, with the top of the current form as position 0. A head part way down
// means that the upper part of this form belongs to earlier output, so pageContinued_ lets EndPage
// leave the page out if nothing is drawn on it. BeginPage is called again to give the sink the
// restored form length.
void Printer::Restore(const PrinterState& saved) {
  state_ = saved;
  state_.pageTop = 0;
  state_.pageTouched = false;
  state_.lowestDot = -1;
  pageContinued_ = state_.down > 0;
  BeginPage(state_.formLength);
}

PrinterState Printer::Saved() const {
  PrinterState saved = state_;
  // Finish may have ended pages since the head stopped, moving pageTop but not down, so the
  // position comes from the value noted before that.
  saved.down = headOnForm_;
  saved.pageTop = 0;
  saved.pageTouched = false;
  saved.lowestDot = -1;
  return saved;
}

void Printer::SetIdleLimit(std::uint64_t bytes, std::function<void()> passed) {
  idleLimit_ = bytes;
  idlePassed_ = std::move(passed);
}

void Printer::Print(ByteSource& source) {
  source_ = &source;
  std::uint8_t byte = 0;
  while (!ended_ && source.Next(byte)) {
    sequenceStart_ = source.Offset() - 1;
    const std::uint64_t dots = dots_;
    const std::int64_t across = state_.across, down = state_.down, pageTop = state_.pageTop;
    const auto control = ControlCodeOf(byte, state_.table, state_.upperControlsPrintable);
    if (byte == kEsc) {
      Escape();
    } else if (control) {
      Control(*control, byte);
    } else {
      PrintCharacter(byte);
    }
    const bool idle = dots == dots_ && across == state_.across && down == state_.down && pageTop == state_.pageTop;
    CountIdle(source.Offset() - sequenceStart_, idle);
  }
  source_ = nullptr;
}

void Printer::CountIdle(std::uint64_t bytes, bool idle) {
  if (!idle) {
    idleInARow_ = 0;
    return;
  }
  const bool within = idleInARow_ <= idleLimit_;
  idleInARow_ += bytes;
  if (within && idleInARow_ > idleLimit_ && idlePassed_) idlePassed_();
}

void Printer::Finish() {
  // Dots of the last line that reach past the end of the form are printed on
  // the next one. A sheet with nothing on it is not ejected, however far the
  // last line feeds moved into it.
  headOnForm_ = state_.down - state_.pageTop;
  while (state_.pageTouched && state_.lowestDot >= 0) EndPage(state_.formLength);
}

void Printer::Warn(const std::string& kind, const std::string& text) { warnings_.Warn(kind, sequenceStart_, text); }

void Printer::Truncated() {
  // Stops the loop in Print, including that of a later Print call.
  ended_ = true;
  Warn("truncated", "the stream ends inside a control sequence; the sequence is dropped");
}

// Fetches one more byte of the current sequence. On false the stream has ended and the warning is
// already given, so callers just return.
bool Printer::Param(std::uint8_t& byte) {
  if (source_->Next(byte)) return true;
  Truncated();
  return false;
}

// A control code the printer does not act on shows as the placeholder of
// the byte sent.
void Printer::Control(std::uint8_t code, std::uint8_t sent) {
  // The control codes the printer acts on; NUL, BEL, DC1, DC3, CAN and DEL
  // do nothing visible. Without vertical tab stops VT feeds a line.
  struct ControlCode {
    std::uint8_t code;
    void (Printer::*run)();
  };
  static constexpr ControlCode kCodes[] = {
      {0, nullptr},
      {7, nullptr},
      {8, &Printer::Backspace},
      {9, &Printer::Tab},
      {10, &Printer::LineFeed},
      {11, &Printer::LineFeed},
      {12, &Printer::FormFeed},
      {13, &Printer::CarriageReturn},
      {14, &Printer::DoubleWidthLine},
      {15, &Printer::SelectCondensed},
      {17, nullptr},
      {18, &Printer::CancelCondensed},
      {19, nullptr},
      {20, &Printer::CancelDoubleWidthLine},
      {24, nullptr},
      {127, nullptr},
  };
  // A listed code without a method returns silently; only a code not in the list reaches
  // PrintGlyph.
  for (const ControlCode& c : kCodes) {
    if (c.code != code) continue;
    if (c.run != nullptr) (this->*c.run)();
    return;
  }
  PrintGlyph(sent, {});
}

void Printer::Escape() {
  std::uint8_t code = 0;
  if (!Param(code)) return;
  form_ = EscCommandForm(code);
  if (form_ == nullptr) {
    Warn("unknown " + std::to_string(code), "unknown sequence ESC " + ByteName(code) + "; skipped");
    return;
  }
  for (std::size_t i = 0; i < form_->params; ++i) {
    if (!Param(p_[i])) return;
  }
  dataLength_ = FixedDataLength(*form_, p_.data());
  const EscCommand* command = FindCommand(code);
  if (command == nullptr) return;
  if (command->unshown != nullptr) {
    Warn("unshown " + std::to_string(code),
         "ESC " + ByteName(code) + " is read but not shown on the pages: " + command->unshown);
  }
  if (command->run != nullptr) (this->*command->run)();
}

void Printer::Reset() {
  const PrinterState before = state_;
  state_ = PrinterState{};
  state_.across = before.across;
  state_.down = before.down;
  state_.formLength = before.formLength;
  state_.pageTop = before.pageTop;
  state_.pageTouched = before.pageTouched;
  state_.lowestDot = before.lowestDot;
  state_.across = state_.leftMargin;
  state_.table = switchOnTable_;
  state_.upperControlsPrintable = switchOnTable_ == UpperHalfTable::kGraphics;
  if (pageBegun_) SetForm(11 * kDownPerInch);
}

void Printer::MasterSelect() {
  const std::uint8_t n = p_[0];
  // Each mode is assigned from its bit, so a clear bit switches it off: 40 (8 + 32) leaves
  // emphasised and double width on and the other modes here off.
  state_.elite = (n & 1) != 0;
  state_.condensed = (n & 4) != 0;
  state_.emphasised = (n & 8) != 0;
  state_.doubleStrike = (n & 16) != 0;
  state_.doubleWidth = (n & 32) != 0;
  state_.italic = (n & 64) != 0;
  state_.underline = (n & 128) != 0;
  if ((n & 2) != 0) Warn("unshown proportional", "proportional spacing is not shown; the text keeps its fixed pitch");
}

void Printer::SelectInternationalSet() {
  if (p_[0] >= kInternationalSets) {
    Warn("range R", "ESC 'R' " + std::to_string(p_[0]) + " is no international set of this printer; ignored");
    return;
  }
  // Printed as the later printers that have the set print it.
  if (p_[0] >= kFxInternationalSets) {
    Warn("later set", "ESC 'R' " + std::to_string(p_[0]) + " selects " + std::string(InternationalSetName(p_[0])) +
                          ", which an FX-class printer lacks; printed as later printers print it");
  }
  state_.internationalSet = p_[0];
}

// ESC "t" 0 or "0": the italic table; 1 or "1": the graphics table.
void Printer::SelectTable() {
  const int n = p_[0] >= '0' ? p_[0] - '0' : p_[0];
  if (n != 0 && n != 1) {
    Warn("range t", "ESC 't' " + std::to_string(p_[0]) + " selects no table of this printer; ignored");
    return;
  }
  // Whether 128 to 159 print stays as ESC "6" or "7" (or the switch-on table)
  // left it, as on the printer.
  state_.table = n == 0 ? UpperHalfTable::kItalic : UpperHalfTable::kGraphics;
}

void Printer::UserCharacters() {
  Warn("unshown user characters", "user-defined characters are not shown; the font's own characters print");
  std::uint8_t skipped = 0;
  for (std::size_t i = 0; i < dataLength_; ++i) {
    if (!Param(skipped)) return;
  }
}

void Printer::StarImage() {
  const std::uint8_t mode = p_[0];
  const int count = static_cast<int>(dataLength_);
  if (mode >= 8) {
    Warn("density " + std::to_string(mode),
         "ESC '*' with unknown density " + std::to_string(mode) + "; its data is skipped");
    Image(0, count, false);
    return;
  }
  Image(kDensityColumn[mode], count, false);
}

void Printer::FixedImage(int which) {
  Image(kDensityColumn[state_.imageModes[static_cast<std::size_t>(which)]], static_cast<int>(dataLength_), false);
}

void Printer::NinePinImage() {
  const std::uint8_t mode = p_[0];
  const int count = static_cast<int>(dataLength_ / 2);
  if (mode > 1) {
    Warn("nine-pin density " + std::to_string(mode),
         "ESC '^' with unknown density " + std::to_string(mode) + "; its data is skipped");
    Image(0, count, true);
    return;
  }
  Image(kDensityColumn[mode], count, true);
}

// A columnWidth of 0 reads the columns without printing them. Columns that
// repeat the one before go to the paper with it as rows of dots, so that a
// solid band costs a few rows rather than a dot at a time.
void Printer::Image(std::int64_t columnWidth, int count, bool nineBits) {
  const std::int64_t left = state_.across;
  const int pinCount = nineBits ? 9 : 8;
  bool dropped = false;
  unsigned runPins = 0;
  int runStart = 0, runLength = 0;
  const auto printRun = [&] {
    if (runLength > 0) PinRows(left + runStart * columnWidth, columnWidth, runLength, runPins, pinCount);
    runLength = 0;
  };
  for (int c = 0; c < count; ++c) {
    std::uint8_t top = 0, bottom = 0;
    if (!Param(top) || (nineBits && !Param(bottom))) {
      printRun();
      return;
    }
    if (columnWidth == 0) continue;
    const std::int64_t across = left + c * columnWidth;
    if (across >= state_.rightMargin) {
      dropped = true;
      continue;
    }
    unsigned pins = kPinsOfByte[top];
    if (nineBits && (bottom & 0x80u) != 0) pins |= 1u << 8;
    if (runLength > 0 && pins == runPins) {
      ++runLength;
      continue;
    }
    printRun();
    runPins = pins;
    runStart = c;
    runLength = 1;
  }
  printRun();
  if (dropped) Warn("wide image", "a bit image runs past the end of the line; the columns beyond it are dropped");
  state_.across = std::min(left + count * columnWidth, state_.rightMargin);
}

// `count` columns of the same pins, `step` apart.
void Printer::PinRows(std::int64_t across, std::int64_t step, int count, unsigned pins, int pinCount) {
  for (int pin = 0; pin < pinCount; ++pin) {
    if ((pins & (1u << pin)) != 0) ImageDots(across, step, count, kTopPinCentre + pin * kPinPitch);
  }
}

void Printer::ReassignImageMode() {
  static constexpr std::uint8_t kLetters[] = {'K', 'L', 'Y', 'Z'};
  const auto* letter = std::find(std::begin(kLetters), std::end(kLetters), p_[0]);
  if (letter == std::end(kLetters) || p_[1] >= 8) {
    Warn("range ?", "ESC '?' with a command or density out of range; ignored");
    return;
  }
  state_.imageModes[static_cast<std::size_t>(letter - kLetters)] = p_[1];
}

// The tab lists end at their terminator (EndsStopList), or after their
// greatest number of stops.
void Printer::VerticalTabs() {
  std::uint8_t stop = 0, previous = 0;
  for (int i = 0; i < form_->listMax; ++i, previous = stop) {
    if (!Param(stop)) return;
    if (EndsStopList(stop, previous)) break;
    Warn("unshown B", "vertical tab stops are not kept; VT feeds one line");
  }
}

void Printer::HorizontalTabs() {
  state_.tabStops.clear();
  std::uint8_t stop = 0, previous = 0;
  for (int i = 0; i < form_->listMax; ++i, previous = stop) {
    if (!Param(stop)) return;
    if (EndsStopList(stop, previous)) break;
    state_.tabStops.push_back(stop);
  }
}

// ESC "C" n: n lines at the spacing in force; ESC "C" 0 n: n inches. The
// printer takes at most 22 inches.
void Printer::FormLength() {
  // 66 lines at 36/216 inch give 66 * 36 * 2 = 4752 units, 11 inches.
  std::int64_t length = p_[0] * static_cast<std::int64_t>(state_.spacing216) * kDownPer216th;
  if (p_[0] == 0) {
    std::uint8_t inches = 0;
    if (!Param(inches)) return;
    length = inches * kDownPerInch;
  }
  // A length of 0 must not get into state_: MoveDown ends pages until the target lies inside a
  // form, and with such forms it would not stop.
  if (length <= 0 || length > kLongestForm) {
    Warn("range C", "ESC 'C' with a form length of none or more than 22 inches; ignored");
    return;
  }
  SetForm(length);
}

void Printer::PerforationSkip() {
  if (p_[0] == 0) {
    Warn("range N", "ESC 'N' 0; ignored");
    return;
  }
  state_.perforationSkip = p_[0];
}

void Printer::RightMargin() {
  // Counted in characters of the pitch in force but kept in paper units, so a later change of
  // pitch does not move the margin. At pica 80 characters fill the 8-inch line exactly and are
  // accepted; 81 are refused.
  const std::int64_t margin = kLineStart + p_[0] * CharacterWidth();
  if (margin <= state_.leftMargin || margin > kLineStart + kLineLength) {
    Warn("range Q", "ESC 'Q' with a right margin off the line or left of the left margin; ignored");
    return;
  }
  state_.rightMargin = margin;
}

void Printer::LeftMargin() {
  const std::int64_t margin = kLineStart + p_[0] * CharacterWidth();
  if (margin >= state_.rightMargin) {
    Warn("range l", "ESC 'l' with a left margin right of the right margin; ignored");
    return;
  }
  state_.leftMargin = margin;
  // A head left of the new margin moves up to it; one further right stays.
  if (state_.across < margin) state_.across = margin;
}

// ESC "f" 0 n skips n characters across, ESC "f" 1 n feeds n lines.
void Printer::Skip() {
  // Only the lowest bit counts, so the digits '0' and '1' work like 0 and 1.
  if ((p_[0] & 1) == 0) {
    state_.across = std::min(state_.across + p_[1] * CharacterWidth(), state_.rightMargin);
    return;
  }
  for (int i = 0; i < p_[1]; ++i) LineFeed();
}

// ESC "$" n1 n2: n/60 inch from the left margin.
void Printer::AbsolutePosition() {
  const std::int64_t across = state_.leftMargin + (p_[0] + 256 * p_[1]) * (kAcrossPerInch / 60);
  // A target at or past the right margin is ignored, not cut back to it.
  if (across < state_.rightMargin) state_.across = across;
}

// ESC "\" n1 n2: a signed move of n/120 inch.
void Printer::RelativePosition() {
  // The cast makes the two bytes signed: 0xF4 0xFF is -12, a move of 1/10 inch to the left.
  const auto move = static_cast<std::int16_t>(p_[0] | p_[1] << 8);
  const std::int64_t across = state_.across + move * (kAcrossPerInch / 120);
  if (across >= state_.leftMargin && across < state_.rightMargin) state_.across = across;
}

void Printer::LineFeed() {
  state_.doubleWidthLine = false;
  state_.across = state_.leftMargin;
  std::int64_t target = state_.down + state_.spacing216 * kDownPer216th;
  const std::int64_t pageEnd = state_.pageTop + state_.formLength;
  if (state_.perforationSkip > 0) {
    const std::int64_t skipFrom = pageEnd - state_.perforationSkip * state_.spacing216 * kDownPer216th;
    // Only targets inside the skipped zone are changed. With an 11-inch form, six lines skipped
    // and 72 units a line the zone starts at 4752 - 432 = 4320, so a feed from 4248 goes to 4752
    // and MoveDown begins the next page there.
    if (target >= skipFrom && target < pageEnd) target = pageEnd;
  }
  MoveDown(target - state_.down);
}

void Printer::FormFeed() {
  state_.doubleWidthLine = false;
  state_.across = state_.leftMargin;
  EndPage(state_.formLength);
  // EndPage has just moved pageTop to the next form, which is where the head goes.
  state_.down = state_.pageTop;
}

// The target is fixed before the loop because each EndPage moves pageTop on by a form; a long feed
// thus ends as many pages as it crosses.
void Printer::MoveDown(std::int64_t distance) {
  const std::int64_t target = state_.down + distance;
  while (target >= state_.pageTop + state_.formLength) EndPage(state_.formLength);
  state_.down = target;
  // Feeding alone marks the page as used for SetForm, while Finish also asks for a dot before it
  // ejects the page.
  if (state_.down > state_.pageTop) state_.pageTouched = true;
}

void Printer::EndPage(std::int64_t height) {
  if (!pageContinued_ || state_.lowestDot >= 0) {
    sink_.EndPage(height);
    ++pagesEnded_;
  }
  pageContinued_ = false;
  // A dot reaches 3 units below its centre. On a page of 4752 units one at 4755 is carried over
  // and becomes 3 on the next page; one at 4749 just touches the end and is not carried. A
  // lowestDot of -1 stands for no dots.
  const bool carried = state_.lowestDot + kDotDiameterDown / 2 > height;
  state_.pageTop += height;
  BeginPage(state_.formLength);
  state_.pageTouched = carried;
  state_.lowestDot = carried ? state_.lowestDot - height : -1;
}

void Printer::BeginPage(std::int64_t length) {
  sink_.BeginPage(length);
  pageBegun_ = true;
}

// The top of form is where the head stands when the form length is set. A
// page that already holds something ends there; otherwise it takes the new
// length.
void Printer::SetForm(std::int64_t length) {
  if (state_.pageTouched && state_.down > state_.pageTop) {
    // Set before EndPage, which begins the following page with this length.
    state_.formLength = length;
    EndPage(state_.down - state_.pageTop);
  } else {
    state_.formLength = length;
    BeginPage(length);
  }
  // After EndPage the two are equal already. The line matters for an unused page whose head stands
  // below its top, as after Restore.
  state_.pageTop = state_.down;
  pageContinued_ = false;
}

// Steps back by the width now in force, whatever the last character's was, and stops at the left
// margin.
void Printer::Backspace() { state_.across = std::max(state_.leftMargin, state_.across - CharacterWidth()); }

void Printer::Tab() {
  const std::int64_t width = CharacterWidth();
  // Rounded down, so a head inside a character cell counts as standing at that cell's start. Stops
  // are counted in cells of the current width and therefore shift with the pitch.
  const std::int64_t column = (state_.across - state_.leftMargin) / width;
  std::int64_t stop = -1;
  if (state_.tabStops.empty()) {
    // The next multiple of 8 strictly to the right: column 10 goes to 16, and so does column 8.
    stop = (column / kDefaultTabEvery + 1) * kDefaultTabEvery;
  } else {
    for (const int s : state_.tabStops) {
      if (s > column) {
        stop = s;
        break;
      }
    }
  }
  const std::int64_t across = state_.leftMargin + stop * width;
  // Beyond the last stop, or if the stop lies off the line, the head stays put.
  if (stop >= 0 && across < state_.rightMargin) state_.across = across;
}

std::int64_t Printer::ColumnWidth() const {
  std::int64_t width = state_.condensed ? (state_.elite ? kCondensedEliteColumn : kCondensedPicaColumn)
                                        : (state_.elite ? kEliteColumn : kPicaColumn);
  // Doubled once even when both kinds of double width are on: a pica column goes from 858 to 1716
  // units.
  if (state_.doubleWidth || state_.doubleWidthLine) width *= 2;
  return width;
}

// Extra space is counted in columns, so it widens with the pitch: 12 pica columns make 10296
// units, 1/10 inch, and one extra makes 11154.
std::int64_t Printer::CharacterWidth() const { return (kCellColumns + state_.extraSpace) * ColumnWidth(); }

void Printer::PrintCharacter(std::uint8_t code) {
  // 0 clears the top bit and 1 sets it, so 65 becomes 193; any other value leaves the byte as
  // sent. Print has told control codes apart by then, from the byte as it arrived.
  if (state_.topBit == 0) code &= 0x7f;
  if (state_.topBit == 1) code |= 0x80;
  PrintGlyph(code, CharacterFor(code, state_.table, state_.internationalSet));
}

void Printer::PrintGlyph(std::uint8_t sent, PrintedCharacter printed) {
  const std::int64_t width = CharacterWidth();
  if (state_.across + width > state_.rightMargin) {
    Warn("wrap", "text runs past the right margin; it goes on at the start of the next line");
    LineFeed();
  }
  if (!HasGlyph(printed.character)) {
    Warn("glyph", "byte " + std::to_string(sent) + " has no character of its own; a placeholder is printed");
  }
  sink_.Glyph(state_.across, state_.down - state_.pageTop, printed.character);
  DrawGlyph(GlyphFor(printed.character), state_.across, state_.italic || printed.italic);
  // A character wider than the whole line still prints at its start, and the
  // head stops at the right margin, as it does for every move past it.
  state_.across = std::min(state_.across + width, state_.rightMargin);
}

void Printer::DrawGlyph(const Glyph& glyph, std::int64_t left, bool italic) {
  const std::int64_t column = ColumnWidth();
  // Small scripts stand on half-pin rows, in the upper or the lower part of
  // the line.
  const bool small = state_.script != Script::kNone;
  const std::int64_t rowPitch = small ? kPinPitch / 2 : kPinPitch;
  // Subscripts start four pins lower, at 3 + 24 = 27 units, and both scripts set their rows 3
  // units apart instead of 6.
  const std::int64_t top = kTopPinCentre + (state_.script == Script::kSub ? 4 * kPinPitch : 0);
  // Leans the glyph about row 6: row 0 moves three columns to the right, row 6 stays, and a row
  // below it moves left.
  const auto slant = [&](int row) { return italic ? (6 - row) * column / 2 : 0; };
  const auto at = [&](int c, int row) {
    // Anything outside the glyph counts as empty, so the letter-quality pass can ask for
    // neighbours beyond its edges.
    return row >= 0 && row < kGlyphRows && c >= 0 && c < kGlyphColumns &&
           (glyph[static_cast<std::size_t>(c)] & (1u << row)) != 0;
  };
  const auto put = [&](std::int64_t across, std::int64_t down) {
    Dot(across, down);
    // The modes add dots independently: emphasis one 1/120 inch to the right, double strike one
    // 1/216 inch lower.
    if (state_.emphasised) Dot(across + kEmphasisOffset, down);
    if (state_.doubleStrike) Dot(across, down + kDownPer216th);
  };
  for (int c = 0; c < kGlyphColumns; ++c) {
    for (int row = 0; row < kGlyphRows; ++row) {
      if (!at(c, row)) continue;
      const std::int64_t across = left + c * column + slant(row);
      const std::int64_t down = top + row * rowPitch;
      put(across, down);
      // Letter quality fills the gaps between neighbouring pins, straight
      // down and on the diagonals, from a second pass half a pin lower.
      if (!state_.letterQuality) continue;
      // Looks only at the row below, so each pair of neighbours is filled once. Pins at column 2,
      // row 3 and column 3, row 4 get a dot half a column right of the first and half a row below
      // it.
      for (int step = -1; step <= 1; ++step) {
        if (at(c + step, row + 1)) put(across + step * column / 2, down + rowPitch / 2);
      }
    }
  }
  if (state_.underline) {
    const std::int64_t line = kTopPinCentre + 8 * kPinPitch;
    // One dot a column on the ninth pin, through the extra space as well, so the line goes on into
    // the next character. Drawn with Dot and not put, it is neither slanted nor emphasised.
    for (int c = 0; c < kCellColumns + state_.extraSpace; ++c) Dot(left + c * column, line);
  }
}

void Printer::Dot(std::int64_t across, std::int64_t belowLine) {
  const std::int64_t down = state_.down - state_.pageTop + belowLine;
  sink_.Dot(across, down);
  ++dots_;
  state_.pageTouched = true;
  state_.lowestDot = std::max(state_.lowestDot, down);
}

void Printer::ImageDots(std::int64_t across, std::int64_t step, int count, std::int64_t belowLine) {
  const std::int64_t down = state_.down - state_.pageTop + belowLine;
  sink_.ImageDots(across, step, count, down);
  dots_ += static_cast<std::uint64_t>(count);
  state_.pageTouched = true;
  state_.lowestDot = std::max(state_.lowestDot, down);
}

}  // namespace printer
