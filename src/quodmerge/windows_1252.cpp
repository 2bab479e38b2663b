#include "quodmerge/windows_1252.h"

#include "platform/cp437.h"

namespace quodmerge {
namespace {

// The characters of bytes 80 to 9F (0 where none is assigned); A0 to FF
// are Latin-1's, the character of the same number.
constexpr char16_t kHighControls[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

}  // namespace

void AppendWindows1252(std::string& utf8, std::string_view bytes) {
  for (const char byte : bytes) {
    const auto b = static_cast<unsigned char>(byte);
    if (b < 0x80) {
      utf8 += byte;
    } else if (b >= 0xA0) {
      platform::AppendUtf8(utf8, b);
    } else if (const char16_t c = kHighControls[b - 0x80]; c != 0) {
      platform::AppendUtf8(utf8, c);
    } else {
      utf8 += byte;
    }
  }
}

}  // namespace quodmerge
