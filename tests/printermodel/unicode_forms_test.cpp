// Unicode text as the printer gets it: composed (NFC) first, a letter the
// printer lacks as its base letter, a mark that composes with nothing left
// out, and the bytes of every character the fallback table had when its
// letters with marks were rows of their own, recorded then, kept.
#include <gtest/gtest.h>
#include <utf8proc.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "printermodel/stream_encoder.h"

namespace {

using printer::CharacterTable;

constexpr int kTables = static_cast<int>(CharacterTable::Ascii) + 1;

std::string Printed(std::string_view text, int table) {
  std::string out;
  printer::AppendForPrinter(out, text, {CharacterTable{static_cast<std::uint8_t>(table)}});
  return out;
}

std::string Utf8(char32_t cp) {
  std::string text;
  platform::AppendUtf8(text, cp);
  return text;
}

// A normal form by utf8proc's own string functions.
std::string Normalized(const std::string& text, utf8proc_uint8_t* (*form)(const utf8proc_uint8_t*)) {
  utf8proc_uint8_t* made = form(reinterpret_cast<const utf8proc_uint8_t*>(text.c_str()));
  std::string result(reinterpret_cast<const char*>(made));
  std::free(made);
  return result;
}

std::string Hex(const std::string& bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  if (bytes.empty()) return "-";
  std::string hex;
  for (const unsigned char c : bytes) {
    hex += kDigits[c >> 4];
    hex += kDigits[c & 15];
  }
  return hex;
}

// The recording: a character in hex, then its bytes under each table in
// hex ("-" for none), from code page 437 (0) to ASCII (14). It holds every
// row of the fallback table as it was, code page 437's upper half and the
// national letters of every set.
struct Recorded {
  char32_t cp;
  std::vector<std::string> bytes;
};

std::vector<Recorded> Recording() {
  std::ifstream in(std::string(QUODLINE_SOURCE_DIR) + "/tests/printer/reference/character_bytes.txt");
  std::vector<Recorded> rows;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string cp;
    fields >> cp;
    Recorded row{static_cast<char32_t>(std::stoul(cp, nullptr, 16)), {}};
    for (std::string bytes; fields >> bytes;) row.bytes.push_back(bytes);
    rows.push_back(row);
  }
  return rows;
}

TEST(UnicodeForms, EveryRecordedCharacterKeepsItsBytesPrecomposedAndDecomposed) {
  const std::vector<Recorded> rows = Recording();
  ASSERT_GT(rows.size(), 400u);
  int decomposable = 0;
  for (const Recorded& row : rows) {
    ASSERT_EQ(row.bytes.size(), static_cast<std::size_t>(kTables));
    // The middle dot was '?' where code page 437 is not the table; it is a
    // full stop now (see below).
    if (row.cp == U'\u00B7') continue;
    const std::string precomposed = Utf8(row.cp);
    const std::string decomposed = Normalized(precomposed, utf8proc_NFD);
    if (decomposed != precomposed) ++decomposable;
    for (int table = 0; table < kTables; ++table) {
      EXPECT_EQ(Hex(Printed(precomposed, table)), row.bytes[table]) << "U+" << std::hex << int(row.cp) << " " << table;
      EXPECT_EQ(Hex(Printed(decomposed, table)), row.bytes[table])
          << "decomposed U+" << std::hex << int(row.cp) << " " << table;
    }
  }
  // The letters with marks: the rows utf8proc now stands for, and more.
  EXPECT_GE(decomposable, 240);
}

// Singletons are another character's code point: they print as the letter
// NFC makes of them.
TEST(UnicodeForms, SingletonsPrintAsTheirNfcLetter) {
  struct Case {
    char32_t singleton;
    std::string underCodePage437;
  };
  const Case cases[] = {
      {U'\u212B', "\x8F"},  // Angstrom sign: A with ring above
      {U'\u2126', "\xEA"},  // ohm sign: omega
      {U'\u212A', "K"},     // Kelvin sign
      {U'\u037E', ";"},     // Greek question mark
      {U'\u0387', "\xFA"},  // Greek ano teleia: middle dot
      {U'\u1FEF', "`"},     // Greek varia: grave accent
      {U'\u2000', " "},     // en quad: en space
      {U'\u2001', " "},     // em quad: em space
  };
  for (const Case& c : cases) {
    const std::string text = Utf8(c.singleton);
    const std::string nfc = Normalized(text, utf8proc_NFC);
    ASSERT_NE(nfc, text);
    EXPECT_EQ(Printed(text, 0), c.underCodePage437) << std::hex << int(c.singleton);
    for (int table = 0; table < kTables; ++table) {
      EXPECT_EQ(Printed(text, table), Printed(nfc, table)) << std::hex << int(c.singleton) << " " << table;
    }
  }
}

// A mark that no letter takes is left out and its letter printed, as a
// letter the printer lacks prints without its mark.
TEST(UnicodeForms, AMarkThatComposesWithNothingIsLeftOut) {
  struct Case {
    std::string text;
    std::string printed;  // under every table
  };
  const Case cases[] = {
      {"x\xCC\x84", "x"},              // x and a macron
      {"c\xCC\x8C", "c"},              // c and a caron, as c with caron prints
      {"a\xCC\x84\xCC\x81 b", "a b"},  // a macron and an acute over a
      {"\xCC\x81q", "q"},              // a mark with no letter before it
      {"1\xE2\x83\x9D", "1"},          // an enclosing circle
      {"Z\xEF\xB8\x8F", "Z"},          // a variation selector
  };
  for (const Case& c : cases) {
    for (int table = 0; table < kTables; ++table) {
      EXPECT_EQ(Printed(c.text, table), c.printed) << testing::PrintToString(c.text) << " " << table;
    }
  }
  // A mark that composes still does, after one that does not block it
  // (a grave below, then an acute: e with acute, the grave left out).
  EXPECT_EQ(Printed("e\xCC\x96\xCC\x81", 0), "\x82");
  // A letter under more marks than any text needs prints once, quickly.
  std::string heavy = "x";
  for (int i = 0; i < 300000; ++i) heavy += "\xCC\x84";
  EXPECT_EQ(Printed(heavy + "y", 0), "xy");
}

TEST(UnicodeForms, TheMultiplicationSignAndTheMiddleDot) {
  for (int table = 0; table < kTables; ++table) {
    EXPECT_EQ(Printed("3\xC3\x97"
                      "4",
                      table),
              "3x4")
        << table;
    // Code page 437 has the middle dot; elsewhere it is a full stop.
    EXPECT_EQ(Printed("a\xC2\xB7"
                      "b",
                      table),
              table == 0 ? "a\xFA"
                           "b"
                         : "a.b")
        << table;
  }
}

}  // namespace
