// The drawing of one line of a logo, in a file of its own: a program that
// only draws logos (quodlogo's preview) links none of the display's
// printing and files.
#include "common/logo_display.h"
#include "platform/graphics.h"
#include "platform/text_codec.h"

namespace common {
namespace {

constexpr int kLogoColour = 3;
constexpr int kLogoLeft = 200, kLogoTop = 50;

}  // namespace

void DrawLogoLine(platform::Graphics& graphics, int lineNumber, std::string_view line) {
  // One pixel a character: continuation bytes of UTF-8 take no place.
  int column = 0;
  for (const char c : line) {
    if (platform::IsContinuationByte(c)) continue;
    ++column;
    if (c != ' ') graphics.PutPixel(kLogoLeft + column, kLogoTop + lineNumber, kLogoColour);
  }
}

}  // namespace common
