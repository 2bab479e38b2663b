/*
 * Converts text between UTF-8 and code page 437 and judges which of the two a run of bytes holds.
 * Bytes count as UTF-8 only if they are well formed throughout and contain at least one multi-byte
 * character; everything else is taken as code page 437. Decoding yields UTF-8 through a table of
 * ready-made forms. The way back takes one character at a time and looks up its byte in tables
 * built on first use from the same mapping, so both directions agree.
 */
#include "platform/text_codec.h"

#include <algorithm>
#include <array>

#include "platform/cp437.h"

namespace platform {
namespace {

constexpr std::uint8_t kFirstUpper = 128;

bool IsAscii(char c) { return static_cast<std::uint8_t>(c) < kFirstUpper; }

// The UTF-8 form of each byte of code page 437's upper half.
struct UpperHalfForms {
  // The forms are not zero-terminated, so length must go with them; the copy that fills a slot is
  // unchecked and relies on no form exceeding four bytes.
  std::array<std::array<char, 4>, 128> bytes{};
  std::array<std::uint8_t, 128> length{};
};

const UpperHalfForms& UpperForms() {
  static const UpperHalfForms forms = [] {
    UpperHalfForms f;
    for (int b = kFirstUpper; b < 256; ++b) {
      std::string utf8;
      AppendUtf8(utf8, Cp437ToUnicode(static_cast<std::uint8_t>(b)));
      std::copy(utf8.begin(), utf8.end(), f.bytes[b - kFirstUpper].begin());
      f.length[b - kFirstUpper] = static_cast<std::uint8_t>(utf8.size());
    }
    return f;
  }();
  return forms;
}

struct CodePoint {
  char32_t cp;
  std::uint8_t byte;
};

// The upper half by character, for the way back. Only bytes 128 to 255:
// the pictures of the control bytes (a smiley, the house of 127) are no
// characters of a text, whose bytes below 128 are themselves.
const std::array<CodePoint, 128>& UpperByCharacter() {
  static const std::array<CodePoint, 128> table = [] {
    std::array<CodePoint, 128> t{};
    for (int b = kFirstUpper; b < 256; ++b) {
      t[b - kFirstUpper] = {Cp437ToUnicode(static_cast<std::uint8_t>(b)), static_cast<std::uint8_t>(b)};
    }
    // Cp437UpperByte searches this table by halves, which needs it ordered by character, not by
    // byte.
    std::sort(t.begin(), t.end(), [](const CodePoint& a, const CodePoint& b) { return a.cp < b.cp; });
    return t;
  }();
  return table;
}

// Characters below U+0800, the accented letters that letters are full of,
// are looked up directly; 0 (no byte of the upper half) means none.
constexpr char32_t kTwoByteEnd = 0x800;

const std::array<std::uint8_t, kTwoByteEnd>& TwoByteCharacters() {
  static const std::array<std::uint8_t, kTwoByteEnd> table = [] {
    std::array<std::uint8_t, kTwoByteEnd> t{};
    for (const CodePoint& entry : UpperByCharacter()) {
      if (entry.cp < kTwoByteEnd) t[entry.cp] = entry.byte;
    }
    return t;
  }();
  return table;
}

// Gives -1 when code page 437 has no such character. Everything below 128 maps to itself, control
// characters included.
int Cp437ByteOf(char32_t cp) {
  if (cp < kFirstUpper) return static_cast<int>(cp);
  const auto byte = Cp437UpperByte(cp);
  return byte ? *byte : -1;
}

}  // namespace

// U+00E9 (é) is read straight from the direct table as 0x82, while U+2500 (─) lies above its end
// and is found as 0xC4 by binary search.
std::optional<std::uint8_t> Cp437UpperByte(char32_t cp) {
  if (cp < kTwoByteEnd) {
    const std::uint8_t byte = TwoByteCharacters()[cp];
    if (byte == 0) return std::nullopt;
    return byte;
  }
  const auto& table = UpperByCharacter();
  const auto it = std::lower_bound(table.begin(), table.end(), cp,
                                   [](const CodePoint& entry, char32_t wanted) { return entry.cp < wanted; });
  if (it == table.end() || it->cp != cp) return std::nullopt;
  return it->byte;
}

// The bytes still needed and the bounds of the next one outlast the call, so a character may be
// split between two calls. Once a byte is refused, later input changes nothing.
void Utf8Check::Feed(std::string_view bytes) {
  for (const char ch : bytes) {
    if (!valid_) return;
    const auto b = static_cast<std::uint8_t>(ch);
    if (needed_ > 0) {
      if (b < low_ || b > high_) {
        valid_ = false;
        return;
      }
      --needed_;
      // Narrowed bounds hold for the second byte only: after E0 it must be A0 to BF, but the third
      // may be 80 to BF again. Leading bytes that set no bounds also rely on this reset.
      low_ = 0x80;
      high_ = 0xBF;
      continue;
    }
    if (b < 0x80) continue;
    multiByte_ = true;
    // The bounds of the second byte by the leading byte (RFC 3629, section 4).
    if (b >= 0xC2 && b <= 0xDF) {
      needed_ = 1;
    } else if (b >= 0xE0 && b <= 0xEF) {
      needed_ = 2;
      if (b == 0xE0) low_ = 0xA0;
      if (b == 0xED) high_ = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      needed_ = 3;
      if (b == 0xF0) low_ = 0x90;
      if (b == 0xF4) high_ = 0x8F;
    } else {
      // Reached by 80 to BF with no leading byte before them, by C0 and C1, and by F5 to FF.
      valid_ = false;
    }
  }
}

// A character still incomplete at the end tips the verdict to code page 437. So does pure ASCII,
// which decodes to the same bytes either way.
TextEncoding Utf8Check::Verdict() const {
  return valid_ && needed_ == 0 && multiByte_ ? TextEncoding::Utf8 : TextEncoding::Cp437;
}

TextEncoding DetectEncoding(std::string_view bytes) {
  Utf8Check check;
  check.Feed(bytes);
  return check.Verdict();
}

int ContinuationCount(std::uint8_t lead) {
  if (lead >= 0xF0) return 3;
  if (lead >= 0xE0) return 2;
  return lead >= 0xC0 ? 1 : 0;
}

// Passes text on to the UTF-8 check but holds back the bytes inside commands, whose values could
// look like broken UTF-8. inside_ carries a command over from one call to the next.
void CommandTextCheck::Feed(std::string_view bytes) {
  std::size_t pos = 0;
  while (pos < bytes.size() && check_.StillValid()) {
    if (!inside_) {
      const std::size_t start = pos;
      while (pos < bytes.size() && !IsControlByte(bytes[pos])) ++pos;
      check_.Feed(bytes.substr(start, pos - start));
      if (pos == bytes.size()) return;
    }
    const char byte = bytes[pos++];
    // A line end closes even an unfinished command, so a misread one cannot swallow the text of
    // the following lines.
    if (byte == '\r' || byte == '\n') {
      commands_.Restart();
      inside_ = false;
      check_.Feed(std::string_view(&byte, 1));
      continue;
    }
    const bool first = !inside_;
    const ByteRole role = commands_.Take(static_cast<std::uint8_t>(byte));
    inside_ = role == ByteRole::kCommandGoesOn;
    // The first byte is checked even if it opens a command; otherwise the halves of a character on
    // either side of the command would join up and pass as valid.
    if (first || role == ByteRole::kText || (role == ByteRole::kUnknownCode && !IsAscii(byte))) {
      check_.Feed(std::string_view(&byte, 1));
    }
  }
}

void AppendDecoded(std::string& text, std::string_view bytes, TextEncoding encoding) {
  if (encoding == TextEncoding::Utf8) {
    text.append(bytes);
    return;
  }
  const UpperHalfForms& forms = UpperForms();
  std::size_t i = 0;
  while (i < bytes.size()) {
    std::size_t run = i;
    while (run < bytes.size() && static_cast<std::uint8_t>(bytes[run]) < kFirstUpper) ++run;
    text.append(bytes.data() + i, run - i);
    if (run == bytes.size()) return;
    const int upper = static_cast<std::uint8_t>(bytes[run]) - kFirstUpper;
    text.append(forms.bytes[upper].data(), forms.length[upper]);
    i = run + 1;
  }
}

std::string DecodeText(std::string_view bytes) {
  const TextEncoding encoding = DetectEncoding(bytes);
  // The encoding is judged with the mark still in place: being a multi-byte character itself, it
  // makes otherwise plain ASCII count as UTF-8.
  if (encoding == TextEncoding::Utf8 && bytes.starts_with(kByteOrderMark)) bytes.remove_prefix(kByteOrderMark.size());
  std::string text;
  AppendDecoded(text, bytes, encoding);
  return text;
}

std::string Cp437ToText(std::string_view bytes) {
  std::string text;
  AppendDecoded(text, bytes, TextEncoding::Cp437);
  return text;
}

std::size_t CharacterCount(std::string_view text) {
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return !IsContinuationByte(c); }));
}

// Stops at the start of the first character beyond the wanted number, so none is cut: for "aéb"
// and 2 it returns 3, as é takes two bytes. A shorter text gives its whole size.
std::size_t PrefixBytes(std::string_view text, std::size_t characters) {
  std::size_t seen = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (IsContinuationByte(text[i])) continue;
    if (seen == characters) return i;
    ++seen;
  }
  return text.size();
}

std::size_t LastCharacterStart(std::string_view text) {
  std::size_t pos = text.size();
  // The step back happens in the condition itself. An empty text gives 0.
  while (pos > 0 && IsContinuationByte(text[--pos])) {
  }
  return pos;
}

// pos must lie inside the text; it moves on by at least one byte, which ends the callers' loops.
// E2 94 80 builds up as 2, 0x94, 0x2500. Nothing is validated, and a character cut short returns
// the bits gathered so far.
char32_t NextCharacter(std::string_view text, std::size_t& pos) {
  const auto lead = static_cast<std::uint8_t>(text[pos++]);
  if (lead < 0x80) return lead;
  int extra = 0;
  char32_t cp = 0;
  if (lead >= 0xF0) {
    extra = 3, cp = lead & 0x07;
  } else if (lead >= 0xE0) {
    extra = 2, cp = lead & 0x0F;
  } else {
    extra = 1, cp = lead & 0x1F;
  }
  for (; extra > 0 && pos < text.size() && IsContinuationByte(text[pos]); --extra) {
    cp = (cp << 6) | (static_cast<std::uint8_t>(text[pos++]) & 0x3F);
  }
  return cp;
}

bool TextToCp437(std::string_view text, std::string& out) {
  out.reserve(out.size() + text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    const int byte = Cp437ByteOf(NextCharacter(text, pos));
    // On failure out keeps the characters converted before this one.
    if (byte < 0) return false;
    out += static_cast<char>(byte);
  }
  return true;
}

std::string TextForScreen(std::string_view text) {
  std::string screen;
  screen.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    const int byte = Cp437ByteOf(NextCharacter(text, pos));
    screen += byte < 0 ? '?' : static_cast<char>(byte);
  }
  return screen;
}

std::string BytesForScreen(std::string_view bytes) {
  if (DetectEncoding(bytes) == TextEncoding::Cp437) return std::string(bytes);
  return TextForScreen(DecodeText(bytes));
}

}  // namespace platform
