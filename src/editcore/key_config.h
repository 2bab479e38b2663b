#pragma once
// The engine's key configuration area, built into the program's data so that
// a configuration tool can find it by its marker and patch the key tables and
// the word delimiters in the executable file. The engine reads the area at
// run time, never a copy made at build time.
#include <array>
#include <cstdint>

namespace editcore {

inline constexpr std::size_t kKeyTableSize = 300;
inline constexpr std::size_t kDelimiterFieldSize = 32;
inline constexpr std::size_t kMarkerSize = 32;
// The placeholder record of a command without a key in a table.
inline constexpr std::uint8_t kPlaceholderKey = 255;
// The end mark of the delimiter sets; never a delimiter.
inline constexpr std::uint8_t kDelimiterEnd = 'A';

// Each key table: records of a length byte and that many key bytes, record k
// bound to command k, ended by a record of length 0; the rest is zero.
struct KeyConfigArea {
  std::array<char, kMarkerSize> marker;  // ends in "INSTALLATION AREA,"
  std::uint8_t reserved;
  std::array<std::uint8_t, kKeyTableSize> PcKeys;
  std::array<std::uint8_t, kDelimiterFieldSize> DelimiterField;
  std::array<std::uint8_t, kKeyTableSize> CtrlKeys;
};
static_assert(sizeof(KeyConfigArea) == kMarkerSize + 1 + 2 * kKeyTableSize + kDelimiterFieldSize);

// The area as it stands in the running program.
const KeyConfigArea& InstalledKeyConfig();

}  // namespace editcore
