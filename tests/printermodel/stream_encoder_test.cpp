#include "printermodel/stream_encoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/text_codec.h"
#include "printermodel/fallback_forms.h"
#include "support/printed_text.h"

namespace {

using namespace std::string_literals;
using printed_text::Expected;
using printed_text::PrintedBy;
using printer::CharacterTable;
using printer::TableChoice;

std::vector<CharacterTable> EveryTable() {
  std::vector<CharacterTable> tables;
  for (int t = 0; t <= static_cast<int>(CharacterTable::Ascii); ++t) tables.push_back(CharacterTable{std::uint8_t(t)});
  return tables;
}

std::string Printed(std::string_view text, TableChoice choice) {
  std::string out;
  printer::AppendForPrinter(out, text, choice);
  return out;
}

std::string Name(CharacterTable table) {
  const auto set = printer::InternationalSetOf(table);
  if (set) return std::string(printer::InternationalSetName(*set));
  return table == CharacterTable::Pc437 ? "PC-437" : "ASCII";
}

// The job as the printer gets it prints the text's characters (or their
// forms) and its commands, and leaves the printer in the table's set.
void ExpectPrintsAsWritten(std::string_view text, CharacterTable table) {
  const TableChoice choice{table};
  const auto printed = PrintedBy(printer::TableSelection(choice) + Printed(text, choice), table);
  const auto expected = Expected(text, table);
  EXPECT_TRUE(printed.text == expected.text) << text << " under " << Name(table);
  EXPECT_EQ(printed.commands, expected.commands) << text << " under " << Name(table);
  EXPECT_EQ(printed.setAtEnd, printer::InternationalSetOf(table).value_or(0)) << text << " under " << Name(table);
}

TEST(StreamEncoder, TheBytesOfLettersInTheTables) {
  struct Case {
    std::string text;
    CharacterTable table;
    std::string bytes;
  };
  const char* german = "Gr\u00FC\u00DFe aus K\u00F6ln \u2013 \u201EZitat\u201C caf\u00E9";
  // clang-format off
  const Case cases[] = {
      {german, CharacterTable::Pc437, "Gr\x81\xE1" "e aus K\x94ln - \"Zitat\" caf\x82"},
      // é is France's, and the text goes back to Germany at its end.
      {german, CharacterTable::Germany, "Gr}~e aus K|ln - \"Zitat\" caf\x1bR\x01{\x1bR\x02"s},
      {german, CharacterTable::Ascii, "Gr\x1bR\x02}~e aus K|ln - \"Zitat\" caf\x1bR\x01{\x1bR\x00"s},
      // The address keeps its @ in the USA set, switched to for it alone.
      {"info@m\u00FCller-s\u00F6hne.de", CharacterTable::Germany, "info\x1bR\x00@\x1bR\x02m}ller-s|hne.de"s},
      // One switch for a run: [x] in USA, not [ and ] apart.
      {"[x] {y}", CharacterTable::Germany, "\x1bR\x00[x] {y}\x1bR\x02"s},
      {"mail@example.com [1]", CharacterTable::Pc437, "mail@example.com [1]"},
      // Danish letters under code page 437: Æ and Å are its own, Ø and ø
      // Denmark I's, one switch for both.
      {"\u00C6\u00D8\u00C5 \u00F8", CharacterTable::Pc437, "\x92\x1bR\x04\\\x8F |\x1bR\x00"s},
      {"S\u00F8ren \u00A7 5 \u00A4", CharacterTable::Ascii, "S\x1bR\x04|ren \x1bR\x01] 5 \x1bR\x05$\x1bR\x00"s},
      {"\u00BFQu\u00E9? \u00A1A\u00F1o!", CharacterTable::SpainII, "]Qu^? [A|o!"},
      // Sets 9 to 12 only as the table itself.
      {"\u00FC", CharacterTable::Norway, "~"},
      {"\u00DC", CharacterTable::Usa, "\x1bR\x02]\x1bR\x00"s},
      // Composed before it is encoded.
      {"e\u0301t\u00E9 A\u0308", CharacterTable::Pc437, "\x82t\x82 \x8E"},
      {"e\u0301", CharacterTable::France, "{"},
      // The fallbacks.
      {"Zu\u00ADcker\u200B\uFEFF a\u2003b\u2009c", CharacterTable::Pc437, "Zucker a b c"},
      {"\u2022 \u00A9 \u00AE \u2122 \u00BD \u2153", CharacterTable::Pc437, "* (C) (R) TM \xAB 1/3"},
      {"\u2022 \u00A9 \u00AE \u2122 \u00BD \u2153", CharacterTable::Ascii, "* (C) (R) TM 1/2 1/3"},
      {"\u2588 \u263A \u4E2D", CharacterTable::Germany, "? ? ?"},
  };
  // clang-format on
  for (const Case& c : cases) {
    EXPECT_EQ(Printed(c.text, {c.table}), c.bytes) << c.text << " under " << Name(c.table);
    ExpectPrintsAsWritten(c.text, c.table);
  }
}

// Every character from the space to U+2200 and the signs of the fallback
// table, under every table: printed as itself where the printer holds it,
// else as its form or '?', never as another character.
TEST(StreamEncoder, EveryCharacterPrintsAsItselfOrItsFormUnderEveryTable) {
  std::string text;
  for (char32_t cp = 0x20; cp < 0x2200; ++cp) {
    if (cp == 0x7F || (cp >= 0x80 && cp < 0xA0)) continue;
    platform::AppendUtf8(text, cp);
    platform::AppendUtf8(text, U' ');
  }
  for (const char32_t cp : {U'\u2122', U'\uFEFF'}) platform::AppendUtf8(text, cp);
  for (const CharacterTable table : EveryTable()) ExpectPrintsAsWritten(text, table);
}

// The fallback table row by row: a row's character prints as its form only
// where no set of the printer holds it.
TEST(StreamEncoder, EachFallbackRowUnderEachTable) {
  int rows = 0;
  for (char32_t cp = 0xA0; cp < 0x10000; ++cp) {
    const auto form = printer::FallbackForm(cp);
    if (!form) continue;
    ++rows;
    std::string text;
    platform::AppendUtf8(text, cp);
    for (const CharacterTable table : EveryTable()) {
      const auto printed = PrintedBy(printer::TableSelection({table}) + Printed(text, {table}), table);
      if (printed_text::PrinterHolds(cp, table)) {
        EXPECT_TRUE(printed.text == std::u32string(1, cp)) << "U+" << std::hex << int(cp) << " " << Name(table);
      } else {
        EXPECT_TRUE(printed.text == std::u32string(form->begin(), form->end()))
            << "U+" << std::hex << int(cp) << " " << Name(table);
      }
    }
  }
  // Letters that are only a letter and marks are no rows of it.
  EXPECT_GT(rows, 80);
}

// DOS letters holding printer commands: every command, its parameters and
// its data reach the printer byte for byte under every table, with no
// switch of set inside them.
TEST(StreamEncoder, CommandsGoByteForByteUnderEveryTable) {
  const std::string commands[] = {
      "\x1b!@Styled\x1b!\x00 plain"s,
      "\x1b\x33$ spacing \x1b\x41\x0c"s,
      "\x1bK\x04\x00\x40\x7e\xc4\x5b after"s,
      "\x1bL\x03\x00\xdb\x5c\x7b and"s,
      "\x1bY\x02\x00\xc4\xdb and \x1bZ\x02\x00\x23\x24"s,
      "\x1b*\x05\x03\x00\x40\xa5\x7d star"s,
      "\x1b^\x00\x02\x00\xff\x80\x5b\x00 nine"s,
      "\x1b\x43\x00\x0b\x1b\x43\x42 forms"s,
      "\x1b\x44\x08\x10\x18\x00tabs\tone\ttwo"s,
      "\x1b\x42\x02\x04\x00 and \x1b\x62\x01\x05\x00"s,
      "\x1b&\x00\x40\x40\x8b\x7e\x40\x5b\x23\x24\x7b\x7c\x7d\x7e\xc4\xdb user"s,
      "\x1b\x24\x40\x00@\x1b\\\x5b\x00["s,
      // A code the printer does not know: the byte after ESC is kept, the
      // text goes on.
      "\x1b{x{ and \x1b\x81"s,
      // Ended inside a command, right after a character of another set:
      // the set is put back before the command, not into its parameters.
      "@\x1b"s,
      "@[\x1b\x33"s,
      "\x87\x1b"s,
      "\x82\x1bK\x05\x00ab"s,
  };
  for (const std::string& dos : commands) {
    const std::string text = platform::Cp437ToText(dos);
    for (const CharacterTable table : EveryTable()) ExpectPrintsAsWritten(text, table);
    EXPECT_EQ(Printed(text, {}), dos);
  }
}

// No command begins with a character beyond ASCII: ESC and a character that
// has no byte go together, never as a stand-in that is a command itself (ESC
// "?" would take "AB" as its parameters). One with a byte is the command it
// always was.
TEST(StreamEncoder, AnEscBeforeACharacterWithoutAByteGoesWithIt) {
  for (const CharacterTable table : EveryTable()) {
    EXPECT_EQ(Printed("\x1b\xC3\x98"
                      "AB",
                      {table}),
              "AB")
        << Name(table);
    EXPECT_EQ(Printed("x\x1b\xE2\x82\xAC\x1b"
                      "E",
                      {table}),
              "x\x1b"
              "E")
        << Name(table);
  }
  EXPECT_EQ(Printed("\x1b\xC3\xA9"
                    "AB",
                    {}),
            "\x1b\x82"
            "AB");
}

TEST(StreamEncoder, DosTextPrintsByteForByteOnTheDefaultTable) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  EXPECT_EQ(Printed(platform::Cp437ToText(all), {}), all);
}

TEST(StreamEncoder, TheSelectionAndTheSetPutBack) {
  struct Case {
    TableChoice choice;
    std::string selection;
  };
  const Case cases[] = {
      {{CharacterTable::Pc437, false}, ""},
      {{CharacterTable::Ascii, false}, ""},
      {{CharacterTable::Pc437, true}, "\x1bR\x00"s},
      {{CharacterTable::Ascii, true}, "\x1bR\x00"s},
      {{CharacterTable::Germany, true}, "\x1bR\x02"s},
      {{CharacterTable::Usa, false}, "\x1bR\x00"s},
      {{CharacterTable::LatinAmerica, false}, "\x1bR\x0c"s},
  };
  for (const Case& c : cases) EXPECT_EQ(printer::TableSelection(c.choice), c.selection) << Name(c.choice.table);
  // A reset in the text forgets the set: the selection follows it.
  EXPECT_EQ(Printed("a\x1b@b@", {CharacterTable::Germany}),
            "a\x1b@\x1bR\x02"
            "b\x1bR\x00@\x1bR\x02"s);
  EXPECT_EQ(Printed("a\x1b@b", {}), "a\x1b@b");
  EXPECT_EQ(Printed("\u00E7\x1b", {CharacterTable::SpainII}), "\x1bR\x01\\\x1bR\x0b\x1b"s);
  EXPECT_EQ(Printed("a\x1b@b", {CharacterTable::Pc437, true}),
            "a\x1b@\x1bR\x00"
            "b"s);
}

// A merge file in code page 437 is text read again: no set is switched in
// it, and commands still go byte for byte.
TEST(StreamEncoder, ACodePage437FileSwitchesNoSet) {
  std::string out;
  printer::AppendAsCodePage437(out, "\u00D8 @ \u00E9\u0301 \x1bK\x01\x00\xC3\x84 \u00C4 \u01FF"s);
  // An acute on e with acute composes with nothing and is left out; o with
  // stroke and acute is o with stroke, which code page 437 lacks.
  EXPECT_EQ(out, "O @ \x82 \x1bK\x01\x00\x8E \x8E o"s);
}

}  // namespace
