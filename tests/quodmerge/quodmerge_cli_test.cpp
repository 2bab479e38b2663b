// The quodmerge program as a user runs it: its inputs, the merge file's
// shape from the control file, exit codes and messages.
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

using testing_support::ProgramRun;
using testing_support::TempDir;

// Relative names in the arguments are looked up in the test's own directory, so cases can name
// files as short as "list.csv". The input becomes standard input, empty unless given.
ProgramRun Quodmerge(const TempDir& dir, const std::vector<std::string>& args, const std::string& input = "") {
  return testing_support::RunProgram(QUODMERGE_BIN, dir, args, input);
}

// No header, and rows of unequal length: with two lines to an address the first row is too long
// and the second fits, and with three or more the padding differs between them.
const std::string kTwoRows = "Ann Lee,1 Elm St,Leeds\nBob Roe,York\n";

TEST(Quodmerge, TheLinesOfAnAddressComeFromTheControlFileUnlessGiven) {
  struct Case {
    const char* what;
    int controlLines;  // 0: no control file
    std::vector<std::string> args;
    int lines;
  };
  const Case cases[] = {
      {"no control file", 0, {}, 5},
      {"MailLines 3", 3, {}, 3},
      {"--lines over the control file", 3, {"--lines", "4"}, 4},
      {"--lines=N", 0, {"--lines=3"}, 3},
  };
  for (const Case& c : cases) {
    TempDir dir;
    // Without the file the run has to fall back on its own default, five lines, so it is left out
    // rather than written with a zero.
    if (c.controlLines > 0) {
      dir.Write("QUODLINE.DEF", testing_support::ControlFileBytes([&c](common::ControlRecord& r) {
                  r.MailLines = static_cast<std::int16_t>(c.controlLines);
                }));
    }
    const ProgramRun run = Quodmerge(dir, c.args, kTwoRows);
    EXPECT_EQ(run.exitCode, 0) << c.what << ": " << run.err;
    // Each address is filled with empty lines up to the count: at 5 lines Ann's three get two more
    // and Bob's two get three. The first repeat count is lines - 3, so a case here must not ask
    // for fewer than three lines.
    std::string expected = "Ann Lee\r\n1 Elm St\r\nLeeds\r\n" + testing_support::Repeat("\r\n", c.lines - 3) +
                           "Bob Roe\r\nYork\r\n" + testing_support::Repeat("\r\n", c.lines - 2);
    EXPECT_EQ(run.out, expected) << c.what;
    EXPECT_EQ(run.err, "") << c.what;
  }
}

TEST(Quodmerge, SeveralInputsOneAfterTheOther) {
  TempDir dir;
  dir.Write("a.tsv", "Ann Lee\t1 Elm St, Leeds\n");
  dir.Write("b.vcf", "BEGIN:VCARD\nVERSION:4.0\nFN:Cy Dunn\nADR:;;;Deal;;;\nEND:VCARD\n");
  // Three formats in one run, with standard input placed between two files by "-". Each input has
  // its own separator: in the tab-separated one the comma of "1 Elm St, Leeds" stays within the
  // field, while Bob's row is split at the semicolon. The addresses come out in the order of the
  // arguments.
  const ProgramRun run = Quodmerge(dir, {"--lines", "2", "a.tsv", "-", "b.vcf"}, "Bob Roe;York\n");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "Ann Lee\r\n1 Elm St, Leeds\r\nBob Roe\r\nYork\r\nCy Dunn\r\nDeal\r\n");
}

TEST(Quodmerge, FailuresWriteNothingAndSayWhere) {
  struct Case {
    std::vector<std::string> args;
    std::string input;
    std::string err;
  };
  // The first two cases show that a row too long under --strict does not end the reading: row 1 is
  // reported and so is the later trouble in line or row 3. The third has cards under a .csv name
  // and is read as cards, so the content decides. Errors in the options themselves add the line
  // pointing to --help.
  const Case cases[] = {
      {{"--lines", "2", "--strict", "list.csv"},
       kTwoRows + "Cy,\"Dunn\n",
       "quodmerge: list.csv: row 1: 3 lines, more than 2 (--join puts the rest onto the last line)\n"
       "quodmerge: list.csv: line 3: a quoted field is not closed before the end of the file\n"},
      {{"--lines", "2", "--strict", "list.csv"},
       kTwoRows + "Cy Dunn,1 Pier,Deal\n",
       "quodmerge: list.csv: row 1: 3 lines, more than 2 (--join puts the rest onto the last line)\n"
       "quodmerge: list.csv: row 3: 3 lines, more than 2 (--join puts the rest onto the last line)\n"},
      {{"list.csv"},
       "BEGIN:VCARD\r\nFN:Ann Lee\r\n",
       "quodmerge: list.csv: line 1: the card begun here has no END:VCARD\n"},
      {{"missing.csv"}, "", "quodmerge: missing.csv: No such file or directory\n"},
      {{"--input-encoding", "NO-SUCH-CODE", "list.csv"},
       kTwoRows,
       "quodmerge: list.csv: unknown encoding NO-SUCH-CODE\n"},
      {{"--lines", "6"},
       kTwoRows,
       "quodmerge: --lines takes a whole number from 2 to 5, as MailLines does\n"
       "Try 'quodmerge --help'.\n"},
      {{"--address", "office"}, kTwoRows, "quodmerge: --address takes work or home\nTry 'quodmerge --help'.\n"},
      {{"--separator", "|"}, kTwoRows, "quodmerge: --separator takes ',', ';' or 'tab'\nTry 'quodmerge --help'.\n"},
      {{"--join", "--strict"}, kTwoRows, "quodmerge: --join and --strict: give one of them\nTry 'quodmerge --help'.\n"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.Write("list.csv", c.input);
    const ProgramRun run = Quodmerge(dir, c.args);
    EXPECT_EQ(run.exitCode, 1) << c.err;
    // Holds although row 2 of the first two cases would fit on its own: a failed run gives no
    // partial merge file.
    EXPECT_EQ(run.out, "") << c.err;
    EXPECT_EQ(run.err, c.err);
  }
}

TEST(Quodmerge, ALineTheEnvelopeWouldCutIsNamedButWritten) {
  TempDir dir;
  // 80 characters are 8 more than the envelope prints, yet the whole line goes out; the message is
  // only a warning and the exit code stays 0.
  const std::string longLine(80, 'x');
  const ProgramRun run = Quodmerge(dir, {"--lines", "2"}, "Ann Lee," + longLine + "\n");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, "Ann Lee\r\n" + longLine + "\r\n");
  EXPECT_EQ(run.err, "quodmerge: standard input: row 1: line 2 has 80 characters; the envelope prints the first 72\n");
}

// quodmerge in the C locale, where there is no home country.
ProgramRun QuodmergeInC(const TempDir& dir, const std::vector<std::string>& args, const std::string& input = "") {
  // env takes the NAME=value words before the program's name as settings and passes the words
  // after it on. LC_ALL outranks the other locale variables, so the result does not hang on the
  // locale of the machine that runs the tests.
  std::vector<std::string> all = {"LC_ALL=C", QUODMERGE_BIN};
  all.insert(all.end(), args.begin(), args.end());
  return testing_support::RunProgram("/usr/bin/env", dir, all, input);
}

TEST(Quodmerge, ContactsExportsAreReadAsTheyAreInEachCountrysOrder) {
  struct Person {
    const char* given;
    const char* family;
    const char* street;
    const char* town;
    const char* region;
    const char* code;
    const char* countryEn;
    const char* countryDe;
    const char* countryFr;
    std::vector<std::string> lines;  // after the name, with the country line in capitals to come
  };
  // The expected lines spell out each country's order: the German postcode before the town as
  // written, the French one before a town in capitals, the British one on a line of its own below
  // the town, and the American town, region and code on one line.
  const Person people[] = {
      {"Jürgen",
       "Groß",
       "Hauptstraße 5",
       "Köln",
       "",
       "50667",
       "Germany",
       "Deutschland",
       "Allemagne",
       {"Hauptstraße 5", "50667 Köln"}},
      {"Marie",
       "Dupont",
       "12 rue de la Paix",
       "Paris",
       "",
       "75002",
       "France",
       "Frankreich",
       "France",
       {"12 rue de la Paix", "75002 PARIS"}},
      {"John",
       "Smith",
       "10 Downing Street",
       "London",
       "",
       "SW1A 2AA",
       "United Kingdom",
       "Großbritannien",
       "Royaume-Uni",
       {"10 Downing Street", "LONDON", "SW1A 2AA"}},
      {"Jane",
       "Doe",
       "1600 Pennsylvania Ave NW",
       "Washington",
       "DC",
       "20500",
       "USA",
       "USA",
       "États-Unis",
       {"1600 Pennsylvania Ave NW", "WASHINGTON, DC 20500"}},
  };
  struct Export {
    const char* what;
    std::string header;
    char separator;
    int language;  // 0 English, 1 German, 2 French: the country names
    std::string mapping;
    // A plain function pointer, which the lambdas below convert to because they capture nothing. A
    // row function must give its fields in the order of its header.
    std::string (*row)(const Person&, const std::string& country);
  };
  const Export exports[] = {
      {"web contacts",
       "Name,Given Name,Family Name,Organization 1 - Name,Address 1 - Type,Address 1 - Street,Address 1 - City,"
       "Address 1 - Region,Address 1 - Postal Code,Address 1 - Country,Phone 1 - Value",
       ',', 0,
       "name=Name, given name=Given Name, family name=Family Name, organisation=Organization 1 - Name; address 1 "
       "address: address type=Address 1 - Type, street=Address 1 - Street, town=Address 1 - City, "
       "region=Address 1 - Region, postcode=Address 1 - Postal Code, country=Address 1 - Country",
       [](const Person& p, const std::string& country) {
         // The address type is filled with Home and the organisation left empty. The phone number
         // stands in a column that the expected mapping does not list, so it must not turn up in
         // an address.
         return std::string(p.given) + " " + p.family + "," + p.given + "," + p.family + ",,Home," + p.street + "," +
                p.town + "," + p.region + "," + p.code + "," + country + ",555-0100";
       }},
      {"mail client",
       "\"First Name\",\"Last Name\",\"Company\",\"Business Street\",\"Business City\",\"Business State\","
       "\"Business Postal Code\",\"Business Country/Region\",\"Home Street\",\"Home City\",\"E-mail Address\"",
       ',', 0,
       "given name=First Name, family name=Last Name, organisation=Company; business address: street=Business "
       "Street, town=Business City, region=Business State, postcode=Business Postal Code, country=Business "
       "Country/Region; home address: street=Home Street, town=Home City",
       [](const Person& p, const std::string& country) {
         // All fields are quoted, the empty ones too. The home address columns are known and
         // mapped but blank, so the business address is the one to be printed; the e-mail column
         // is not mapped.
         return "\"" + std::string(p.given) + "\",\"" + p.family + "\",\"\",\"" + p.street + "\",\"" + p.town +
                "\",\"" + p.region + "\",\"" + p.code + "\",\"" + country + "\",\"\",\"\",\"x@example.org\"";
       }},
      {"German spreadsheet", "Vorname;Name;Straße;PLZ;Ort;Bundesland;Land", ';', 1,
       "given name=Vorname, family name=Name, street=Straße, postcode=PLZ, town=Ort, region=Bundesland, country=Land",
       [](const Person& p, const std::string& country) {
         // The file has the postcode before the town for all four people, so the London and
         // Washington lines come out right only if the country, not the order of the columns,
         // decides the layout.
         return std::string(p.given) + ";" + p.family + ";" + p.street + ";" + p.code + ";" + p.town + ";" + p.region +
                ";" + country;
       }},
      {"French spreadsheet", "Prénom;Nom;Adresse;Code postal;Ville;Région;Pays", ';', 2,
       "given name=Prénom, family name=Nom, street=Adresse, postcode=Code postal, town=Ville, region=Région, "
       "country=Pays",
       [](const Person& p, const std::string& country) {
         return std::string(p.given) + ";" + p.family + ";" + p.street + ";" + p.code + ";" + p.town + ";" + p.region +
                ";" + country;
       }},
  };
  for (const Export& e : exports) {
    // All four people go into one file, so a single run has to switch from one country's layout to
    // the next, row by row.
    std::string csv = e.header + "\r\n";
    std::string expected;
    for (const Person& p : people) {
      const std::string country = e.language == 0 ? p.countryEn : e.language == 1 ? p.countryDe : p.countryFr;
      csv += e.row(p, country) + "\r\n";
      std::vector<std::string> lines = {std::string(p.given) + " " + p.family};
      lines.insert(lines.end(), p.lines.begin(), p.lines.end());
      // The United States are settled here, as the file calls them USA in English and German and
      // États-Unis in French. The other countries get an empty line as a mark that the table below
      // has to fill it.
      lines.push_back(country == "USA" || country == "États-Unis" ? "UNITED STATES" : "");
      if (lines.back().empty()) {
        // In English capitals however the file names it: the C locale
        // has no home and no language.
        const std::pair<const char*, const char*> capitals[] = {
            {"Germany", "GERMANY"},
            {"Deutschland", "GERMANY"},
            {"Allemagne", "GERMANY"},
            {"France", "FRANCE"},
            {"Frankreich", "FRANCE"},
            {"United Kingdom", "UNITED KINGDOM"},
            {"Großbritannien", "UNITED KINGDOM"},
            {"Royaume-Uni", "UNITED KINGDOM"},
        };
        // The table is searched by the name the file uses, so a new person's country needs an
        // entry for each language; without one the expected country line stays empty.
        for (const auto& [name, upper] : capitals) {
          if (country == name) lines.back() = upper;
        }
      }
      // Pads to the default five lines. The British address fills them exactly with name, three
      // lines and country, while the German one gets one empty line. A person with more than three
      // lines would be cut here without notice.
      lines.resize(5);
      for (const std::string& line : lines) expected += line + "\r\n";
    }
    TempDir dir;
    dir.Write("contacts.csv", csv);
    const ProgramRun run = QuodmergeInC(dir, {"contacts.csv"});
    EXPECT_EQ(run.exitCode, 0) << e.what << ": " << run.err;
    EXPECT_EQ(run.out, expected) << e.what;
    // The whole of standard error is compared, so this also shows that no row drew a warning.
    EXPECT_EQ(run.err, "quodmerge: contacts.csv: columns: " + e.mapping + "\n") << e.what;
  }
}

// The column line repeats the header's names: a control byte in them never
// reaches the terminal, and a backslash stays as the file has it.
TEST(Quodmerge, TheColumnLineQuotesTheHeadersBytes) {
  TempDir dir;
  // The header with the escape byte is missing from the expected columns altogether, name and byte
  // alike. "City\" is still taken for the town and is shown with its one backslash; the literals
  // double it only for C++.
  dir.Write("c.csv", "Name,Street\x1b[0m,City\\\r\nAnn Lee,1 Road,Leeds\r\n");
  const ProgramRun run = QuodmergeInC(dir, {"c.csv"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "quodmerge: c.csv: columns: name=Name, town=City\\\n");
}

TEST(Quodmerge, TheHomeCountryFromTheOptionOrTheLocale) {
  const std::string csv = "Name,Street,PLZ,Ort,Land\nJürgen Groß,Hauptstraße 5,50667,Köln,Deutschland\n";
  // Five lines to an address: name, street, town, country and one empty line. The country is
  // passed in since its language is what the cases differ in.
  const auto abroad = [](const std::string& country) {
    return "Jürgen Groß\r\nHauptstraße 5\r\n50667 Köln\r\n" + country + "\r\n\r\n";
  };
  // At home the country line is left out and its place goes to the padding, hence two empty lines
  // at the end.
  const std::string home = "Jürgen Groß\r\nHauptstraße 5\r\n50667 Köln\r\n\r\n\r\n";
  // The arguments go to env, so a case starts with its locale settings and names the program
  // itself. LC_ALL=C beats LANG; an empty LC_ALL gives way to LC_ADDRESS, and an empty LC_ADDRESS
  // to LANG. For a Swiss home, French is one of the country's languages and gives ALLEMAGNE, but
  // English is not, so German, its first, gives DEUTSCHLAND. --home takes two-letter and
  // three-letter codes in either case and names in several languages.
  struct Case {
    std::vector<std::string> args;
    std::string out;
  };
  // The country line in the locale's language where it is the home's, else
  // in the home's first language, else (no home) in English.
  const Case cases[] = {
      {{"LC_ALL=C", "LANG=de_DE.UTF-8", QUODMERGE_BIN}, abroad("GERMANY")},
      {{"LC_ALL=", "LC_ADDRESS=de_AT.UTF-8", "LANG=de_DE.UTF-8", QUODMERGE_BIN}, abroad("DEUTSCHLAND")},
      {{"LC_ALL=", "LC_ADDRESS=", "LANG=de_DE.UTF-8", QUODMERGE_BIN}, home},
      {{"LC_ALL=C", QUODMERGE_BIN, "--home", "Germany"}, home},
      {{"LC_ALL=C", QUODMERGE_BIN, "--home", "Deutschland"}, home},
      {{"LC_ALL=de_DE.UTF-8", QUODMERGE_BIN, "--home", "fr"}, abroad("ALLEMAGNE")},
      {{"LC_ALL=fr_CH.UTF-8", QUODMERGE_BIN}, abroad("ALLEMAGNE")},
      {{"LC_ALL=en_CH.UTF-8", QUODMERGE_BIN}, abroad("DEUTSCHLAND")},
      {{"LC_ALL=C", QUODMERGE_BIN, "--home", "JPN"}, abroad("ドイツ")},
      {{"LC_ALL=en_US.UTF-8", QUODMERGE_BIN, "--home", "Japon"}, abroad("ドイツ")},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const ProgramRun run = testing_support::RunProgram("/usr/bin/env", dir, c.args, csv);
    EXPECT_EQ(run.exitCode, 0) << ::testing::PrintToString(c.args) << run.err;
    EXPECT_EQ(run.out, c.out) << ::testing::PrintToString(c.args);
  }
  TempDir dir;
  // A name that matches no country is a usage error and not a run without a home, so a misspelt
  // option cannot quietly change the country lines.
  const ProgramRun bad = Quodmerge(dir, {"--home", "Atlantis"}, csv);
  EXPECT_EQ(bad.exitCode, 1);
  EXPECT_EQ(bad.err,
            "quodmerge: --home takes a country's code or name, such as DE or Germany\n"
            "Try 'quodmerge --help'.\n");
}

TEST(Quodmerge, OptionsForHeadersTemplatesAndTheVersion) {
  const std::string csv = "Name,City\nAnn Lee,Leeds\n";
  struct Case {
    std::vector<std::string> args;
    std::string out;
  };
  // With --no-header the first row is printed as an address of its own. The --line templates are
  // applied in order, and one that comes out empty leaves no gap: City, nothing, Name gives Leeds,
  // Ann Lee and then the empty line at the end. Two templates for three lines are padded likewise.
  // --version prints its line and no addresses.
  const Case cases[] = {
      {{"--lines", "2"}, "Ann Lee\r\nLeeds\r\n"},
      {{"--lines", "2", "--no-header"}, "Name\r\nCity\r\nAnn Lee\r\nLeeds\r\n"},
      {{"--lines", "3", "--line", "{City}", "--line", "", "--line", "{Name}"}, "Leeds\r\nAnn Lee\r\n\r\n"},
      {{"--lines=3", "--line=", "--line={Name}"}, "Ann Lee\r\n\r\n\r\n"},
      {{"--version"}, "quodmerge 3.0C\n"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const ProgramRun run = Quodmerge(dir, c.args, csv);
    EXPECT_EQ(run.exitCode, 0) << ::testing::PrintToString(c.args) << run.err;
    EXPECT_EQ(run.out, c.out) << ::testing::PrintToString(c.args);
  }
}

TEST(Quodmerge, TheOutputFileIsReplacedOnlyWhenTheRunSucceeds) {
  TempDir dir;
  const std::string old = "Old Name\r\nOld Street\r\n";
  dir.Write("QUODLINE.MRG", old);
  dir.Write("bad.csv", kTwoRows + "Cy,\"Dunn\n");
  dir.Write("good.csv", kTwoRows);
  // The bad file begins with two good rows and fails only at the unclosed quote in the third, so
  // there was something to write when the run failed; the old contents must still be there.
  ProgramRun run = Quodmerge(dir, {"--lines", "2", "bad.csv", "-o", "QUODLINE.MRG"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(dir.Read("QUODLINE.MRG"), old);
  EXPECT_EQ(run.out, "");
  // The long spelling of the option, with the same target. The old file is replaced as a whole,
  // nothing is appended, and standard output stays empty because the merge file went elsewhere.
  run = Quodmerge(dir, {"--lines", "3", "good.csv", "--output=QUODLINE.MRG"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(dir.Read("QUODLINE.MRG"), "Ann Lee\r\n1 Elm St\r\nLeeds\r\nBob Roe\r\nYork\r\n\r\n");
  // An output that exists but is no regular file cannot be replaced, so a good input does not
  // help: the run fails and names the folder.
  std::filesystem::create_directory(dir.File("folder"));
  run = Quodmerge(dir, {"good.csv", "-o", "folder"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, "quodmerge: folder: not a regular file; the file is left as it was\n");
}

// An output that is a file the run reads would be replaced by what is made
// of it: refused, whatever name reaches that file; a pipe is no file.
TEST(Quodmerge, AnOutputThatIsAnInputOrTheTemplateIsRefused) {
  const std::string list = "Name,Street,City\nAnn Lee,1 Elm St,Leeds\n";
  const std::string letter = "{address}\n\nDear {Name},\n";
  struct Case {
    const char* what;
    std::vector<std::string> args;  // run with standard input from the file .in, which holds the list
    std::string err;
  };
  // The message first names the output as -o gave it and then the input as it was given, so with a
  // link the two names differ: soft.csv is read, list.csv is the output. The check must therefore
  // compare the files behind the names.
  const Case cases[] = {
      {"the same name",
       {"list.csv", "-o", "list.csv"},
       "quodmerge: list.csv: the output is the input list.csv, which it would replace; give -o another file\n"},
      {"the second input",
       {"other.csv", "list.csv", "-o", "list.csv"},
       "quodmerge: list.csv: the output is the input list.csv, which it would replace; give -o another file\n"},
      {"a hard link",
       {"list.csv", "-o", "hard.csv"},
       "quodmerge: hard.csv: the output is the input list.csv, which it would replace; give -o another file\n"},
      {"a symbolic link",
       {"soft.csv", "-o", "list.csv"},
       "quodmerge: list.csv: the output is the input soft.csv, which it would replace; give -o another file\n"},
      {"standard input",
       {"-o", ".in"},
       "quodmerge: .in: the output is standard input, which it would replace; give -o another file\n"},
      {"the template",
       {"--letter", "t.txt", "list.csv", "-o", "t.txt"},
       "quodmerge: t.txt: the output is the template t.txt, which it would replace; give -o another file\n"},
      {"the template by a link",
       {"--letter", "t.txt", "list.csv", "-o", "t-link.txt"},
       "quodmerge: t-link.txt: the output is the template t.txt, which it would replace; give -o another file\n"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.Write("list.csv", list);
    dir.Write("other.csv", list);
    dir.Write("t.txt", letter);
    // A hard link has no target path to follow: both names are equal entries for one file, so only
    // the file's identity gives it away. The symbolic links use relative targets, which are
    // resolved within the directory that holds them.
    std::filesystem::create_hard_link(dir.File("list.csv"), dir.File("hard.csv"));
    std::filesystem::create_symlink("list.csv", dir.File("soft.csv"));
    std::filesystem::create_symlink("t.txt", dir.File("t-link.txt"));
    // The list is passed in all cases, so the file .in exists in each; only the case that names no
    // input file reads its addresses from there.
    const ProgramRun run = Quodmerge(dir, c.args, list);
    EXPECT_EQ(run.exitCode, 1) << c.what;
    EXPECT_EQ(run.err, c.err) << c.what;
    // All three possible victims are checked each time, so damage to a file other than the one
    // named in the message shows as well.
    EXPECT_EQ(dir.Read("list.csv"), list) << c.what;
    EXPECT_EQ(dir.Read("t.txt"), letter) << c.what;
    EXPECT_EQ(dir.Read(".in"), list) << c.what;
  }
  // Standard input from a pipe is no file, though the pipe's bytes came
  // from the file the output names; the file is replaced when the run ends.
  TempDir dir;
  dir.Write("list.csv", list);
  // The shell is needed to build the pipe. quodmerge sees only the pipe at standard input and has
  // no file to compare with the output, so the run is allowed.
  const ProgramRun piped = testing_support::RunProgram(
      "/bin/sh", dir, {"-c", std::string("cat list.csv | ") + QUODMERGE_BIN + " --lines 3 -o list.csv"});
  EXPECT_EQ(piped.exitCode, 0) << piped.err;
  EXPECT_EQ(dir.Read("list.csv"), "Ann Lee\r\n1 Elm St\r\nLeeds\r\n");
}

// quodline refuses a whole letter file for one line longer than it reads,
// counted in characters: such a letter fails the run by its row.
TEST(Quodmerge, ALetterLineLongerThanTheLetterheadJobReadsFailsTheRun) {
  struct Case {
    const char* what;
    std::string name;
    bool refused;
  };
  // Each é is one character in two bytes, so the name has 500,000 characters in 1,000,000 bytes.
  // Used twice in the greeting it passes 1 MB in bytes but not in characters, which a check
  // counting bytes would refuse.
  std::string accents;
  for (int i = 0; i < 500000; ++i) accents += "\xC3\xA9";
  const Case cases[] = {
      {"600,000 characters twice", std::string(600000, 'x'), true},
      {"2 MB, but 1,000,010 characters", accents, false},
  };
  for (const Case& c : cases) {
    TempDir dir;
    // The header counts as row 1 and Ann Lee as row 2, so the long name is reported at row 3. The
    // good letter before it must not be written either when the run is refused.
    dir.Write("list.csv", "Name,Street,City\nAnn Lee,1 Elm St,Leeds\n" + c.name + ",2 Elm St,Leeds\n");
    dir.Write("t.txt", "{address}\n\nDear {Name} and {Name},\n");
    dir.Write("letters.txt", "the letters before");
    const ProgramRun run = Quodmerge(dir, {"--letter", "t.txt", "-o", "letters.txt", "list.csv"});
    if (c.refused) {
      EXPECT_EQ(run.exitCode, 1) << c.what;
      // A search and not a comparison, since the line naming the columns goes to standard error
      // too. The failure text is cut to 400 bytes because the output may hold the huge name.
      EXPECT_NE(run.err.find("quodmerge: list.csv: row 3: letter line 9 is longer than 1 MB, which the letterhead "
                             "job refuses\n"),
                std::string::npos)
          << c.what << ": " << run.err.substr(0, 400);
      EXPECT_EQ(dir.Read("letters.txt"), "the letters before") << c.what;
    } else {
      EXPECT_EQ(run.exitCode, 0) << c.what << ": " << run.err.substr(0, 400);
      // The form feed stands at the end of the letter's last line, before the line break, and
      // marks where one letter ends. Both uses of the name must be there in full.
      EXPECT_NE(dir.Read("letters.txt").find("Dear " + c.name + " and " + c.name + ",\x0c\r\n"), std::string::npos)
          << c.what;
    }
  }
}

// Business addresses have six lines and more; one of them never costs the
// list: each is fitted and named, one that cannot be is left out, and the
// run goes on. --strict refuses the run as an address too long always did,
// --join joins the rest onto the last line.
TEST(Quodmerge, AnAddressWithTooManyLinesIsFittedElseLeftOut) {
  // Counted with one line to a filled field, Jane and Ian have 7 lines, Tom and Sam 6 and Ann 3.
  // Jane has two street lines, Sam a district but no company, and Ian both a company and a
  // district, so different joins are needed.
  const std::string list =
      "Name,Company,Street,Address 2,City,County,Postcode,Country\n"
      "Jane Hill,Hill & Sons Ltd,Unit 4,Riverside Park,Leeds,,LS1 4AP,United Kingdom\n"
      "Tom Bray,Bray Print,2 Mill Lane,,York,,YO1 7HH,UK\n"
      "Sam Okafor,,5 Quay St,,Cork,Co. Cork,T12 X2F5,Ireland\n"
      "Ann Lee,,1 Elm St,,Leeds,,,\n"
      "Ian Moss,Moss & Co,1 High St,,Dublin,Co. Dublin,D02 X285,Ireland\n";
  struct Case {
    const char* what;
    std::vector<std::string> args;
    int exitCode;
    std::string out;
    std::string err;
  };
  // Only as many joins are made as the row needs: Tom is one line over and gets one, Ian is two
  // over and gets two. At 4 lines even the full joining leaves name, street, town, postcode and
  // country, which is 5, so all but Ann are left out and named in a single message. --join keeps
  // the first four lines as they are and runs the rest together with commas, without a message.
  const Case cases[] = {
      {"fitted into 5",
       {},
       0,
       "Jane Hill, Hill & Sons Ltd\r\nUnit 4, Riverside Park\r\nLEEDS\r\nLS1 4AP\r\nUNITED KINGDOM\r\n"
       "Tom Bray, Bray Print\r\n2 Mill Lane\r\nYORK\r\nYO1 7HH\r\nUNITED KINGDOM\r\n"
       "Sam Okafor\r\n5 Quay St\r\nCork, Co. Cork\r\nT12 X2F5\r\nIRELAND\r\n"
       "Ann Lee\r\n1 Elm St\r\nLeeds\r\n\r\n\r\n"
       "Ian Moss, Moss & Co\r\n1 High St\r\nDublin, Co. Dublin\r\nD02 X285\r\nIRELAND\r\n",
       "quodmerge: list.csv: row 2: 7 lines fitted into 5, joining the street lines; the organisation with the name\n"
       "quodmerge: list.csv: row 3: 6 lines fitted into 5, joining the organisation with the name\n"
       "quodmerge: list.csv: row 4: 6 lines fitted into 5, joining the district with the town\n"
       "quodmerge: list.csv: row 6: 7 lines fitted into 5, joining the district with the town; the organisation "
       "with the name\n"},
      {"left out at 4, the run going on",
       {"--lines", "4"},
       0,
       "Ann Lee\r\n1 Elm St\r\nLeeds\r\n\r\n",
       "quodmerge: 4 addresses of more than 4 lines however joined left out (--join joins the rest onto the last line, "
       "--strict refuses the run): list.csv: row 2, list.csv: row 3, list.csv: row 4, list.csv: row 6\n"},
      {"--strict",
       {"--strict"},
       1,
       "",
       "quodmerge: list.csv: row 2: 7 lines, more than 5 (--join puts the rest onto the last line)\n"
       "quodmerge: list.csv: row 3: 6 lines, more than 5 (--join puts the rest onto the last line)\n"
       "quodmerge: list.csv: row 4: 6 lines, more than 5 (--join puts the rest onto the last line)\n"
       "quodmerge: list.csv: row 6: 7 lines, more than 5 (--join puts the rest onto the last line)\n"},
      {"--join",
       {"--join"},
       0,
       "Jane Hill\r\nHill & Sons Ltd\r\nUnit 4\r\nRiverside Park\r\nLEEDS, LS1 4AP, UNITED KINGDOM\r\n"
       "Tom Bray\r\nBray Print\r\n2 Mill Lane\r\nYORK\r\nYO1 7HH, UNITED KINGDOM\r\n"
       "Sam Okafor\r\n5 Quay St\r\nCork\r\nCo. Cork\r\nT12 X2F5, IRELAND\r\n"
       "Ann Lee\r\n1 Elm St\r\nLeeds\r\n\r\n\r\n"
       "Ian Moss\r\nMoss & Co\r\n1 High St\r\nDublin\r\nCo. Dublin, D02 X285, IRELAND\r\n",
       ""},
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.Write("list.csv", list);
    std::vector<std::string> args = c.args;
    // The file comes after the case's own options, so that --lines is followed by its number.
    args.push_back("list.csv");
    const ProgramRun run = QuodmergeInC(dir, args);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.what;
    EXPECT_EQ(run.out, c.out) << c.what;
    // The line naming the columns comes first in all cases, even in the refused one. Street and
    // Address 2 are both mapped to street, which is why Jane's address has two street lines to
    // join.
    EXPECT_EQ(run.err,
              "quodmerge: list.csv: columns: name=Name, organisation=Company, street=Street, street=Address 2, "
              "town=City, region=County, postcode=Postcode, country=Country\n" +
                  c.err)
        << c.what;
  }
}

// Serial letters to a list merged from a phone's cards, a web address
// book and a mail program greet everyone by name with one template.
TEST(Quodmerge, OneTemplateGreetsByNameOverEverySource) {
  TempDir dir;
  // The sources name the parts differently: the card's N field has the family name first, the web
  // address book says Given Name and the mail program First Name. {given} and {family} have to
  // find the right part in each of them.
  dir.Write("phone.vcf",
            "BEGIN:VCARD\nVERSION:3.0\nN:Lee;Ann;;;\nFN:Ann Lee\nADR:;;1 Elm St;Leeds;;LS1 4AP;\nEND:VCARD\n");
  dir.Write("google.csv",
            "Name,Given Name,Family Name,Address 1 - Street,Address 1 - City,Address 1 - Postal Code\n"
            "Bob Roe,Bob,Roe,2 Mill Ln,York,YO1 7HH\n");
  dir.Write("outlook.csv",
            "Title,First Name,Last Name,Business Street,Business City,Business Postal Code\n"
            "Dr.,Cy,Dunn,3 Quay,Hull,HU1 1AA\n");
  dir.Write("t.txt", "{address}\n\nDear {given} {family},\n");
  // The rows carry no country, so the home decides the layout: with GB the town is put in capitals
  // and the postcode gets its own line.
  const ProgramRun run =
      QuodmergeInC(dir, {"--home", "GB", "--letter", "t.txt", "phone.vcf", "google.csv", "outlook.csv"});
  // Stops here on failure, since the searches below would only add noise about an output that was
  // not made.
  ASSERT_EQ(run.exitCode, 0) << run.err;
  for (const char* greeting : {"Dear Ann Lee,\x0c", "Dear Bob Roe,\x0c", "Dear Cy Dunn,\x0c"}) {
    EXPECT_NE(run.out.find(greeting), std::string::npos) << greeting << " in " << run.out;
  }
  // The title column goes into the address line but not into the greeting, which asks for the
  // given and family names alone.
  EXPECT_NE(run.out.find("Dr. Cy Dunn\r\n3 Quay\r\nHULL\r\nHU1 1AA\r\n"), std::string::npos) << run.out;
}

TEST(Quodmerge, AFullDiskOrFileSizeLimitIsAnErrorNamingTheOutput) {
  std::string csv;
  // 2,000 addresses of 27 to 30 bytes each make about 59 KB, far above the limit of 4,096 bytes
  // set for the run below.
  for (int i = 0; i < 2000; ++i) csv += "Person " + std::to_string(i) + ",1 Elm St,Leeds\n";
  TempDir dir;
  dir.Write("list.csv", csv);
  // The merge file grows in a temporary file first, which meets the limit.
  const ProgramRun limited = testing_support::RunProgram(
      "/usr/bin/env", dir,
      {"TMPDIR=" + dir.Path().string(), QUODMERGE_BIN, "--lines", "3", "list.csv", "-o", "out.mrg"}, "", 4096);
  EXPECT_EQ(limited.exitCode, 1);
  // TMPDIR is set to the test's directory so that the message can be compared word for word. The
  // reason at its end is the system's text for a file over the size limit.
  EXPECT_EQ(limited.err, "quodmerge: cannot write the merge file to a temporary file in " + dir.Path().string() +
                             ": File too large\n");
  // The output's name is not even created, as the run fails before it gets that far.
  EXPECT_FALSE(std::filesystem::exists(dir.File("out.mrg")));
  // Writing to /dev/full fails as on a disk without space. The shell does the redirecting, so the
  // program knows its output only as standard output and names it so.
  const ProgramRun full = testing_support::RunProgram(
      "/bin/sh", dir, {"-c", std::string(QUODMERGE_BIN) + " --lines 3 list.csv > /dev/full"});
  EXPECT_EQ(full.exitCode, 1);
  EXPECT_EQ(full.err, "quodmerge: standard output: No space left on device\n");
}

// A disk that fills while the merge file takes the old one's place leaves
// the old file byte for byte, whether a new file was to take its place or,
// as it has a second name, it was being overwritten where it lies.
TEST(Quodmerge, ADiskFullAtTheOutputLeavesTheOldFileByteForByte) {
  // Mounting needs privileges, so the test is skipped for other users instead of failing.
  if (geteuid() != 0) GTEST_SKIP() << "needs root to mount a small file system";
  std::string csv;
  // About 149 KB of addresses, more than twice what the 64 KB file system mounted below can hold.
  for (int i = 0; i < 5000; ++i) csv += "Person " + std::to_string(i) + ",1 Elm St,Leeds\n";
  const std::string old = "Old Name\r\nOld Street\r\nOld Town\r\n";
  // A new file moved into place would take over only one of the two names and leave the other with
  // the old contents; that is why the linked case goes another way and is tried separately.
  for (const bool linked : {false, true}) {
    TempDir dir;
    dir.Write("list.csv", csv);
    dir.Write("old.mrg", old);
    std::filesystem::create_directory(dir.File("small"));
    // TMPDIR points outside the small file system, so the temporary file succeeds and the space
    // runs out only at the output. The exit code is saved in a file because the shell's own comes
    // from the last command. The results are copied out while the mount still exists, and 99 tells
    // a failed mount apart from the program's failure.
    const std::string inner = std::string("mount -t tmpfs -o size=64k quodtest small || exit 99; ") +
                              "cp old.mrg small/out.mrg; " + (linked ? "ln small/out.mrg small/other.mrg; " : "") +
                              "TMPDIR=$PWD " + QUODMERGE_BIN +
                              " --lines 3 list.csv -o small/out.mrg; echo $? > status; " +
                              "cat small/out.mrg > after.mrg; ls -A small > listing";
    // unshare -m gives the shell a mount namespace of its own, so the small file system is not
    // seen by other processes and goes away when the shell ends.
    const ProgramRun run = testing_support::RunProgram("/usr/bin/unshare", dir, {"-m", "sh", "-c", inner});
    // The script ends with ls, so a nonzero code speaks of the setting up and not of quodmerge,
    // whose own code is read from the status file.
    if (run.exitCode != 0) GTEST_SKIP() << "no small file system to be had: " << run.err;
    EXPECT_EQ(dir.Read("status"), "1\n") << linked;
    EXPECT_EQ(run.err, "quodmerge: small/out.mrg: No space left on device; the file is left as it was\n") << linked;
    EXPECT_EQ(dir.Read("after.mrg"), old) << linked;
    // ls -A lists hidden names too, so a half-written file left beside the output would show up
    // here.
    EXPECT_EQ(dir.Read("listing"), linked ? "other.mrg\nout.mrg\n" : "out.mrg\n") << linked;
  }
}

TEST(Quodmerge, InputThatIsNoTextStopsAtOnce) {
  TempDir dir;
  // /dev/zero has no end, so it must be refused by its kind and not after reading it.
  ProgramRun run = Quodmerge(dir, {"/dev/zero"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, "quodmerge: /dev/zero: not a regular file\n");
  // 3 << 20 is 3,145,728 bytes. The string is built from a count because a literal would end at
  // its first NUL.
  run = Quodmerge(dir, {}, std::string(3 << 20, '\0'));
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, "quodmerge: standard input: line 1: a NUL byte, which no CSV, TSV or vCard text holds\n");
  run = Quodmerge(dir, {}, "Ann,Leeds\n" + std::string(3 << 20, 'x'));
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, "quodmerge: standard input: row 2: line 2: a line longer than 1 MB\n");
  EXPECT_EQ(run.out, "");
}

TEST(Quodmerge, RawLatin1ValuesOfAVersion21Card) {
  // The card's bytes are Latin-1, as its CHARSET parameters say, and the output has to be UTF-8.
  // In the literal, "\xdf" is closed before the e of the street's name, which would otherwise be
  // read as another hex digit.
  TempDir dir;
  // clang-format off
  const ProgramRun run = QuodmergeInC(dir, {"--lines", "4"},
      "BEGIN:VCARD\r\nVERSION:2.1\r\nFN;CHARSET=ISO-8859-1:J\xfcrgen Gro\xdf\r\n"
      "ADR;WORK;CHARSET=ISO-8859-1:;;Hauptstra\xdf" "e 5;K\xf6ln;;50667;Deutschland\r\nEND:VCARD\r\n");
  // clang-format on
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "Jürgen Groß\r\nHauptstraße 5\r\n50667 Köln\r\nGERMANY\r\n");
}

}  // namespace
