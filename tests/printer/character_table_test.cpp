// The character tables: code page 437's upper half, the italic table, the
// international sets of ESC "R" and the control codes among the upper codes.
#include <gtest/gtest.h>

#include <map>

#include "printermodel/character_tables.h"
#include "printer_rig.h"

namespace {

using namespace printer_test;

// The dots of a stream, or of a stream on a printer switched on with the
// italic table.
std::set<DotAt> Dots(const std::string& stream, printer::UpperHalfTable switchOn = printer::UpperHalfTable::kGraphics) {
  DotRecorder recorder;
  printer::Warnings warnings(nullptr);
  printer::Printer printer(recorder, warnings, switchOn);
  printer::MemorySource source(stream);
  printer.Print(source);
  printer.Finish();
  return recorder.pages.empty() ? std::set<DotAt>{} : recorder.pages[0].dots;
}

std::string Set(int n) { return kEsc + "R" + Bytes({n}); }
const std::string kItalicTable = kEsc + "t" + Bytes({0});
const std::string kGraphicsTable = kEsc + "t" + Bytes({1});

// Every code of the graphics table's upper half prints a character of its
// own: no placeholder, and no two alike (the blank 255 aside), nor like any
// ASCII character.
TEST(CharacterTables, EveryUpperCodeOfTheGraphicsTableHasAGlyphOfItsOwn) {
  std::map<std::set<DotAt>, int> seen;
  for (int code = 33; code < 255; ++code) {
    if (code == 127) continue;
    const Printout out = Print(Bytes({code}));
    EXPECT_TRUE(out.warnings.empty()) << code << ": " << out.warnings[0].text;
    ASSERT_EQ(out.pages.size(), 1u) << code;
    const auto [at, fresh] = seen.emplace(out.pages[0].dots, code);
    EXPECT_TRUE(fresh) << code << " prints as " << at->second;
  }
  EXPECT_TRUE(Print(Bytes({255})).pages.empty());
}

// A national letter prints as the same letter of code page 437; the codes a
// set does not replace print as in the USA set.
TEST(CharacterTables, InternationalSetsPutTheirLettersOnTheTwelveCodes) {
  struct Case {
    int set;
    char code;
    std::string same;  // what prints the same in the graphics table of the USA set
  };
  const Case cases[] = {
      {0, '[', "["},    {1, '@', "\x85"}, {1, '[', "\xf8"},  {2, '[', "\x8e"},  {2, '~', "\xe1"},
      {3, '#', "\x9c"}, {4, '[', "\x92"}, {5, '@', "\x90"},  {5, '^', "\x9a"},  {6, '~', "\x8d"},
      {6, '\\', "\\"},  {7, '#', "\x9e"}, {7, ']', "\xa8"},  {8, '\\', "\x9d"}, {9, ']', "\x8f"},
      {10, '$', "$"},   {11, '`', "`"},   {11, '~', "\xa3"}, {12, '`', "\x81"}, {12, '{', "\xa1"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Dots(Set(c.set) + c.code), Dots(c.same)) << "set " << c.set << " code " << c.code;
  }
  for (int set = 0; set < printer::kInternationalSets; ++set) {
    EXPECT_EQ(Dots(Set(set) + "Az09"), Dots("Az09")) << set;
  }
  // The letters that code page 437 lacks: § ¨ Ø ø ¤, each its own.
  std::set<std::set<DotAt>> own;
  for (const std::string& letter : {Set(1) + "]", Set(1) + "~", Set(4) + "\\", Set(4) + "|", Set(5) + "$"}) {
    const Printout out = Print(letter);
    EXPECT_TRUE(out.warnings.empty()) << testing::PrintToString(letter);
    own.insert(out.pages.at(0).dots);
  }
  EXPECT_EQ(own.size(), 5u);
  // Out of range: reported and ignored, the set in force stays.
  const Printout out = Print(Set(2) + Set(13) + "[");
  ASSERT_EQ(out.warnings.size(), 1u);
  EXPECT_NE(out.warnings[0].text.find("ESC 'R' 13"), std::string::npos);
  EXPECT_EQ(out.pages.at(0).dots, Dots("\x8e"));
}

// The italic table prints 160 to 254 as 32 to 126 in italics, national
// letters included; 128 to 159 and 255 act as control codes there.
TEST(CharacterTables, TheItalicTableRepeatsTheLowerHalfInItalics) {
  for (int code = 33; code < 127; ++code) {
    EXPECT_EQ(Dots(kItalicTable + Bytes({code + 128})), Dots(kEsc + "4" + Bytes({code}))) << code;
  }
  EXPECT_EQ(Dots(Set(2) + kItalicTable + "\xdb"), Dots(Set(2) + kEsc + "4["));
  struct Case {
    std::string stream;
    std::string same;
  };
  const Case cases[] = {
      // Upper control codes act as the lower ones in the italic table...
      // clang-format off
      {kItalicTable + "A\x8a" "B", "A\nB"},
      {kItalicTable + "AB\x8d" "C", "AB\rC"},
      // ...but print in the graphics table, until ESC "7".
      {"\x8a", "\x8a"},
      {kEsc + "7" + "A\x8a" "B", "A\nB"},
      // clang-format on
      {kEsc + "7" + kEsc + "6" + "\x8a", "\x8a"},
      // A printer switched on with the italic table goes back to it on ESC "@".
      {kGraphicsTable + "\xc1", "\xc1"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Dots(c.stream), Dots(c.same)) << testing::PrintToString(c.stream);
  }
  EXPECT_NE(Dots("\x8a"), Dots("\n")) << "the graphics table prints its letter";
  const auto italic = printer::UpperHalfTable::kItalic;
  EXPECT_EQ(Dots("\xc1", italic), Dots(kEsc + "4A"));
  EXPECT_EQ(Dots(kGraphicsTable + "\xc1", italic), Dots("\xc1"));
  EXPECT_EQ(Dots(kGraphicsTable + Set(2) + kEsc + "@" + "\xc1[", italic), Dots(kEsc + "4A" + kEsc + "5["));
  // ESC "7" is the italic table's own state at switch-on: after ESC "t" 1,
  // 128 to 159 are control codes until ESC "6".
  // clang-format off
  EXPECT_EQ(Dots(kGraphicsTable + "A\x8a" "B", italic), Dots("A\nB"));
  // clang-format on
  EXPECT_EQ(Dots(kGraphicsTable + kEsc + "6" + "\x8a", italic), Dots("\x8a"));
  // An upper control code the printer does not act on shows as the
  // placeholder, reported as the byte sent.
  const Printout unacted = Print(kItalicTable + "\x81");
  ASSERT_EQ(unacted.warnings.size(), 1u);
  EXPECT_NE(unacted.warnings[0].text.find("byte 129 has no character"), std::string::npos);
  EXPECT_EQ(unacted.pages.at(0).dots, Dots("\x01"));
  EXPECT_EQ(Dots(kEsc + "7" + "\x81"), Dots("\x01"));
  const Printout out = Print(kEsc + "t" + Bytes({2}) + "A");
  ASSERT_EQ(out.warnings.size(), 1u);
  EXPECT_NE(out.warnings[0].text.find("ESC 't' 2"), std::string::npos);
}

// Box drawing fills its cell: lines across join from one character to the
// next without a gap, and at 1/8-inch spacing the lines down join too.
TEST(CharacterTables, BoxesJoinAcrossAndAtEighthInchSpacingDown) {
  const auto rowOf = [](const std::set<DotAt>& dots, std::int64_t down) {
    std::vector<std::int64_t> across;
    for (const auto& dot : dots) {
      if (dot.second == down) across.push_back(dot.first);
    }
    return across;
  };
  const std::int64_t column = kAcrossPerInch / 120;
  const auto across = rowOf(Dots("\xc4\xc4\xc4"), kTopPinCentre + 4 * kPinPitch);
  ASSERT_EQ(across.size(), 36u);
  for (std::size_t i = 0; i < across.size(); ++i) {
    EXPECT_EQ(across[i], kLineStart + static_cast<std::int64_t>(i) * column);
  }
  std::set<std::int64_t> downs;
  for (const auto& dot : Dots(kEsc + "0" + "\xb3\r\n\xb3\r\n\xb3")) downs.insert(dot.second);
  ASSERT_EQ(downs.size(), 27u);
  EXPECT_EQ(*downs.rbegin() - *downs.begin(), 26 * kPinPitch);
}

}  // namespace
