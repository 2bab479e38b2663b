// CSV, TSV and vCard inputs against the merge files they make.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quodmerge/merge_file.h"
#include "quodmerge/merge_records.h"
#include "quodmerge/merge_text.h"

namespace quodmerge {
namespace {

// The merge file of one input, and the messages of its run.
struct Converted {
  bool read = false;
  std::string text;
  std::vector<std::string> messages;
};

Converted Convert(const std::string& input, const MergeOptions& options, bool tabSeparated = false) {
  Converted result;
  RunMessages messages([&result](const std::string& text) { result.messages.push_back(text); });
  std::vector<CutLine> cut;
  result.read = ReadRecordsFromText(input, "in", tabSeparated, options, messages, [&](const MergeRecord& record) {
    AppendMergeLines(record.lines, options, result.text, cut);
  });
  if (result.read) messages.Finish();
  return result;
}

// Each text followed by CR LF.
std::string Lines(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\r\n";
  return out;
}

MergeOptions Shape(int lines, bool join = false) {
  MergeOptions options;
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
  const std::string csv = "Ann Lee,Flat 2,1 Elm St,Leeds\nBob Roe,York\nCy Dunn,\"A\nB\nC\"\n";
  const Converted refused = Convert(csv, Shape(3));
  EXPECT_EQ(refused.messages,
            (std::vector<std::string>{"in: row 1: 4 lines, more than 3 (--join puts the rest onto the last line)",
                                      "in: row 3: 4 lines, more than 3 (--join puts the rest onto the last line)"}));
  const Converted joined = Convert(csv, Shape(3, true));
  EXPECT_TRUE(joined.messages.empty());
  EXPECT_EQ(joined.text,
            Lines({"Ann Lee", "Flat 2", "1 Elm St, Leeds", "Bob Roe", "York", "", "Cy Dunn", "A", "B, C"}));
}

TEST(MergeCsv, HeaderAndTemplates) {
  MergeOptions options = Shape(3);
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

  options.header = HeaderRow::kNone;
  options.templates = {"{2} {1}"};
  EXPECT_EQ(Convert("Lee,Ann\n", options).text, Lines({"Ann Lee", "", ""}));

  options.templates = {"{Town}"};
  options.header = HeaderRow::kGiven;
  const Converted unknown = Convert(csv, options);
  EXPECT_FALSE(unknown.read);
  EXPECT_EQ(unknown.messages.at(0),
            "in: the template \"{Town}\" names {Town}, which the input does not have; it has {Name}, {Street}, "
            "{City}, {State}, {Zip}, {Country}");
}

TEST(MergeCsv, AQuoteLeftOpenIsAnErrorOnItsLine) {
  const Converted got = Convert("Ann Lee,Leeds\nBob Roe,\"York\nand more\n", Shape(3));
  EXPECT_FALSE(got.read);
  EXPECT_EQ(got.messages,
            std::vector<std::string>{"in: line 2: a quoted field is not closed before the end of the file"});
}

TEST(MergeText, EncodingsInAndOut) {
  MergeOptions latin1 = Shape(2);
  latin1.inputEncoding = "ISO-8859-1";
  EXPECT_EQ(Convert("M\xfcller,K\xf6ln\n", latin1).text, Lines({"Müller", "Köln"}));
  // A value that is not UTF-8 costs that value, not the file.
  const Converted notUtf8 = Convert("Ann,Leeds\nM\xfcller,K\xf6ln,Bath\n", Shape(2));
  EXPECT_TRUE(notUtf8.read);
  EXPECT_EQ(notUtf8.text, Lines({"Ann", "Leeds", "Bath", ""}));
  EXPECT_EQ(notUtf8.messages,
            (std::vector<std::string>{
                "in: row 2: line 2: field 1 is not UTF-8 (--input-encoding names the file's encoding); left out",
                "in: row 2: line 2: field 2 is not UTF-8 (--input-encoding names the file's encoding); left out"}));
  // Code page 437 where it has the letter, an ASCII form where not.
  MergeOptions cp437 = Shape(2);
  cp437.cp437 = true;
  // clang-format off
  EXPECT_EQ(Convert("Müller Straße,Škoda – 5 € “Ø”\n", cp437).text,
            Lines({"M\x81ller Stra\xe1" "e", "Skoda - 5 EUR \"O\""}));
  // clang-format on
}

TEST(MergeVcard, EveryVersionInPostalOrder) {
  struct Case {
    const char* what;
    std::string cards;
    std::string addressType;
    std::vector<std::string> expected;
  };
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
       {"Ann Lee", "Lee, Roe & Co, Sales", "12 Long Street", "Back Entrance", "Flat 3", "Salem, OR 97301", "USA"}},
      {"4.0: PREF=1, a name made of N, an item group",
       "BEGIN:VCARD\r\nVERSION:4.0\r\nN:Roe;Bob;J.;Dr.;PhD\r\n"
       "item1.ADR;TYPE=home:;;9 Oak Rd;Bath;;BA1 1AA;UK\r\n"
       "ADR;TYPE=work;PREF=1:;;\"Quay\" 4;Hull;East Riding;HU1;UK\r\nEND:VCARD\r\n",
       "",
       {"Dr. Bob J. Roe PhD", "\"Quay\" 4", "Hull", "HU1", "UK", "", ""}},
      {"a photo and an agent's card are passed over",
       "BEGIN:VCARD\nVERSION:2.1\nFN:Cy Dunn\nPHOTO;ENCODING=BASE64;TYPE=JPEG:/9j/4AAQ\n AAAA\n\n"
       "AGENT:\nBEGIN:VCARD\nFN:Someone Else\nEND:VCARD\nADR:;;1 Pier;Deal;;;\nEND:VCARD\n",
       "",
       {"Cy Dunn", "1 Pier", "Deal", "", "", "", ""}},
  };
  for (const Case& c : cases) {
    // Seven lines an address, more than the envelope takes, to see all.
    MergeOptions options = Shape(7);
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
  options.templates = {"{fn}", "{code} {locality}"};
  EXPECT_EQ(Convert(cards, options).text, Lines({"Ann Lee", "LS1 Leeds", "Bob Roe", "York"}));

  const Converted tooMany = Convert(cards, Shape(2));
  EXPECT_EQ(tooMany.messages,
            (std::vector<std::string>{"in: card 1: 3 lines, more than 2 (--join puts the rest onto the last line)",
                                      "in: card 2: 3 lines, more than 2 (--join puts the rest onto the last line)"}));

  const Converted unended = Convert(cards + "BEGIN:VCARD\nFN:Cy Dunn\n", Shape(5));
  EXPECT_FALSE(unended.read);
  EXPECT_EQ(unended.messages, std::vector<std::string>{"in: line 12: the card begun here has no END:VCARD"});
}

}  // namespace
}  // namespace quodmerge
