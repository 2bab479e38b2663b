// CSV, TSV and vCard inputs against the merge files they make.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quodmerge/csv_reader.h"
#include "quodmerge/input_lines.h"
#include "quodmerge/merge_file.h"
#include "quodmerge/merge_records.h"
#include "quodmerge/merge_text.h"
#include "quodmerge/vcard_reader.h"
#include "support/test_support.h"

namespace quodmerge {
namespace {

// The merge file of one input, and the messages of its run.
struct Converted {
  // False when the reader gave up on the input; text then holds the records handed over before
  // that.
  bool read = false;
  std::string text;
  std::vector<std::string> messages;
};

Converted Convert(const std::string& input, const MergeOptions& options, bool tabSeparated = false) {
  Converted result;
  // The messages are collected instead of printed. The number of lines goes along because some
  // messages name it.
  RunMessages messages([&result](const std::string& text) { result.messages.push_back(text); }, options.lines);
  std::vector<CutLine> cut;
  // The callback runs once for a record while the input is being read, and appends that record's
  // lines to the text. What is noted in cut is not looked at here.
  result.read = ReadRecordsFromText(input, "in", tabSeparated, options, messages, [&](const MergeRecord& record) {
    AppendMergeLines(record.lines, options, result.text, cut);
  });
  // Finish adds the summaries, such as the count of addresses left out. After a failed read it is
  // not called, so the error stays the last message and the tests can look for it at the end.
  if (result.read) messages.Finish();
  return result;
}

// Each text followed by CR LF.
std::string Lines(const std::vector<std::string>& lines) {
  // An empty string becomes a blank line, so the padding of a short address has to be written out
  // as "" in the expected lists.
  std::string out;
  for (const std::string& line : lines) out += line + "\r\n";
  return out;
}

MergeOptions Shape(int lines, bool join = false) {
  MergeOptions options;
  // Rows without a postal part are kept, so that tests about parsing can use rows such as a name
  // alone. The tests of leaving out switch this off again.
  options.keepEmpty = true;
  options.lines = lines;
  options.join = join;
  return options;
}

TEST(MergeCsv, RowsBecomeAddressesOfMailLinesLines) {
  struct Case {
    const char* what;
    std::string csv;
    std::vector<std::string> expected;
  };
  // Addresses take three lines here, so the expected lists come in threes. A row of nothing but
  // commas gives no address at all, not three blank lines. A field with a line break gives two
  // lines. Some literals are cut in two because a hex escape takes in any hex digits that follow,
  // and the A of Ann and the E of Elm are such digits.
  const Case cases[] = {
      {"quoted comma", "\"Doe, Jane\",1 Main St,Springfield\r\n", {"Doe, Jane", "1 Main St", "Springfield"}},
      {"doubled quotes", "\"The \"\"Best\"\" Shop\",2 High St,Bath", {"The \"Best\" Shop", "2 High St", "Bath"}},
      {"semicolons found in the first line",
       "Ann Lee;1 Elm St;Leeds\nBob Roe;2 Oak Rd;York\n",
       {"Ann Lee", "1 Elm St", "Leeds", "Bob Roe", "2 Oak Rd", "York"}},
      {"a semicolon inside quotes does not count", "\"a;b;c\",d\n", {"a;b;c", "d", ""}},
      {"tabs", "Ann Lee\t1 Elm St\tLeeds\n", {"Ann Lee", "1 Elm St", "Leeds"}},
      {"line break inside a field", "Ann Lee,\"Flat 2\r\n1 Elm St\"\r\n", {"Ann Lee", "Flat 2", "1 Elm St"}},
      {"empty fields close up", "Ann Lee,,Leeds\n,,\nBob Roe\n", {"Ann Lee", "Leeds", "", "Bob Roe", "", ""}},
      {"blanks around a field go", "  Ann Lee  ,\" 1 Elm St \"\n", {"Ann Lee", "1 Elm St", ""}},
      // clang-format off
      {"a byte-order mark", "\xEF\xBB\xBF" "Ann Lee,Leeds\n", {"Ann Lee", "Leeds", ""}},
      {"control characters are blanks", "Ann\x1aLee,1\x1b" "Elm\n", {"Ann Lee", "1 Elm", ""}},
      // clang-format on
      {"a quote inside an unquoted field", "5\" Disk Co,Leeds\n", {"5\" Disk Co", "Leeds", ""}},
      {"UTF-8 kept", "Jürgen Groß,Köln\n", {"Jürgen Groß", "Köln", ""}},
  };
  for (const Case& c : cases) {
    const Converted got = Convert(c.csv, Shape(3));
    EXPECT_TRUE(got.read && got.messages.empty()) << c.what;
    EXPECT_EQ(got.text, Lines(c.expected)) << c.what;
  }
}

TEST(MergeCsv, TooManyLinesAreNamedUnlessJoined) {
  // Row 1 has four fields and row 3 two, the second of them three lines long, so both need four
  // lines where three are allowed. Row 2 fits.
  const std::string csv = "Ann Lee,Flat 2,1 Elm St,Leeds\nBob Roe,York\nCy Dunn,\"A\nB\nC\"\n";
  // Lines of no known part cannot be fitted: left out, the rest kept.
  const Converted leftOut = Convert(csv, Shape(3));
  // An address left out leaves no blank lines behind, so the file still goes in steps of three.
  EXPECT_EQ(leftOut.text, Lines({"Bob Roe", "York", ""}));
  // Without strict the rows are gathered into one summary, which appears only when Finish is
  // called; with strict each row gets a message of its own.
  EXPECT_EQ(leftOut.messages, std::vector<std::string>{"2 addresses of more than 3 lines however joined left out "
                                                       "(--join joins the rest onto the last line, --strict refuses "
                                                       "the run): in: row 1, in: row 3"});
  MergeOptions strict = Shape(3);
  strict.strict = true;
  const Converted refused = Convert(csv, strict);
  EXPECT_EQ(refused.messages,
            (std::vector<std::string>{"in: row 1: 4 lines, more than 3 (--join puts the rest onto the last line)",
                                      "in: row 3: 4 lines, more than 3 (--join puts the rest onto the last line)"}));
  // Joining puts line four onto line three after a comma and a blank, as in "1 Elm St, Leeds" and
  // "B, C", and then there is nothing to report.
  const Converted joined = Convert(csv, Shape(3, true));
  EXPECT_TRUE(joined.messages.empty());
  EXPECT_EQ(joined.text,
            Lines({"Ann Lee", "Flat 2", "1 Elm St, Leeds", "Bob Roe", "York", "", "Cy Dunn", "A", "B, C"}));
}

// A phone's business card: two street lines and an organisation beside
// the name, the country abroad; fitted into five lines, the name, the
// postcode's line and the country kept whole.
TEST(MergeVcard, ABusinessCardIsFittedIntoItsLines) {
  // The card makes six lines: the name, the organisation with its unit, the street, the suite, the
  // town and the country. The backslash keeps the comma inside ABC, Inc., while the semicolon
  // parts off the division. TITLE gives no line.
  const std::string card =
      "BEGIN:VCARD\nVERSION:3.0\nFN:John Doe\nORG:ABC\\, Inc.;North American Division\nTITLE:Manager\n"
      "ADR;TYPE=WORK:;Suite 200;123 Main Street;Anytown;CA;91921-1234;U.S.A.\nEND:VCARD\n";
  MergeOptions options = Shape(5);
  // With Germany as home the United States are abroad, so the country line is written, and in
  // German.
  options.home = "DE";
  const Converted got = Convert(card, options);
  EXPECT_EQ(got.text, Lines({"John Doe", "ABC, Inc., North American Division", "123 Main Street, Suite 200",
                             "ANYTOWN, CA 91921-1234", "VEREINIGTE STAATEN"}));
  EXPECT_EQ(got.messages, std::vector<std::string>{"in: card 1: 6 lines fitted into 5, joining the street lines"});
  // Joining the street lines saves one line and brings six to five. Four lines need a second join,
  // which puts the organisation behind the name.
  options.lines = 4;
  EXPECT_EQ(Convert(card, options).text,
            Lines({"John Doe, ABC, Inc., North American Division", "123 Main Street, Suite 200",
                   "ANYTOWN, CA 91921-1234", "VEREINIGTE STAATEN"}));
}

TEST(MergeCsv, HeaderAndTemplates) {
  MergeOptions options = Shape(3);
  // The first row supplies the names that the templates use and is not itself an address.
  options.header = HeaderRow::kGiven;
  options.templates = {"{Name}", "{Street}", "{City}, {State} {Zip}", "{Country}"};
  const std::string csv =
      "Name,Street,City,State,Zip,Country\nAnn Lee,1 Elm St,Salem,OR,97301,\n"
      "Bob Roe,,,,,\n";
  const Converted got = Convert(csv, options);
  EXPECT_TRUE(got.messages.empty());
  // Bob's third template line keeps its literal text only when a field has
  // a value: it has none, so it is dropped.
  EXPECT_EQ(got.text, Lines({"Ann Lee", "1 Elm St", "Salem, OR 97301", "Bob Roe", "", ""}));

  // Now the first row is data and fields go by position, counted from 1, so "{2} {1}" turns
  // Lee,Ann into Ann Lee.
  options.header = HeaderRow::kNone;
  options.templates = {"{2} {1}"};
  EXPECT_EQ(Convert("Lee,Ann\n", options).text, Lines({"Ann Lee", "", ""}));

  options.templates = {"{Town}"};
  options.header = HeaderRow::kGiven;
  const Converted unknown = Convert(csv, options);
  // A name that the input lacks fails the whole read, where a field that is merely empty, such as
  // Ann's country, only drops its line.
  EXPECT_FALSE(unknown.read);
  // The names on offer are the header's as it writes them, followed by the general ones in lower
  // case, so {Name} and {name} both appear.
  EXPECT_EQ(unknown.messages.at(0),
            "in: the template \"{Town}\" names {Town}, which the input does not have; it has {Name}, {Street}, "
            "{City}, {State}, {Zip}, {Country}, {name}, {prefix}, {given}, {family}, {suffix}, {org}, {street}, "
            "{locality}, {region}, {code}, {country}");
}

TEST(MergeCsv, AQuoteLeftOpenIsAnErrorOnItsLine) {
  const Converted got = Convert("Ann Lee,Leeds\nBob Roe,\"York\nand more\n", Shape(3));
  EXPECT_FALSE(got.read);
  EXPECT_EQ(got.messages,
            std::vector<std::string>{"in: line 2: a quoted field is not closed before the end of the file"});
}

TEST(MergeText, EncodingsInAndOut) {
  MergeOptions latin1 = Shape(2);
  // The bytes FC and F6 are ü and ö in Latin-1. As the encoding is named, no notice about it is
  // given.
  latin1.inputEncoding = "ISO-8859-1";
  EXPECT_EQ(Convert("M\xfcller,K\xf6ln\n", latin1).text, Lines({"Müller", "Köln"}));
  // In a file that is UTF-8 where it first leaves ASCII, a value that is
  // not UTF-8 costs that value, not the file.
  const Converted notUtf8 = Convert("Zo\xc3\xab,Leeds\nM\xfcller,K\xf6ln,Bath\n", Shape(2));
  EXPECT_TRUE(notUtf8.read);
  // Both broken values of row 2 are dropped and the rest closes up, so Bath moves to the first
  // line of its address.
  EXPECT_EQ(notUtf8.text, Lines({"Zoë", "Leeds", "Bath", ""}));
  EXPECT_EQ(notUtf8.messages,
            (std::vector<std::string>{
                "in: row 2: line 2: field 1 is not UTF-8 (--input-encoding names the file's encoding); left out",
                "in: row 2: line 2: field 2 is not UTF-8 (--input-encoding names the file's encoding); left out"}));
  // Code page 437 where it has the letter, an ASCII form where not.
  MergeOptions cp437 = Shape(2);
  // The option changes the output. Code page 437 has ü as 81 and ß as E1. It lacks Š, the dash, €,
  // the curly quotes and Ø, which become S, -, EUR, plain quotes and O, so a line can grow longer.
  cp437.cp437 = true;
  // clang-format off
  EXPECT_EQ(Convert("Müller Straße,Škoda – 5 € “Ø”\n", cp437).text,
            Lines({"M\x81ller Stra\xe1" "e", "Skoda - 5 EUR \"O\""}));
  // clang-format on
}

// Without --input-encoding, the first sequence that is not ASCII decides
// how the whole input is read; a byte-order mark of UTF-16 says UTF-16.
TEST(MergeText, TheEncodingIsFoundAtTheFirstSequenceBeyondAscii) {
  const std::string notice =
      " is not UTF-8: the input is read as Windows-1252 (--input-encoding CP437 or CP850 reads a DOS export)";
  // One byte less than 64 KiB, so a two-byte character placed after it has its first byte at the
  // end of one read and its second at the start of the next.
  const std::string block(65535, 'a');  // the input is read 64 KiB at a time
  const auto utf16 = [](const std::u16string& text, bool big) {
    std::string bytes = big ? "\xFE\xFF" : "\xFF\xFE";
    for (const char16_t c : text) {
      const char high = static_cast<char>(c >> 8), low = static_cast<char>(c & 0xFF);
      // The braces build a string of exactly two bytes. That keeps the zero high byte of an ASCII
      // letter, at which a C string would end.
      bytes += big ? std::string{high, low} : std::string{low, high};
    }
    return bytes;
  };
  struct Case {
    const char* what;
    std::string input;
    // Empty leaves the encoding to be found from the bytes; otherwise it is the name given with
    // --input-encoding.
    std::string encoding;
    std::vector<std::string> lines;
    std::vector<std::string> messages;
  };
  // The bytes of the DOS export appear twice. Read as Windows-1252, 94 becomes a closing quote and
  // 81 has no meaning, which costs field 1; named as CP437 they are ö and ü. Where ü or ë comes
  // first as proper UTF-8, a later FF or FC costs only its value. Where C3 is followed by x or by
  // the end of the input, the whole input is read as Windows-1252 and C3 becomes Ã.
  const Case cases[] = {
      {"Windows-1252 as Outlook writes it",
       "Ann,Leeds\nJ\xfcrgen \x80 Gro\xdf,K\xf6ln \x84\x93\n",
       "",
       {"Ann", "Leeds", "Jürgen € Groß", "Köln „“"},
       {"in: line 2" + notice}},
      {"a DOS export: the notice, and a byte Windows-1252 lacks costs its value",
       "Ann,Leeds\nM\x81ller,K\x94ln\n",
       "",
       {"Ann", "Leeds", "K”ln", ""},
       {"in: line 2" + notice, "in: row 2: line 2: field 1 holds a byte that Windows-1252 does not assign; left out"}},
      {"the DOS export as it is named",
       "Ann,Leeds\nM\x81ller,K\x94ln\n",
       "CP437",
       {"Ann", "Leeds", "Müller", "Köln"},
       {}},
      {"UTF-16 little-endian, as Excel's Unicode text",
       utf16(u"M\u00fcller\tK\u00f6ln\r\nZo\u00eb\tLeeds\r\n", false),
       "",
       {"Müller", "Köln", "Zoë", "Leeds"},
       {}},
      {"UTF-16 big-endian", utf16(u"\u00c5sa\t\u20ac5\n", true), "", {"Åsa", "€5"}, {}},
      {"a UTF-8 sequence that two reads split",
       block + "\xc3\xbc\n\xff,b\n",
       "",
       {block + "ü", "", "b", ""},
       {"in: row 2: line 2: field 1 is not UTF-8 (--input-encoding names the file's encoding); left out"}},
      {"a quoted value that leaves UTF-8 on the first of its lines",
       "Zo\xc3\xab,Leeds\n\"M\xfcller\nFlat 2\",Bath\n",
       "",
       {"Zoë", "Leeds", "Bath", ""},
       {"in: row 2: line 2: field 1 is not UTF-8 (--input-encoding names the file's encoding); left out"}},
      {"a sequence two reads split that is none",
       block + "\xc3x\nb\n",
       "",
       {block + "Ãx", "", "b", ""},
       {"in: line 1" + notice}},
      {"cut off at the end", "Ann,Leeds\n\xc3", "", {"Ann", "Leeds", "Ã", ""}, {"in: line 2" + notice}},
  };
  for (const Case& c : cases) {
    MergeOptions options = Shape(2);
    options.inputEncoding = c.encoding;
    const Converted got = Convert(c.input, options);
    EXPECT_TRUE(got.read) << c.what;
    EXPECT_EQ(got.text, Lines(c.lines)) << c.what;
    // The order counts too: the notice about the encoding comes before the values that are lost
    // because of it.
    EXPECT_EQ(got.messages, c.messages) << c.what;
  }
}

TEST(MergeText, ACharacterSplitBetweenReadsConvertsWhole) {
  MergeOptions named = Shape(2);
  // Naming the encoding switches off the finding of it, so a fallback to Windows-1252 cannot hide
  // a decoding error here.
  named.inputEncoding = "UTF-8";
  // The input is read 64 KiB at a time: the ü's two bytes fall either side.
  const std::string first(65533, 'a');
  const Converted split = Convert(first + ",b\n\xc3\xbc,Leeds\n", named);
  EXPECT_TRUE(split.read);
  EXPECT_EQ(split.messages, std::vector<std::string>{});
  EXPECT_EQ(split.text, Lines({first, "b", "ü", "Leeds"}));
  // The same bytes without a named encoding are read as Windows-1252 and end in Ã, as the test
  // above shows. With UTF-8 named there is no such way out, and the read fails.
  const Converted cut = Convert("Ann,Leeds\n\xc3", named);
  EXPECT_FALSE(cut.read);
  EXPECT_EQ(cut.messages.back(), "in: row 2: line 2: a character is cut off at the end");
}

TEST(MergeVcard, EveryVersionInPostalOrder) {
  struct Case {
    const char* what;
    std::string cards;
    // The TYPE to look for; empty takes the preferred address of the card.
    std::string addressType;
    std::vector<std::string> expected;
  };
  // The lines follow the country: the postcode before the town in Germany, town, region and
  // postcode on one line in the United States, and in Britain the postcode on its own line without
  // the region. In the 3.0 card the home address wins although the other is marked pref, because
  // it was asked for. The END:VCARD inside AGENT closes only the inner card, so the outer one goes
  // on to its ADR.
  const Case cases[] = {
      {"2.1: quoted-printable Latin-1 with a soft break, bare types",
       "BEGIN:VCARD\r\nVERSION:2.1\r\nN:M=FCller;J=FCrgen\r\n"
       "FN;CHARSET=ISO-8859-1;ENCODING=QUOTED-PRINTABLE:J=FCrgen M=\r\n=FCller\r\n"
       "ADR;HOME:;;1 Elm St;Leeds;;LS1 4AP;UK\r\n"
       "ADR;WORK;PREF;CHARSET=ISO-8859-1;ENCODING=QUOTED-PRINTABLE:;;Hauptstra=DFe 5;K=F6ln;;50667;Germany\r\n"
       "END:VCARD\r\n",
       "",
       {"Jürgen Müller", "Hauptstraße 5", "50667 Köln", "GERMANY", "", "", ""}},
      {"3.0: folding, escapes, the home address asked for",
       "BEGIN:VCARD\nVERSION:3.0\nFN:Ann Lee\nORG:Lee\\, Roe & Co;Sales\n"
       "ADR;TYPE=work,pref:;;2 Mill Ln;York;;YO1 7HH;\n"
       "ADR;TYPE=home:;Flat 3;12 Long Str\n eet\\nBack Entrance;Salem;OR;97301;USA\nEND:VCARD\n",
       "home",
       {"Ann Lee", "Lee, Roe & Co, Sales", "12 Long Street", "Back Entrance", "Flat 3", "SALEM, OR 97301",
        "UNITED STATES"}},
      {"4.0: PREF=1, a name made of N, an item group",
       "BEGIN:VCARD\r\nVERSION:4.0\r\nN:Roe;Bob;J.;Dr.;PhD\r\n"
       "item1.ADR;TYPE=home:;;9 Oak Rd;Bath;;BA1 1AA;UK\r\n"
       "ADR;TYPE=work;PREF=1:;;\"Quay\" 4;Hull;East Riding;HU1;UK\r\nEND:VCARD\r\n",
       "",
       {"Dr. Bob J. Roe PhD", "\"Quay\" 4", "HULL", "HU1", "UNITED KINGDOM", "", ""}},
      {"a photo and an agent's card are passed over",
       "BEGIN:VCARD\nVERSION:2.1\nFN:Cy Dunn\nPHOTO;ENCODING=BASE64;TYPE=JPEG:/9j/4AAQ\n AAAA\n\n"
       "AGENT:\nBEGIN:VCARD\nFN:Someone Else\nEND:VCARD\nADR:;;1 Pier;Deal;;;\nEND:VCARD\n",
       "",
       {"Cy Dunn", "1 Pier", "Deal", "", "", "", ""}},
  };
  for (const Case& c : cases) {
    // Seven lines an address, more than the envelope takes, to see all.
    MergeOptions options = Shape(7);
    // The type asked for is set anew for each case, since it decides which of several ADR lines is
    // used.
    options.addressType = c.addressType;
    const Converted got = Convert(c.cards, options);
    EXPECT_TRUE(got.read && got.messages.empty()) << c.what << ": " << ::testing::PrintToString(got.messages);
    EXPECT_EQ(got.text, Lines(c.expected)) << c.what;
  }
}

TEST(MergeVcard, SeveralCardsTemplatesAndErrors) {
  const std::string cards =
      "BEGIN:VCARD\nVERSION:3.0\nFN:Ann Lee\nADR:;;1 Elm St;Leeds;;LS1;\nEND:VCARD\n"
      "BEGIN:VCARD\nVERSION:3.0\nFN:Bob Roe\nORG:Roe Ltd\nADR:;;;York;;;\nEND:VCARD\n";
  MergeOptions options = Shape(2);
  // The templates name neither the organisation nor the street, so both cards fit into two lines.
  // Bob has no postcode, and the blank between the two names goes with it.
  options.templates = {"{fn}", "{code} {locality}"};
  EXPECT_EQ(Convert(cards, options).text, Lines({"Ann Lee", "LS1 Leeds", "Bob Roe", "York"}));

  MergeOptions strict = Shape(2);
  // Without templates Ann's card gives name, street and town, and Bob's gives name, organisation
  // and town: three lines each, one more than allowed.
  strict.strict = true;
  const Converted tooMany = Convert(cards, strict);
  EXPECT_EQ(tooMany.messages,
            (std::vector<std::string>{"in: card 1: 3 lines, more than 2 (--join puts the rest onto the last line)",
                                      "in: card 2: 3 lines, more than 2 (--join puts the rest onto the last line)"}));

  const Converted unended = Convert(cards + "BEGIN:VCARD\nFN:Cy Dunn\n", Shape(5));
  EXPECT_FALSE(unended.read);
  EXPECT_EQ(unended.messages, std::vector<std::string>{"in: line 12: the card begun here has no END:VCARD"});
}

TEST(MergeVcard, EachVersionFoldsAndEscapesItsOwnWay) {
  struct Case {
    const char* what;
    std::string version;
    std::string properties;
    std::vector<std::string> expected;
  };
  // In 2.1 only the line break of a fold goes, so the blank before Hamilton stays. In 3.0 one
  // blank goes as well: Alexan and der close up, and of the two blanks before St one remains. A
  // backslash with n or N breaks the line in 3.0 only, which turns Dept\North into Dept and orth.
  const Case cases[] = {
      {"2.1 keeps the blank that begins a folded line",
       "2.1",
       "FN:Alexander\r\n Hamilton\r\nADR:;;1600 Pennsylvania\r\n Avenue NW;Washington;DC;20500;\r\n",
       {"Alexander Hamilton", "1600 Pennsylvania Avenue NW", "Washington, DC 20500"}},
      {"3.0 drops it",
       "3.0",
       "FN:Alexan\r\n der\r\nADR:;;1 Elm\r\n  St;Leeds;;;\r\n",
       {"Alexander", "1 Elm St", "Leeds"}},
      {"2.1 unescapes only the semicolon",
       "2.1",
       "FN:Dept\\North\r\nORG:Roe\\; Sons\\, Ltd\r\nADR:;;1 A\\nB;Leeds;;;\r\n",
       {"Dept\\North", "Roe; Sons\\, Ltd", "1 A\\nB", "Leeds"}},
      {"3.0 knows them all",
       "3.0",
       "FN:Dept\\North\r\nORG:Roe\\; Sons\\, Ltd\r\nADR:;;1 A\\nB;Leeds;;;\r\n",
       {"Dept", "orth", "Roe; Sons, Ltd", "1 A", "B", "Leeds"}},
  };
  for (const Case& c : cases) {
    const std::string card = "BEGIN:VCARD\r\nVERSION:" + c.version + "\r\n" + c.properties + "END:VCARD\r\n";
    std::vector<std::string> expected = c.expected;
    // The cases list only the lines with text; resize adds empty strings up to the seven lines of
    // an address.
    expected.resize(7);
    EXPECT_EQ(Convert(card, Shape(7)).text, Lines(expected)) << c.what;
  }
}

// TYPE=pref ranks level with PREF=1, so between those two the earlier one wins, while it beats
// PREF=3. Any rank, even 50, beats none. A type asked for narrows the choice first: the work
// address with PREF=1 loses to the home address with PREF=2.
TEST(MergeVcard, ThePreferredAddressIsTheLowestPref) {
  struct Case {
    const char* what;
    std::string addresses;
    const char* type;
    const char* town;
  };
  const Case cases[] = {
      {"PREF=2 before PREF=1", "ADR;PREF=2:;;;York;;;\nADR;PREF=1:;;;Leeds;;;\n", "", "Leeds"},
      {"ranked before unranked", "ADR:;;;York;;;\nADR;PREF=50:;;;Leeds;;;\n", "", "Leeds"},
      {"TYPE=pref the most preferred", "ADR;PREF=1:;;;York;;;\nADR;TYPE=home,pref:;;;Leeds;;;\n", "", "York"},
      {"TYPE=pref over PREF=3", "ADR;PREF=3:;;;York;;;\nADR;TYPE=pref:;;;Leeds;;;\n", "", "Leeds"},
      {"none ranked: the first", "ADR:;;;York;;;\nADR:;;;Leeds;;;\n", "", "York"},
      {"the type first, then its rank",
       "ADR;TYPE=work;PREF=1:;;;York;;;\nADR;TYPE=home;PREF=9:;;;Bath;;;\nADR;TYPE=home;PREF=2:;;;Leeds;;;\n", "home",
       "Leeds"},
  };
  for (const Case& c : cases) {
    // The addresses hold only a town, so two lines take the name and the town that was chosen.
    MergeOptions options = Shape(2);
    options.addressType = c.type;
    const std::string card = "BEGIN:VCARD\nVERSION:4.0\nFN:Ann Lee\n" + c.addresses + "END:VCARD\n";
    EXPECT_EQ(Convert(card, options).text, Lines({"Ann Lee", c.town})) << c.what;
  }
}

TEST(MergeVcard, AValueThatDoesNotDecodeCostsThatValue) {
  // clang-format off
  const std::string cards =
      "BEGIN:VCARD\r\nVERSION:2.1\r\nFN:Ann Lee\r\n"
      "ORG;ENCODING=QUOTED-PRINTABLE:M=FCller GmbH\r\n"
      "NOTE;ENCODING=QUOTED-PRINTABLE:caf=E9\r\n"
      "NOTE:raw \xe9\r\n"
      "ADR;CHARSET=ISO-8859-1:;;Hauptstra\xdf" "e 5;K\xf6ln;;50667;\r\n"
      "END:VCARD\r\n";
  // clang-format on
  const Converted got = Convert(cards, Shape(4));
  EXPECT_TRUE(got.read);
  // ADR names its charset and is decoded, while ORG does not and loses its line. Without a country
  // the postcode follows the town, unlike the German address above.
  EXPECT_EQ(got.text, Lines({"Ann Lee", "Hauptstraße 5", "Köln 50667", ""}));
  EXPECT_EQ(got.messages, std::vector<std::string>{"in: card 1: line 4: the ORG value is not UTF-8 (a CHARSET "
                                                   "parameter or --input-encoding names the encoding); left out"});
}

TEST(MergeCsv, SpreadsheetCorners) {
  struct Case {
    const char* what;
    std::string csv;
    std::vector<std::string> expected;
  };
  // The sep= line is used up as a setting and gives no address. In the third case the quote after
  // Size 5 stands inside a field already begun, so it is plain text and the semicolons after it
  // still separate.
  const Case cases[] = {
      {"a sep= line names the separator", "sep=;\r\nAnn Lee;1 Elm St, Flat 2\r\n", {"Ann Lee", "1 Elm St, Flat 2"}},
      {"a sep= line where another separator counts more",
       "sep=,\nAnn Lee,1 Elm St; Flat 2\n",
       {"Ann Lee", "1 Elm St; Flat 2"}},
      {"a quote inside an unquoted field opens nothing",
       "Size 5\" disk;Ann Lee;Leeds\nx;\"a,b\";York\n",
       {"Size 5\" disk", "Ann Lee", "Leeds", "x", "a,b", "York"}},
      {"quoted fields hide their separators", "\"a;b;c\",\"d;e\",f\n", {"a;b;c", "d;e", "f"}},
  };
  for (const Case& c : cases) {
    const Converted got = Convert(c.csv, Shape(3));
    EXPECT_TRUE(got.read && got.messages.empty()) << c.what << ": " << ::testing::PrintToString(got.messages);
    std::vector<std::string> expected;
    // A case of two lines is padded with one blank at its end. A case of six is two rows of three,
    // and the test at index 2 marks the end of the first; both are already full, so nothing is
    // added.
    for (std::size_t i = 0; i < c.expected.size(); ++i) {
      expected.push_back(c.expected[i]);
      // Each row is padded to the three lines of an address.
      if (i + 1 == c.expected.size() || (c.expected.size() == 6 && i == 2)) {
        while (expected.size() % 3 != 0) expected.emplace_back();
      }
    }
    EXPECT_EQ(got.text, Lines(expected)) << c.what;
  }
}

TEST(MergeCsv, EmptyTemplatesAndTheFieldsATemplateCanName) {
  MergeOptions options = Shape(3);
  // An empty template gives no line, not a blank one, so Leeds follows the name directly and the
  // blank comes from the padding.
  options.templates = {"{1}", "", "{2}"};
  EXPECT_EQ(Convert("Ann Lee,Leeds\n", options).text, Lines({"Ann Lee", "Leeds", ""}));
  options.templates = {"{Town}"};
  const Converted unknown = Convert("Ann Lee,1 Elm St,Leeds\n", options);
  EXPECT_FALSE(unknown.read);
  // Without a header the fields have no names, and the message offers positions, up to the three
  // fields of the row.
  EXPECT_EQ(unknown.messages, std::vector<std::string>{"in: the template \"{Town}\" names {Town}, which the input "
                                                       "does not have; it has {1} to {3}"});
  // The same template fails for a card as well, but the list differs: a card has no columns and
  // offers {fn} besides the general names.
  const Converted card = Convert("BEGIN:VCARD\nFN:Ann\nEND:VCARD\n", options);
  EXPECT_EQ(card.messages.at(0),
            "in: the template \"{Town}\" names {Town}, which the input does not have; it has {name}, {prefix}, "
            "{given}, {family}, {suffix}, {org}, {street}, {locality}, {region}, {code}, {country}, {fn}");
}

TEST(MergeRecords, AddressesWithoutAPostalPartAreLeftOutAndCounted) {
  std::string cards;
  std::vector<std::string> expected;
  for (int i = 1; i <= 10; ++i) {
    const std::string name = "Person " + std::to_string(i);
    cards += "BEGIN:VCARD\nVERSION:3.0\nFN:" + name + "\nTEL:555-0" + std::to_string(i) + "\n";
    // Every other card has a postal address; one has an empty ADR.
    if (i % 2 == 0) {
      // The five even cards get a street and a town and stay. The odd ones have no ADR, except
      // card 9, whose ADR holds only a country, which does not count as a postal part.
      cards += "ADR:;;" + std::to_string(i) + " Elm St;Leeds;;;\n";
      expected.insert(expected.end(), {name, std::to_string(i) + " Elm St", "Leeds"});
    } else if (i == 9) {
      cards += "ADR:;;;;;;UK\n";
    }
    cards += "END:VCARD\n";
  }
  MergeOptions options = Shape(3);
  // This undoes what Shape sets, since otherwise the cards without an address would be kept.
  options.keepEmpty = false;
  const Converted got = Convert(cards, options);
  EXPECT_EQ(got.text, Lines(expected));
  EXPECT_EQ(got.messages, std::vector<std::string>{"5 addresses without a street, town or postcode left out "
                                                   "(--keep-empty keeps them): Person 1, Person 3, Person 5, "
                                                   "Person 7, Person 9"});
  // Mapped rows alike; an unmapped row is never judged.
  const Converted rows = Convert("Name,Street,City\nAnn Lee,,\nBob Roe,,York\n", options);
  // A town alone is enough to keep Bob, while Ann has neither street nor town and goes.
  EXPECT_EQ(rows.text, Lines({"Bob Roe", "York", ""}));
  EXPECT_EQ(rows.messages.back(),
            "1 address without a street, town or postcode left out (--keep-empty keeps them): "
            "Ann Lee");
  options.keepEmpty = true;
  // With keepEmpty the same row stays and fills its address with two blank lines.
  EXPECT_EQ(Convert("Name,Street,City\nAnn Lee,,\n", options).text, Lines({"Ann Lee", "", ""}));
}

TEST(MergeRecords, MessagesOfAKindStopAtTwentyThenACount) {
  // The ë makes the input UTF-8 from the start. Without it the first FF would have the whole input
  // read as Windows-1252, and no value would be left out.
  std::string csv = "Zo\xc3\xab,Leeds\n";
  for (int i = 0; i < 25; ++i) csv += "\xff,Leeds\n";
  const Converted got = Convert(csv, Shape(2));
  // The bad rows are 2 to 26. Twenty are named, the last of them row 21 at index 19, and one more
  // message counts the remaining 5.
  ASSERT_EQ(got.messages.size(), 21u);
  EXPECT_EQ(got.messages[19],
            "in: row 21: line 21: field 1 is not UTF-8 (--input-encoding names the file's encoding); left out");
  EXPECT_EQ(got.messages[20], "5 more values left out not shown");
}

TEST(MergeRecords, OverlongLinesAndFieldsAreErrorsNamingTheirRow) {
  // One byte over the limit, so the test meets the limit itself and not just some large size.
  const std::string big(kLongestLine + 1, 'x');
  const Converted line = Convert("Ann,Leeds\nBob,York\n" + big + "\n", Shape(2));
  EXPECT_FALSE(line.read);
  EXPECT_EQ(line.messages.back(), "in: row 3: line 3: a line longer than 1 MB");
  std::string field = "Ann,\"";
  for (int i = 0; i < 20; ++i) field += std::string(kLongestLine / 16, 'y') + "\n";
  const Converted quoted = Convert("Bob,York\n" + field + "\"\n", Shape(2));
  EXPECT_FALSE(quoted.read);
  EXPECT_EQ(quoted.messages.back(), "in: row 2: line 2: a field longer than 1 MB");
  // As many commas as the limit allows fields make one field more than that.
  const Converted fields = Convert("Bob,York\n" + std::string(kMostFields, ',') + "\n", Shape(2));
  EXPECT_EQ(fields.messages.back(), "in: row 2: line 2: more than 65536 fields");
  std::string card = "BEGIN:VCARD\nFN:Ann\n";
  for (std::size_t i = 0; i <= kMostAddresses; ++i) card += "ADR:;;1 Elm St;Leeds;;;\n";
  const Converted addresses = Convert(card + "END:VCARD\n", Shape(3));
  EXPECT_EQ(addresses.text, Lines({"Ann", "1 Elm St", "Leeds"}));
  EXPECT_EQ(addresses.messages, std::vector<std::string>{"in: card 1: line 103: more than 100 addresses; this one "
                                                         "left out"});
  const Converted value = Convert(
      "BEGIN:VCARD\nFN:Ann\nADR:;;1 Elm St;Leeds;;;\nEND:VCARD\nBEGIN:VCARD\nNOTE:" + big + "\nEND:VCARD\n", Shape(3));
  EXPECT_EQ(value.messages.back(), "in: card 2: line 6: a line longer than 1 MB");
  const Converted folded =
      Convert("BEGIN:VCARD\nNOTE:" + testing_support::Repeat(" " + std::string(kLongestLine / 4, 'z') + "\n", 5) +
                  "END:VCARD\n",
              Shape(3));
  EXPECT_EQ(folded.messages.back(), "in: card 1: line 2: a value longer than 1 MB");
  // The length 13 is given because the string would otherwise end at the first zero byte: ten
  // characters of text and three zeros.
  const Converted zeros = Convert(std::string("Ann,Leeds\n\0\0\0", 13), Shape(2));
  EXPECT_EQ(zeros.messages.back(), "in: line 2: a NUL byte, which no CSV, TSV or vCard text holds");
}

// Marks are dropped wherever they stand: two at the start of the input, and one on either side of
// Leeds inside the second row.
TEST(MergeRecords, NoByteOrderMarkReachesTheMergeFile) {
  // clang-format off
  const Converted got = Convert("\xEF\xBB\xBF\xEF\xBB\xBF" "Ann Lee,\xEF\xBB\xBFLeeds\xEF\xBB\xBF\n", Shape(2));
  // clang-format on
  EXPECT_EQ(got.text, Lines({"Ann Lee", "Leeds"}));
}

TEST(MergeRecords, EachRecordsFieldsByTheirTemplateNames) {
  MergeOptions options = Shape(3);
  // The messages go nowhere, as this test looks only at the records.
  RunMessages messages([](const std::string&) {});
  std::vector<std::string> seen;
  ReadRecordsFromText(
      "Name,City,Notes\nAnn Lee,Leeds,x\n", "in", false, options, messages, [&seen](const MergeRecord& record) {
        // Field finds a column whatever its case, or by its position from 1. It gives no value for
        // position 9 in a row of three fields or for a name the input lacks, and the different
        // fallbacks show which lookup came back empty.
        seen.push_back(record.where + " " + record.Field("city").value_or("?") + " " + record.Field("3").value_or("?") +
                       " " + record.Field("9").value_or("-") + " " + record.Field("Zip").value_or("none"));
      });
  ReadRecordsFromText("BEGIN:VCARD\nN:Lee;Ann\nADR:;;1 Elm St;Leeds;;LS1;\nEND:VCARD\n", "cards", false, options,
                      messages, [&seen](const MergeRecord& record) {
                        // The card has no FN, so the value for fn is put together from N, given
                        // name first.
                        seen.push_back(record.where + " " + record.Field("fn").value_or("?") + "/" +
                                       record.Field("given").value_or("?") + "/" + record.Field("code").value_or("?"));
                      });
  // The header takes row 1, so the first record is row 2, while cards are counted from 1.
  EXPECT_EQ(seen, (std::vector<std::string>{"in: row 2 Leeds x - none", "cards: card 1 Ann Lee/Ann/LS1"}));
}

}  // namespace
}  // namespace quodmerge
