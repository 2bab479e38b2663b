// Lists in postal order and by name, duplicates taken out, and the sort's
// runs in temporary files when a list passes its memory.
#include "quodmerge/address_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

using testing_support::ProgramRun;
using testing_support::TempDir;

// quodmerge at home in Germany, writing the country lines in German,
// with the environment's settings given first.
ProgramRun Quodmerge(const TempDir& dir, const std::vector<std::string>& args, const std::vector<std::string>& env = {},
                     const std::string& input = "") {
  // env takes NAME=value words up to the first word without an equals sign, which is the program.
  // LC_ALL=C therefore comes first, the caller's settings next, where a later setting of the same
  // name wins, and the binary and its arguments last.
  std::vector<std::string> all = {"LC_ALL=C"};
  all.insert(all.end(), env.begin(), env.end());
  all.insert(all.end(), {QUODMERGE_BIN, "--home", "DE"});
  all.insert(all.end(), args.begin(), args.end());
  return testing_support::RunProgram("/usr/bin/env", dir, all, input);
}

// The first line of every address of a merge file of five lines an address.
std::vector<std::string> NameLines(const std::string& merge) {
  std::vector<std::string> names;
  std::size_t line = 0;
  // The text must end in CR LF: the loop stops only when pos, set just past a CR LF, reaches the
  // size.
  for (std::size_t pos = 0; pos < merge.size(); ++line) {
    const std::size_t end = merge.find("\r\n", pos);
    if (line % 5 == 0) names.push_back(merge.substr(pos, end - pos));
    pos = end + 2;
  }
  return names;
}

// Duplicates in several countries, written differently each time: in case,
// blanks, and the country by its name in another language or its code.
const std::string kList =
    "Given Name,Family Name,Street,City,Postal Code,Country\n"
    "Marie,Dupont,12 rue de la Paix,Paris,75002,France\n"
    "Hans,Zimmer,Hauptstr. 5,Köln,50667,Deutschland\n"
    "Ann,Lee,1 Elm St,Leeds,LS1 1AA,United Kingdom\n"
    "Hans,Zimmer,Hauptstr.  5,köln,50667,\n"
    "Bob,Adams,9 Oak Rd,Springfield,9012,USA\n"
    "Cy,Berg,Ring 1,Bonn,53111,DE\n"
    "marie,dupont,12 Rue de la Paix,PARIS,75002,FR\n"
    "Al,Cole,2 Way,Austin,10001,US\n"
    "Ann,Lee,1 Elm St,Leeds,LS1 1AA,Royaume-Uni\n"
    "Dora,Lee,1 Elm St,Leeds,LS1 1AA,GB\n"
    "Eva,Adams,3 Quai,Lyon,69001,Frankreich\n"
    "Bob,Adams,9 Oak Road,Springfield,9012,USA\n"
    "Gil,Zimmer,Hauptstr. 5,Köln,50667,DE\n";

// The list has 13 rows, of which three repeat an earlier one (Hans with an empty country, which
// means home, marie in lower case, Ann with Royaume-Uni), so 10 remain. Oak Rd and Oak Road count
// as different addresses, so both rows of Bob stay.
TEST(AddressSort, ListsInPostalOrderAndByName) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::vector<std::string> names;
    std::string removed;  // the message, "" for none
  };
  // Hans and Gil share 50667, so by postcode they stand as in the list, Hans first. By name the
  // family name decides, then the given name, and Gil comes before Hans.
  const Case cases[] = {
      // Home first, then FRANKREICH, VEREINIGTE STAATEN, VEREINIGTES
      // KÖNIGREICH; 9012 before 10001 as numbers.
      {"postcode, unique",
       {"--sort", "postcode", "--unique"},
       {"Hans Zimmer", "Gil Zimmer", "Cy Berg", "Eva Adams", "Marie Dupont", "Bob Adams", "Bob Adams", "Al Cole",
        "Ann Lee", "Dora Lee"},
       "quodmerge: 3 duplicates removed (the same person at the same address)\n"},
      {"postcode",
       {"--sort", "postcode"},
       {"Hans Zimmer", "Hans Zimmer", "Gil Zimmer", "Cy Berg", "Eva Adams", "Marie Dupont", "marie dupont", "Bob Adams",
        "Bob Adams", "Al Cole", "Ann Lee", "Ann Lee", "Dora Lee"},
       ""},
      {"name",
       {"--sort", "name"},
       {"Bob Adams", "Bob Adams", "Eva Adams", "Cy Berg", "Al Cole", "Marie Dupont", "marie dupont", "Ann Lee",
        "Ann Lee", "Dora Lee", "Gil Zimmer", "Hans Zimmer", "Hans Zimmer"},
       ""},
      {"name, unique",
       {"--sort", "name", "--unique"},
       {"Bob Adams", "Bob Adams", "Eva Adams", "Cy Berg", "Al Cole", "Marie Dupont", "Ann Lee", "Dora Lee",
        "Gil Zimmer", "Hans Zimmer"},
       "quodmerge: 3 duplicates removed (the same person at the same address)\n"},
      {"unique alone keeps the list's order",
       {"--unique"},
       {"Marie Dupont", "Hans Zimmer", "Ann Lee", "Bob Adams", "Cy Berg", "Al Cole", "Dora Lee", "Eva Adams",
        "Bob Adams", "Gil Zimmer"},
       "quodmerge: 3 duplicates removed (the same person at the same address)\n"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.Write("list.csv", kList);
    std::vector<std::string> args = c.args;
    args.push_back("list.csv");
    const ProgramRun run = Quodmerge(dir, args);
    EXPECT_EQ(run.exitCode, 0) << c.what << ": " << run.err;
    EXPECT_EQ(NameLines(run.out), c.names) << c.what;
    // The program reports on stderr how it understood the header even when it succeeds, so the
    // expected text is this line followed by the message about duplicates, if there is one.
    const std::string columns =
        "quodmerge: list.csv: columns: given name=Given Name, family name=Family Name, street=Street, town=City, "
        "postcode=Postal Code, country=Country\n";
    EXPECT_EQ(run.err, columns + c.removed) << c.what;
  }
}

TEST(AddressSort, TheFirstOfTheDuplicatesIsKeptAsItIsWritten) {
  TempDir dir;
  dir.Write("list.csv", kList);
  const ProgramRun run = Quodmerge(dir, {"--sort", "postcode", "--unique", "list.csv"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // Hans's first row is kept with its single blank and capital K. Germany is home and gets no
  // country line, so three lines of text and two blank ones make up the five.
  EXPECT_TRUE(run.out.starts_with("Hans Zimmer\r\nHauptstr. 5\r\n50667 Köln\r\n\r\n\r\nGil Zimmer\r\n")) << run.out;
  EXPECT_NE(run.out.find("Marie Dupont\r\n12 rue de la Paix\r\n75002 PARIS\r\nFRANKREICH\r\n"), std::string::npos);
  // The search heeds case, so it finds the second spelling only if the wrong copy was kept or both
  // were.
  EXPECT_EQ(run.out.find("marie dupont"), std::string::npos);
}

TEST(AddressSort, PostcodesOfDigitsCompareAsNumbersBeforeOthers) {
  struct Case {
    const char* lower;
    const char* higher;
  };
  // Compared as text, 9 would follow 10 and 99999 would still precede 1A. The key compares digits
  // by value, so 09012 counts as 9012 and lies below 10001. A postcode with letters comes after
  // one of digits, and so does an empty one.
  const Case ordered[] = {
      {"9", "10"}, {"09012", "10001"}, {"99999", "1A"}, {"AB1", "AB2"}, {"99999", ""}, {"LS1 1AA", "LS2"},
  };
  for (const Case& c : ordered) {
    EXPECT_LT(quodmerge::PostcodeKey(c.lower), quodmerge::PostcodeKey(c.higher)) << c.lower << " < " << c.higher;
  }
  // Here the two fields are spellings that must give one key: leading zeros, case and blanks make
  // no difference, not even a blank inside the digits as in 114 55.
  const Case alike[] = {{"01067", "1067"}, {"sw1a 2aa", "SW1A  2AA"}, {" 50667 ", "50667"}, {"114 55", "11455"}};
  for (const Case& c : alike) {
    EXPECT_EQ(quodmerge::PostcodeKey(c.lower), quodmerge::PostcodeKey(c.higher)) << c.lower << " = " << c.higher;
  }
}

// Runs spilled and merged, also more than are merged at once, give what a
// sort in memory gives, equal keys in the order they came.
TEST(AddressSort, RunsInFilesMergeAsASortInMemoryWould) {
  TempDir dir;
  // The fixed seed gives the same sequence on each run, so a failure can be repeated.
  std::mt19937 random(7);
  struct Item {
    std::string key, payload;
  };
  std::vector<Item> items;
  for (int i = 0; i < 5000; ++i) {
    // A key is one letter of twenty repeated one to three times, which leaves at most 60 keys for
    // 5000 items. Ties are therefore plentiful, and the payload, the item's index, shows whether
    // tied items kept their order.
    items.push_back({std::string(1 + random() % 3, static_cast<char>('a' + random() % 20)), std::to_string(i)});
  }
  std::vector<Item> expected = items;
  // Only the key is compared, and the stable sort leaves ties in the order of their index, which
  // is the order the runs have to reproduce.
  std::stable_sort(expected.begin(), expected.end(), [](const Item& a, const Item& b) { return a.key < b.key; });
  // The first limit holds the whole list in memory; the other two make the same items go through
  // files.
  for (const std::size_t memory : {std::size_t{1} << 30, std::size_t{20000}, std::size_t{2000}}) {
    quodmerge::RecordRuns runs(memory, dir.Path().string());
    for (const Item& item : items) ASSERT_TRUE(runs.Add(item.key, item.payload));
    std::vector<Item> got;
    // The views are copied into strings, so got holds nothing that points into runs.
    ASSERT_TRUE(runs.Finish([&](std::string_view key, std::string_view payload) {
      got.push_back({std::string(key), std::string(payload)});
    }));
    ASSERT_EQ(got.size(), expected.size()) << memory;
    for (std::size_t i = 0; i < got.size(); ++i) {
      ASSERT_EQ(got[i].key, expected[i].key) << memory << " at " << i;
      ASSERT_EQ(got[i].payload, expected[i].payload) << memory << " at " << i;
    }
    // The bound of 500000 leaves out only the first limit. Keys and payloads together are at most
    // 7 bytes an item, 35000 in all, so more than 16 runs at a limit of 20000 means that a run
    // holds far less text than the limit's number.
    if (memory < 5000 * 100) {
      EXPECT_GT(runs.RunsWritten(), 16u) << memory;
    }
  }
  // The check stands after the loop, where each RecordRuns has already been destroyed.
  EXPECT_TRUE(std::filesystem::is_empty(dir.Path())) << "the runs leave no file";
}

// A list far past the sort's memory (lowered for the test) gives what the
// sort in memory gives, and leaves nothing in the temporary directory.
TEST(AddressSort, AListLargerThanTheMemoryGivesTheSameOutput) {
  TempDir dir;
  std::mt19937 random(11);
  // Germany, France and Austria appear in two forms each, the empty field standing for home, so
  // both ways of sorting have to treat the forms as one country.
  const char* countries[] = {"", "DE", "France", "FR", "USA", "Österreich", "AT", "Italia"};
  std::string list = "Given Name,Family Name,Street,City,Postal Code,Country\n";
  for (int i = 0; i < 3000; ++i) {
    // There are 300 family names and 5 given names, 1500 pairs for 3000 rows, so names must repeat
    // and the order among equals shows in the output.
    const std::string family = "F" + std::to_string(random() % 300);
    list += "G" + std::to_string(random() % 5) + "," + family + "," + std::to_string(random() % 4) + " Road,Town," +
            std::to_string(random() % 100000) + "," + countries[random() % 8] + "\n";
  }
  dir.Write("list.csv", list);
  std::filesystem::create_directory(dir.File("tmp"));
  // The runs get a directory of their own, because dir also holds list.csv and could never be
  // found empty.
  const std::string tmp = "TMPDIR=" + dir.File("tmp");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--sort", "postcode", "--unique"}, {"--sort", "name"}, {"--unique"}}) {
    std::vector<std::string> all = args;
    all.push_back("list.csv");
    const ProgramRun inMemory = Quodmerge(dir, all, {tmp});
    // The two runs differ only in this setting, so a difference in output or messages comes from
    // spilling.
    const ProgramRun spilled = Quodmerge(dir, all, {tmp, "QUODMERGE_SORT_MEMORY=20000"});
    EXPECT_EQ(inMemory.exitCode, 0) << inMemory.err;
    EXPECT_EQ(spilled.exitCode, 0) << spilled.err;
    EXPECT_EQ(NameLines(spilled.out).size(), NameLines(inMemory.out).size()) << args.front();
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing both outputs in full; the count
    // of names above gives the first hint.
    EXPECT_TRUE(spilled.out == inMemory.out) << args.front();
    EXPECT_EQ(spilled.err, inMemory.err) << args.front();
    // This holds for the first and the third set of arguments, where --unique stands last.
    if (args.back() == "--unique") {
      EXPECT_NE(inMemory.err.find(" duplicates removed"), std::string::npos);
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir.File("tmp"))) << args.front();
  }
}

// Runs that cannot be written (past the file-size limit) fail the run with
// the reason, and nothing is written.
TEST(AddressSort, RunsThatCannotBeWrittenFailTheRun) {
  TempDir dir;
  std::string list = "Given Name,Family Name,Street,City,Postal Code,Country\n";
  for (int i = 0; i < 3000; ++i) list += "G,F" + std::to_string(i % 97) + ",1 Road,Town," + std::to_string(i) + ",\n";
  dir.Write("list.csv", list);
  // The arguments are spelled out because the Quodmerge helper has no parameter for the file-size
  // limit that RunProgram takes last.
  const std::vector<std::string> args = {"LC_ALL=C",
                                         "QUODMERGE_SORT_MEMORY=20000",
                                         "TMPDIR=" + dir.Path().string(),
                                         QUODMERGE_BIN,
                                         "--sort",
                                         "name",
                                         "list.csv",
                                         "-o",
                                         "out.mrg"};
  const ProgramRun run = testing_support::RunProgram("/usr/bin/env", dir, args, "", 100000);
  // Exit code 1 with the system's reason means that the failed write was noticed and reported, not
  // that the process was killed. LC_ALL=C keeps the reason in English.
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("quodmerge: cannot sort the addresses in temporary files in " + dir.Path().string() +
                         ": File too large\n"),
            std::string::npos)
      << run.err;
  EXPECT_FALSE(std::filesystem::exists(dir.File("out.mrg")));
}

// Serial letters come in the sorted order, and with them the addresses
// the envelope job finds in the letter file.
TEST(AddressSort, SerialLettersInSortedOrder) {
  TempDir dir;
  dir.Write("list.csv", kList);
  dir.Write("t.txt", "{address}\n\nDear {given},\n");
  const ProgramRun run =
      Quodmerge(dir, {"--letter", "t.txt", "--skip-lines", "1", "--sort", "name", "--unique", "list.csv"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  std::vector<std::string> greetings;
  // The name lies between the five characters of the greeting and the next comma. Searching again
  // from pos + 1 moves past the current match, so the loop ends.
  for (std::size_t pos = run.out.find("Dear "); pos != std::string::npos; pos = run.out.find("Dear ", pos + 1)) {
    greetings.push_back(run.out.substr(pos + 5, run.out.find(',', pos) - pos - 5));
  }
  EXPECT_EQ(greetings,
            (std::vector<std::string>{"Bob", "Bob", "Eva", "Cy", "Al", "Marie", "Ann", "Dora", "Gil", "Hans"}));
  // The two rows of Bob tie by name and keep the list's order. The streets tell them apart, since
  // Oak Rd is not the beginning of Oak Road.
  EXPECT_LT(run.out.find("Bob Adams\r\n9 Oak Rd"), run.out.find("Bob Adams\r\n9 Oak Road"));
}

TEST(AddressSort, AnUnknownOrderIsRefused) {
  TempDir dir;
  const ProgramRun run = Quodmerge(dir, {"--sort", "town"}, {}, kList);
  EXPECT_EQ(run.exitCode, 1);
  // The whole of stderr is compared, so the order is refused before a line about the list's
  // columns appears.
  EXPECT_EQ(run.err, "quodmerge: --sort takes postcode or name\nTry 'quodmerge --help'.\n");
}

}  // namespace
