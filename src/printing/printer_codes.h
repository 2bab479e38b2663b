#pragma once
#include <string_view>

namespace printing {

// The fixed control sequences the system sends.
// clang-format off
inline constexpr std::string_view kBandSpacing = "\x1b" "1";          // 7/72 inch, one logo band
inline constexpr std::string_view kBandHeader{"\x1bL\xc8\x00", 4};  // 200 columns of 120-dpi bit image follow
inline constexpr std::string_view kPlainPrint = "\x1bH\x1b" "F\x1bW0";  // double-strike, emphasized, double-width off
inline constexpr std::string_view kPaperOutOff = "\x1b" "8";
inline constexpr std::string_view kSixLinesPerInch = "\x1b" "2";
inline constexpr std::string_view kTextSpacing = "\x1b" "A\x0c\x1b" "2";  // 12/72 inch, then 1/6 inch
inline constexpr std::string_view kFormLength66 = "\x1b" "CB";
inline constexpr std::string_view kEighthInchSpacing = "\x1b" "0";
inline constexpr std::string_view kFormLength = "\x1b" "C";  // followed by the number of lines
// clang-format on
inline constexpr char kFormFeed = '\x0c';
inline constexpr std::string_view kLineEnd = "\r\n";

}  // namespace printing
