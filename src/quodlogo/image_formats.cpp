#include "quodlogo/image_formats.h"

namespace quodlogo {
namespace {

struct Signature {
  std::string_view bytes;
  const char* loader;
};

// The first bytes of each format that gdk-pixbuf reads and the loader that
// reads it.
// clang-format off
constexpr Signature kSignatures[] = {
    {{"\x89PNG\r\n\x1a\n", 8}, "png"},
    {{"\xff\xd8\xff", 3},      "jpeg"},
    {"GIF87a",                 "gif"},
    {"GIF89a",                 "gif"},
    {"BM",                     "bmp"},
    {{"II*\0", 4},             "tiff"},
    {{"MM\0*", 4},             "tiff"},
    {"P1",                     "pnm"},
    {"P2",                     "pnm"},
    {"P3",                     "pnm"},
    {"P4",                     "pnm"},
    {"P5",                     "pnm"},
    {"P6",                     "pnm"},
};
// clang-format on

constexpr std::string_view kGzip = "\x1f\x8b";

// XML's first markup: a declaration or processing instruction, a comment
// or doctype, or an element.
bool StartsAsXml(std::string_view head) {
  if (head.size() < 2 || head[0] != '<') return false;
  const unsigned char next = static_cast<unsigned char>(head[1]);
  return next == '?' || next == '!' || next == '_' || next == ':' || unsigned((next | 0x20) - 'a') < 26u ||
         next >= 0x80;
}

}  // namespace

bool IsXmlBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

ImageFormat FormatOf(std::string_view head) {
  for (const Signature& signature : kSignatures) {
    if (head.starts_with(signature.bytes)) return {ImageKind::kRaster, signature.loader};
  }
  if (head.starts_with(kGzip) || StartsAsXml(head)) return {ImageKind::kDrawing, nullptr};
  return {ImageKind::kRaster, nullptr};
}

}  // namespace quodlogo
