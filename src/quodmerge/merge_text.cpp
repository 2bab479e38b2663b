#include "quodmerge/merge_text.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/text_codec.h"
#include "printer/stream_encoder.h"

namespace quodmerge {
namespace {

std::size_t LineAt(std::string_view text, std::size_t offset) {
  return 1 +
         static_cast<std::size_t>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(offset), '\n'));
}

bool IsControl(char32_t cp) { return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F); }

}  // namespace

std::size_t FirstInvalidUtf8Line(std::string_view text) {
  platform::Utf8Check check;
  std::size_t line = 1;
  // Line by line, each with its line feed: a character cut short by the end
  // of its line is found in that line.
  for (std::size_t start = 0; start < text.size(); ++line) {
    const std::size_t newline = text.find('\n', start);
    const std::size_t end = newline == std::string_view::npos ? text.size() : newline + 1;
    check.Feed(text.substr(start, end - start));
    if (!check.StillValid()) return line;
    start = end;
  }
  return check.Complete() ? 0 : line - 1;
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
    if (bytes.starts_with(platform::kByteOrderMark)) bytes.remove_prefix(platform::kByteOrderMark.size());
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
  if (utf8.starts_with(platform::kByteOrderMark)) utf8.erase(0, platform::kByteOrderMark.size());
  return true;
}

std::string CleanLine(std::string_view line) {
  std::string out;
  out.reserve(line.size());
  for (std::size_t pos = 0; pos < line.size();) {
    const std::size_t start = pos;
    const char32_t cp = platform::NextCharacter(line, pos);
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
  printer::AppendAsCodePage437(out, utf8);
  return out;
}

}  // namespace quodmerge
