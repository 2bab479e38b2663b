#include "printing/style_tables.h"

#include "printing/printer_codes.h"

namespace printing {
namespace {

struct StyleEntry {
  const char* on;
  const char* off;
};

// General set, by code 1 to 5: Compressed, Normal, Elite, Italics, NLQ.
// clang-format off
constexpr StyleEntry kGeneralStyles[kStyleCount] = {
    {"\x1b\x0f", "\x12"},
    {"\x12", "\x12"},
    {"\x1bM", "\x1bP"},
    {"\x1b" "4", "\x1b" "5"},
    {"\x1bx1", "\x1bx0"},
};

// Miniature: condensed, subscript and 15/216-inch spacing; off restores 1/6.
constexpr StyleEntry kMiniature = {"\x0f\x1bS\x01\x1b" "3\x0f", "\x12\x1bT\x1b" "2"};
// clang-format on

constexpr int kMiniatureCode = 3;

}  // namespace

StyleTables BuildStyleTables() {
  StyleTables t;
  for (int code = 1; code <= kStyleCount; ++code) {
    const auto i = static_cast<std::size_t>(code);
    const StyleEntry& general = kGeneralStyles[code - 1];
    t.StyleOn[i] = general.on;
    t.StyleOff[i] = general.off;
    // The return address follows a logo at band spacing; all but Miniature
    // set 1/6-inch spacing first.
    t.ReturnStyleOn[i] = code == kMiniatureCode ? kMiniature.on : std::string(kSixLinesPerInch) + general.on;
    t.ReturnStyleOff[i] = code == kMiniatureCode ? kMiniature.off : general.off;
  }
  return t;
}

}  // namespace printing
