#pragma once

namespace printing {

// The fixed control sequences the system sends.
inline constexpr const char* kBandSpacing = "\x1b" "1";          // 7/72 inch, one logo band
inline constexpr const char* kPlainPrint = "\x1bH\x1b" "F\x1bW0";  // double-strike, emphasized, double-width off
inline constexpr const char* kPaperOutOff = "\x1b" "8";
inline constexpr const char* kSixLinesPerInch = "\x1b" "2";
inline constexpr const char* kTextSpacing = "\x1b" "A\x0c\x1b" "2";  // 12/72 inch, then 1/6 inch
inline constexpr const char* kTwelveSeventySecond = "\x1b" "A\x0c";
inline constexpr const char* kFormLength66 = "\x1b" "CB";
inline constexpr const char* kEighthInchSpacing = "\x1b" "0";
inline constexpr char kFormFeed = '\x0c';
inline constexpr const char* kLineEnd = "\r\n";

}  // namespace printing
