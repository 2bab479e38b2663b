#pragma once
#include <cstdint>

namespace printer {

// Positions on the paper are whole numbers of small units, so that every
// pitch and bit-image density the head knows lands exactly on the grid and
// nothing drifts over a long run. Across, 102960 units make an inch: that
// holds 1/60 ... 1/240 inch and the condensed pitches of 17.16 and 20
// characters per inch. Down, 432 units make an inch: that holds the pin pitch
// (1/72), the n/216 line spacing and the half pins of the small scripts.
inline constexpr std::int64_t kAcrossPerInch = 102960;
inline constexpr std::int64_t kDownPerInch = 432;
inline constexpr std::int64_t kDownPer216th = kDownPerInch / 216;
inline constexpr std::int64_t kPinPitch = kDownPerInch / 72;

// The paper and the print line: continuous paper 8.5 inches wide, the line
// starts 0.25 inch from the left edge and holds 8 inches.
inline constexpr std::int64_t kPaperWidth = kAcrossPerInch * 17 / 2;
inline constexpr std::int64_t kLineStart = kAcrossPerInch / 4;
inline constexpr std::int64_t kLineLength = kAcrossPerInch * 8;

// The longest form the printer takes.
inline constexpr std::int64_t kLongestForm = 22 * kDownPerInch;

// A dot is 1/72 inch across. The head's print line is the top edge of its top
// pin's dot, so a line printed at the top of a form lies wholly on it.
inline constexpr std::int64_t kDotDiameterDown = kDownPerInch / 72;
inline constexpr std::int64_t kTopPinCentre = kDotDiameterDown / 2;

// The lowest a dot can land below the print line: nine pins, the second
// pass of double-strike and the half-pin fill of near-letter quality.
inline constexpr std::int64_t kDeepestDot = kTopPinCentre + 8 * kPinPitch + kDownPer216th + kPinPitch / 2;

}  // namespace printer
