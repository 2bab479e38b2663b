#include "quodmerge/merge_text.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/printer_charset.h"

namespace quodmerge {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr char32_t kInvalid = 0xFFFFFFFF;

std::size_t LineAt(std::string_view text, std::size_t offset) {
  return 1 +
         static_cast<std::size_t>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(offset), '\n'));
}

// The code point of the sequence at pos, or kInvalid; pos moves past what
// was taken (one byte for an invalid one).
char32_t DecodeAt(std::string_view text, std::size_t& pos) {
  const auto b0 = static_cast<unsigned char>(text[pos++]);
  if (b0 < 0x80) return b0;
  int length = 0;
  char32_t cp = 0;
  char32_t lowest = 0;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    length = 1, cp = b0 & 0x1Fu, lowest = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 2, cp = b0 & 0x0Fu, lowest = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 3, cp = b0 & 0x07u, lowest = 0x10000;
  } else {
    return kInvalid;
  }
  if (pos + static_cast<std::size_t>(length) > text.size()) return kInvalid;
  for (int i = 0; i < length; ++i) {
    const auto b = static_cast<unsigned char>(text[pos + static_cast<std::size_t>(i)]);
    if ((b & 0xC0) != 0x80) return kInvalid;
    cp = (cp << 6) | (b & 0x3Fu);
  }
  if (cp < lowest || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return kInvalid;
  pos += static_cast<std::size_t>(length);
  return cp;
}

bool IsControl(char32_t cp) { return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F); }

}  // namespace

std::size_t FirstInvalidUtf8Line(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t at = pos;
    if (DecodeAt(text, pos) == kInvalid) return LineAt(text, at);
  }
  return 0;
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
  char buffer[16384];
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
  if (ok) {
    char* outPtr = buffer;
    std::size_t outLeft = sizeof buffer;
    iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
    utf8.append(buffer, static_cast<std::size_t>(outPtr - buffer));
  } else {
    // The line of the byte that failed, for the message.
    reason = "line " + std::to_string(LineAt(in, static_cast<std::size_t>(inPtr - in.data()))) + ": " + reason;
  }
  iconv_close(cd);
  return ok;
}

bool DecodeInput(std::string_view bytes, const std::string& encoding, std::string& utf8, TextError& error) {
  if (encoding.empty()) {
    if (bytes.substr(0, kByteOrderMark.size()) == kByteOrderMark) bytes.remove_prefix(kByteOrderMark.size());
    if (const std::size_t line = FirstInvalidUtf8Line(bytes); line != 0) {
      error = {line, "not UTF-8 text (name its encoding with --input-encoding)"};
      return false;
    }
    utf8.assign(bytes);
    return true;
  }
  std::string reason;
  if (!ConvertToUtf8(bytes, encoding, utf8, reason)) {
    error = {0, reason};
    return false;
  }
  if (std::string_view(utf8).substr(0, kByteOrderMark.size()) == kByteOrderMark) utf8.erase(0, kByteOrderMark.size());
  return true;
}

char32_t NextCodePoint(std::string_view text, std::size_t& pos) {
  const char32_t cp = DecodeAt(text, pos);
  return cp == kInvalid ? U'?' : cp;
}

std::string CleanLine(std::string_view line) {
  std::string out;
  out.reserve(line.size());
  for (std::size_t pos = 0; pos < line.size();) {
    const std::size_t start = pos;
    const char32_t cp = NextCodePoint(line, pos);
    if (IsControl(cp)) {
      out += ' ';
    } else {
      out.append(line.substr(start, pos - start));
    }
  }
  const std::size_t first = out.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return out.substr(first, out.find_last_not_of(' ') - first + 1);
}

std::string ToCp437(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  platform::AppendForPrinter(out, utf8, platform::PrinterCharset{});
  return out;
}

}  // namespace quodmerge
