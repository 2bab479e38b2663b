#include "printermodel/command_grammar.h"

#include <array>

#include "platform/text_codec.h"

namespace printer {
namespace {

using enum CommandData;

// The ESC commands of the FX class (the FX-80/85 and FX-286e manuals'
// command summaries), by the byte after ESC.
constexpr CommandForm kEscCommands[] = {
    {14, 0},                     // double width for the line
    {15, 0},                     // condensed
    {25, 1},                     // sheet feeder
    {' ', 1},                    // space between characters
    {'!', 1},                    // master select
    {'#', 0},                    // top bit as sent
    {'$', 2},                    // absolute position
    {'%', 1},                    // character set in RAM or ROM
    {'&', 3, kCharacters},       // define characters
    {'*', 3, kColumns},          // bit image of a density
    {'-', 1},                    // underline
    {'/', 1},                    // vertical tab channel
    {'0', 0},                    // 1/8-inch spacing
    {'1', 0},                    // 7/72-inch spacing
    {'2', 0},                    // 1/6-inch spacing
    {'3', 1},                    // n/216-inch spacing
    {'4', 0},                    // italics
    {'5', 0},                    // italics off
    {'6', 0},                    // codes 128 to 159 print
    {'7', 0},                    // codes 128 to 159 are control codes
    {'8', 0},                    // paper-out detector off
    {'9', 0},                    // paper-out detector on
    {':', 3},                    // copy the ROM characters to RAM
    {'<', 0},                    // one line unidirectional
    {'=', 0},                    // top bit 0
    {'>', 0},                    // top bit 1
    {'?', 2},                    // reassign a bit-image mode
    {'@', 0},                    // reset
    {'A', 1},                    // n/72-inch spacing
    {'B', 0, kStopList, 16},     // vertical tab stops
    {'C', 1, kInchesAfterZero},  // form length
    {'D', 0, kStopList, 32},     // horizontal tab stops
    {'E', 0},                    // emphasised
    {'F', 0},                    // emphasised off
    {'G', 0},                    // double strike
    {'H', 0},                    // double strike off
    {'I', 1},                    // control codes printable
    {'J', 1},                    // feed n/216 inch
    {'K', 2, kColumns},          // single-density bit image
    {'L', 2, kColumns},          // double-density bit image
    {'M', 0},                    // elite
    {'N', 1},                    // skip over the perforation
    {'O', 0},                    // perforation skip off
    {'P', 0},                    // pica
    {'Q', 1},                    // right margin
    {'R', 1},                    // international set
    {'S', 1},                    // superscript or subscript
    {'T', 0},                    // script off
    {'U', 1},                    // unidirectional
    {'W', 1},                    // double width
    {'Y', 2, kColumns},          // double-speed double-density bit image
    {'Z', 2, kColumns},          // quadruple-density bit image
    {'\\', 2},                   // relative position
    {'^', 3, kNinePinColumns},   // nine-pin bit image
    {'b', 1, kStopList, 16},     // vertical tab stops in a channel
    {'e', 2},                    // tab increments
    {'f', 2},                    // skip across or down
    {'i', 1},                    // immediate print
    {'j', 1},                    // reverse feed
    {'k', 1},                    // letter-quality typeface
    {'l', 1},                    // left margin
    {'p', 1},                    // proportional spacing
    {'s', 1},                    // half speed
    {'t', 1},                    // upper-half table
    {'x', 1},                    // letter quality
};

constexpr auto kIndex = [] {
  std::array<const CommandForm*, 256> index{};
  for (const CommandForm& form : kEscCommands) index[form.code] = &form;
  return index;
}();

}  // namespace

std::uint8_t DecodedCommandByte(char32_t cp) {
  if (cp < 0x80) return static_cast<std::uint8_t>(cp);
  return platform::Cp437UpperByte(cp).value_or(static_cast<std::uint8_t>('?'));
}

const CommandForm* EscCommandForm(std::uint8_t code) { return kIndex[code]; }

std::size_t FixedDataLength(const CommandForm& form, const std::uint8_t* params) {
  const auto columns = [&] { return params[form.params - 2] + 256u * params[form.params - 1]; };
  switch (form.data) {
    case kColumns:
      return columns();
    case kNinePinColumns:
      return 2 * columns();
    case kCharacters:
      return params[2] >= params[1] ? 12u * (params[2] - params[1] + 1u) : 0;
    case kInchesAfterZero:
      return params[0] == 0 ? 1 : 0;
    case kNone:
    case kStopList:
      break;
  }
  return 0;
}

void CommandReader::Finish() {
  step_ = Step::kText;
  ended_ = code_;
}

void CommandReader::AfterParams() {
  if (form_->data == kStopList) {
    step_ = Step::kStops;
    left_ = form_->listMax;
    lastStop_ = 0;
    return;
  }
  left_ = FixedDataLength(*form_, params_);
  if (left_ == 0) {
    Finish();
  } else {
    step_ = Step::kData;
  }
}

bool CommandReader::Take(std::uint8_t byte) {
  ended_.reset();
  switch (step_) {
    case Step::kText:
      if (byte == kEsc) step_ = Step::kCode;
      return IsControlByte(byte);
    case Step::kCode:
      code_ = byte;
      form_ = EscCommandForm(byte);
      have_ = 0;
      if (form_ == nullptr) {
        // Not a command of this printer: ESC and the code, and the text goes on.
        Finish();
      } else if (form_->params > 0) {
        step_ = Step::kParams;
      } else {
        AfterParams();
      }
      return true;
    case Step::kParams:
      params_[have_++] = byte;
      if (have_ == form_->params) AfterParams();
      return true;
    case Step::kData:
      if (--left_ == 0) Finish();
      return true;
    case Step::kStops:
      if (EndsStopList(byte, lastStop_) || --left_ == 0) Finish();
      lastStop_ = byte;
      return true;
  }
  return true;
}

std::optional<std::size_t> CommandLength(std::string_view bytes, std::size_t pos) {
  if (pos >= bytes.size()) return std::nullopt;
  CommandReader reader;
  if (!reader.Take(static_cast<std::uint8_t>(bytes[pos]))) return std::nullopt;
  std::size_t end = pos + 1;
  while (reader.Inside() && end < bytes.size()) reader.Take(static_cast<std::uint8_t>(bytes[end++]));
  return end - pos;
}

namespace {

class GrammarReading final : public platform::CommandReading {
 public:
  void Restart() override { reader_ = CommandReader(); }
  platform::ByteRole Take(std::uint8_t byte) override {
    const bool code = reader_.AtCode();
    if (!reader_.Take(byte)) return platform::ByteRole::kText;
    if (code && EscCommandForm(byte) == nullptr) return platform::ByteRole::kUnknownCode;
    return reader_.Inside() ? platform::ByteRole::kCommandGoesOn : platform::ByteRole::kCommandEnd;
  }

 private:
  CommandReader reader_;
};

}  // namespace

std::unique_ptr<platform::CommandReading> FileCommandReading() { return std::make_unique<GrammarReading>(); }

}  // namespace printer
