// The cleaning, capitals and c/o test of address lines, wherever in a line
// of whatever length the bytes that matter stand.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "quodmerge/merge_text.h"

namespace quodmerge {
namespace {

// Strips only the space character, since the cases below already state what other bytes turn into.
// The result is a view into the argument, so a caller passing a temporary must copy it within the
// same expression, as the test below does.
std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// A byte sequence put into a line of letters at every place, in lines of
// every length up to three words: what the line holds after cleaning.
TEST(MergeText, WhatCleaningDoesWhereverItStands) {
  struct Case {
    const char* what;
    std::string_view bytes;
    std::string_view becomes;
  };
  // C2 85 and C2 A0 share a lead byte, as do EF BB BF and EF BC A1, yet one of each pair is
  // cleaned and the other kept: the lead byte alone cannot decide.
  const Case cases[] = {
      {"a control byte", "\x01", " "},
      {"a tab", "\t", " "},
      {"DEL", "\x7F", " "},
      {"a C1 control (NEL)", "\xC2\x85", " "},
      {"a byte-order mark", "\xEF\xBB\xBF", ""},
      {"a letter with a two-byte sequence", "\xC3\xBC", "\xC3\xBC"},
      {"a no-break space, lead byte C2", "\xC2\xA0", "\xC2\xA0"},
      {"a fullwidth letter, lead byte EF", "\xEF\xBC\xA1", "\xEF\xBC\xA1"},
  };
  for (const Case& c : cases) {
    // The length counts the letters alone; 24 is three words of eight bytes.
    for (std::size_t length = 0; length <= 24; ++length) {
      for (std::size_t at = 0; at <= length; ++at) {
        const std::string left(at, 'a'), right(length - at, 'b');
        const std::string line = left + std::string(c.bytes) + right;
        // With three letters, a control byte at 1 gives "a bb", but at 0 the blank it becomes is
        // trimmed and "bbb" is left.
        const std::string expected(Trimmed(left + std::string(c.becomes) + right));
        EXPECT_EQ(CleanLine(line), expected) << c.what << " at " << at << " of " << length;
        EXPECT_EQ(HasText(line), !expected.empty()) << c.what << " at " << at << " of " << length;
        std::string inPlace = line;
        CleanInPlace(inPlace);
        EXPECT_EQ(inPlace, expected) << c.what << " at " << at << " of " << length;
      }
    }
  }
}

TEST(MergeText, BlanksAndWhatCleansToBlanksAreNoText) {
  // Hex escapes stand for single bytes here; the last line mixes two-byte controls, tabs and a run
  // of blanks, 15 bytes in all.
  for (const std::string_view line : {"", "   ", "\t\x01\x7F", " \xEF\xBB\xBF ", "\xC2\x85\xC2\x85 \t        \x1F"}) {
    EXPECT_EQ(CleanLine(line), "") << line;
    EXPECT_FALSE(HasText(line)) << line;
  }
}

TEST(MergeText, CapitalsOfRunsOfAsciiBesideOtherLetters) {
  struct Case {
    std::string_view text, upper, lower;
  };
  // The bytes `, {, @ and [ stand right beside the ranges a-z and A-Z, so a range one too wide
  // shows. ß grows to SS in capitals.
  const Case cases[] = {
      {"straße 5 köln", "STRASSE 5 KÖLN", "straße 5 köln"},
      {"`az{ @AZ[", "`AZ{ @AZ[", "`az{ @az["},
      {"éa", "ÉA", "éa"},
      {"Österreich", "ÖSTERREICH", "österreich"},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UpperCase(c.text), c.upper) << c.text;
    EXPECT_EQ(LowerCase(c.text), c.lower) << c.text;
    // The lower-case x must survive, as only the appended text is raised.
    std::string appended = "x";
    AppendUpperCase(appended, c.text);
    EXPECT_EQ(appended, "x" + std::string(c.upper)) << c.text;
  }
}

TEST(MergeText, ACareOfLineAsItReadsWhenCleaned) {
  struct Case {
    std::string_view line;
    bool careOf;
  };
  // A control byte counts as the blank it becomes: harmless before c/o, but it splits c/ from o.
  // The literals are broken after an escape because a following c would be read as a hex digit.
  const Case cases[] = {
      {"c/o Familie Brandt", true},
      {"  C/O Brandt  ", true},
      {"c/O x", true},
      {"c/o", false},
      {"  c/o  ", false},
      {"c/o\x01", false},
      {"\x01"
       "c/o Brandt",
       true},
      {"\xEF\xBB\xBF"
       "c/o Brandt",
       true},
      {"c/\x01o Brandt", false},
      {"cxo Brandt", false},
      {"Hauptstraße 5", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsCareOf(c.line), c.careOf) << c.line;
}

// Sequences beyond ASCII between ASCII bytes, each whole or not.
TEST(MergeText, Utf8WhereverItLeavesAscii) {
  struct Case {
    std::string_view bytes;
    bool utf8;
  };
  // Among the bad ones are a lone lead byte, stray continuation bytes, an overlong form (C0 AF), a
  // surrogate (ED A0 80) and a sequence cut off at the end.
  const Case cases[] = {
      {"", true},
      {"plain ascii, longer than a word", true},
      {"\xE2\x82\xAC 5 a \xC3\xBC b \xF0\x9F\x98\x80", true},
      {"K\xC3\xB6ln", true},
      {"\xC3", false},
      {"\xC3"
       "a\xBC",
       false},
      {"abcdefghij\xBC", false},
      {"\xC3\xBC\xBC", false},
      {"\xC0\xAF", false},
      {"\xED\xA0\x80", false},
      {"abcdefgh\xC3\xBC"
       "abcdefgh\xE2\x82",
       false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsUtf8(c.bytes), c.utf8) << ::testing::PrintToString(std::string(c.bytes));
}

}  // namespace
}  // namespace quodmerge
