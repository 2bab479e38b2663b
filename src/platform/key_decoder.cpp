#include "platform/key_decoder.h"

#include <array>
#include <charconv>
#include <optional>

#include "platform/cp437.h"

namespace platform {
namespace {

constexpr std::uint8_t kEscByte = 0x1B;
constexpr Keystroke kEscapeKey{27, 1};

// The PC codes of a named key: plain, with Shift, with Ctrl, with Alt.
struct NamedKeyCodes {
  NamedKey key;
  std::uint8_t plain, shift, ctrl, alt;
};

constexpr NamedKeyCodes kNamedKeyCodes[] = {
    {NamedKey::kUp, 72, 72, 141, 152},      {NamedKey::kDown, 80, 80, 145, 160},
    {NamedKey::kRight, 77, 77, 116, 157},   {NamedKey::kLeft, 75, 75, 115, 155},
    {NamedKey::kHome, 71, 71, 119, 151},    {NamedKey::kEnd, 79, 79, 117, 159},
    {NamedKey::kInsert, 82, 82, 146, 162},  {NamedKey::kDelete, 83, 83, 147, 163},
    {NamedKey::kPageUp, 73, 73, 132, 153},  {NamedKey::kPageDown, 81, 81, 118, 161},
    {NamedKey::kF1, 59, 84, 94, 104},       {NamedKey::kF2, 60, 85, 95, 105},
    {NamedKey::kF3, 61, 86, 96, 106},       {NamedKey::kF4, 62, 87, 97, 107},
    {NamedKey::kF5, 63, 88, 98, 108},       {NamedKey::kF6, 64, 89, 99, 109},
    {NamedKey::kF7, 65, 90, 100, 110},      {NamedKey::kF8, 66, 91, 101, 111},
    {NamedKey::kF9, 67, 92, 102, 112},      {NamedKey::kF10, 68, 93, 103, 113},
    {NamedKey::kF11, 133, 135, 137, 139},   {NamedKey::kF12, 134, 136, 138, 140},
    {NamedKey::kBackTab, 15, 15, 148, 165},
};

// "ESC [ n ~" and its rxvt forms "ESC [ n $", "^", "@". The Linux console
// and rxvt send Shift+F3 to Shift+F10 as the numbers after F12.
struct NumberedKey {
  int number;
  NamedKey key;
  int modifiers;
};

constexpr NumberedKey kNumberedKeys[] = {
    {1, NamedKey::kHome, 0},     {2, NamedKey::kInsert, 0},   {3, NamedKey::kDelete, 0},   {4, NamedKey::kEnd, 0},
    {5, NamedKey::kPageUp, 0},   {6, NamedKey::kPageDown, 0}, {7, NamedKey::kHome, 0},     {8, NamedKey::kEnd, 0},
    {11, NamedKey::kF1, 0},      {12, NamedKey::kF2, 0},      {13, NamedKey::kF3, 0},      {14, NamedKey::kF4, 0},
    {15, NamedKey::kF5, 0},      {17, NamedKey::kF6, 0},      {18, NamedKey::kF7, 0},      {19, NamedKey::kF8, 0},
    {20, NamedKey::kF9, 0},      {21, NamedKey::kF10, 0},     {23, NamedKey::kF11, 0},     {24, NamedKey::kF12, 0},
    {25, NamedKey::kF3, kShift}, {26, NamedKey::kF4, kShift}, {28, NamedKey::kF5, kShift}, {29, NamedKey::kF6, kShift},
    {31, NamedKey::kF7, kShift}, {32, NamedKey::kF8, kShift}, {33, NamedKey::kF9, kShift}, {34, NamedKey::kF10, kShift},
};

struct FinalKey {
  char final;
  NamedKey key;
  int modifiers;
};

// "ESC [ x", with xterm's modifier parameter ("ESC [ 1 ; 5 D"); rxvt sends
// Shift+arrows as lower-case finals.
constexpr FinalKey kCsiFinals[] = {
    {'A', NamedKey::kUp, 0},        {'B', NamedKey::kDown, 0},       {'C', NamedKey::kRight, 0},
    {'D', NamedKey::kLeft, 0},      {'H', NamedKey::kHome, 0},       {'F', NamedKey::kEnd, 0},
    {'P', NamedKey::kF1, 0},        {'Q', NamedKey::kF2, 0},         {'R', NamedKey::kF3, 0},
    {'S', NamedKey::kF4, 0},        {'Z', NamedKey::kBackTab, 0},    {'a', NamedKey::kUp, kShift},
    {'b', NamedKey::kDown, kShift}, {'c', NamedKey::kRight, kShift}, {'d', NamedKey::kLeft, kShift},
};

// "ESC O x": application cursor keys and F1 to F4; rxvt sends Ctrl+arrows
// as lower-case finals.
constexpr FinalKey kSs3Finals[] = {
    {'A', NamedKey::kUp, 0},        {'B', NamedKey::kDown, 0},     {'C', NamedKey::kRight, 0},
    {'D', NamedKey::kLeft, 0},      {'H', NamedKey::kHome, 0},     {'F', NamedKey::kEnd, 0},
    {'P', NamedKey::kF1, 0},        {'Q', NamedKey::kF2, 0},       {'R', NamedKey::kF3, 0},
    {'S', NamedKey::kF4, 0},        {'a', NamedKey::kUp, kCtrl},   {'b', NamedKey::kDown, kCtrl},
    {'c', NamedKey::kRight, kCtrl}, {'d', NamedKey::kLeft, kCtrl},
};

// The numeric keypad in keypad-transmit mode ("ESC O p" is 0) as the PC's
// keypad gives it with Num Lock on: the character and the keypad's own scan
// code. The PC keypad has no "," and "=": they come as the main keys.
struct KeypadKey {
  char final;
  Keystroke key;
};

constexpr KeypadKey kSs3Keypad[] = {
    {'p', {'0', 82}}, {'q', {'1', 79}}, {'r', {'2', 80}}, {'s', {'3', 81}},  {'t', {'4', 75}}, {'u', {'5', 76}},
    {'v', {'6', 77}}, {'w', {'7', 71}}, {'x', {'8', 72}}, {'y', {'9', 73}},  {'n', {'.', 83}}, {'k', {'+', 78}},
    {'m', {'-', 74}}, {'j', {'*', 55}}, {'o', {'/', 53}}, {'M', {'\r', 28}}, {'l', {',', 51}}, {'X', {'=', 13}},
};

// Sequences that do not follow the CSI grammar: the Linux console's F1 to F5.
struct FixedSequence {
  std::string_view bytes;
  NamedKey key;
};

constexpr FixedSequence kFixedSequences[] = {
    {"\x1b[[A", NamedKey::kF1}, {"\x1b[[B", NamedKey::kF2}, {"\x1b[[C", NamedKey::kF3},
    {"\x1b[[D", NamedKey::kF4}, {"\x1b[[E", NamedKey::kF5},
};

// US keyboard rows: the characters of a row have consecutive scan codes,
// unshifted and shifted alike.
struct KeyRow {
  std::string_view chars;
  std::uint8_t firstScan;
};

constexpr KeyRow kKeyRows[] = {
    {"1234567890-=", 2},  {"!@#$%^&*()_+", 2},  {"qwertyuiop[]", 16},
    {"QWERTYUIOP{}", 16}, {"asdfghjkl;'`", 30}, {"ASDFGHJKL:\"~", 30},
    {"\\zxcvbnm,./", 43}, {"|ZXCVBNM<>?", 43},  {" ", 57},
};

// Control codes that are keys of their own rather than Ctrl + letter.
struct ControlKey {
  std::uint8_t byte;
  Keystroke key;
};

constexpr ControlKey kControlKeys[] = {
    {0, {0, 3}},    {8, {8, 14}},   {9, {9, 15}},  {10, {10, 36}}, {13, {13, 28}}, {27, {27, 1}},
    {28, {28, 43}}, {29, {29, 27}}, {30, {30, 7}}, {31, {31, 12}}, {127, {8, 14}},
};

// Alt + any other key is 0 and its scan code, except the digit row, whose
// keys have codes of their own from 120 on (Alt+1 = 120 ... Alt+= = 131).
constexpr std::uint8_t kDigitRowFirst = 2, kDigitRowLast = 13, kAltDigitFirst = 120;

struct AltControl {
  std::uint8_t byte;
  std::uint8_t scan;
};

constexpr AltControl kAltControls[] = {{127, 14}, {8, 14}, {13, 28}, {9, 165}};

// Many terminals keep F1 and F10 for themselves (their help and their menu):
// Alt with the function key's digit stands in for the keys the programs need.
struct AltFunctionKey {
  char digit;
  NamedKey key;
};

constexpr AltFunctionKey kAltFunctionKeys[] = {
    {'1', NamedKey::kF1}, {'2', NamedKey::kF2}, {'3', NamedKey::kF3}, {'9', NamedKey::kF9}, {'0', NamedKey::kF10},
};

// Bracketed paste: the terminal sends these around pasted text.
constexpr int kPasteStartNumber = 200;
constexpr std::string_view kPasteEnd = "\x1b[201~";

std::uint8_t RowScan(const KeyRow& row, std::uint8_t ch) {
  const std::size_t index = row.chars.find(static_cast<char>(ch));
  return index == std::string_view::npos ? 0 : static_cast<std::uint8_t>(row.firstScan + index);
}

std::uint8_t UsScan(std::uint8_t ch) {
  for (const KeyRow& row : kKeyRows) {
    if (const std::uint8_t scan = RowScan(row, ch); scan != 0) return scan;
  }
  return 0;
}

const NamedKeyCodes& CodesOf(NamedKey key) {
  for (const NamedKeyCodes& codes : kNamedKeyCodes) {
    if (codes.key == key) return codes;
  }
  return kNamedKeyCodes[0];
}

template <typename Entry, std::size_t N>
const Entry* FindFinal(const Entry (&table)[N], char final) {
  for (const Entry& entry : table) {
    if (entry.final == final) return &entry;
  }
  return nullptr;
}

// xterm's modifier parameter is 1 + the modifier bits; Meta counts as Alt.
int ParameterModifiers(int value) {
  const int bits = value > 1 ? value - 1 : 0;
  return (bits & kMeta) != 0 ? bits | kAlt : bits;
}

int RxvtModifiers(char final) {
  switch (final) {
    case '$':
      return kShift;
    case '^':
      return kCtrl;
    case '@':
      return kCtrl | kShift;
    default:
      return 0;
  }
}

bool IsNumberedFinal(char c) { return c == '~' || c == '$' || c == '^' || c == '@'; }

// Parameters "n;m;..." of a sequence; empty ones count as 1. Nothing when
// they hold anything but digits and semicolons (private forms).
std::optional<std::vector<int>> ParseParameters(std::string_view text) {
  std::vector<int> values;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = std::min(text.find(';', start), text.size());
    const std::string_view field = text.substr(start, end - start);
    int value = 1;
    if (!field.empty()) {
      const auto [ptr, ec] = std::from_chars(field.data(), field.data() + field.size(), value);
      if (ec != std::errc() || ptr != field.data() + field.size()) return std::nullopt;
    }
    values.push_back(value);
    if (end >= text.size()) break;
    start = end + 1;
  }
  return values;
}

}  // namespace

Keystroke NamedKeystroke(NamedKey key, int modifiers) {
  const NamedKeyCodes& codes = CodesOf(key);
  std::uint8_t scan = codes.plain;
  if ((modifiers & (kAlt | kMeta)) != 0) {
    scan = codes.alt;
  } else if ((modifiers & kCtrl) != 0) {
    scan = codes.ctrl;
  } else if ((modifiers & kShift) != 0) {
    scan = codes.shift;
  }
  return {0, scan != 0 ? scan : codes.plain};
}

Keystroke CharacterKeystroke(std::uint8_t ch) {
  for (const ControlKey& control : kControlKeys) {
    if (control.byte == ch) return control.key;
  }
  if (ch >= 1 && ch <= 26) return {ch, UsScan(static_cast<std::uint8_t>('a' + ch - 1))};
  if (ch >= 128) return {ch, 0};
  return {ch, UsScan(ch)};
}

bool AltKeystroke(std::uint8_t ch, Keystroke& key) {
  for (const AltControl& control : kAltControls) {
    if (control.byte == ch) {
      key = {0, control.scan};
      return true;
    }
  }
  if (ch <= ' ' || ch >= 127) return false;
  std::uint8_t scan = UsScan(ch);
  if (scan == 0) return false;
  if (scan >= kDigitRowFirst && scan <= kDigitRowLast)
    scan = static_cast<std::uint8_t>(scan - kDigitRowFirst + kAltDigitFirst);
  key = {0, scan};
  return true;
}

struct KeyDecoder::Decoded {
  enum class Event : std::uint8_t { kNone, kPasteStart, kPasteEnd };

  bool needMore = false;
  std::size_t length = 0;
  bool hasKey = false;
  Keystroke key;
  bool named = false;
  NamedKey namedKey = NamedKey::kUp;
  int modifiers = 0;
  Event event = Event::kNone;

  static Decoded NeedMore() {
    Decoded d;
    d.needMore = true;
    return d;
  }
  static Decoded Skip(std::size_t length) {
    Decoded d;
    d.length = length;
    return d;
  }
  static Decoded Key(std::size_t length, Keystroke key) {
    Decoded d = Skip(length);
    d.hasKey = true;
    d.key = key;
    return d;
  }
  static Decoded Named(std::size_t length, NamedKey key, int modifiers) {
    Decoded d = Key(length, NamedKeystroke(key, modifiers));
    d.named = true;
    d.namedKey = key;
    d.modifiers = modifiers;
    return d;
  }
  static Decoded Mark(std::size_t length, Event event) {
    Decoded d = Skip(length);
    d.event = event;
    return d;
  }
  // ESC followed by a key that is not part of a sequence: Alt + that key,
  // or, where the PC has no such key, the Escape key by itself.
  static Decoded AltOrEscape(std::uint8_t ch) {
    for (const AltFunctionKey& function : kAltFunctionKeys) {
      if (function.digit == static_cast<char>(ch)) return Key(2, NamedKeystroke(function.key, 0));
    }
    Keystroke alt;
    return AltKeystroke(ch, alt) ? Key(2, alt) : Key(1, kEscapeKey);
  }
};

namespace {

using Decoded = KeyDecoder::Decoded;

Decoded DecodeUtf8(std::string_view bytes, bool atEnd) {
  const auto lead = static_cast<std::uint8_t>(bytes[0]);
  std::size_t length = 0;
  char32_t cp = 0;
  char32_t minimum = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, cp = lead & 0x1F, minimum = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, cp = lead & 0x0F, minimum = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, cp = lead & 0x07, minimum = 0x10000;
  } else {
    return Decoded::Skip(1);
  }
  for (std::size_t k = 1; k < length; ++k) {
    if (k >= bytes.size()) return atEnd ? Decoded::Skip(bytes.size()) : Decoded::NeedMore();
    const auto next = static_cast<std::uint8_t>(bytes[k]);
    if ((next & 0xC0) != 0x80) return Decoded::Skip(k);
    cp = (cp << 6) | (next & 0x3F);
  }
  if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return Decoded::Skip(length);
  const std::optional<std::uint8_t> ch = UnicodeToCp437(cp);
  if (!ch || *ch < 128) return Decoded::Key(length, kUnrepresentableKey);
  return Decoded::Key(length, CharacterKeystroke(*ch));
}

bool IsSequenceBody(std::uint8_t byte) { return byte >= 0x20 && byte <= 0x3F; }
bool IsFinalByte(std::uint8_t byte) { return byte >= 0x40 && byte <= 0x7E; }

}  // namespace

void KeyDecoder::AddSequence(std::string_view bytes, Keystroke key) {
  if (bytes.size() < 2 || bytes.size() > kMaxSequence || static_cast<std::uint8_t>(bytes[0]) != kEscByte) return;
  const Decoded known = DecodeEscape(bytes, true);
  if (known.hasKey && known.length == bytes.size()) return;
  literals_.push_back({std::string(bytes), key});
}

void KeyDecoder::Feed(std::string_view bytes) {
  for (const char byte : bytes) Take(static_cast<std::uint8_t>(byte));
}

void KeyDecoder::Expire() {
  Settle(true);
  discarding_ = false;
}

void KeyDecoder::EndPaste() {
  Settle(true);
  pasting_ = false;
}

Keystroke KeyDecoder::NextKey() {
  const Keystroke key = keys_.front().key;
  keys_.pop_front();
  return key;
}

void KeyDecoder::Take(std::uint8_t byte) {
  if (discarding_) {
    if (IsSequenceBody(byte)) return;
    discarding_ = false;
    if (IsFinalByte(byte)) return;
  }
  held_ += static_cast<char>(byte);
  Settle(false);
}

// Decodes the held bytes as far as they go. Each step either takes bytes
// off the front or finds them incomplete, and what stays held is shorter
// than kMaxSequence, so every byte is looked at a bounded number of times.
void KeyDecoder::Settle(bool atEnd) {
  std::size_t pos = 0;
  while (pos < held_.size()) {
    const std::string_view rest = std::string_view(held_).substr(pos);
    const Decoded decoded = pasting_ ? DecodePasted(rest, atEnd) : DecodeTyped(rest, atEnd);
    if (decoded.needMore) break;
    if (pasting_) pastedCr_ = rest[0] == '\r';
    Apply(decoded);
    pos += decoded.length;
  }
  held_.erase(0, pos);
  if (held_.size() >= kMaxSequence) {
    held_.clear();
    discarding_ = true;
  }
}

void KeyDecoder::Apply(const Decoded& decoded) {
  if (decoded.hasKey) keys_.push_back({decoded.key, pasting_});
  if (decoded.event == Decoded::Event::kPasteStart) {
    pasting_ = true;
    pastedCr_ = false;
  }
  if (decoded.event == Decoded::Event::kPasteEnd) pasting_ = false;
}

KeyDecoder::Decoded KeyDecoder::DecodeTyped(std::string_view bytes, bool atEnd) const {
  const auto byte = static_cast<std::uint8_t>(bytes[0]);
  if (byte == kEscByte) return DecodeEscape(bytes, atEnd);
  if (byte < 0x80) return Decoded::Key(1, CharacterKeystroke(byte));
  return DecodeUtf8(bytes, atEnd);
}

KeyDecoder::Decoded KeyDecoder::DecodePasted(std::string_view bytes, bool atEnd) const {
  const auto byte = static_cast<std::uint8_t>(bytes[0]);
  switch (byte) {
    case kEscByte:
      if (bytes.starts_with(kPasteEnd)) return Decoded::Mark(kPasteEnd.size(), Decoded::Event::kPasteEnd);
      if (kPasteEnd.starts_with(bytes) && !atEnd) return Decoded::NeedMore();
      return Decoded::Skip(1);
    case '\r':
      return Decoded::Key(1, CharacterKeystroke('\r'));
    case '\n':
      return pastedCr_ ? Decoded::Skip(1) : Decoded::Key(1, CharacterKeystroke('\r'));
    case '\t':
      return Decoded::Key(1, CharacterKeystroke('\t'));
    default:
      break;
  }
  if (byte < 0x20 || byte == 0x7F) return Decoded::Skip(1);
  if (byte < 0x80) return Decoded::Key(1, CharacterKeystroke(byte));
  return DecodeUtf8(bytes, atEnd);
}

bool KeyDecoder::MatchLiteral(std::string_view bytes, bool atEnd, Decoded& result) const {
  std::size_t bestLength = 0;
  Keystroke bestKey;
  bool prefixOfLonger = false;
  auto consider = [&](std::string_view literal, Keystroke key) {
    if (bytes.starts_with(literal)) {
      if (literal.size() > bestLength) {
        bestLength = literal.size();
        bestKey = key;
      }
    } else if (literal.starts_with(bytes)) {
      prefixOfLonger = true;
    }
  };
  for (const FixedSequence& fixed : kFixedSequences) consider(fixed.bytes, NamedKeystroke(fixed.key, 0));
  for (const Literal& literal : literals_) consider(literal.bytes, literal.key);
  if (prefixOfLonger && !atEnd) {
    result = Decoded::NeedMore();
    return true;
  }
  if (bestLength == 0) return false;
  result = Decoded::Key(bestLength, bestKey);
  return true;
}

// rxvt sends Alt + a cursor or function key as ESC before the key's
// sequence; any other ESC before a sequence is the Escape key by itself.
KeyDecoder::Decoded KeyDecoder::DecodeEscape(std::string_view bytes, bool atEnd) const {
  if (bytes.size() < 2 || static_cast<std::uint8_t>(bytes[1]) != kEscByte) return DecodeSequence(bytes, atEnd);
  Decoded literal;
  if (MatchLiteral(bytes, atEnd, literal)) return literal;
  const Decoded inner = DecodeSequence(bytes.substr(1), atEnd);
  if (inner.needMore) return inner;
  if (inner.named) return Decoded::Named(inner.length + 1, inner.namedKey, inner.modifiers | kAlt);
  return Decoded::Key(1, kEscapeKey);
}

// One sequence that begins with a single ESC.
KeyDecoder::Decoded KeyDecoder::DecodeSequence(std::string_view bytes, bool atEnd) const {
  Decoded literal;
  if (MatchLiteral(bytes, atEnd, literal)) return literal;
  const std::size_t available = bytes.size();
  if (available == 1) return atEnd ? Decoded::Key(1, kEscapeKey) : Decoded::NeedMore();

  const auto introducer = static_cast<std::uint8_t>(bytes[1]);
  if (introducer == kEscByte) return Decoded::Key(1, kEscapeKey);
  if (introducer != '[' && introducer != 'O') return Decoded::AltOrEscape(introducer);

  // CSI: parameter bytes, intermediate bytes, one final byte. SS3: an
  // optional modifier, one final byte. rxvt ends numbered keys with "$".
  const bool csi = introducer == '[';
  std::size_t i = 2;
  while (i < available && bytes[i] >= 0x30 && bytes[i] <= 0x3F) ++i;
  const std::size_t parametersEnd = i;
  while (csi && i < available && bytes[i] >= 0x20 && bytes[i] <= 0x2F && bytes[i] != '$') ++i;
  if (i == available) {
    if (!atEnd) return Decoded::NeedMore();
    return available == 2 ? Decoded::AltOrEscape(introducer) : Decoded::Skip(available);
  }
  const char final = bytes[i];
  if (!((final >= 0x40 && final <= 0x7E) || (csi && final == '$'))) return Decoded::AltOrEscape(introducer);

  const std::size_t length = i + 1;
  const auto parameters = ParseParameters(bytes.substr(2, parametersEnd - 2));
  if (!parameters) return Decoded::Skip(length);
  const std::vector<int>& p = *parameters;
  const bool hasParameters = parametersEnd > 2;

  if (!csi) {
    const int modifiers = hasParameters ? ParameterModifiers(p.back()) : 0;
    if (const FinalKey* named = FindFinal(kSs3Finals, final)) {
      return Decoded::Named(length, named->key, named->modifiers | modifiers);
    }
    if (const KeypadKey* keypad = FindFinal(kSs3Keypad, final)) return Decoded::Key(length, keypad->key);
    return Decoded::Skip(length);
  }
  if (IsNumberedFinal(final)) {
    if (final == '~' && p.size() == 1 && p[0] == kPasteStartNumber) {
      return Decoded::Mark(length, Decoded::Event::kPasteStart);
    }
    for (const NumberedKey& numbered : kNumberedKeys) {
      if (numbered.number != p[0] || !hasParameters) continue;
      const int modifiers = (p.size() > 1 ? ParameterModifiers(p[1]) : 0) | RxvtModifiers(final);
      return Decoded::Named(length, numbered.key, numbered.modifiers | modifiers);
    }
    return Decoded::Skip(length);
  }
  if (const FinalKey* named = FindFinal(kCsiFinals, final)) {
    // "ESC [ 1 ; 5 D" and the older "ESC [ 5 D" both carry Ctrl.
    const int modifiers = p.size() > 1 ? ParameterModifiers(p[1]) : hasParameters ? ParameterModifiers(p[0]) : 0;
    return Decoded::Named(length, named->key, named->modifiers | modifiers);
  }
  return Decoded::Skip(length);
}

}  // namespace platform
