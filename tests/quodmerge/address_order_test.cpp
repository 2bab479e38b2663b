// Each country's address order, and header rows read by their names.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "quodmerge/country_names.h"
#include "quodmerge/header_names.h"
#include "quodmerge/merge_records.h"
#include "quodmerge/postal_formats.h"

namespace quodmerge {
namespace {

// The lines of every address of an input, as the merge file gets them but
// without the padding, and the messages of the run.
struct Read {
  // One entry for each record handed over, in the order of the input. Only blank lines at the end
  // are dropped, so a blank line between two filled ones would stay and show up in a comparison.
  std::vector<std::vector<std::string>> addresses;
  // Kept in the order they were sent. What Finish sends comes last, which is why the line limit
  // test looks at back().
  std::vector<std::string> messages;
};

// Cards and rows go through this one call, and nothing here says which of the two the text is.
// "in" is the source name that messages begin with, as in "in: row 2". An address left out for its
// length still has to count as a successful read, because the line limit test comes through here
// as well.
Read ReadAll(const std::string& text, const MergeOptions& options) {
  Read read;
  // The callback writes into read by reference, so read is declared first and outlives messages.
  // The line limit is taken from the same options as the read itself, which keeps the two in step.
  RunMessages messages([&read](const std::string& m) { read.messages.push_back(m); }, options.lines);
  const bool ok = ReadRecordsFromText(text, "in", false, options, messages, [&read](const MergeRecord& record) {
    // The record arrives as const, so the blank lines are trimmed from a copy.
    std::vector<std::string> lines = record.lines;
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    read.addresses.push_back(lines);
  });
  // A failed expectation does not stop the helper. The messages gathered so far are printed with
  // it, and the caller still gets whatever was read.
  EXPECT_TRUE(ok) << ::testing::PrintToString(read.messages);
  // Must come after the read and before the return, so that closing messages still land in
  // read.messages.
  messages.Finish();
  return read;
}

// Seven lines are more than any address laid out with these options needs, the longest having six,
// so the limit stays out of the way of the layout. An empty home means that no home country is
// set.
MergeOptions SevenLines(const std::string& home) {
  MergeOptions options;
  options.lines = 7;
  options.home = home;
  return options;
}

// Every case is written out twice, as a card and as a row, and both must give the same lines. A
// layout that depended on the kind of source would fail on one of the two.
TEST(CountryFormats, EachCountryInItsPostsOrderFromCardsAndRowsAlike) {
  struct Case {
    const char* street;
    const char* town;
    // May be given even where the destination has no place for it: "NRW" and "Greater London" are
    // missing from the expected lines, while "DC", "ON" and "RM" are printed.
    const char* region;
    const char* code;
    // As a source might write it: a name in some language, a two-letter code, or a three-letter
    // one such as "JPN". Empty means that the source names no country.
    const char* country;
    // Decides whether a country line is written and in which language. Köln from home DE ends at
    // "50667 Köln", but with no home set it gets "GERMANY" below, English being the language when
    // there is no home.
    const char* home;
    std::vector<std::string> expected;  // after the name
    const char* name = "Ann Lee";       // as the name line shows it
  };
  // Capitals follow the destination, not the sender: Paris is "75002 PARIS" from US, from DE and
  // with no home, while Köln and Wien keep their small letters. Between rows for the same address,
  // a change of home alters the country line, the Swiss postcode prefix, or, where no country is
  // given, the order of town and postcode.
  const Case cases[] = {
      {"Hauptstraße 5", "Köln", "", "50667", "Germany", "", {"Hauptstraße 5", "50667 Köln", "GERMANY"}},
      {"Hauptstraße 5", "Köln", "NRW", "50667", "Deutschland", "DE", {"Hauptstraße 5", "50667 Köln"}},
      {"12 rue de la Paix", "Paris", "", "75002", "France", "US", {"12 rue de la Paix", "75002 PARIS", "FRANCE"}},
      {"10 Downing Street",
       "London",
       "",
       "SW1A 2AA",
       "United Kingdom",
       "",
       {"10 Downing Street", "LONDON", "SW1A 2AA", "UNITED KINGDOM"}},
      {"10 Downing Street",
       "London",
       "Greater London",
       "SW1A 2AA",
       "UK",
       "GB",
       {"10 Downing Street", "LONDON", "SW1A 2AA"}},
      {"1600 Pennsylvania Ave NW",
       "Washington",
       "DC",
       "20500",
       "USA",
       "DE",
       {"1600 Pennsylvania Ave NW", "WASHINGTON, DC 20500", "VEREINIGTE STAATEN"}},
      {"1600 Pennsylvania Ave NW",
       "Washington",
       "DC",
       "20500",
       "United States",
       "US",
       {"1600 Pennsylvania Ave NW", "WASHINGTON, DC 20500"}},
      {"24 Sussex Dr",
       "Ottawa",
       "ON",
       "K1M 1M4",
       "Canada",
       "",
       {"24 SUSSEX DR", "OTTAWA ON K1M 1M4", "CANADA"},
       "ANN LEE"},
      {"Via del Corso 1", "Roma", "RM", "00186", "Italia", "", {"Via del Corso 1", "00186 ROMA RM", "ITALY"}},
      {"Calle Mayor 1", "Madrid", "", "28013", "España", "", {"Calle Mayor 1", "28013 MADRID", "SPAIN"}},
      {"1 Main St",
       "Dublin",
       "Co. Dublin",
       "D02 X285",
       "Ireland",
       "",
       {"1 Main St", "Dublin", "Co. Dublin", "D02 X285", "IRELAND"}},
      {"Ringstraße 1", "Wien", "", "1010", "Österreich", "", {"Ringstraße 1", "1010 Wien", "AUSTRIA"}},
      // the country line in capitals in the sender's language, from a code,
      // a name in any language, or a country no format names
      {"Damrak 1", "Amsterdam", "", "1012 LG", "NL", "DE", {"Damrak 1", "1012 LG Amsterdam", "NIEDERLANDE"}},
      {"12 rue de la Paix", "Paris", "", "75002", "FR", "DE", {"12 rue de la Paix", "75002 PARIS", "FRANKREICH"}},
      {"12 rue de la Paix", "Paris", "", "75002", "FR", "US", {"12 rue de la Paix", "75002 PARIS", "FRANCE"}},
      {"12 rue de la Paix", "Paris", "", "75002", "FR", "", {"12 rue de la Paix", "75002 PARIS", "FRANCE"}},
      {"12 rue de la Paix", "Paris", "", "75002", "Frankreich", "US", {"12 rue de la Paix", "75002 PARIS", "FRANCE"}},
      {"1-1 Chiyoda",
       "Chiyoda-ku",
       "Tokyo",
       "100-8111",
       "JP",
       "US",
       {"1-1 Chiyoda", "Chiyoda-ku, TOKYO", "100-8111", "JAPAN"}},
      {"1-1 Chiyoda",
       "Chiyoda-ku",
       "Tokyo",
       "100-8111",
       "JPN",
       "US",
       {"1-1 Chiyoda", "Chiyoda-ku, TOKYO", "100-8111", "JAPAN"}},
      {"1-1 Chiyoda",
       "Chiyoda-ku",
       "Tokyo",
       "100-8111",
       "Japon",
       "FR",
       {"1-1 Chiyoda", "Chiyoda-ku, TOKYO", "100-8111", "JAPON"}},
      // the town before the street, name and street in capitals
      {"Andrássy út 1",
       "Budapest",
       "",
       "1061",
       "Ungarn",
       "",
       {"BUDAPEST", "ANDRÁSSY ÚT 1", "1061", "HUNGARY"},
       "ANN LEE"},
      // the postcode's prefix on mail from abroad only
      {"Bahnhofstrasse 1", "Zürich", "", "8001", "Schweiz", "DE", {"Bahnhofstrasse 1", "CH-8001 Zürich", "SCHWEIZ"}},
      {"Bahnhofstrasse 1", "Zürich", "", "8001", "Schweiz", "CH", {"Bahnhofstrasse 1", "8001 Zürich"}},
      // no country: laid out as at home, else in the plain order
      {"Hauptstraße 5", "Köln", "", "50667", "", "DE", {"Hauptstraße 5", "50667 Köln"}},
      {"Hauptstraße 5", "Köln", "", "50667", "", "", {"Hauptstraße 5", "Köln 50667"}},
      // a country the table lacks keeps the plain order, its name in capitals
      {"1 Castle Rd", "Cair Paravel", "East", "N1", "Narnia", "DE", {"1 Castle Rd", "Cair Paravel, East N1", "NARNIA"}},
      {"1 Castle Rd", "Cair Paravel", "", "N1", "Narnia", "NA", {"1 Castle Rd", "Cair Paravel N1", "NARNIA"}},
  };
  for (const Case& c : cases) {
    // All cases share the same two expectations, so a failure needs the country and the home to be
    // told apart.
    const std::string what = std::string(c.country) + " from home " + c.home;
    // The name line comes first in every case, and the case's own lines follow it to make the
    // whole address.
    std::vector<std::string> expected = {c.name};
    expected.insert(expected.end(), c.expected.begin(), c.expected.end());
    // The first two parts of ADR, the PO box and the extended address, stay empty; street, town,
    // region, code and country follow in that order. Values are put in unescaped, so a case must
    // not contain a semicolon, comma or backslash.
    const std::string card = std::string("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann Lee\r\nADR:;;") + c.street + ";" +
                             c.town + ";" + c.region + ";" + c.code + ";" + c.country + "\r\nEND:VCARD\r\n";
    // The same values under plain English headers. They are not quoted, so a comma in a value
    // would push the later ones into the wrong columns.
    const std::string row = std::string("Name,Street,City,State,ZIP,Country\r\nAnn Lee,") + c.street + "," + c.town +
                            "," + c.region + "," + c.code + "," + c.country + "\r\n";
    // The test's own home: "NA" stands for a country the table lacks.
    const MergeOptions options = SevenLines(c.home);
    // Comparing with a list of one address also checks that the input gave exactly one record.
    EXPECT_EQ(ReadAll(card, options).addresses, std::vector<std::vector<std::string>>{expected}) << what << " (card)";
    EXPECT_EQ(ReadAll(row, options).addresses, std::vector<std::vector<std::string>>{expected}) << what << " (row)";
  }
}

// The sample row needs six lines: name, company, street, town, postcode and country. Without a
// home the country line is written, and it counts like the others.
TEST(CountryFormats, TheCountryLineCountsAgainstTheLines) {
  MergeOptions options = SevenLines("");
  options.lines = 4;
  const Read read = ReadAll(
      "Name,Company,Street,City,Postcode,Country\nJohn Smith,Acme,10 Downing St,London,SW1A 2AA,United Kingdom\n",
      options);
  // An address that is too long is left out as a whole, not cut to its first four lines.
  EXPECT_TRUE(read.addresses.empty());
  // The summary names the row as 2 because the header counts as row 1.
  EXPECT_EQ(read.messages.back(),
            "1 address of more than 4 lines however joined left out (--join joins the rest onto the last line, "
            "--strict refuses the run): in: row 2");
  // With strict on, the last message is about the single address and gives its own count, 6 lines
  // against 4, in place of the summary.
  options.strict = true;
  EXPECT_EQ(ReadAll("Name,Company,Street,City,Postcode,Country\nJohn Smith,Acme,10 Downing St,London,SW1A "
                    "2AA,United Kingdom\n",
                    options)
                .messages.back(),
            "in: row 2: 6 lines, more than 4 (--join puts the rest onto the last line)");
  // The same options are used again, so strict is switched off before join is tried.
  options.strict = false;
  options.join = true;
  // Five lines into four: name, street and town keep their own, and postcode and country share the
  // last, joined by a comma and a space. The parentheses around the expected list keep the macro
  // from splitting it at its commas.
  EXPECT_EQ(
      ReadAll("Name,Street,City,Postcode,Country\nJohn Smith,10 Downing St,London,SW1A 2AA,UK\n", options).addresses,
      (std::vector<std::vector<std::string>>{{"John Smith", "10 Downing St", "LONDON", "SW1A 2AA, UNITED KINGDOM"}}));
}

TEST(CountryFormats, TheHomeOfALocale) {
  // The territory is what follows the underscore, up to a dot or an at sign: "fr_CH.utf8@euro"
  // gives "CH". A locale without an underscore gives an empty string, even when it has an
  // encoding, as "C.UTF-8" does.
  const std::pair<const char*, const char*> cases[] = {
      {"de_DE.UTF-8", "DE"}, {"en_GB", "GB"}, {"fr_CH.utf8@euro", "CH"}, {"C", ""}, {"POSIX", ""}, {"C.UTF-8", ""},
  };
  for (const auto& [locale, territory] : cases) EXPECT_EQ(LocaleTerritory(locale), territory) << locale;
}

TEST(HeaderNames, ExportsAndPlainNamesInFiveLanguages) {
  struct Case {
    const char* name;
    // When false, the header must have no meaning at all; field and address are then fillers that
    // the loop does not compare.
    bool known;
    CardField field;
    // The key, in small letters, that ties the columns of one address together. It is empty for a
    // header that names no particular address, and also for "Organization 1 - Name", whose number
    // does not make it part of address 1.
    const char* address;
  };
  // Near misses stand beside the matches. "Home Phone" is unknown although "Home ZipCode" is not,
  // and "Type" means something only after "Address 1". The 2 in "Business Street 2" does not start
  // another address, so the column shares the key "business" with the other business columns.
  const Case cases[] = {
      {"Address 1 - Street", true, CardField::kStreet, "address 1"},
      {"Address 2 - Postal Code", true, CardField::kCode, "address 2"},
      {"Address 1 - Type", true, CardField::kAddressType, "address 1"},
      {"Organization 1 - Name", true, CardField::kOrg, ""},
      {"Business Street 2", true, CardField::kStreet, "business"},
      {"Business Country/Region", true, CardField::kCountry, "business"},
      {"Home ZipCode", true, CardField::kCode, "home"},
      {"Work Address", true, CardField::kStreet, "work"},
      {"Home Phone", false, CardField::kName, ""},
      {"postal_code", true, CardField::kCode, ""},
      {"STRASSE", true, CardField::kStreet, ""},
      {"PLZ", true, CardField::kCode, ""},
      {"Ort", true, CardField::kTown, ""},
      {"Code postal", true, CardField::kCode, ""},
      {"Ville", true, CardField::kTown, ""},
      {"Código postal", true, CardField::kCode, ""},
      {"Población", true, CardField::kTown, ""},
      {"CAP", true, CardField::kCode, ""},
      {"Città", true, CardField::kTown, ""},
      {"Telefon", false, CardField::kName, ""},
      {"Type", false, CardField::kName, ""},
  };
  for (const Case& c : cases) {
    const auto meaning = MeaningOfHeader(c.name);
    // Ends the test at the first mismatch, so the fillers of an unknown header are never compared
    // with a real meaning.
    ASSERT_EQ(meaning.has_value(), c.known) << c.name;
    if (!meaning) continue;
    EXPECT_EQ(meaning->field, c.field) << c.name;
    EXPECT_EQ(meaning->address, c.address) << c.name;
  }
}

TEST(HeaderNames, AHeaderNamesTwoKnownFieldsOneOfThemPostal) {
  // A first row that is already data: none of the cells is a field name, so no columns are mapped.
  const std::vector<std::string> address = {"Ann Lee", "1 Elm St", "Leeds"};
  EXPECT_TRUE(MapHeader(address).columns.empty());
  // Two of these are known, "Name" and "Company", but neither belongs to an address, so this is no
  // header either.
  const std::vector<std::string> noPostal = {"Name", "Company", "Phone"};
  EXPECT_TRUE(MapHeader(noPostal).columns.empty());
  const std::vector<std::string> german = {"Vorname", "Name", "Straße", "PLZ", "Ort"};
  const ColumnMapping mapping = MapHeader(german);
  // Checked with ASSERT because the next expectation indexes into columns.
  ASSERT_EQ(mapping.columns.size(), 5u);
  // Beside "Vorname", "Name" is the family name.
  EXPECT_EQ(mapping.columns[1].meaning.field, CardField::kFamily);
  // Fields that belong to no particular address are listed in column order, each with the header
  // it came from.
  EXPECT_EQ(DescribeMapping(mapping, german),
            "given name=Vorname, family name=Name, street=Straße, postcode=PLZ, town=Ort");
  // With several addresses the person's fields come first, then one group for each address, set
  // apart by semicolons.
  const std::vector<std::string> outlook = {"First Name", "Business Street", "Home Street", "Home City"};
  EXPECT_EQ(DescribeMapping(MapHeader(outlook), outlook),
            "given name=First Name; business address: street=Business Street; home address: street=Home Street, "
            "town=Home City");
}

TEST(HeaderNames, TheAddressAskedForElseTheFirstWithAPostalValue) {
  // Ann has both addresses, while Bob's business columns are empty. With no type asked for, Ann
  // gets the business address, which comes first, and Bob falls through to his home address.
  const std::string csv =
      "First Name,Last Name,Business Street,Business City,Home Street,Home City\n"
      "Ann,Lee,1 Mill Ln,York,2 Elm St,Leeds\n"
      "Bob,Roe,,,3 Oak Rd,Bath\n";
  MergeOptions options = SevenLines("");
  EXPECT_EQ(ReadAll(csv, options).addresses,
            (std::vector<std::vector<std::string>>{{"Ann Lee", "1 Mill Ln", "York"}, {"Bob Roe", "3 Oak Rd", "Bath"}}));
  // Asking for a type overrides the column order: Ann now gets "2 Elm St" although her business
  // address is filled and comes first.
  options.addressType = "home";
  EXPECT_EQ(ReadAll(csv, options).addresses,
            (std::vector<std::vector<std::string>>{{"Ann Lee", "2 Elm St", "Leeds"}, {"Bob Roe", "3 Oak Rd", "Bath"}}));
  // The web contacts' addresses say their type in a column of their own.
  const std::string google =
      "Name,Address 1 - Type,Address 1 - Street,Address 1 - City,Address 2 - Type,Address 2 - Street,"
      "Address 2 - City\nCy Dunn,Home,1 Pier,Deal,Work,2 Quay,Hull\n";
  // The cell says "Work" and the option "work", so the match ignores case. The second address wins
  // here because of the value in its type column, not because of its header.
  options.addressType = "work";
  EXPECT_EQ(ReadAll(google, options).addresses, (std::vector<std::vector<std::string>>{{"Cy Dunn", "2 Quay", "Hull"}}));
}

TEST(HeaderNames, AHouseNumberOfItsOwnStandsWhereItsCountryPutsIt) {
  // The number goes after the street for Germany ("Hauptstraße 5") and before it for France ("12
  // rue de la Paix"). The last row has a number but no street, and the number then stands alone,
  // without a stray space.
  const std::string csv =
      "Name;Straße;Nr.;PLZ;Ort;Land\n"
      "Jürgen Groß;Hauptstraße;5;50667;Köln;Deutschland\n"
      "Marie Dupont;rue de la Paix;12;75002;Paris;France\n"
      "Cy Dunn;;7;YO1;York;UK\n";
  EXPECT_EQ(ReadAll(csv, SevenLines("DE")).addresses,
            (std::vector<std::vector<std::string>>{{"Jürgen Groß", "Hauptstraße 5", "50667 Köln"},
                                                   {"Marie Dupont", "12 rue de la Paix", "75002 PARIS", "FRANKREICH"},
                                                   {"Cy Dunn", "7", "YORK", "YO1", "VEREINIGTES KÖNIGREICH"}}));
}

}  // namespace
}  // namespace quodmerge

namespace quodmerge {
namespace {

using Addresses = std::vector<std::vector<std::string>>;

// Each part of a name and an address where the source gives it, from cards
// and rows alike.
TEST(AddressParts, PrefixPoBoxCareOfBareHeadersAndTheFirstOrganisation) {
  struct Case {
    const char* what;
    // May hold more than one card or row, so expected lists one address for each of them, in
    // order.
    std::string input;
    const char* home;
    Addresses expected;
  };
  // A prefix is added only where the name lacks it: "Eva Roth" becomes "Frau Eva Roth", but "Dr.
  // Ida Kern" does not get a second "Dr.". A bare box number takes the label of the destination,
  // or of the home when no country is given: "Postfach 2231", "BP 1234", "PO Box 2231". It stays
  // bare on a line of its own when there is a street too. A c/o line goes between the name and the
  // street wherever the source had it, in the extended part of ADR or in a column after the
  // street.
  const Case cases[] = {
      {"an Outlook title",
       "Title,First Name,Last Name,Suffix,Business Street,Business City,Business Postal Code\n"
       "Dr.,Anna,Berg,MdB,Hauptstraße 1,Köln,50667\n",
       "DE",
       {{"Dr. Anna Berg MdB", "Hauptstraße 1", "50667 Köln"}}},
      {"a web export's prefix beside its name",
       "Name,Name Prefix,Address 1 - Street,Address 1 - City,Address 1 - Postal Code\n"
       "Eva Roth,Frau,Ringstraße 2,Wien,1010\n"
       "Dr. Ida Kern,Dr.,Ringstraße 3,Wien,1010\n",
       "AT",
       {{"Frau Eva Roth", "Ringstraße 2", "1010 Wien"}, {"Dr. Ida Kern", "Ringstraße 3", "1010 Wien"}}},
      {"a card's N with prefix and suffix",
       "BEGIN:VCARD\nVERSION:3.0\nN:Berg;Anna;;Herr Dr.;Jr.\nADR:;;Hauptstraße 1;Köln;;50667;\nEND:VCARD\n",
       "DE",
       {{"Herr Dr. Anna Berg Jr.", "Hauptstraße 1", "50667 Köln"}}},
      {"a PO box without a street, at home in Germany",
       "BEGIN:VCARD\nVERSION:3.0\nFN:Anna Berg\nADR:2231;;;Berlin;;10117;\nEND:VCARD\n",
       "DE",
       {{"Anna Berg", "Postfach 2231", "10117 Berlin"}}},
      {"a PO box to France",
       "BEGIN:VCARD\nVERSION:4.0\nFN:Marie Dupont\nADR:1234;;;Paris;;75001;France\nEND:VCARD\n",
       "US",
       {{"Marie Dupont", "BP 1234", "75001 PARIS", "FRANCE"}}},
      {"a PO box column in the United States",
       "Name,PO Box,City,State,ZIP\nAnn Lee,2231,Salem,OR,97301\n",
       "US",
       {{"Ann Lee", "PO Box 2231", "SALEM, OR 97301"}}},
      {"a PO box with its label, or beside a street, as it is",
       "BEGIN:VCARD\nVERSION:3.0\nFN:Ann Lee\nADR:P.O. Box 12;;;Salem;OR;97301;\nEND:VCARD\n"
       "BEGIN:VCARD\nVERSION:3.0\nFN:Bob Roe\nADR:2231;;1 Main St;Salem;OR;97301;\nEND:VCARD\n",
       "US",
       {{"Ann Lee", "P.O. Box 12", "SALEM, OR 97301"}, {"Bob Roe", "1 Main St", "2231", "SALEM, OR 97301"}}},
      {"c/o on a card",
       "BEGIN:VCARD\nVERSION:3.0\nFN:Jonas Weber\nADR:;c/o Familie Brandt;Hauptstraße 5;Köln;;50667;\nEND:VCARD\n",
       "DE",
       {{"Jonas Weber", "c/o Familie Brandt", "Hauptstraße 5", "50667 Köln"}}},
      {"c/o in a row",
       "Name,Straße,Adresszusatz,PLZ,Ort\nJonas Weber,Hauptstraße 5,C/O Familie Brandt,50667,Köln\n",
       "DE",
       {{"Jonas Weber", "C/O Familie Brandt", "Hauptstraße 5", "50667 Köln"}}},
      {"c/o in a row to a country whose format puts the organisation first",
       "Name,Firma,Straße,Adresszusatz,PLZ,Ort,Land\n"
       "Jonas Weber,Berg AG,Bahnhofstrasse 1,c/o Familie Brandt,8001,Zürich,Schweiz\n",
       "DE",
       {{"Berg AG", "Jonas Weber", "c/o Familie Brandt", "Bahnhofstrasse 1", "CH-8001 Zürich", "SCHWEIZ"}}},
      {"bare first and last",
       "first,last,street,city,zip\nAnn,Lee,1 Elm St,Salem,97301\n",
       "US",
       {{"Ann Lee", "1 Elm St", "SALEM 97301"}}},
      {"bare German, French, Spanish and Italian columns",
       "Vorname;Nachname;Firma;Straße;PLZ;Ort\nAnna;Berg;Berg GmbH;Hauptstraße 1;50667;Köln\n",
       "DE",
       {{"Anna Berg", "Berg GmbH", "Hauptstraße 1", "50667 Köln"}}},
      {"two organisations, no PREF: the first",
       "BEGIN:VCARD\nVERSION:3.0\nFN:Ann Lee\nORG:First Co\nORG:Second Co\nADR:;;1 Elm St;Leeds;;;\nEND:VCARD\n",
       "GB",
       {{"Ann Lee", "First Co", "1 Elm St", "LEEDS"}}},
      {"two organisations, the second preferred",
       "BEGIN:VCARD\nVERSION:4.0\nFN:Ann Lee\nORG:First Co\nORG;PREF=1:Second Co\nADR:;;1 Elm St;Leeds;;;\n"
       "END:VCARD\n",
       "GB",
       {{"Ann Lee", "Second Co", "1 Elm St", "LEEDS"}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReadAll(c.input, SevenLines(c.home)).addresses, c.expected) << c.what;
  }
}

// One template for every source: the same field names for a card and for
// any row whose header is read by its names, a column's own name still
// its own.
TEST(AddressParts, TheFieldsEveryTemplateKnows) {
  struct Case {
    const char* what;
    std::string input;
  };
  // All three describe the same person and address, so one expected result serves for all. The
  // card has no FN, so its full name has to be put together from the parts of N: "Dr.", "Ann",
  // "Lee".
  const Case cases[] = {
      {"a card",
       "BEGIN:VCARD\nVERSION:3.0\nN:Lee;Ann;;Dr.;\nORG:Lee Ltd\nADR:;;1 Elm St;Leeds;West;LS1;UK\nEND:VCARD\n"},
      {"a web export",
       "Name,Given Name,Family Name,Name Prefix,Organization 1 - Name,Address 1 - Street,Address 1 - City,"
       "Address 1 - Region,Address 1 - Postal Code,Address 1 - Country\n"
       "Dr. Ann Lee,Ann,Lee,Dr.,Lee Ltd,1 Elm St,Leeds,West,LS1,UK\n"},
      {"a mail program's export",
       "Title,First Name,Last Name,Company,Business Street,Business City,Business State,Business Postal Code,"
       "Business Country/Region\nDr.,Ann,Lee,Lee Ltd,1 Elm St,Leeds,West,LS1,UK\n"},
  };
  MergeOptions options = SevenLines("");
  // The bars show where each field ends, so an empty or misplaced one is seen at once. A template
  // replaces the country's layout: "Leeds" keeps its small letters and "UK" is printed as the
  // source wrote it.
  options.templates = {"{name}|{prefix}|{given}|{family}|{org}", "{street}|{locality}|{region}|{code}|{country}"};
  for (const Case& c : cases) {
    EXPECT_EQ(ReadAll(c.input, options).addresses,
              (Addresses{{"Dr. Ann Lee|Dr.|Ann|Lee|Lee Ltd", "1 Elm St|Leeds|West|LS1|UK"}}))
        << c.what;
  }
  // A column named as a field is that field's source; every column keeps
  // its own name.
  options.templates = {"{name}", "{Street} {street}", "{city}"};
  EXPECT_EQ(ReadAll("First,Last,Name,Street,City\nAnn,Lee,Nick,1 Elm St,Leeds\n", options).addresses,
            (Addresses{{"Nick", "1 Elm St 1 Elm St", "Leeds"}}));
}

}  // namespace
// Keeps empty parts, so a cell's position stays its meaning: "a||b" gives three parts. An empty
// text gives none at all.
std::vector<std::string> SplitAt(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, separator)) parts.push_back(part);
  // getline reports no part after a closing separator, so "a|" would give only "a". The empty last
  // part is added here to make it two.
  if (!text.empty() && text.back() == separator) parts.emplace_back();
  return parts;
}

// Quotes every value and doubles the quotes inside it, so a comma or a quote in the data stays
// within its cell: a"b becomes "a""b".
std::string CsvField(const std::string& value) {
  std::string quoted = "\"";
  for (char c : value) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

// One address for every region of the address metadata, with the lines
// its format gives, written by tests/quodmerge/region_addresses.py from
// the published format strings: each is laid out line for line, capitals,
// order and postcode prefixes as the format has them, within five lines,
// the region's name in English capitals below.
TEST(CountryFormats, EveryRegionOfTheAddressDataInItsFormat) {
  // The path starts from the source directory set at build time, so the test does not depend on
  // where it is run from.
  std::ifstream file(QUODLINE_SOURCE_DIR "/tests/quodmerge/data/region_addresses.tsv");
  ASSERT_TRUE(file) << "region_addresses.tsv";
  // Not SevenLines: the addresses have to fit the limit that MergeOptions sets by default.
  MergeOptions options;
  // No home, so no region counts as domestic: each address gets its country line, in English, and
  // any prefix used on mail from abroad.
  options.home = "";
  std::size_t regions = 0;
  for (std::string row; std::getline(file, row);) {
    const std::vector<std::string> cells = SplitAt(row, '\t');
    // The cells are the region's code, the six values for name to ZIP in header order, and the
    // expected lines joined by bars.
    ASSERT_EQ(cells.size(), 8u) << row;
    const std::string& code = cells[0];
    std::string csv = "Name,Company,Street,City,State,ZIP,Country\n";
    // Each value is followed by a comma, which leaves the row open for the region's code as its
    // seventh cell, Country.
    for (std::size_t i = 1; i <= 6; ++i) csv += CsvField(cells[i]) + ",";
    csv += code + "\n";
    std::vector<std::string> expected = SplitAt(cells[7], '|');
    // The data file does not hold the country line, so it is taken from the library's own table.
    // The check further down that it is not empty catches a region without a name there.
    expected.push_back(CountryLine(code, "en"));
    const Read read = ReadAll(csv, options);
    EXPECT_EQ(read.addresses, std::vector<std::vector<std::string>>{expected}) << code;
    EXPECT_FALSE(expected.back().empty()) << code;
    ++regions;
  }
  // A data file cut short would still pass the loop with the rows it has, so the number of regions
  // read is checked as well.
  EXPECT_GE(regions, 250u);
}

}  // namespace quodmerge
