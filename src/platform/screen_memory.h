#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

namespace platform {

// The 80 x 25 character-and-attribute cells of the text screen, in the order
// of PC screen memory: row by row, two bytes per cell (character, attribute).
// The port has one text buffer; both the monochrome (B000h) and the colour
// (B800h) segment reach it, so a caller that picks either sees the screen.
inline constexpr int kScreenColumns = 80;
inline constexpr int kScreenRows = 25;
inline constexpr std::size_t kScreenBytes = kScreenColumns * kScreenRows * 2;
inline constexpr std::uint16_t kMonoSegment = 0xB000;
inline constexpr std::uint16_t kColourSegment = 0xB800;

struct ScreenMemory {
  std::array<std::uint8_t, kScreenBytes> bytes{};
  // Hardware cursor, 1-based screen position.
  int cursorColumn = 1;
  int cursorRow = 1;
  bool cursorVisible = true;

  ScreenMemory() { Clear(0x07); }

  std::uint8_t* Segment(std::uint16_t /*segment*/) { return bytes.data(); }

  static std::size_t Offset(int column, int row) {
    return static_cast<std::size_t>(((row - 1) * kScreenColumns + (column - 1)) * 2);
  }
  std::uint8_t Char(int column, int row) const { return bytes[Offset(column, row)]; }
  std::uint8_t Attr(int column, int row) const { return bytes[Offset(column, row) + 1]; }
  void Put(int column, int row, std::uint8_t ch, std::uint8_t attr) {
    bytes[Offset(column, row)] = ch;
    bytes[Offset(column, row) + 1] = attr;
  }
  void Clear(std::uint8_t attr) {
    for (std::size_t i = 0; i < kScreenBytes; i += 2) {
      bytes[i] = ' ';
      bytes[i + 1] = attr;
    }
  }
};

}  // namespace platform
