// Serial letters the whole way: a list of addresses and a template through
// quodmerge --letter, the letter file printed by the letterhead job, one
// page a letter, and searched by the envelope job, one envelope a letter.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/control_record.h"
#include "platform/text_codec.h"
#include "printermodel/command_grammar.h"
#include "support/test_support.h"

namespace {

using testing_support::RunProgram;
using testing_support::TempDir;

// Three addresses: UTF-8, a quoted comma, an empty column.
const std::string kList =
    "Name,Street,City\r\n"
    "\"M\xC3\xBCller, Anna\",Hauptstra\xC3\x9F"
    "e 5,10115 Berlin\r\n"
    "Bob Stone,,Leeds LS1 4AP\r\n"
    "Cl\xC3\xA9o Dupont,\"12, rue de la Paix\",75002 Paris\r\n";

// The rows of kList in the same order, in code page 437, where 0x81 is ü and 0x82 is é. The tests
// pair kNames[k] with page k, so a change in the list's rows or their order has to be made here
// too.
const std::vector<std::string> kNames = {"M\x81ller, Anna", "Bob Stone", "Cl\x82o Dupont"};

std::string ShortTemplate() { return "{address}\r\n\r\nDear {Name},\r\n"; }

std::string LongTemplate() {
  std::string text = "20 December 2026\r\n\r\n{address}\r\n\r\nDear {Name},\r\n\r\n";
  for (int i = 1; i <= 34; ++i) text += "Body line " + std::to_string(i) + " of the letter.\r\n";
  return text;
}

// The pieces of a printer stream between its form feeds (not the bytes of
// 12 inside a bit image), the empty last one left out.
std::vector<std::string> Pages(const std::string& stream) {
  // Two form feeds in a row give an empty page, so a sheet fed for nothing shows up in the number
  // of pages the tests compare with 3.
  std::vector<std::string> pages;
  std::size_t start = 0;
  for (std::size_t pos = 0; pos < stream.size();) {
    // Steps over a whole printer command at once, so a byte 12 among its data is never looked at;
    // where no command is recognised, the step is one byte.
    const std::size_t n = printer::CommandLength(stream, pos).value_or(1);
    if (stream[pos] == '\x0c') {
      pages.push_back(stream.substr(start, pos - start));
      start = pos + 1;
    }
    pos += n;
  }
  // What follows the last form feed counts as a page only if it holds something other than line
  // ends and the byte 0x12. A stream with nothing after its form feed therefore adds no page, and
  // an empty stream gives none.
  if (stream.find_first_not_of("\x12\r\n", start) != std::string::npos) pages.push_back(stream.substr(start));
  return pages;
}

// Gives the height of text on the page as the number of line ends before its first occurrence: for
// "a\r\n\r\nBob" and "Bob" it is 2. Text that is not there gives npos. The loop also stops when no
// line end is left, since npos is never below at.
std::size_t LineEndsBefore(const std::string& page, const std::string& text) {
  const std::size_t at = page.find(text);
  if (at == std::string::npos) return std::string::npos;
  std::size_t count = 0;
  for (std::size_t pos = page.find("\r\n"); pos < at; pos = page.find("\r\n", pos + 2)) ++count;
  return count;
}

// Each test gets a new fixture and so a directory of its own, with the logo, address and list
// files in it. The control file is not among them: a test calls Settings before it runs the jobs.
struct SerialLetters : ::testing::Test {
  TempDir dir;
  void SetUp() override {
    dir.Write("QUODLINE.PTN", "####\r\n####\r\n\r\n\r\n\r\n\r\n\r\n##\r\n");
    dir.Write("QUODLINE.ADR", "Jane Sample\r\n");
    dir.Write("QUODLINE.ENV", "Jane Sample\r\n");
    dir.Write("list.csv", kList);
  }
  // TextName is the file that quodmerge is told to write with -o, which is how the letters reach
  // the jobs. MailColumn is the 30 spaces the envelope checks expect before each address line.
  void Settings(int skipLines) {
    dir.Write("Quodline.def", testing_support::ControlFileBytes([skipLines](common::ControlRecord& r) {
                r.SkipLines = static_cast<std::int16_t>(skipLines);
                r.PrintText = true;
                r.TextName.Set("letters.txt");
                r.MailSource = 3;
                r.PauseEach = false;
                r.MailColumn = 30;
              }));
  }
  // The addresses as the merge file has them, in the printer's bytes.
  std::vector<std::vector<std::string>> Addresses() {
    const auto merge = RunProgram(QUODMERGE_BIN, dir, {"--lines", "5", "list.csv"});
    EXPECT_EQ(merge.exitCode, 0) << merge.err;
    std::vector<std::vector<std::string>> addresses(1);
    std::size_t at = 0;
    for (std::size_t end; (end = merge.out.find("\r\n", at)) != std::string::npos; at = end + 2) {
      // A new address is begun only when a further line arrives, so 15 lines make three addresses
      // and no empty fourth.
      if (addresses.back().size() == 5) addresses.emplace_back();
      std::string line;
      platform::TextToCp437(merge.out.substr(at, end - at), line);
      addresses.back().push_back(line);
    }
    // Blank lines may go only now that the grouping by five is done. Bob Stone, who has no street,
    // is left with his name and "Leeds LS1 4AP", the two lines expected next to each other on his
    // envelope.
    for (auto& address : addresses) address.erase(std::remove(address.begin(), address.end(), ""), address.end());
    return addresses;
  }
};

TEST_F(SerialLetters, EveryLetterOnAPageOfItsOwnAndEveryEnvelopeWithItsAddress) {
  const auto addresses = Addresses();
  ASSERT_EQ(addresses.size(), 3u);
  for (const int skip : {1, 2, 5}) {
    for (const auto& [what, text] : {std::pair{"3 lines", ShortTemplate()}, std::pair{"40 lines", LongTemplate()}}) {
      const std::string which = std::string(what) + ", SkipLines " + std::to_string(skip);
      Settings(skip);
      dir.Write("template.txt", text);
      // Written anew for each of the six combinations of SkipLines and template, under the name
      // that Settings gave as TextName.
      const auto made = RunProgram(QUODMERGE_BIN, dir, {"--letter", "template.txt", "-o", "letters.txt", "list.csv"});
      ASSERT_EQ(made.exitCode, 0) << which << ": " << made.err;

      const auto letterheads = testing_support::RunHeadless(dir, {}, "2\r0\r");
      ASSERT_EQ(letterheads.exitCode, 0) << which << ": " << letterheads.stderrText;
      const std::vector<std::string> pages = Pages(letterheads.printer);
      ASSERT_EQ(pages.size(), 3u) << which;
      // Each letter's text, its address first of all, at the same height.
      const std::size_t height = LineEndsBefore(pages[0], kNames[0]);
      // The greeting shows that page k belongs to row k. The name's first occurrence is in the
      // address, which both templates have above the greeting, so the line ends before it measure
      // where the address stands.
      for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_NE(pages[k].find("Dear " + kNames[k] + ","), std::string::npos) << which << ", page " << k + 1;
        EXPECT_EQ(LineEndsBefore(pages[k], kNames[k]), height) << which << ", page " << k + 1;
        // The line that parts one letter from the next in the letter file must not be printed.
        EXPECT_EQ(pages[k].find("!!QUODLINE!!"), std::string::npos) << which;
      }

      // The letterheads' output is removed before the envelopes are printed, so that the three
      // pages counted next are envelopes only.
      std::filesystem::remove(dir.File("LPT1.PRN"));
      const auto envelopes = testing_support::RunHeadless(dir, {}, "3\r0\r");
      ASSERT_EQ(envelopes.exitCode, 0) << which << ": " << envelopes.stderrText;
      const std::vector<std::string> printed = Pages(envelopes.printer);
      ASSERT_EQ(printed.size(), 3u) << which;
      for (std::size_t k = 0; k < 3; ++k) {
        std::string mail;
        // The address is looked for as one unbroken piece, so a blank line between its lines, a
        // wrong column or a missing line fails the test.
        for (const std::string& line : addresses[k]) mail += std::string(30, ' ') + line + "\r\n";
        EXPECT_NE(printed[k].find(mail), std::string::npos) << which << ", envelope " << k + 1 << ": " << printed[k];
      }
      std::filesystem::remove(dir.File("LPT1.PRN"));
    }
  }
}

// A letter for the letterhead job ends with a form feed; a template that
// does so makes one sheet a letter all the same.
TEST_F(SerialLetters, ATemplatesOwnClosingFormFeedFeedsNoSecondSheet) {
  // The last case has no form feed of its own and shows that quodmerge supplies one; the others
  // must come out with the same count.
  const std::pair<const char*, std::string> endings[] = {
      {"on the last line", "Yours,\x0c\r\n"},
      {"on a line of its own", "Yours,\r\n\x0c\r\n"},
      {"blank lines after it", "Yours,\x0c\r\n\r\n  \r\n"},
      {"without a line end", "Yours,\r\n\x0c"},
      {"none", "Yours,\r\n"},
  };
  Settings(2);
  for (const auto& [what, ending] : endings) {
    dir.Write("template.txt", ShortTemplate() + ending);
    const auto made = RunProgram(QUODMERGE_BIN, dir, {"--letter", "template.txt", "-o", "letters.txt", "list.csv"});
    ASSERT_EQ(made.exitCode, 0) << what << ": " << made.err;
    const std::string letters = dir.Read("letters.txt");
    // One form feed for each of the three letters. If quodmerge added its own to one the template
    // already has, there would be six.
    EXPECT_EQ(std::count(letters.begin(), letters.end(), '\x0c'), 3) << what;
    const auto letterheads = testing_support::RunHeadless(dir, {}, "2\r0\r");
    ASSERT_EQ(letterheads.exitCode, 0) << what << ": " << letterheads.stderrText;
    const std::vector<std::string> pages = Pages(letterheads.printer);
    ASSERT_EQ(pages.size(), 3u) << what;
    for (std::size_t k = 0; k < 3; ++k) {
      EXPECT_NE(pages[k].find("Dear " + kNames[k] + ","), std::string::npos) << what << ", page " << k + 1;
      EXPECT_NE(pages[k].find("Yours,"), std::string::npos) << what << ", page " << k + 1;
    }
    std::filesystem::remove(dir.File("LPT1.PRN"));
  }
}

// An inside address's line longer than the 40 characters of a typed one
// reaches the envelope whole, and quodmerge has nothing to warn of.
TEST_F(SerialLetters, ALongAddressLinePrintsWholeOnTheEnvelope) {
  // 44 characters, four over the limit. Its commas are why the list below puts it in quotes.
  const std::string city = "New York, NY 10118, UNITED STATES OF AMERICA";
  dir.Write("list.csv", "Name,Street,City\r\nEmpire State Building,350 Fifth Avenue,\"" + city + "\"\r\n");
  dir.Write("template.txt", ShortTemplate());
  Settings(5);
  const auto made = RunProgram(QUODMERGE_BIN, dir, {"--letter", "template.txt", "-o", "letters.txt", "list.csv"});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  EXPECT_EQ(made.err.find("envelope"), std::string::npos) << made.err;
  const auto envelopes = testing_support::RunHeadless(dir, {}, "3\r0\r");
  ASSERT_EQ(envelopes.exitCode, 0) << envelopes.stderrText;
  // The line end right after the city makes the match fail if the line is cut short.
  EXPECT_NE(envelopes.printer.find(std::string(30, ' ') + city + "\r\n"), std::string::npos) << envelopes.printer;
}

TEST_F(SerialLetters, RefusedWithTheReasonAndNothingWritten) {
  struct Case {
    const char* what;
    int skip;
    std::string list;
    std::string templateText;
    std::vector<std::string> args;
    std::string reason;
  };
  // Rows are counted with the header as row 1, so the address that has only a city is row 3, as
  // the expected reason says.
  const std::string oneLine = "Name,Street,City\r\nBob Two,1 Road,Leeds\r\n,,Leeds\r\n";
  const Case cases[] = {
      {"SkipLines 0", 0, kList, ShortTemplate(), {}, "SkipLines is 0"},
      {"--skip-lines 0", 5, kList, ShortTemplate(), {"--skip-lines", "0"}, "SkipLines is 0"},
      {"an address of one line", 5, oneLine, ShortTemplate(), {}, "list.csv: row 3: an address of one line"},
      {"a field the list lacks",
       5,
       kList,
       "{address}\r\n\r\nDear {Nme},\r\n",
       {},
       "names {Nme}, which the input does not have; it has {Name}, {Street}, {City}"},
      {"no blank line after the address", 5, kList, "{address}\r\nDear {Name},\r\n", {}, "blank line before and after"},
      {"no address", 5, kList, "Dear {Name},\r\n", {}, "no line that holds {address} alone"},
      {"the address past the search's 35 lines",
       5,
       kList,
       std::string(30, '\n') + "x\r\n\r\n" + ShortTemplate(),
       {},
       "row 2: the envelope job's search would not find"},
  };
  for (const Case& c : cases) {
    // All the input files are written again for each case, since the case before may have left
    // another list or template behind.
    Settings(c.skip);
    dir.Write("list.csv", c.list);
    dir.Write("template.txt", c.templateText);
    // An earlier letter file is put in place so that the check at the end can tell a refusal that
    // leaves it alone from one that empties or replaces it.
    dir.Write("letters.txt", "the letters before");
    std::vector<std::string> args = {"--letter", "template.txt", "-o", "letters.txt"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    // The list comes last, after the options of the case.
    args.push_back("list.csv");
    const auto run = RunProgram(QUODMERGE_BIN, dir, args);
    EXPECT_EQ(run.exitCode, 1) << c.what;
    EXPECT_NE(run.err.find(c.reason), std::string::npos) << c.what << ": " << run.err;
    EXPECT_EQ(dir.Read("letters.txt"), "the letters before") << c.what;
  }
}

TEST_F(SerialLetters, ATemplateInCodePage437AndLettersForTheDosProgram) {
  // clang-format off
  const std::string dosTemplate = "{address}\r\n\r\nGr\x81\xE1" "e an {Name}\r\n";
  // The literals are split before "e an" because e is a hexadecimal digit and would otherwise be
  // read as part of the escape in front of it.
  const std::string utf8Letter = "Gr\xC3\xBC\xC3\x9F" "e an M\xC3\xBCller, Anna\x0c\r\n";
  const std::string dosAddress = "M\x81ller, Anna\r\nHauptstra\xE1" "e 5\r\n";
  // The first letter's form feed closes its last text line, the separator line follows, and with
  // SkipLines 1 the next address comes directly after that.
  const std::string dosLetterEnd = "Gr\x81\xE1" "e an M\x81ller, Anna\x0c\r\n!!QUODLINE!!\r\nBob Stone\r\n";
  // clang-format on
  Settings(1);
  dir.Write("template.txt", dosTemplate);
  // No option names the template's encoding. Without -o the letters go to standard output, in
  // UTF-8 here and in code page 437 with --cp437 below.
  const auto utf8 = RunProgram(QUODMERGE_BIN, dir, {"--letter", "template.txt", "list.csv"});
  ASSERT_EQ(utf8.exitCode, 0) << utf8.err;
  EXPECT_NE(utf8.out.find(utf8Letter), std::string::npos) << utf8.out;
  const auto dos = RunProgram(QUODMERGE_BIN, dir, {"--letter", "template.txt", "--cp437", "list.csv"});
  ASSERT_EQ(dos.exitCode, 0) << dos.err;
  // The first letter has no separator line before it: the output opens with two empty lines, the 4
  // bytes added to the address's length.
  EXPECT_EQ(dos.out.substr(0, 4 + dosAddress.size()), "\r\n\r\n" + dosAddress);
  EXPECT_NE(dos.out.find(dosLetterEnd), std::string::npos) << dos.out;
}

}  // namespace
