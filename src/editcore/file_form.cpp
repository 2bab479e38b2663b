// How a file's bytes become the engine's text and go back: the decision
// that a file is UTF-8 comes from the platform's decoder, the engine keeps
// code page 437 and CR LF inside.
#include <algorithm>

#include "editcore/engine.h"
#include "platform/text_codec.h"

namespace editcore {
namespace {

bool HasOnlyLfLineEnds(std::string_view text) {
  return text.find('\n') != std::string_view::npos && text.find('\r') == std::string_view::npos;
}

std::string WithCrLf(std::string_view text) {
  std::string out;
  out.reserve(text.size() + static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')));
  for (const char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// Only the CR LF pairs the engine made; a lone carriage return typed into
// the text stays.
std::string WithLf(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i];
  }
  return out;
}

}  // namespace

EditorFileForm FormOfFile(std::string_view content, bool hadEndMark) {
  EditorFileForm form;
  form.lfLineEnds = HasOnlyLfLineEnds(content);
  if (platform::DetectEncoding(content) == platform::TextEncoding::Utf8) {
    std::string cp437;
    form.utf8 = platform::TextToCp437(platform::DecodeText(content), cp437);
    form.utf8Bytes = !form.utf8;
    // The mark is no character of the text in either form: it comes back
    // when the file is saved.
    form.byteOrderMark = content.starts_with(platform::kByteOrderMark);
  }
  // A file comes back as it came, with or without the end-of-file mark; an
  // LF-only file never had one.
  form.endMark = hadEndMark && !form.lfLineEnds;
  return form;
}

std::string EngineTextOf(std::string_view content, const EditorFileForm& form) {
  std::string text;
  if (form.utf8) {
    platform::TextToCp437(platform::DecodeText(content), text);
  } else {
    if (form.utf8Bytes && form.byteOrderMark) content.remove_prefix(platform::kByteOrderMark.size());
    text.assign(content);
  }
  return form.lfLineEnds ? WithCrLf(text) : text;
}

std::string FileBytesOf(std::string_view engineText, const EditorFileForm& form) {
  std::string bytes;
  if (form.byteOrderMark) bytes += platform::kByteOrderMark;
  const std::string lines = form.lfLineEnds ? WithLf(engineText) : std::string(engineText);
  if (form.utf8) {
    platform::AppendDecoded(bytes, lines, platform::TextEncoding::Cp437);
  } else {
    bytes += lines;
  }
  if (form.endMark) bytes += static_cast<char>(kEndOfFile);
  return bytes;
}

}  // namespace editcore
