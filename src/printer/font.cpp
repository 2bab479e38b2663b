/*
 * Turns drawn dot patterns and box-drawing descriptions into glyphs of twelve column masks at
 * compile time, and looks them up by character at run time. Patterns go through FromArt and boxes
 * through FromBox; BuildFont puts both kinds in one array and sorts it. The assertions after the
 * array hold the rules the rest leans on: patterns of the right shape, and no character twice.
 * GlyphFor and HasGlyph share the binary search in Find and differ in what they make of a miss.
 * The data is constant, so lookups need no set-up call and may come in any order.
 */
#include "printer/font.h"

#include <algorithm>
#include <string_view>

namespace printer {
namespace {

// The font is drawn one row per pin, nine rows separated by '|', '#' a dot.
// Letters are five wide: each drawn dot goes to an even dot column of the
// nine, and an odd column gets a dot between two drawn neighbours, so that
// strokes across come out solid. Shades and blocks are twelve wide, one
// character a dot column. One row a character.
struct GlyphArt {
  // The sort key of the finished font. It must differ from the others in kArt and from those in
  // kBoxes too, as both end up in one array.
  char32_t character;
  // Nine rows and eight separators: 9 * 5 + 8 = 53 characters for a letter, 9 * 12 + 8 = 116 for a
  // shade or block. The length alone tells FromArt which of the two it has.
  std::string_view rows;
};

// The order of the rows here is free, because BuildFont sorts them, and a new row needs no count
// changed, because kEntries follows the array's size. A row of the wrong length, or a character
// already present, stops the build at the assertions below.
constexpr GlyphArt kArt[] = {
    // ASCII 32 to 126.
    {U' ', ".....|.....|.....|.....|.....|.....|.....|.....|....."},
    {U'!', "..#..|..#..|..#..|..#..|..#..|.....|..#..|.....|....."},
    {U'"', ".#.#.|.#.#.|.#.#.|.....|.....|.....|.....|.....|....."},
    {U'#', ".#.#.|.#.#.|#####|.#.#.|#####|.#.#.|.#.#.|.....|....."},
    {U'$', "..#..|.####|#.#..|.###.|..#.#|####.|..#..|.....|....."},
    {U'%', "##...|##..#|...#.|..#..|.#...|#..##|...##|.....|....."},
    {U'&', ".##..|#..#.|#.#..|.#...|#.#.#|#..#.|.##.#|.....|....."},
    {U'\'', "..#..|..#..|.#...|.....|.....|.....|.....|.....|....."},
    {U'(', "...#.|..#..|.#...|.#...|.#...|..#..|...#.|.....|....."},
    {U')', ".#...|..#..|...#.|...#.|...#.|..#..|.#...|.....|....."},
    {U'*', ".....|..#..|#.#.#|.###.|#.#.#|..#..|.....|.....|....."},
    {U'+', ".....|..#..|..#..|#####|..#..|..#..|.....|.....|....."},
    {U',', ".....|.....|.....|.....|.....|.##..|.##..|..#..|.#..."},
    {U'-', ".....|.....|.....|#####|.....|.....|.....|.....|....."},
    {U'.', ".....|.....|.....|.....|.....|.##..|.##..|.....|....."},
    {U'/', ".....|....#|...#.|..#..|.#...|#....|.....|.....|....."},
    {U'0', ".###.|#...#|#..##|#.#.#|##..#|#...#|.###.|.....|....."},
    {U'1', "..#..|.##..|..#..|..#..|..#..|..#..|.###.|.....|....."},
    {U'2', ".###.|#...#|....#|...#.|..#..|.#...|#####|.....|....."},
    {U'3', "#####|...#.|..#..|...#.|....#|#...#|.###.|.....|....."},
    {U'4', "...#.|..##.|.#.#.|#..#.|#####|...#.|...#.|.....|....."},
    {U'5', "#####|#....|####.|....#|....#|#...#|.###.|.....|....."},
    {U'6', "..##.|.#...|#....|####.|#...#|#...#|.###.|.....|....."},
    {U'7', "#####|....#|...#.|..#..|.#...|.#...|.#...|.....|....."},
    {U'8', ".###.|#...#|#...#|.###.|#...#|#...#|.###.|.....|....."},
    {U'9', ".###.|#...#|#...#|.####|....#|...#.|.##..|.....|....."},
    {U':', ".....|.##..|.##..|.....|.##..|.##..|.....|.....|....."},
    {U';', ".....|.##..|.##..|.....|.##..|.##..|..#..|.#...|....."},
    {U'<', "...#.|..#..|.#...|#....|.#...|..#..|...#.|.....|....."},
    {U'=', ".....|.....|#####|.....|#####|.....|.....|.....|....."},
    {U'>', ".#...|..#..|...#.|....#|...#.|..#..|.#...|.....|....."},
    {U'?', ".###.|#...#|....#|...#.|..#..|.....|..#..|.....|....."},
    {U'@', ".###.|#...#|#.###|#.#.#|#.###|#....|.####|.....|....."},
    {U'A', "..#..|.#.#.|#...#|#...#|#####|#...#|#...#|.....|....."},
    {U'B', "####.|#...#|#...#|####.|#...#|#...#|####.|.....|....."},
    {U'C', ".###.|#...#|#....|#....|#....|#...#|.###.|.....|....."},
    {U'D', "###..|#..#.|#...#|#...#|#...#|#..#.|###..|.....|....."},
    {U'E', "#####|#....|#....|####.|#....|#....|#####|.....|....."},
    {U'F', "#####|#....|#....|####.|#....|#....|#....|.....|....."},
    {U'G', ".###.|#...#|#....|#.###|#...#|#...#|.####|.....|....."},
    {U'H', "#...#|#...#|#...#|#####|#...#|#...#|#...#|.....|....."},
    {U'I', ".###.|..#..|..#..|..#..|..#..|..#..|.###.|.....|....."},
    {U'J', "..###|...#.|...#.|...#.|...#.|#..#.|.##..|.....|....."},
    {U'K', "#...#|#..#.|#.#..|##...|#.#..|#..#.|#...#|.....|....."},
    {U'L', "#....|#....|#....|#....|#....|#....|#####|.....|....."},
    {U'M', "#...#|##.##|#.#.#|#.#.#|#...#|#...#|#...#|.....|....."},
    {U'N', "#...#|#...#|##..#|#.#.#|#..##|#...#|#...#|.....|....."},
    {U'O', ".###.|#...#|#...#|#...#|#...#|#...#|.###.|.....|....."},
    {U'P', "####.|#...#|#...#|####.|#....|#....|#....|.....|....."},
    {U'Q', ".###.|#...#|#...#|#...#|#.#.#|#..#.|.##.#|.....|....."},
    {U'R', "####.|#...#|#...#|####.|#.#..|#..#.|#...#|.....|....."},
    {U'S', ".####|#....|#....|.###.|....#|....#|####.|.....|....."},
    {U'T', "#####|..#..|..#..|..#..|..#..|..#..|..#..|.....|....."},
    {U'U', "#...#|#...#|#...#|#...#|#...#|#...#|.###.|.....|....."},
    {U'V', "#...#|#...#|#...#|#...#|#...#|.#.#.|..#..|.....|....."},
    {U'W', "#...#|#...#|#...#|#.#.#|#.#.#|#.#.#|.#.#.|.....|....."},
    {U'X', "#...#|#...#|.#.#.|..#..|.#.#.|#...#|#...#|.....|....."},
    {U'Y', "#...#|#...#|.#.#.|..#..|..#..|..#..|..#..|.....|....."},
    {U'Z', "#####|....#|...#.|..#..|.#...|#....|#####|.....|....."},
    {U'[', ".###.|.#...|.#...|.#...|.#...|.#...|.###.|.....|....."},
    {U'\\', ".....|#....|.#...|..#..|...#.|....#|.....|.....|....."},
    {U']', ".###.|...#.|...#.|...#.|...#.|...#.|.###.|.....|....."},
    {U'^', "..#..|.#.#.|#...#|.....|.....|.....|.....|.....|....."},
    {U'_', ".....|.....|.....|.....|.....|.....|.....|.....|#####"},
    {U'`', ".#...|..#..|...#.|.....|.....|.....|.....|.....|....."},
    {U'a', ".....|.....|.###.|....#|.####|#...#|.####|.....|....."},
    {U'b', "#....|#....|#.##.|##..#|#...#|#...#|####.|.....|....."},
    {U'c', ".....|.....|.###.|#....|#....|#...#|.###.|.....|....."},
    {U'd', "....#|....#|.##.#|#..##|#...#|#...#|.####|.....|....."},
    {U'e', ".....|.....|.###.|#...#|#####|#....|.###.|.....|....."},
    {U'f', "..##.|.#..#|.#...|###..|.#...|.#...|.#...|.....|....."},
    {U'g', ".....|.....|.####|#...#|#...#|#...#|.####|....#|.###."},
    {U'h', "#....|#....|#.##.|##..#|#...#|#...#|#...#|.....|....."},
    {U'i', "..#..|.....|.##..|..#..|..#..|..#..|.###.|.....|....."},
    {U'j', "...#.|.....|..##.|...#.|...#.|...#.|...#.|#..#.|.##.."},
    {U'k', "#....|#....|#..#.|#.#..|##...|#.#..|#..#.|.....|....."},
    {U'l', ".##..|..#..|..#..|..#..|..#..|..#..|.###.|.....|....."},
    {U'm', ".....|.....|##.#.|#.#.#|#.#.#|#.#.#|#.#.#|.....|....."},
    {U'n', ".....|.....|#.##.|##..#|#...#|#...#|#...#|.....|....."},
    {U'o', ".....|.....|.###.|#...#|#...#|#...#|.###.|.....|....."},
    {U'p', ".....|.....|####.|#...#|#...#|#...#|####.|#....|#...."},
    {U'q', ".....|.....|.####|#...#|#...#|#...#|.####|....#|....#"},
    {U'r', ".....|.....|#.##.|##..#|#....|#....|#....|.....|....."},
    {U's', ".....|.....|.####|#....|.###.|....#|####.|.....|....."},
    {U't', ".#...|.#...|###..|.#...|.#...|.#..#|..##.|.....|....."},
    {U'u', ".....|.....|#...#|#...#|#...#|#..##|.##.#|.....|....."},
    {U'v', ".....|.....|#...#|#...#|#...#|.#.#.|..#..|.....|....."},
    {U'w', ".....|.....|#...#|#...#|#.#.#|#.#.#|.#.#.|.....|....."},
    {U'x', ".....|.....|#...#|.#.#.|..#..|.#.#.|#...#|.....|....."},
    {U'y', ".....|.....|#...#|#...#|#...#|#...#|.####|....#|.###."},
    {U'z', ".....|.....|#####|...#.|..#..|.#...|#####|.....|....."},
    {U'{', "...#.|..#..|..#..|.#...|..#..|..#..|...#.|.....|....."},
    {U'|', "..#..|..#..|..#..|..#..|..#..|..#..|..#..|.....|....."},
    {U'}', ".#...|..#..|..#..|...#.|..#..|..#..|.#...|.....|....."},
    {U'~', ".....|.....|.#...|#.#.#|...#.|.....|.....|.....|....."},
    // Code page 437, 128 to 175: accented letters, currency, fractions.
    {U'Ç', ".###.|#...#|#....|#....|#....|#...#|.###.|..#..|.##.."},
    {U'ü', ".#.#.|.....|#...#|#...#|#...#|#..##|.##.#|.....|....."},
    {U'é', "...#.|..#..|.###.|#...#|#####|#....|.###.|.....|....."},
    {U'â', "..#..|.#.#.|.###.|....#|.####|#...#|.####|.....|....."},
    {U'ä', ".#.#.|.....|.###.|....#|.####|#...#|.####|.....|....."},
    {U'à', ".#...|..#..|.###.|....#|.####|#...#|.####|.....|....."},
    {U'å', ".###.|.#.#.|.###.|....#|.####|#...#|.####|.....|....."},
    {U'ç', ".....|.....|.###.|#....|#....|#...#|.###.|..#..|.##.."},
    {U'ê', "..#..|.#.#.|.###.|#...#|#####|#....|.###.|.....|....."},
    {U'ë', ".#.#.|.....|.###.|#...#|#####|#....|.###.|.....|....."},
    {U'è', ".#...|..#..|.###.|#...#|#####|#....|.###.|.....|....."},
    {U'ï', ".#.#.|.....|.##..|..#..|..#..|..#..|.###.|.....|....."},
    {U'î', "..#..|.#.#.|.##..|..#..|..#..|..#..|.###.|.....|....."},
    {U'ì', ".#...|..#..|.##..|..#..|..#..|..#..|.###.|.....|....."},
    {U'Ä', "#...#|.###.|#...#|#...#|#####|#...#|#...#|.....|....."},
    {U'Å', ".###.|.#.#.|.###.|#...#|#####|#...#|#...#|.....|....."},
    {U'É', "...#.|..#..|#####|#....|####.|#....|#####|.....|....."},
    {U'æ', ".....|.....|.#.#.|..#.#|.####|#.#..|.####|.....|....."},
    {U'Æ', "..###|.##..|#.#..|#####|#.#..|#.#..|#.###|.....|....."},
    {U'ô', "..#..|.#.#.|.###.|#...#|#...#|#...#|.###.|.....|....."},
    {U'ö', ".#.#.|.....|.###.|#...#|#...#|#...#|.###.|.....|....."},
    {U'ò', ".#...|..#..|.###.|#...#|#...#|#...#|.###.|.....|....."},
    {U'û', "..#..|.#.#.|#...#|#...#|#...#|#..##|.##.#|.....|....."},
    {U'ù', ".#...|..#..|#...#|#...#|#...#|#..##|.##.#|.....|....."},
    {U'ÿ', ".#.#.|.....|#...#|#...#|#...#|#...#|.####|....#|.###."},
    {U'Ö', "#...#|.###.|#...#|#...#|#...#|#...#|.###.|.....|....."},
    {U'Ü', "#...#|.....|#...#|#...#|#...#|#...#|.###.|.....|....."},
    {U'¢', "..#..|..#..|.####|#.#..|#.#..|.####|..#..|..#..|....."},
    {U'£', "..##.|.#..#|.#...|###..|.#...|.#..#|#.##.|.....|....."},
    {U'¥', "#...#|.#.#.|..#..|#####|..#..|#####|..#..|.....|....."},
    {U'₧', "##...|#.#..|##.#.|#.###|#..#.|#..#.|#..##|.....|....."},
    {U'ƒ', "...##|..#..|..#..|.###.|..#..|..#..|..#..|..#..|##..."},
    {U'á', "...#.|..#..|.###.|....#|.####|#...#|.####|.....|....."},
    {U'í', "...#.|..#..|.##..|..#..|..#..|..#..|.###.|.....|....."},
    {U'ó', "...#.|..#..|.###.|#...#|#...#|#...#|.###.|.....|....."},
    {U'ú', "...#.|..#..|#...#|#...#|#...#|#..##|.##.#|.....|....."},
    {U'ñ', ".##.#|#..#.|#.##.|##..#|#...#|#...#|#...#|.....|....."},
    {U'Ñ', ".##.#|#..#.|#...#|##..#|#.#.#|#..##|#...#|.....|....."},
    {U'ª', ".###.|....#|.####|#...#|.####|.....|#####|.....|....."},
    {U'º', ".###.|#...#|#...#|#...#|.###.|.....|#####|.....|....."},
    {U'¿', "..#..|.....|..#..|.#...|#....|#...#|.###.|.....|....."},
    {U'⌐', ".....|.....|.....|#####|#....|#....|.....|.....|....."},
    {U'¬', ".....|.....|.....|#####|....#|....#|.....|.....|....."},
    {U'½', "#....|#...#|#..#.|..#..|.#.##|#...#|...#.|..###|....."},
    {U'¼', "#....|#...#|#..#.|..#..|.#.#.|#.##.|..###|...#.|....."},
    {U'¡', "..#..|.....|..#..|..#..|..#..|..#..|..#..|.....|....."},
    {U'«', ".....|.....|..#.#|.#.#.|#.#..|.#.#.|..#.#|.....|....."},
    {U'»', ".....|.....|#.#..|.#.#.|..#.#|.#.#.|#.#..|.....|....."},
    // 224 to 255: Greek letters and mathematics.
    {U'α', ".....|.....|.##.#|#..#.|#..#.|#..#.|.##.#|.....|....."},
    {U'ß', ".##..|#..#.|#.#..|#..#.|#...#|#...#|#.##.|#....|#...."},
    {U'Γ', "#####|#....|#....|#....|#....|#....|#....|.....|....."},
    {U'π', ".....|.....|#####|.#.#.|.#.#.|.#.#.|.#..#|.....|....."},
    {U'Σ', "#####|#....|.#...|..#..|.#...|#....|#####|.....|....."},
    {U'σ', ".....|.....|.####|#..#.|#...#|#...#|.###.|.....|....."},
    {U'µ', ".....|.....|#...#|#...#|#...#|##..#|#.##.|#....|#...."},
    {U'τ', ".....|.....|.####|#.#..|..#..|..#..|..##.|.....|....."},
    {U'Φ', "..#..|.###.|#.#.#|#.#.#|#.#.#|.###.|..#..|.....|....."},
    {U'Θ', ".###.|#...#|#...#|#####|#...#|#...#|.###.|.....|....."},
    {U'Ω', ".###.|#...#|#...#|#...#|.#.#.|.#.#.|##.##|.....|....."},
    {U'δ', "..##.|.#...|..#..|.###.|#...#|#...#|.###.|.....|....."},
    {U'∞', ".....|.....|.#.#.|#.#.#|#.#.#|.#.#.|.....|.....|....."},
    {U'φ', ".....|..#..|.###.|#.#.#|#.#.#|.###.|..#..|..#..|....."},
    {U'ε', ".....|.....|.###.|#....|.##..|#....|.###.|.....|....."},
    {U'∩', ".....|.###.|#...#|#...#|#...#|#...#|#...#|.....|....."},
    {U'≡', ".....|#####|.....|#####|.....|#####|.....|.....|....."},
    {U'±', "..#..|..#..|#####|..#..|..#..|.....|#####|.....|....."},
    {U'≥', ".#...|..#..|...#.|..#..|.#...|.....|#####|.....|....."},
    {U'≤', "...#.|..#..|.#...|..#..|...#.|.....|#####|.....|....."},
    {U'⌠', "...#.|..#.#|..#..|..#..|..#..|..#..|..#..|..#..|..#.."},
    {U'⌡', "..#..|..#..|..#..|..#..|..#..|..#..|..#..|#.#..|.#..."},
    {U'÷', ".....|..#..|.....|#####|.....|..#..|.....|.....|....."},
    {U'≈', ".....|.##.#|#..#.|.....|.##.#|#..#.|.....|.....|....."},
    {U'°', ".##..|#..#.|#..#.|.##..|.....|.....|.....|.....|....."},
    {U'∙', ".....|.....|.....|.##..|.##..|.....|.....|.....|....."},
    {U'·', ".....|.....|.....|..#..|.....|.....|.....|.....|....."},
    {U'√', "....#|....#|...#.|...#.|#.#..|.##..|..#..|.....|....."},
    {U'ⁿ', "#.##.|##..#|#...#|#...#|.....|.....|.....|.....|....."},
    {U'²', ".##..|#..#.|..#..|.#...|####.|.....|.....|.....|....."},
    {U'\u00A0', ".....|.....|.....|.....|.....|.....|.....|.....|....."},
    // National letters of the international sets that code page 437 lacks.
    {U'§', ".###.|#....|.###.|#...#|.###.|....#|.###.|.....|....."},
    {U'¨', ".#.#.|.....|.....|.....|.....|.....|.....|.....|....."},
    {U'Ø', ".###.|#..##|#.#.#|#.#.#|#.#.#|##..#|.###.|.....|....."},
    {U'ø', ".....|....#|.###.|#..##|#.#.#|##..#|.###.|#....|....."},
    {U'¤', ".....|#...#|.###.|.#.#.|.###.|#...#|.....|.....|....."},
    // Shades and blocks fill the whole cell, twelve dot columns, so that
    // neighbours join.
    // clang-format off
    {U'░', "#...#...#...|..#...#...#.|#...#...#...|..#...#...#.|#...#...#...|..#...#...#.|#...#...#...|..#...#...#.|#...#...#..."},
    {U'▒', "#.#.#.#.#.#.|.#.#.#.#.#.#|#.#.#.#.#.#.|.#.#.#.#.#.#|#.#.#.#.#.#.|.#.#.#.#.#.#|#.#.#.#.#.#.|.#.#.#.#.#.#|#.#.#.#.#.#."},
    {U'▓', ".###.###.###|##.###.###.#|.###.###.###|##.###.###.#|.###.###.###|##.###.###.#|.###.###.###|##.###.###.#|.###.###.###"},
    {U'█', "############|############|############|############|############|############|############|############|############"},
    {U'▄', "............|............|............|............|............|############|############|############|############"},
    {U'▌', "######......|######......|######......|######......|######......|######......|######......|######......|######......"},
    {U'▐', "......######|......######|......######|......######|......######|......######|......######|......######|......######"},
    {U'▀', "############|############|############|############|############|............|............|............|............"},
    {U'■', "............|............|...######...|...######...|...######...|...######...|...######...|............|............"},
    // clang-format on
};

// Box drawing from its four arms: none, one line or two. A single line runs
// down the middle of the cell (dot columns 5 and 6) or across it (pin 5);
// two lines stand at columns 3 and 8 or pins 3 and 7. Every line runs to the
// cell's edge, so that a box joins across and, at 1/8-inch spacing, down.
enum Arm : std::uint8_t { kNone, kOne, kTwo };
// A box character as the weight of the line on each side of the cell's centre. SingleArms and
// DoubleArms work out from the four weights together where the strokes stop.
struct BoxArt {
  char32_t character;
  // The tables fill these by position, so their order is part of the data: {U'╡', kOne, kOne,
  // kTwo, kNone} is a single line up and down with two lines to the left.
  Arm up, down, left, right;
};

// Where a character has both opposite arms, up and down or left and right, the two have the same
// weight. DoubleArms relies on this: it runs a line straight through as soon as the opposite arm
// is there, without asking whether that arm is double as well.
constexpr BoxArt kBoxes[] = {
    {U'│', kOne, kOne, kNone, kNone}, {U'┤', kOne, kOne, kOne, kNone},  {U'╡', kOne, kOne, kTwo, kNone},
    {U'╢', kTwo, kTwo, kOne, kNone},  {U'╖', kNone, kTwo, kOne, kNone}, {U'╕', kNone, kOne, kTwo, kNone},
    {U'╣', kTwo, kTwo, kTwo, kNone},  {U'║', kTwo, kTwo, kNone, kNone}, {U'╗', kNone, kTwo, kTwo, kNone},
    {U'╝', kTwo, kNone, kTwo, kNone}, {U'╜', kTwo, kNone, kOne, kNone}, {U'╛', kOne, kNone, kTwo, kNone},
    {U'┐', kNone, kOne, kOne, kNone}, {U'└', kOne, kNone, kNone, kOne}, {U'┴', kOne, kNone, kOne, kOne},
    {U'┬', kNone, kOne, kOne, kOne},  {U'├', kOne, kOne, kNone, kOne},  {U'─', kNone, kNone, kOne, kOne},
    {U'┼', kOne, kOne, kOne, kOne},   {U'╞', kOne, kOne, kNone, kTwo},  {U'╟', kTwo, kTwo, kNone, kOne},
    {U'╚', kTwo, kNone, kNone, kTwo}, {U'╔', kNone, kTwo, kNone, kTwo}, {U'╩', kTwo, kNone, kTwo, kTwo},
    {U'╦', kNone, kTwo, kTwo, kTwo},  {U'╠', kTwo, kTwo, kNone, kTwo},  {U'═', kNone, kNone, kTwo, kTwo},
    {U'╬', kTwo, kTwo, kTwo, kTwo},   {U'╧', kOne, kNone, kTwo, kTwo},  {U'╨', kTwo, kNone, kOne, kOne},
    {U'╤', kNone, kOne, kTwo, kTwo},  {U'╥', kNone, kTwo, kOne, kOne},  {U'╙', kTwo, kNone, kNone, kOne},
    {U'╘', kOne, kNone, kNone, kTwo}, {U'╒', kNone, kOne, kNone, kTwo}, {U'╓', kNone, kTwo, kNone, kOne},
    {U'╫', kTwo, kTwo, kOne, kOne},   {U'╪', kOne, kOne, kTwo, kTwo},   {U'┘', kOne, kNone, kOne, kNone},
    {U'┌', kNone, kOne, kNone, kOne},
};

// Kept out of kArt because it stands for no single character: Find cannot return it, so HasGlyph
// stays false for whatever is drawn with it. AllWellFormed goes through kArt alone, so the shape
// of nine rows of five is kept by hand here.
constexpr std::string_view kPlaceholderArt = "#####|##.##|#.#.#|#...#|#.#.#|##.##|#####|.....|.....";

// Strokes that run to the right or bottom edge of the cell end on these two, 11 and 8; the ranges
// of Across and Down include both ends.
constexpr int kLastColumn = kGlyphColumns - 1;
constexpr int kLastRow = kGlyphRows - 1;

// Adding one counts a separator after the last row as well, so that the nine rows are equally
// long: (53 + 1) / 9 - 1 = 5 and (116 + 1) / 9 - 1 = 12. The division rounds down, so other
// lengths can give 5 or 12 too; WellFormed checks the length again for that reason.
constexpr int ArtWidth(std::string_view rows) { return static_cast<int>(rows.size() + 1) / kGlyphRows - 1; }

// A row takes its width plus one character, the extra one being the separator. In the 'A', row 1
// column 1 is at 1 * 6 + 1 = 7, a '#'. Row and column must lie inside the drawing, as nothing is
// checked here.
constexpr bool Drawn(std::string_view rows, int row, int column) {
  return rows[static_cast<std::size_t>(row * (ArtWidth(rows) + 1) + column)] == '#';
}

// Walks the drawing row by row and gathers the dots by column, since a glyph holds one mask for
// each dot column. A drawing as wide as the cell is copied dot for dot; a narrower one is spread
// over the even columns.
constexpr Glyph FromArt(std::string_view rows) {
  Glyph glyph{};
  const bool wide = ArtWidth(rows) == kGlyphColumns;
  for (int row = 0; row < kGlyphRows; ++row) {
    // Row 0, the top pin, gives 1 and row 8 gives 256, which is why a column mask does not fit in
    // eight bits.
    const auto pin = static_cast<std::uint16_t>(1u << row);
    for (int column = 0; column < ArtWidth(rows); ++column) {
      if (!Drawn(rows, row, column)) continue;
      // Wide drawings must skip the spreading below: doubling their columns would run past the
      // twelfth, and they already name each dot column themselves.
      if (wide) {
        glyph[static_cast<std::size_t>(column)] |= pin;
        continue;
      }
      // The five drawn columns land on 0, 2, 4, 6 and 8, which leaves 9 to 11 blank as the gap
      // between letters.
      glyph[static_cast<std::size_t>(2 * column)] |= pin;
      // "#####" comes out as columns 0 to 8 without a break, while ".#.#." sets 2 and 6 alone.
      // Neighbours are looked for along the row, so slanting strokes get no dot between. The test
      // for column 4 has to come first: in the last row the next position would be 8 * 6 + 5 = 53,
      // one past the end of the string.
      if (column < 4 && Drawn(rows, row, column + 1)) glyph[static_cast<std::size_t>(2 * column + 1)] |= pin;
    }
  }
  return glyph;
}

// Draws on one pin from column to column, both ends included. Dots are added to what is there, so
// strokes may overlap or cross, and their order does not matter. The caller keeps the columns
// within the cell.
constexpr void Across(Glyph& glyph, int row, int from, int to) {
  for (int c = from; c <= to; ++c) glyph[static_cast<std::size_t>(c)] |= static_cast<std::uint16_t>(1u << row);
}

// The upright counterpart of Across: one dot column, from row to row with both ends included.
constexpr void Down(Glyph& glyph, int column, int from, int to) {
  for (int row = from; row <= to; ++row) {
    glyph[static_cast<std::size_t>(column)] |= static_cast<std::uint16_t>(1u << row);
  }
}

// Twelve columns have no middle one, so a single upright is two dots wide, while nine rows do have
// one, row 4, so a line across is one pin high.
constexpr int kSingleColumns[] = {5, 6};
constexpr int kSingleRow = 4;
// The pairs mirror each other about the cell's centre, 3 + 8 = 11 and 2 + 6 = 8. The arms on
// opposite sides of a character therefore come out alike, and lines of neighbouring cells meet at
// the same columns and rows.
constexpr int kDoubleLeft = 3, kDoubleRight = 8;
constexpr int kDoubleTop = 2, kDoubleBottom = 6;

// A single line meets two lines across it at the nearer one when it ends
// there between two arms of two lines, and at the farther one otherwise.
constexpr void SingleArms(Glyph& glyph, const BoxArt& box) {
  // One arm of two lines is enough to set these: a single line then ends at one of that pair
  // instead of at the centre. The two tee flags below need the pair on both sides.
  const bool twoAcross = box.left == kTwo || box.right == kTwo;
  const bool twoDown = box.up == kTwo || box.down == kTwo;
  const bool teeAcross = box.left == kTwo && box.right == kTwo;
  const bool teeDown = box.up == kTwo && box.down == kTwo;
  for (const int column : kSingleColumns) {
    if (box.up == kOne) {
      // Three endings, by example. In │ the arm stops at row 4, where the arm from below begins.
      // In ╧ it stops at row 2, on the upper of the lines, and leaves the space between them open.
      // In ╛ it goes on to row 6, so that it closes the ends of both lines coming from the left.
      // In ╪ it also goes to 6 and, with the arm below starting at 2, makes one unbroken upright.
      Down(glyph, column, 0, !twoAcross ? kSingleRow : teeAcross && box.down == kNone ? kDoubleTop : kDoubleBottom);
    }
    if (box.down == kOne) {
      // The same choice seen from below, so near and far change places: ╤ starts at row 6, the
      // lower line, and ╕ at row 2, to take in the upper line as well.
      Down(glyph, column,
           !twoAcross                     ? kSingleRow
           : teeAcross && box.up == kNone ? kDoubleBottom
                                          : kDoubleTop,
           kLastRow);
    }
  }
  if (box.left == kOne) {
    // Without uprights of two lines the arm ends at column 6, not 5, so that the corner of ┐
    // covers the full thickness of its upright. ╢ stops at column 3, the nearer upright; ╖ goes on
    // to 8 and closes the top of both; ╫ also reaches 8 and overlaps the arm from the right.
    Across(glyph, kSingleRow, 0,
           !twoDown                        ? kSingleColumns[1]
           : teeDown && box.right == kNone ? kDoubleLeft
                                           : kDoubleRight);
  }
  if (box.right == kOne) {
    // Mirrors the left arm: ┌ begins at column 5 to cover its upright, ╟ at 8, the upright nearer
    // to the right edge, and ╓ at 3, so that it spans both.
    Across(glyph, kSingleRow,
           !twoDown                       ? kSingleColumns[0]
           : teeDown && box.left == kNone ? kDoubleRight
                                          : kDoubleLeft,
           kLastColumn);
  }
}

// Each of two lines turns into the nearer line of the arm beside it; with no
// arm beside it, it runs on to the farther line of the arm across, or
// through to the other edge when the arm straight on is there too.
constexpr void DoubleArms(Glyph& glyph, const BoxArt& box) {
  // Here the flags tell whether there is a pair to turn into. If not, the two lines run to the
  // middle of the cell, where they meet a single line or the same two lines from the other side.
  const bool twoAcross = box.left == kTwo || box.right == kTwo;
  const bool twoDown = box.up == kTwo || box.down == kTwo;
  // The order of the tests matters. An arm beside the line wins even if the line could go straight
  // on, which leaves the middle of ╬ open as four separate corners. The edge comes next, and the
  // farther line is what remains for the outer side of a corner.
  const auto reach = [](bool beside, int nearLine, bool straightOn, int edge, int farLine) {
    return beside ? nearLine : straightOn ? edge : farLine;
  };
  // Take ╝, with arms up and left. The left line has an arm beside it and stops at row 2, where it
  // meets the upper line from the left: the inner corner. The right line has neither an arm beside
  // it nor one below, so it goes on to row 6 and meets the lower line: the outer corner.
  if (box.up == kTwo) {
    // When no two lines lie across, both uprights stop at row 4. In ╨ they stand on the single
    // line there; in ║ they meet the halves drawn by the arm below.
    Down(glyph, kDoubleLeft, 0,
         twoAcross ? reach(box.left == kTwo, kDoubleTop, box.down != kNone, kLastRow, kDoubleBottom) : kSingleRow);
    Down(glyph, kDoubleRight, 0,
         twoAcross ? reach(box.right == kTwo, kDoubleTop, box.down != kNone, kLastRow, kDoubleBottom) : kSingleRow);
  }
  // The same with top and bottom exchanged. In ╣ the left line is drawn at rows 0 to 2 and again
  // at 6 to 8, open between for the arm, while the right line has no arm beside it and runs from
  // edge to edge.
  if (box.down == kTwo) {
    Down(glyph, kDoubleLeft,
         twoAcross ? reach(box.left == kTwo, kDoubleBottom, box.up != kNone, 0, kDoubleTop) : kSingleRow, kLastRow);
    Down(glyph, kDoubleRight,
         twoAcross ? reach(box.right == kTwo, kDoubleBottom, box.up != kNone, 0, kDoubleTop) : kSingleRow, kLastRow);
  }
  // Across, the arm beside the upper line is the one going up, and the arm beside the lower line
  // the one going down. In ╗ the upper line therefore runs on to column 8 and the lower one turns
  // at column 3.
  if (box.left == kTwo) {
    // With no two uprights the lines end at column 6, and those of the right arm begin at 5. The
    // overlap keeps ═ whole and lets ╕ cover both columns of its single upright.
    Across(glyph, kDoubleTop, 0,
           twoDown ? reach(box.up == kTwo, kDoubleLeft, box.right != kNone, kLastColumn, kDoubleRight)
                   : kSingleColumns[1]);
    Across(glyph, kDoubleBottom, 0,
           twoDown ? reach(box.down == kTwo, kDoubleLeft, box.right != kNone, kLastColumn, kDoubleRight)
                   : kSingleColumns[1]);
  }
  // Mirrors the left arm: in ╔ the upper line starts at column 3 and the lower one at 8, the outer
  // and the inner corner.
  if (box.right == kTwo) {
    Across(glyph, kDoubleTop,
           twoDown ? reach(box.up == kTwo, kDoubleRight, box.left != kNone, 0, kDoubleLeft) : kSingleColumns[0],
           kLastColumn);
    Across(glyph, kDoubleBottom,
           twoDown ? reach(box.down == kTwo, kDoubleRight, box.left != kNone, 0, kDoubleLeft) : kSingleColumns[0],
           kLastColumn);
  }
}

// Both steps add dots to the same empty glyph and read nothing back from it, so they could run in
// either order. For a character of one weight one of them draws nothing.
constexpr Glyph FromBox(const BoxArt& box) {
  Glyph glyph{};
  SingleArms(glyph, box);
  DoubleArms(glyph, box);
  return glyph;
}

// One character of the finished font, ordered and searched by its code point.
struct Entry {
  char32_t character;
  Glyph glyph;
};

// Taken from the two tables, so that BuildFont fills its array exactly and no blank entry with
// character 0 is left to be sorted to the front.
constexpr std::size_t kEntries = std::size(kArt) + std::size(kBoxes);

// Every glyph, in the order of its character, for a binary search.
constexpr std::array<Entry, kEntries> BuildFont() {
  std::array<Entry, kEntries> font{};
  std::size_t n = 0;
  for (const GlyphArt& art : kArt) font[n++] = {art.character, FromArt(art.rows)};
  for (const BoxArt& box : kBoxes) font[n++] = {box.character, FromBox(box)};
  // By the same comparison that Find searches with; the two must stay in step. Sorting also brings
  // equal characters side by side, where the assertion on duplicates can see them.
  std::sort(font.begin(), font.end(), [](const Entry& a, const Entry& b) { return a.character < b.character; });
  return font;
}

// Accepts a drawing if FromArt can read it without leaving the string and finds nothing but '#'
// and '.' where it looks for dots.
constexpr bool WellFormed(std::string_view rows) {
  const int width = ArtWidth(rows);
  // The width alone proves little because of its rounding: 55 characters also give (55 + 1) / 9 -
  // 1 = 5, and the comparison with 53 turns them down. This test has to precede the loops, whose
  // positions it keeps inside the string.
  if ((width != 5 && width != kGlyphColumns) || static_cast<int>(rows.size()) != kGlyphRows * (width + 1) - 1) {
    return false;
  }
  for (int row = 0; row < kGlyphRows; ++row) {
    for (int column = 0; column < width; ++column) {
      const char c = rows[static_cast<std::size_t>(row * (width + 1) + column)];
      // A separator that has slipped to the place of a dot is caught here as well, since '|' is
      // neither of the two.
      if (c != '#' && c != '.') return false;
    }
  }
  return true;
}

constexpr bool AllWellFormed() {
  return std::all_of(std::begin(kArt), std::end(kArt), [](const GlyphArt& art) { return WellFormed(art.rows); });
}

// A constant built by the compiler: it costs no work at start-up, and code that runs before main
// can already use it.
constexpr std::array<Entry, kEntries> kFont = BuildFont();
constexpr Glyph kPlaceholder = FromArt(kPlaceholderArt);
static_assert(AllWellFormed(), "every glyph is nine rows of five or twelve dots");
// Compares neighbours only, which finds all duplicates because the array is sorted. Without this
// rule the search would return one of two equal entries, and the other drawing would go unseen.
static_assert(std::adjacent_find(kFont.begin(), kFont.end(),
                                 [](const Entry& a, const Entry& b) { return a.character == b.character; }) ==
                  kFont.end(),
              "one glyph a character");

// Returns the entry of the character, or null if the font has none. The pointer leads into kFont
// and so stays valid for the whole run.
const Entry* Find(char32_t character) {
  const auto* at = std::lower_bound(kFont.begin(), kFont.end(), character,
                                    [](const Entry& entry, char32_t c) { return entry.character < c; });
  // The search gives the first entry not below the character, which may be a different one or, for
  // a character beyond the last, the end. The end is tested first because there is no entry there
  // to read.
  return at != kFont.end() && at->character == character ? at : nullptr;
}

}  // namespace

// The reference is to constant data in either case, so a caller may keep it and has no failure to
// handle.
const Glyph& GlyphFor(char32_t character) {
  const Entry* entry = Find(character);
  return entry != nullptr ? entry->glyph : kPlaceholder;
}

// Tells a character drawn for itself from one that gets the placeholder. The space counts as
// present although its glyph is blank, while kNoCharacter, U+FFFD, has no entry.
bool HasGlyph(char32_t character) { return Find(character) != nullptr; }

}  // namespace printer
