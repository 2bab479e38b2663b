/*
 * Checks the bytes LetterheadJob and LetterheadCommand send to the printer against streams put
 * together here from the same pieces: form length, logo bands with address lines beside them,
 * style codes and text lines. A test writes the pattern, address and text files into a Rig, fills
 * in its record and then calls Start, whose argument holds the keys the job will find. Printed
 * returns what has been sent since the rig was made, so a second job's bytes follow the first's.
 * Keys left over, or keys running out, show at how many messages the job waited.
 */
#include <gtest/gtest.h>

#include "common/logo_pattern.h"
#include "printing/print_jobs.h"
#include "printing/print_rig.h"

namespace printing {
namespace {

using print_test::Band;
using print_test::Blanks;
using print_test::kBandSpacing;
using print_test::kCompressedOn;
using print_test::kCrLf;
using print_test::kDc2;
using print_test::kFormFeed;
using print_test::kPlain;
using print_test::kSheetForm;
using print_test::Lines;
using print_test::Rig;
using print_test::SameStream;
using print_test::SteppedBand;
using print_test::SteppedLogo;

const std::string kTextStart = "\x1b\x41\x0c\x1b\x32";  // 12/72 inch, then 1/6 inch

// The letterhead logo as PrintLetterheadLogo sends it for a SteppedLogo:
// side[b - 1] beside band b for the first ten bands, each after on.
std::string LetterheadLogo(int bands, const std::vector<std::string>& side, const std::string& on,
                           const std::string& off) {
  // The style is switched on again beside each of the first ten bands but switched off once, after
  // the last band. A band past the tenth gets only its line end. side must hold at least as many
  // entries as there are bands, up to ten; further entries are not read. With no bands it may be
  // empty, and the result is the spacing, kPlain and off.
  std::string out = kBandSpacing + kPlain;
  for (int b = 1; b <= bands; ++b) {
    out += SteppedBand(b);
    if (b <= 10) out += on + side[static_cast<std::size_t>(b - 1)];
    out += kCrLf;
  }
  return out + off;
}

// Text lines as printed: the margin, the line, a line end.
std::string TextLines(const std::vector<std::string>& lines, int margin = 1) {
  // margin is the number of blanks printed, not the stored setting: a stored margin of 0 prints as
  // 1, so the default serves for both.
  std::string out;
  for (const std::string& line : lines) out += Blanks(margin) + line + kCrLf;
  return out;
}

// Both ends are included: Numbered(6, 8) is what eight lines leave after the first five are
// skipped.
std::vector<std::string> Numbered(int from, int to) {
  std::vector<std::string> lines;
  for (int i = from; i <= to; ++i) lines.push_back("line " + std::to_string(i));
  return lines;
}

const std::vector<std::string> kAddress = {"Jane Sample", "12 Printers Row", "Inkwell"};
// The address filled up to ten entries with the single blank that prints beside a band when the
// address has run out.
const std::vector<std::string> kAddressSide = {
    "Jane Sample", "12 Printers Row", "Inkwell", " ", " ", " ", " ", " ", " ", " "};

// With two bands the third address line, Inkwell, has no place and does not print. Tests that run
// a table of cases make a new Rig for each case, so that no file, setting or printed byte carries
// over.
struct Letterhead : ::testing::Test {
  Rig rig;
  void SetUp() override {
    rig.dir.Write("quodline.ptn", SteppedLogo(2));
    rig.dir.Write("QUODLINE.ADR", Lines(kAddress));
  }
};

TEST_F(Letterhead, OneCopyWithoutText) {
  // The expected stream is written out here without LetterheadLogo, so the helper's order is also
  // held against a literal one. A single copy without text ends with the style's off code and no
  // form feed.
  LetterheadJob(rig.Start(), rig.jobs);
  EXPECT_TRUE(SameStream(rig.Printed(), kSheetForm + kCrLf + kBandSpacing + kPlain + SteppedBand(1) + kCompressedOn +
                                            "Jane Sample" + kCrLf + SteppedBand(2) + kCompressedOn + "12 Printers Row" +
                                            kCrLf + kDc2));
  EXPECT_EQ(rig.state->windows.Depth(), 0u);
}

TEST(LetterheadJobAfterALabelJob, TheFormLengthComesWithOneSixthInchSpacing) {
  Rig rig;
  rig.dir.Write("QUODLINE.PTN", SteppedLogo(1));
  rig.dir.Write("QUODLINE.ADR", Lines(kAddress));
  rig.dir.Write("QUODLINE.LBL", Lines({"FRAGILE"}));
  rig.record.LineupLabels = 0;
  common::ProgramState& state = rig.Start();
  LabelJob(state, rig.jobs);
  // The length of this first stream marks where the letterhead's bytes begin in the next call of
  // Printed.
  const std::string label = rig.Printed();
  // The label leaves the 7/72-inch band spacing in force ...
  ASSERT_TRUE(SameStream(label.substr(10, 2), kBandSpacing));
  // ESC C counts the form in lines of the spacing in force. At the label's 7/72 inch, 66 lines
  // would make 462/72, about 6.4 inches, so ESC 2 has to come before it.
  LetterheadJob(state, rig.jobs);
  // ... so the letterhead's 66 lines come with 1/6-inch spacing: 11 inches.
  EXPECT_TRUE(SameStream(
      rig.Printed().substr(label.size()),
      std::string("\x1b\x32\x1b\x43\x42") + kCrLf + LetterheadLogo(1, {"Jane Sample"}, kCompressedOn, kDc2)));
}

TEST(LetterheadSideText, StylesAndAddressFiles) {
  struct Case {
    const char* what;
    int style;
    int printerType;
    // The file's bytes as they stand, line ends included; the cases with odd line ends, a NUL or a
    // Ctrl-Z depend on that.
    std::string addressFile;
    int bands;
    std::vector<std::string> side;
    std::string on, off;
  };
  std::vector<std::string> twelve = Numbered(1, 12);
  std::vector<std::string> firstTen(twelve.begin(), twelve.begin() + 10);
  // Of these 90 letters 82 print. The other 8 are lost rather than moved to the next band, which
  // gets "second".
  const std::string wide(90, 'w');
  // clang-format off
  const Case cases[] = {
      {"Normal", 2, 0, Lines(kAddress), 2, kAddressSide, kDc2, kDc2},
      {"Elite stored with IBM/Epson", 3, 0, Lines(kAddress), 2, kAddressSide, "\x1b\x4d", "\x1b\x50"},
      {"Italics", 4, 1, Lines(kAddress), 2, kAddressSide, "\x1b\x34", "\x1b\x35"},
      {"NLQ", 5, 1, Lines(kAddress), 2, kAddressSide, "\x1b\x78\x31", "\x1b\x78\x30"},
      {"damaged style code", 77, 1, Lines(kAddress), 2, kAddressSide, kCompressedOn, kDc2},
      {"three bands, ten address lines", 1, 0, Lines(firstTen), 3, firstTen, kCompressedOn, kDc2},
      {"twelve bands, short address", 1, 0, Lines(kAddress), 12, kAddressSide, kCompressedOn, kDc2},
      {"twelve address lines", 1, 0, Lines(twelve), 12, firstTen, kCompressedOn, kDc2},
      {"a line cut at 82", 1, 0, wide + "\r\nsecond", 2,
       {std::string(82, 'w'), "second", " ", " ", " ", " ", " ", " ", " ", " "}, kCompressedOn, kDc2},
      {"Linux line ends", 1, 0, "a\nb\n", 2, {"a", "b"}, kCompressedOn, kDc2},
      {"empty address file", 1, 0, "", 2, {" ", " "}, kCompressedOn, kDc2},
      {"binary address file", 1, 0, std::string("a\0b\x1b\x0c\rc\x1a" "d", 9), 3, {std::string("a\0b\x1b\x0c", 5), "c", " "},
       kCompressedOn, kDc2},
      {"empty logo", 1, 0, Lines(kAddress), 0, {}, kCompressedOn, kDc2},
  };
  // clang-format on
  for (const Case& c : cases) {
    Rig rig;
    rig.record.AddressStyle = static_cast<std::int16_t>(c.style);
    rig.record.PrinterType = static_cast<std::uint8_t>(c.printerType);
    rig.dir.Write("QUODLINE.PTN", SteppedLogo(c.bands));
    rig.dir.Write("QUODLINE.ADR", c.addressFile);
    LetterheadJob(rig.Start(), rig.jobs);
    EXPECT_TRUE(SameStream(rig.Printed(), kSheetForm + kCrLf + LetterheadLogo(c.bands, c.side, c.on, c.off))) << c.what;
  }
}

TEST_F(Letterhead, AMissingAddressFilePrintsBlanksBesideTheBands) {
  rig.dir.Write("QUODLINE.PTN", SteppedLogo(11));
  std::filesystem::remove(rig.dir.File("QUODLINE.ADR"));
  rig.record.AddressName.Set("sender");
  // Started without keys, the job stops at the message about the address file, which leaves the
  // message on the screen for the check below.
  common::ProgramState& state = rig.Start();
  EXPECT_TRUE(print_test::RunsOutOfKeys([&] { LetterheadJob(state, rig.jobs); }));
  EXPECT_EQ(testing_support::ScreenRow(*rig.pc, 12).substr(5, 38), "File - sender.ADR - cannot be found   ");

  // The first job was broken off while waiting for a key, so a new rig prints the letterhead. Its
  // one Enter answers the message; ten bands then get a blank and the eleventh gets nothing.
  Rig again;
  again.record.AddressName.Set("sender");
  again.dir.Write("QUODLINE.PTN", SteppedLogo(11));
  LetterheadJob(again.Start("\r"), again.jobs);
  EXPECT_TRUE(
      SameStream(again.Printed(),
                 kSheetForm + kCrLf + LetterheadLogo(11, std::vector<std::string>(10, " "), kCompressedOn, kDc2)));
  // A missing address file does not count as a failed job: the flag must be true again at the end.
  EXPECT_TRUE(again.state->FileFound);
}

TEST_F(Letterhead, CopiesEndWithAFormFeedUnlessTheTextEndedWithOne) {
  struct Case {
    int count;
    bool printText;
    std::string text;
    // What follows every copy, the last one included. With two copies and no text that makes two
    // form feeds, while a single copy gets none.
    std::string pageEnd;
  };
  const Case cases[] = {
      {1, false, "", ""},
      {2, false, "", kFormFeed},
      {3, false, "", kFormFeed},
      {2, true, "a\r\nb\r\n", kFormFeed},
      {2, true, "a\r\nb\x0c\r\n", ""},
      {1, true, "a\r\nb\x0c\r\n", ""},
      // Only the last line counts.
      {2, true, "a\x0c\r\nb\r\n", kFormFeed},
  };
  for (const Case& c : cases) {
    Rig r;
    r.dir.Write("QUODLINE.PTN", SteppedLogo(2));
    r.dir.Write("QUODLINE.ADR", Lines(kAddress));
    r.dir.Write("quodline.txt", c.text);
    r.record.LetterheadCount = static_cast<std::int16_t>(c.count);
    r.record.PrintText = c.printText;
    r.record.SkipLines = 0;
    std::string page = LetterheadLogo(2, kAddressSide, kCompressedOn, kDc2);
    if (c.printText) {
      std::vector<std::string> lines;
      // Splits at CR LF and relies on the text ending with one: "a\r\nb\r\n" gives "a" at 0, "b"
      // at 3, and stops at 6. Without a final CR LF, find would return npos and next + 2 would
      // wrap round to 1.
      for (std::size_t at = 0, next; at < c.text.size(); at = next + 2) {
        next = c.text.find("\r\n", at);
        lines.push_back(c.text.substr(at, next - at));
      }
      // The text prints in Normal, whose on and off codes are both DC2: the one after kTextStart
      // switches it on, the last one switches it off.
      page += kDc2 + kTextStart + kDc2 + TextLines(lines) + kDc2;
    }
    LetterheadJob(r.Start(), r.jobs);
    EXPECT_TRUE(SameStream(r.Printed(), kSheetForm + kCrLf + print_test::Repeat(page + c.pageEnd, c.count)))
        << c.count << " " << testing::PrintToString(c.text);
    // jobs outlives a single job, so the flag must be down again even after a text that ended in a
    // form feed.
    EXPECT_FALSE(r.jobs.PageEjected);
  }
}

TEST_F(Letterhead, TextWithSkipLinesMarginsAndPageMarkers) {
  struct Case {
    const char* what;
    std::vector<std::string> text;
    int skip, margin;
    // Only what stands between the text style's on and off codes. It is empty when more lines are
    // skipped than the text has, yet the codes are still sent.
    std::string printedText;
  };
  const std::string logo = LetterheadLogo(2, kAddressSide, kCompressedOn, kDc2);
  // Off TextStyle (Normal), on AddressStyle (Compressed), the logo, then back
  // to the text.
  const std::string newPage = kDc2 + kCompressedOn + logo + kDc2 + kTextStart + kDc2 + " " + kCrLf;
  std::vector<std::string> forty = Numbered(1, 50);
  forty[39] = "!!QUODLINE!!";
  std::vector<std::string> twelve = Numbered(1, 12);
  twelve[5] = "!!QUODLINE!!";
  // A marker in small letters counts even in the middle of a line. With nothing to skip, the whole
  // line then prints on the new page.
  std::vector<std::string> lower = Numbered(1, 4);
  lower[1] = "see !!quodline!! here";
  // Mixed case does not count as a marker, so these three lines print on one page.
  std::vector<std::string> mixed = Numbered(1, 3);
  mixed[1] = "!!Quodline!!";
  const auto after = [](std::vector<std::string> v, std::size_t from) {
    return std::vector<std::string>(v.begin() + static_cast<long>(from), v.end());
  };
  const Case cases[] = {
      {"skip 5", Numbered(1, 8), 5, 0, TextLines(Numbered(6, 8))},
      {"margin 0 is 1", Numbered(1, 3), 0, 0, TextLines(Numbered(1, 3), 1)},
      {"margin 1", Numbered(1, 3), 0, 1, TextLines(Numbered(1, 3), 1)},
      {"margin 5", Numbered(1, 3), 0, 5, TextLines(Numbered(1, 3), 5)},
      {"fewer lines than skipped", Numbered(1, 3), 5, 0, ""},
      {"marker at line 40, skip 5", forty, 5, 0, TextLines(Numbered(6, 39)) + newPage + TextLines(after(forty, 44))},
      {"marker at line 6, skip 2, margin 3", twelve, 2, 3,
       TextLines(Numbered(3, 5), 3) + newPage + TextLines(after(twelve, 7), 3)},
      {"marker at line 6, skip 0", twelve, 0, 0, TextLines(Numbered(1, 5)) + newPage + TextLines(after(twelve, 5))},
      {"lower-case marker inside a line", lower, 0, 0, TextLines({"line 1"}) + newPage + TextLines(after(lower, 1))},
      {"mixed case is text", mixed, 0, 0, TextLines(mixed)},
      {"marker in the last line",
       {"a", "!!QUODLINE!!"},
       0,
       0,
       TextLines({"a"}) + newPage + TextLines({"!!QUODLINE!!"})},
  };
  for (const Case& c : cases) {
    Rig r;
    r.dir.Write("QUODLINE.PTN", SteppedLogo(2));
    r.dir.Write("QUODLINE.ADR", Lines(kAddress));
    r.dir.Write("letter.txt", Lines(c.text));
    // The name differs in case from the file just written, and the job has to find it all the
    // same.
    r.record.TextName.Set("LETTER.TXT");
    r.record.PrintText = true;
    r.record.SkipLines = static_cast<std::int16_t>(c.skip);
    r.record.LeftMargin = static_cast<std::int16_t>(c.margin);
    LetterheadJob(r.Start(), r.jobs);
    EXPECT_TRUE(SameStream(r.Printed(), kSheetForm + kCrLf + logo + kDc2 + kTextStart + kDc2 + c.printedText + kDc2))
        << c.what;
    EXPECT_EQ(r.state->windows.Depth(), 0u) << c.what;
  }
}

TEST_F(Letterhead, AMissingPatternPrintsNoCopy) {
  std::filesystem::remove(rig.dir.File("quodline.ptn"));
  rig.record.LetterheadCount = 3;
  // One key for three copies: the missing pattern is reported once and the remaining copies are
  // given up, not tried again.
  common::ProgramState& state = rig.Start("\r");
  state.MenuChoice = "2";
  LetterheadJob(state, rig.jobs);
  EXPECT_EQ(rig.Printed(), kSheetForm + kCrLf);
  // The choice set to "2" above must come back as "9" when the job fails.
  EXPECT_EQ(state.MenuChoice, "9");
  EXPECT_FALSE(rig.KeysLeft());
}

TEST_F(Letterhead, AMissingTextFileEndsTheCopiesAfterTheFirst) {
  rig.record.LetterheadCount = 3;
  rig.record.PrintText = true;
  // The text is looked for only after the first logo has been printed. That copy still gets its
  // form feed, then the single Enter answers the message and the other two copies are dropped.
  common::ProgramState& state = rig.Start("\r");
  state.MenuChoice = "2";
  LetterheadJob(state, rig.jobs);
  EXPECT_TRUE(
      SameStream(rig.Printed(), kSheetForm + kCrLf + LetterheadLogo(2, kAddressSide, kCompressedOn, kDc2) + kFormFeed));
  EXPECT_EQ(state.MenuChoice, "9");
  EXPECT_FALSE(rig.KeysLeft());
}

TEST_F(Letterhead, TheCommandLineFormPrintsOneLetterhead) {
  rig.dir.Write("Letter.Txt", Lines({"Dear Sir,"}));
  // The command line form ignores this count, and its stream starts at the logo, without the form
  // length and line end that the menu's job sends first.
  rig.record.LetterheadCount = 5;
  rig.record.SkipLines = 0;
  const std::string logo = LetterheadLogo(2, kAddressSide, kCompressedOn, kDc2);
  {
    // Both calls share the settings but not the rig, as Printed would otherwise return the two
    // streams joined.
    Rig r;
    r.record = rig.record;
    r.dir.Write("QUODLINE.PTN", SteppedLogo(2));
    r.dir.Write("QUODLINE.ADR", Lines(kAddress));
    LetterheadCommand(r.Start(), r.jobs, false);
    EXPECT_TRUE(SameStream(r.Printed(), logo));
  }
  rig.record.TextName.Set("letter.txt");
  LetterheadCommand(rig.Start(), rig.jobs, true);
  EXPECT_TRUE(SameStream(rig.Printed(), logo + kDc2 + kTextStart + kDc2 + TextLines({"Dear Sir,"}) + kDc2));
  {
    // Without the pattern nothing is printed, though both files are reported.
    Rig r;
    LetterheadCommand(r.Start("\r\r"), r.jobs, true);
    EXPECT_EQ(r.Printed(), "");
    EXPECT_FALSE(r.KeysLeft());
  }
}

TEST_F(Letterhead, LargeAndBinaryTexts) {
  std::string big;
  for (int i = 1; i <= 100000; ++i) big += "line " + std::to_string(i) + "\r\n";
  rig.dir.Write("quodline.txt", big);
  rig.record.PrintText = true;
  rig.record.SkipLines = 0;
  LetterheadJob(rig.Start(), rig.jobs);
  const std::string printed = rig.Printed();
  const std::string head =
      kSheetForm + kCrLf + LetterheadLogo(2, kAddressSide, kCompressedOn, kDc2) + kDc2 + kTextStart + kDc2;
  // Beyond the text itself there is one margin blank for each of the 100000 lines and one closing
  // DC2. With the length fixed, comparing the two ends is enough to notice lines lost or added
  // between them.
  ASSERT_EQ(printed.size(), head.size() + big.size() + 100000 + 1);
  const std::string start = head + " line 1\r\n line 2\r\n ";
  const std::string end = " line 100000\r\n" + kDc2;
  EXPECT_TRUE(SameStream(printed.substr(0, start.size()), start));
  EXPECT_EQ(printed.substr(printed.size() - end.size()), end);

  // Bytes of every value: lines end at CR, LF or CR LF, the file at Ctrl-Z;
  // everything else goes to the printer unchanged.
  Rig r;
  r.dir.Write("QUODLINE.PTN", SteppedLogo(1));
  std::string binary;
  for (int i = 0; i < 256; ++i) binary += static_cast<char>(i);
  r.dir.Write("quodline.txt", binary);
  r.record.PrintText = true;
  r.record.SkipLines = 0;
  // This rig has no address file, so the Enter answers that message and a blank stands beside the
  // band.
  LetterheadJob(r.Start("\r"), r.jobs);
  const std::string before(binary.substr(0, 10)), middle(binary.substr(11, 2)), last(binary.substr(14, 12));
  EXPECT_TRUE(SameStream(r.Printed(), kSheetForm + kCrLf + LetterheadLogo(1, {" "}, kCompressedOn, kDc2) + kDc2 +
                                          kTextStart + kDc2 + TextLines({before, middle, last}) + kDc2));
}

}  // namespace
}  // namespace printing

namespace printing {
namespace {

// The same letterhead from DOS files and from UTF-8 files, printed with a
// table: the whole stream.
struct CharacterTableCase {
  // Both texts come without a last line end, which PrintedLetterhead adds when it writes the
  // files.
  std::string address;
  std::string letter;
  common::CharacterTable table;
  std::string printedAddress;
  std::string printedLetter;
};

std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  // The last line needs no line end: at npos the rest of the text is taken and the loop ends.
  // "a\r\nb" gives two lines, an empty text gives one empty line, and a closing CR LF would add an
  // empty line.
  for (std::size_t at = 0;;) {
    const std::size_t end = text.find("\r\n", at);
    lines.push_back(text.substr(at, end - at));
    if (end == std::string::npos) return lines;
    at = end + 2;
  }
}

std::string PrintedLetterhead(const CharacterTableCase& c) {
  Rig rig;
  rig.dir.Write("QUODLINE.PTN", SteppedLogo(1));
  rig.dir.Write("QUODLINE.ADR", c.address + "\r\n");
  rig.dir.Write("quodline.txt", c.letter + "\r\n");
  rig.record.PrintText = true;
  rig.record.SkipLines = 0;
  common::WriteSpareSettings(rig.record, {c.table, common::LabelSource::LabelFile});
  LetterheadJob(rig.Start(), rig.jobs);
  return rig.Printed();
}

TEST(LetterheadCharacterTables, DosFilesPrintAsBeforeAndUtf8InThePrintersTable) {
  // Every byte from ESC on, in lines that fit the carriage.
  std::string dosBytes, utf8Bytes;
  // Starts behind Ctrl-Z, which would end the file. Lines end after bytes 90, 154 and 218, so the
  // longest has 64 bytes and fits together with its margin blank.
  for (int b = 27; b < 256; ++b) {
    const std::string byte(1, static_cast<char>(b));
    const std::string end = b % 64 == 26 ? "\r\n" : "";
    dosBytes += byte + end;
    utf8Bytes += platform::Cp437ToText(byte) + end;
  }
  // clang-format off
  const std::string koeln = "K\xC3\xB6ln", gruesse = "Gr\xC3\xBC\xC3\x9F" "e \xE2\x80\x93 \xE2\x80\x9EZitat\xE2\x80\x9C";
  using Table = common::CharacterTable;
  using namespace std::string_literals;
  const CharacterTableCase cases[] = {
      {"K\x94ln", dosBytes, Table::Pc437, "K\x94ln", dosBytes},
      {koeln, utf8Bytes, Table::Pc437, "K\x94ln", dosBytes},
      {koeln, gruesse, Table::Pc437, "K\x94ln", "Gr\x81\xE1" "e - \"Zitat\""},
      {koeln, gruesse, Table::Germany, "K|ln", "Gr}~e - \"Zitat\""},
      {"K\x94ln", "Gr\x81\xE1" "e", Table::Germany, "K|ln", "Gr}~e"},
      // ASCII only: the German letters in the German set, switched to for them.
      {koeln, gruesse, Table::Ascii, "K\x1bR\x02|\x1bR\x00ln"s, "Gr\x1bR\x02}~\x1bR\x00" "e - \"Zitat\""s},
  };
  // clang-format on
  for (const CharacterTableCase& c : cases) {
    // Only the German table is selected ahead of the job here. The ASCII table switches within the
    // text, once for neighbouring letters: the two in "Gr}~e" share one ESC R 2 and one ESC R 0.
    const std::string selection = c.table == Table::Germany ? std::string("\x1bR\x02") : "";
    std::vector<std::string> side(10, " ");
    side[0] = c.printedAddress;
    EXPECT_TRUE(SameStream(PrintedLetterhead(c), selection + kSheetForm + kCrLf +
                                                     LetterheadLogo(1, side, kCompressedOn, kDc2) + kDc2 + kTextStart +
                                                     kDc2 + TextLines(LinesOf(c.printedLetter)) + kDc2))
        << testing::PrintToString(c.letter) << " table " << int(c.table);
  }
}

// Once a national set was chosen, a job in code page 437 puts the printer
// back in set 0 first, as the printer keeps its set from job to job.
TEST(LetterheadCharacterTables, AfterANationalSetCodePage437JobsSelectSetZero) {
  Rig rig;
  rig.dir.Write("QUODLINE.PTN", SteppedLogo(1));
  rig.dir.Write("QUODLINE.ADR", Lines({"mail@example.com [1]"}));
  // Writing Germany first leaves a record that says a national set was chosen. The second write
  // goes back to code page 437 and carries that flag over, as it is read before the record is
  // overwritten.
  common::WriteSpareSettings(rig.record, {common::CharacterTable::Germany});
  common::WriteSpareSettings(rig.record, {common::CharacterTable::Pc437, common::LabelSource::LabelFile,
                                          common::ReadSpareSettings(rig.record).NationalSetChosen});
  LetterheadJob(rig.Start(), rig.jobs);
  const std::string printed = rig.Printed();
  // The length is given because the sequence ends in a NUL, at which a plain literal would be cut
  // short.
  EXPECT_EQ(printed.substr(0, 3), std::string("\x1bR\x00", 3));
  // The codes of @, [ and ] print as other characters in some national sets, so they come out
  // right only in set 0.
  EXPECT_NE(printed.find("mail@example.com [1]"), std::string::npos);
}

TEST(LetterheadCharacterTables, EveryJobSelectsTheTableAgain) {
  Rig rig;
  rig.dir.Write("QUODLINE.PTN", SteppedLogo(1));
  rig.dir.Write("QUODLINE.ADR", Lines(kAddress));
  common::WriteSpareSettings(rig.record, {common::CharacterTable::Norway, common::LabelSource::LabelFile});
  common::ProgramState& state = rig.Start();
  LetterheadJob(state, rig.jobs);
  const std::string first = rig.Printed();
  LetterheadJob(state, rig.jobs);
  const std::string both = rig.Printed();
  // Printed holds both jobs by now. Twice the first length means that the second job sent the
  // table selection again instead of relying on the first.
  ASSERT_EQ(both.size(), 2 * first.size());
  EXPECT_EQ(both, first + first);
  EXPECT_EQ(first.substr(0, 3), std::string("\x1bR\x09"));
}

}  // namespace
}  // namespace printing
