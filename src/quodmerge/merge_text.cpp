#include "quodmerge/merge_text.h"

#include <iconv.h>
#include <locale.h>
#include <wctype.h>

#include <cerrno>

#include "platform/printer_charset.h"
#include "platform/text_codec.h"

namespace quodmerge {
namespace {

constexpr char32_t kByteOrderMark = 0xFEFF;

bool IsControl(char32_t cp) { return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F); }

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// The C library's Unicode case tables, whatever locale the user runs in.
locale_t UnicodeLocale() {
  static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
  return locale;
}

template <typename Map>
std::string MapLetters(std::string_view utf8, Map map) {
  std::string out;
  out.reserve(utf8.size());
  const locale_t locale = UnicodeLocale();
  for (std::size_t pos = 0; pos < utf8.size();) {
    const char32_t cp = platform::NextCharacter(utf8, pos);
    const auto mapped = locale != nullptr ? map(static_cast<wint_t>(cp), locale) : static_cast<wint_t>(cp);
    AppendUtf8(out, static_cast<char32_t>(mapped));
  }
  return out;
}

}  // namespace

bool IsUtf8(std::string_view bytes) {
  std::size_t ascii = 0;
  while (ascii < bytes.size() && static_cast<unsigned char>(bytes[ascii]) < 0x80) ++ascii;
  if (ascii == bytes.size()) return true;
  platform::Utf8Check check;
  check.Feed(bytes.substr(ascii));
  return check.Complete();
}

bool ConvertToUtf8(std::string_view bytes, const std::string& encoding, std::string& utf8, std::string& reason) {
  iconv_t cd = iconv_open("UTF-8", encoding.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    reason = "unknown encoding " + encoding;
    return false;
  }
  utf8.clear();
  std::string in(bytes);
  char* inPtr = in.data();
  std::size_t inLeft = in.size();
  char buffer[4096];
  bool ok = true;
  while (inLeft > 0) {
    char* outPtr = buffer;
    std::size_t outLeft = sizeof buffer;
    const std::size_t done = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    utf8.append(buffer, static_cast<std::size_t>(outPtr - buffer));
    if (done == static_cast<std::size_t>(-1) && errno != E2BIG) {
      reason = errno == EINVAL ? "a character is cut off at the end" : "not valid " + encoding;
      ok = false;
      break;
    }
  }
  iconv_close(cd);
  return ok;
}

std::string CleanLine(std::string_view line) {
  std::size_t first = 0, last = line.size();
  while (first < last && line[first] == ' ') ++first;
  while (last > first && line[last - 1] == ' ') --last;
  line = line.substr(first, last - first);
  // Most lines are printable ASCII already.
  bool plain = true;
  for (char c : line) plain = plain && c >= 0x20 && c < 0x7F;
  if (plain) return std::string(line);
  std::string out;
  out.reserve(line.size());
  for (std::size_t pos = 0; pos < line.size();) {
    const std::size_t start = pos;
    const char32_t cp = platform::NextCharacter(line, pos);
    if (IsControl(cp)) {
      out += ' ';
    } else if (cp != kByteOrderMark) {
      out.append(line.substr(start, pos - start));
    }
  }
  const std::size_t begin = out.find_first_not_of(' ');
  if (begin == std::string::npos) return {};
  return out.substr(begin, out.find_last_not_of(' ') - begin + 1);
}

std::string UpperCase(std::string_view utf8) { return MapLetters(utf8, towupper_l); }

std::string LowerCase(std::string_view utf8) { return MapLetters(utf8, towlower_l); }

std::string ToCp437(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  platform::AppendForPrinter(out, utf8, platform::PrinterCharset{});
  return out;
}

}  // namespace quodmerge
