/*
 * Checks how Unicode text turns into printer bytes under code page 437, plain ASCII or one of the
 * numbered international sets, where some ASCII codes print national characters instead. Printed
 * returns the bytes for a text, and PrintedCharacter goes the other way, from a byte to the
 * character it prints under a table. Some tests compare exact bytes; others run many characters
 * through every table and use the reverse direction to show that no byte prints something
 * unrelated. The remaining ones cover control bytes and the command that selects a set.
 */
#include "platform/printer_charset.h"

#include <gtest/gtest.h>

#include "platform/cp437.h"
#include "platform/text_codec.h"

namespace platform {
namespace {

using Kind = PrinterCharset::Kind;
constexpr PrinterCharset kPc437{Kind::Pc437, 0};
constexpr PrinterCharset kAscii{Kind::Ascii, 0};
// The second value is the set's number, the byte that CharsetSelection puts after ESC R: Germany,
// 2, is selected with ESC R 0x02.
constexpr PrinterCharset kUsa{Kind::International, 0};
constexpr PrinterCharset kFrance{Kind::International, 1};
constexpr PrinterCharset kGermany{Kind::International, 2};
constexpr PrinterCharset kUk{Kind::International, 3};
constexpr PrinterCharset kDenmarkI{Kind::International, 4};
constexpr PrinterCharset kSweden{Kind::International, 5};
constexpr PrinterCharset kSpainI{Kind::International, 7};
constexpr PrinterCharset kJapan{Kind::International, 8};
constexpr PrinterCharset kSpainII{Kind::International, 11};
constexpr PrinterCharset kLatinAmerica{Kind::International, 12};

// AppendForPrinter adds to the string it is given, so starting from an empty one leaves only the
// bytes of this text.
std::string Printed(std::string_view text, PrinterCharset charset) {
  std::string out;
  AppendForPrinter(out, text, charset);
  return out;
}

// One line a language, then quotes, dashes, the euro and a no-break space,
// with the bytes each table gives them (code page 437 and the sets' national
// codes as Epson's table has them).
TEST(PrinterCharset, LettersOfEachLanguageInEachTable) {
  struct Case {
    const char* text;
    PrinterCharset charset;
    std::string bytes;
  };
  // A letter uses the table's own code where there is one and an ASCII form where there is none.
  // The ü is 0x81 in code page 437, } in the German set, ~ in the Swedish one and a plain u in the
  // French one; the ß becomes ss wherever it has no code.
  const char* german = "Gr\u00FC\u00DFe aus K\u00F6ln \u2013 \u201EZitat\u201C caf\u00E9";
  const char* french = "No\u00EBl, d\u00E9j\u00E0 vu \u00E0 l'h\u00F4tel \u2014 \u00AB oui \u00BB";
  const char* spanish = "\u00BFQu\u00E9? \u00A1A\u00F1o se\u00F1or!";
  const char* swedish = "\u00C5sa \u00E4r p\u00E5 v\u00E4g";
  const char* danish = "S\u00F8ren og \u00C6ble p\u00E5 \u00F8";
  const char* polish = "Za\u017C\u00F3\u0142\u0107 g\u0119\u015Bl\u0105 ja\u017A\u0144";
  const char* czech = "P\u0159\u00EDli\u0161 \u017Elu\u0165ou\u010Dk\u00FD k\u016F\u0148";
  const char* signs = "\u2018a\u2019 \u201Cb\u201D \u2026 \u20AC5 x\u00A0y";
  // clang-format off
  const Case cases[] = {
      {german, kPc437, "Gr\x81\xE1" "e aus K\x94ln - \"Zitat\" caf\x82"},
      {german, kGermany, "Gr}~e aus K|ln - \"Zitat\" cafe"},
      {german, kFrance, "Grusse aus Koln - \"Zitat\" caf{"},
      {german, kSweden, "Gr~sse aus K|ln - \"Zitat\" caf`"},
      {german, kAscii, "Grusse aus Koln - \"Zitat\" cafe"},
      {german, kUsa, "Grusse aus Koln - \"Zitat\" cafe"},
      {french, kPc437, "No\x89l, d\x82j\x85 vu \x85 l'h\x93tel - \xAE oui \xAF"},
      {french, kFrance, "Noel, d{j@ vu @ l'hotel - \" oui \""},
      {french, kAscii, "Noel, deja vu a l'hotel - \" oui \""},
      {spanish, kPc437, "\xA8Qu\x82? \xAD" "A\xA4o se\xA4or!"},
      {spanish, kSpainI, "]Que? [A|o se|or!"},
      {spanish, kSpainII, "]Qu^? [A|o se|or!"},
      {spanish, kLatinAmerica, "]Qu^? [A|o se|or!"},
      {swedish, kPc437, "\x8Fsa \x84r p\x86 v\x84g"},
      {swedish, kSweden, "]sa {r p} v{g"},
      {swedish, kGermany, "Asa {r pa v{g"},
      {danish, kPc437, "Soren og \x92" "ble p\x86 o"},
      {danish, kDenmarkI, "S|ren og [ble p} |"},
      {danish, kAscii, "Soren og AEble pa o"},
      {polish, kPc437, "Zaz\xA2lc gesla jazn"},
      {polish, kLatinAmerica, "Zaz}lc gesla jazn"},
      {polish, kAscii, "Zazolc gesla jazn"},
      {czech, kPc437, "Pr\xA1lis zlutoucky kun"},
      {czech, kSpainII, "Pr{lis zlutoucky kun"},
      {czech, kAscii, "Prilis zlutoucky kun"},
      {signs, kPc437, "'a' \"b\" ... EUR5 x\xFFy"},
      {signs, kGermany, "'a' \"b\" ... EUR5 x y"},
      {signs, kAscii, "'a' \"b\" ... EUR5 x y"},
  };
  // clang-format on
  for (const Case& c : cases) {
    EXPECT_EQ(Printed(c.text, c.charset), c.bytes) << c.text << " in set " << int(c.charset.set);
  }
  // Every line in every table: each byte prints a character of the line, or
  // ASCII that prints as itself (a piece of an ASCII form).
  std::vector<PrinterCharset> charsets = {kPc437, kAscii};
  for (std::uint8_t set = 0; set < kInternationalSets; ++set) charsets.push_back({Kind::International, set});
  for (const char* line : {german, french, spanish, swedish, danish, polish, czech, signs}) {
    std::u32string characters;
    // NextCharacter moves pos past the character it returns, so the loop has no step of its own.
    for (std::size_t pos = 0; pos < std::string_view(line).size();) characters += NextCharacter(line, pos);
    for (const PrinterCharset& charset : charsets) {
      for (const char b : Printed(line, charset)) {
        const char32_t printed = PrintedCharacter(charset, static_cast<std::uint8_t>(b));
        // An s from ß written as ss passes here because it prints as itself. A } in the German set
        // prints ü, so it has to be found in the line instead. The inner cast to an unsigned byte
        // comes first because a signed char of 0x80 or more would widen to a wrong value.
        const bool ownAscii = printed == static_cast<char32_t>(static_cast<std::uint8_t>(b)) && printed < 0x7F;
        EXPECT_TRUE(ownAscii || characters.find(printed) != std::u32string::npos)
            << line << " in set " << int(charset.set) << ": byte " << int(static_cast<std::uint8_t>(b));
      }
    }
  }
}

// In the UK set the code of # prints the pound sign, so £5 goes out as #5 and a real # has to
// become a question mark. The same mark stands for characters that have neither a code nor an
// ASCII form, such as £ in the USA set.
TEST(PrinterCharset, ASetsNationalCodesNeverPrintTheAsciiTheyReplace) {
  struct Case {
    const char* text;
    PrinterCharset charset;
    std::string bytes;
  };
  const Case cases[] = {
      {"[x] {y} @ \\ ~", kGermany, "?x? ?y? ? ? ?"},
      {"#1 \u00A35", kUk, "?1 #5"},
      {"C:\\ \u00A5100", kJapan, "C:? \\100"},
      {"#1 \u00A35 [x] {y}", kUsa, "#1 ?5 [x] {y}"},
      {"\u20A7 #", kSpainI, "# ?"},
      // clang-format off
      {"[x] \u00A35", kPc437, "[x] \x9C" "5"},
      // clang-format on
      {"\u2588\u2591\u263A\u2302", kPc437, "\xDB\xB0??"},
  };
  for (const Case& c : cases) EXPECT_EQ(Printed(c.text, c.charset), c.bytes) << c.text;
}

TEST(PrinterCharset, DosTextPrintsByteForByteOnTheDefaultTable) {
  std::string all;
  // The counter is an int because an 8-bit one would wrap before it reached 256 and the loop would
  // not end.
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  EXPECT_EQ(Printed(Cp437ToText(all), kPc437), all);
  // These two tables need no selection command, so nothing is sent for them.
  EXPECT_EQ(CharsetSelection(kPc437), "");
  EXPECT_EQ(CharsetSelection(kAscii), "");
}

TEST(PrinterCharset, ControlBytesPassAndAResetIsFollowedByTheSelection) {
  EXPECT_EQ(CharsetSelection(kGermany), std::string("\x1bR\x02"));
  EXPECT_EQ(CharsetSelection(kLatinAmerica), std::string("\x1bR\x0c"));
  // clang-format off
  EXPECT_EQ(Printed("\x1b" "E\u00FC\x1b" "F\x0c", kGermany), "\x1b" "E}\x1b" "F\x0c");
  // ESC @ resets the printer and with it the chosen set, so the selection has to follow at once.
  // The @ after ESC is part of the command and stays, while the later @ is text and becomes a
  // question mark in the German set.
  EXPECT_EQ(Printed("a\x1b@b@", kGermany), std::string("a\x1b@\x1bR\x02" "b?"));
  // clang-format on
  EXPECT_EQ(Printed("\x1b{x{", kGermany), "\x1b{x?");
  EXPECT_EQ(Printed("a\x1b@b", kPc437), "a\x1b@b");
}

// Every character printed under every table is the character itself or a
// piece of its ASCII form, never the byte of another character.
TEST(PrinterCharset, NoCharacterBecomesAnother) {
  std::vector<PrinterCharset> charsets = {kPc437, kAscii};
  for (std::uint8_t set = 0; set < kInternationalSets; ++set) charsets.push_back({Kind::International, set});
  for (const PrinterCharset& charset : charsets) {
    for (char32_t cp = 0x20; cp < 0x2200; ++cp) {
      // These are DEL and the C1 control codes, which are not printable characters.
      if (cp >= 0x7F && cp < 0xA0) continue;
      std::string text;
      AppendUtf8(text, cp);
      const std::string bytes = Printed(text, charset);
      // With no bytes the loop below would check nothing and the character would pass unnoticed.
      ASSERT_FALSE(bytes.empty());
      if (bytes.size() == 1 && PrintedCharacter(charset, static_cast<std::uint8_t>(bytes[0])) == cp) continue;
      for (const char b : bytes) {
        const auto byte = static_cast<std::uint8_t>(b);
        // Whatever is left has to be ASCII that this table prints as itself. A { in a German
        // fallback, for example, would print another character and fail here.
        EXPECT_EQ(PrintedCharacter(charset, byte), static_cast<char32_t>(byte))
            << "U+" << std::hex << int(cp) << " in set " << int(charset.set);
      }
    }
  }
}

}  // namespace
}  // namespace platform
