#include "quodmerge/merge_text.h"

#include <iconv.h>
#include <locale.h>
#include <wctype.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "platform/cp437.h"
#include "platform/text_codec.h"
#include "printermodel/stream_encoder.h"

namespace quodmerge {
namespace {

constexpr char32_t kByteOrderMark = 0xFEFF;

// The bytes that can make a line need more than its blanks cut: the
// control bytes, DEL, and the lead bytes of the C1 controls (C2) and of
// the byte-order mark (EF).
constexpr std::array<bool, 256> kNeedsCare = [] {
  std::array<bool, 256> care{};
  for (int b = 0; b < 0x20; ++b) care[static_cast<std::size_t>(b)] = true;
  care[0x7F] = care[0xC2] = care[0xEF] = true;
  return care;
}();

// Eight ASCII bytes at a time, none of them a control byte or DEL: the
// most of every line of a list, which is looked at several times a row.
constexpr bool IsPlainAsciiWord(std::uint64_t word) {
  constexpr std::uint64_t kEachByte = 0x0101010101010101u;
  constexpr std::uint64_t kHighBits = 0x8080808080808080u;
  const std::uint64_t control = (word - kEachByte * 0x20) & ~word;
  const std::uint64_t del = word ^ (kEachByte * 0x7F);
  const std::uint64_t isDel = (del - kEachByte) & ~del;
  return ((word | control | isDel) & kHighBits) == 0;
}

bool BytesArePlain(std::string_view bytes) {
  for (char c : bytes) {
    if (kNeedsCare[static_cast<unsigned char>(c)]) return false;
  }
  return true;
}

// A word at a time, the last one overlapping the one before it.
bool IsPlain(std::string_view line) {
  constexpr std::size_t kWord = sizeof(std::uint64_t);
  if (line.size() < kWord) return BytesArePlain(line);
  const std::size_t last = line.size() - kWord;
  for (std::size_t pos = 0;; pos += kWord) {
    const std::size_t at = std::min(pos, last);
    std::uint64_t word = 0;
    std::memcpy(&word, line.data() + at, kWord);
    if (!IsPlainAsciiWord(word) && !BytesArePlain(line.substr(at, kWord))) return false;
    if (at == last) return true;
  }
}

// The C1 controls 0x80 to 0x9F take two bytes in UTF-8, so CleanLine has to test decoded
// characters and not bytes.
bool IsControl(char32_t cp) { return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F); }

// The C library's Unicode case tables, whatever locale the user runs in.
locale_t UnicodeLocale() {
  static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
  return locale;
}

bool IsAscii(char c) { return static_cast<unsigned char>(c) < 0x80; }

// Where the ASCII from pos on ends: the most of any list, eight bytes at a
// time.
std::size_t SkipAscii(std::string_view bytes, std::size_t pos) {
  for (std::uint64_t word = 0; pos + sizeof word <= bytes.size(); pos += sizeof word) {
    std::memcpy(&word, bytes.data() + pos, sizeof word);
    if ((word & 0x8080808080808080u) != 0) break;
  }
  while (pos < bytes.size() && IsAscii(bytes[pos])) ++pos;
  return pos;
}

void AppendMapped(std::string& out, std::string_view utf8, bool upper) {
  out.reserve(out.size() + utf8.size());
  const locale_t locale = UnicodeLocale();
  const char from = upper ? 'a' : 'A';
  for (std::size_t pos = 0; pos < utf8.size();) {
    // A run of ASCII at once, mapped where it is appended.
    const auto run = static_cast<std::size_t>(
        std::find_if_not(utf8.begin() + static_cast<std::ptrdiff_t>(pos), utf8.end(), IsAscii) - utf8.begin());
    if (run > pos) {
      const std::size_t at = out.size();
      out.append(utf8.substr(pos, run - pos));
      for (auto c = out.begin() + static_cast<std::ptrdiff_t>(at); c != out.end(); ++c) {
        if (*c >= from && *c <= from + 25) *c = static_cast<char>(*c ^ 0x20);
      }
      pos = run;
      continue;
    }
    const auto cp = static_cast<wint_t>(platform::NextCharacter(utf8, pos));
    // The one letter of the lists' languages whose capital is two.
    if (upper && cp == 0xDF) {
      out += "SS";
      continue;
    }
    const wint_t mapped = locale == nullptr ? cp : upper ? towupper_l(cp, locale) : towlower_l(cp, locale);
    platform::AppendUtf8(out, static_cast<char32_t>(mapped));
  }
}

// The line without the blanks at either end.
std::string_view TrimBlanks(std::string_view line) {
  std::size_t first = 0, last = line.size();
  while (first < last && line[first] == ' ') ++first;
  while (last > first && line[last - 1] == ' ') --last;
  return line.substr(first, last - first);
}

}  // namespace

bool IsUtf8(std::string_view bytes) {
  // No sequence of more than one byte holds an ASCII byte: the runs of
  // other bytes between the ASCII ones are checked each on its own.
  for (std::size_t pos = SkipAscii(bytes, 0); pos < bytes.size(); pos = SkipAscii(bytes, pos)) {
    const auto end = static_cast<std::size_t>(
        std::find_if(bytes.begin() + static_cast<std::ptrdiff_t>(pos), bytes.end(), IsAscii) - bytes.begin());
    platform::Utf8Check check;
    check.Feed(bytes.substr(pos, end - pos));
    if (!check.Complete()) return false;
    pos = end;
  }
  return true;
}

bool ConvertPart(iconv_t converter, const std::string& encoding, std::string& raw, bool last, std::string& utf8,
                 std::string& reason) {
  char* in = raw.data();
  std::size_t inLeft = raw.size();
  char out[1 << 16];
  while (inLeft > 0) {
    char* outPtr = out;
    std::size_t outLeft = sizeof out;
    const std::size_t done = iconv(converter, &in, &inLeft, &outPtr, &outLeft);
    utf8.append(out, static_cast<std::size_t>(outPtr - out));
    if (done != static_cast<std::size_t>(-1) || errno == E2BIG) continue;
    if (errno == EINVAL && !last) break;
    reason = errno == EINVAL ? "a character is cut off at the end" : "not valid " + encoding;
    return false;
  }
  raw.erase(0, raw.size() - inLeft);
  return true;
}

bool ConvertToUtf8(std::string_view bytes, const std::string& encoding, std::string& utf8, std::string& reason) {
  iconv_t cd = iconv_open("UTF-8", encoding.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    reason = "unknown encoding " + encoding;
    return false;
  }
  utf8.clear();
  std::string raw(bytes);
  const bool ok = ConvertPart(cd, encoding, raw, true, utf8, reason);
  iconv_close(cd);
  return ok;
}

std::string_view CleanView(std::string_view line, std::string& room) {
  line = TrimBlanks(line);
  if (IsPlain(line)) return line;
  room.clear();
  for (std::size_t pos = 0; pos < line.size();) {
    const std::size_t start = pos;
    const char32_t cp = platform::NextCharacter(line, pos);
    if (IsControl(cp)) {
      room += ' ';
    } else if (cp != kByteOrderMark) {
      room.append(line.substr(start, pos - start));
    }
  }
  return TrimBlanks(room);
}

std::string CleanLine(std::string_view line) {
  std::string room;
  return std::string(CleanView(line, room));
}

void CleanInPlace(std::string& line) {
  if (!IsPlain(line)) {
    line = CleanLine(line);
    return;
  }
  const std::size_t last = line.find_last_not_of(' ');
  if (last == std::string::npos) {
    line.clear();
    return;
  }
  if (last + 1 < line.size()) line.erase(last + 1);
  if (line[0] == ' ') line.erase(0, line.find_first_not_of(' '));
}

bool HasText(std::string_view line) {
  for (char c : line) {
    const auto u = static_cast<unsigned char>(c);
    if (u > 0x20 && !kNeedsCare[u]) return true;
    if (kNeedsCare[u] && u >= 0x80) return !CleanLine(line).empty();
  }
  return false;
}

void AppendUpperCase(std::string& out, std::string_view utf8) { AppendMapped(out, utf8, true); }

std::string UpperCase(std::string_view utf8) {
  std::string out;
  AppendMapped(out, utf8, true);
  return out;
}

std::string LowerCase(std::string_view utf8) {
  std::string out;
  AppendMapped(out, utf8, false);
  return out;
}

std::string ComparableText(std::string_view utf8) {
  std::string out;
  for (char c : LowerCase(utf8)) {
    if (static_cast<unsigned char>(c) >= 0x80 || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) out += c;
  }
  return out;
}

std::string ToCp437(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  printer::AppendAsCodePage437(out, utf8);
  return out;
}

bool IsCareOf(std::string_view line) {
  // Four plain bytes at its start are the start of the cleaned line.
  constexpr std::size_t kMark = 4;
  const std::string_view trimmed = TrimBlanks(line);
  std::string room;
  const std::string_view clean =
      trimmed.size() >= kMark && BytesArePlain(trimmed.substr(0, kMark)) ? trimmed : CleanView(line, room);
  return clean.size() > 3 && (clean[0] == 'c' || clean[0] == 'C') && clean[1] == '/' &&
         (clean[2] == 'o' || clean[2] == 'O');
}

}  // namespace quodmerge
