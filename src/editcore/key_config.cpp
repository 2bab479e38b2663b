#include "editcore/key_config.h"

#include <initializer_list>
#include <string_view>

namespace editcore {
namespace {

using Record = std::initializer_list<std::uint8_t>;
using Table = std::array<std::uint8_t, kKeyTableSize>;

constexpr std::uint8_t kNone = kPlaceholderKey;
constexpr std::uint8_t Ext = 0;  // the first byte of an extended key

// Records in command order, then the end record; the rest of the table zero.
constexpr Table BuildTable(std::initializer_list<Record> records) {
  Table table{};
  std::size_t at = 0;
  for (const Record& record : records) {
    table[at++] = static_cast<std::uint8_t>(record.size());
    for (std::uint8_t key : record) table[at++] = key;
  }
  table[at] = 0;
  return table;
}

constexpr std::size_t CountRecords(const Table& table) {
  std::size_t count = 0;
  for (std::size_t at = 0; table[at] != 0; at += table[at] + 1u) ++count;
  return count;
}

// Cursor and function keys, by command number. Undo (17) is Alt+Backspace.
constexpr Table kPcKeys = BuildTable({
    {13},      {Ext, 75}, {Ext, 77}, {Ext, 115}, {Ext, 116}, {Ext, 72},  {Ext, 80},  {kNone},    {kNone},
    {Ext, 73}, {Ext, 81}, {Ext, 71}, {Ext, 79},  {Ext, 119}, {Ext, 117}, {Ext, 132}, {Ext, 118}, {Ext, 14},
    {kNone},   {Ext, 18}, {Ext, 45}, {kNone},    {kNone},    {kNone},    {kNone},    {kNone},    {kNone},
    {kNone},   {Ext, 82}, {kNone},   {kNone},    {kNone},    {kNone},    {Ext, 83},  {8},        {Ext, 65},
    {Ext, 66}, {kNone},   {kNone},   {kNone},    {kNone},    {kNone},    {kNone},    {kNone},    {kNone},
    {kNone},   {kNone},   {kNone},   {kNone},    {kNone},    {kNone},    {kNone},    {kNone},    {kNone},
    {kNone},   {kNone},   {kNone},   {kNone},    {kNone},    {kNone},    {kNone},    {kNone},    {kNone},
});

// Control-key sequences, by command number. Undo (17) is ^U, redo (18) ^^.
constexpr Table kCtrlKeys = BuildTable({
    {13},     {19},     {4},      {1},      {6},      {5},      {24},     {23},     {26},     {18},     {3},
    {17, 19}, {17, 4},  {17, 5},  {17, 24}, {17, 18}, {17, 3},  {21},     {30},     {kNone},  {kNone},  {17, 2},
    {17, 11}, {17, 16}, {17, 48}, {17, 49}, {17, 50}, {17, 51}, {22},     {14},     {25},     {17, 25}, {20},
    {7},      {127},    {11, 2},  {11, 11}, {11, 20}, {11, 8},  {11, 48}, {11, 49}, {11, 50}, {11, 51}, {11, 3},
    {11, 22}, {11, 25}, {11, 18}, {11, 23}, {kNone},  {11, 16}, {11, 4},  {9},      {17, 9},  {15, 20}, {kNone},
    {kNone},  {kNone},  {kNone},  {17, 12}, {17, 6},  {17, 1},  {12},     {16},
});

static_assert(CountRecords(kPcKeys) == 63);
static_assert(CountRecords(kCtrlKeys) == 63);

// The word delimiters, tab, space and the filler, then end marks.
constexpr std::array<std::uint8_t, kDelimiterFieldSize> BuildDelimiters() {
  constexpr std::string_view kWordDelimiters = "<>,[].*+-/$:=(){}^#\\';";
  std::array<std::uint8_t, kDelimiterFieldSize> field{};
  std::size_t at = 0;
  for (char c : kWordDelimiters) field[at++] = static_cast<std::uint8_t>(c);
  field[at++] = 9;
  field[at++] = ' ';
  field[at++] = 0;
  while (at < field.size()) field[at++] = kDelimiterEnd;
  return field;
}

constexpr std::array<char, kMarkerSize> BuildMarker() {
  constexpr std::string_view kText = "Quodline keys INSTALLATION AREA,";
  static_assert(kText.size() == kMarkerSize);
  std::array<char, kMarkerSize> marker{};
  for (std::size_t i = 0; i < kMarkerSize; ++i) marker[i] = kText[i];
  return marker;
}

}  // namespace

// Not const, and kept by the linker, so that the bytes stand in the
// program's data exactly as written here and are read from there.
[[gnu::used]] KeyConfigArea quodKeyConfigArea = {BuildMarker(), 1, kPcKeys, BuildDelimiters(), kCtrlKeys};

const KeyConfigArea& InstalledKeyConfig() {
  // Read through a pointer the compiler cannot see through, so that no
  // table lookup is folded into a constant.
  KeyConfigArea* volatile area = &quodKeyConfigArea;
  return *area;
}

}  // namespace editcore
