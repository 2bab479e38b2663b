/*
 * Runs whole envelope jobs against a rig and compares the bytes they print with streams put
 * together here from logo, return block and mailing address. A test changes the record and writes
 * its files first, then calls Start with the keys to be typed, then runs the job, and reads the
 * result last. The key string is also a measure: KeysLeft being false shows that the job took all
 * the keys it was given, and RunsOutOfKeys holds a job in a window so that its screen can be read.
 * MailSource picks where addresses come from: 1 the merge file, 2 the keyboard, 3 the text file
 * with letters. The Finder tests go below the job and call FindMailingAddress themselves, with
 * false for the first letter and true for the next ones.
 */
#include <gtest/gtest.h>

#include "printing/print_jobs.h"
#include "printing/print_rig.h"

namespace printing {
namespace {

using print_test::Blanks;
using print_test::kBandSpacing;
using print_test::kCrLf;
using print_test::kDc2;
using print_test::kFormFeed;
using print_test::kPlain;
using print_test::Lines;
using print_test::Repeat;
using print_test::Rig;
using print_test::RunsOutOfKeys;
using print_test::SameStream;
using print_test::SteppedBand;
using print_test::SteppedLogo;
using testing_support::ScreenText;

// ReturnStyle 3 prints the return address between these codes and kMiniatureOff. The off string
// has to undo all that is set here, including the line spacing, or the mailing address below would
// move.
const std::string kMiniatureOn = "\x0f\x1b\x53\x01\x1b\x33\x0f";
const std::string kMiniatureOff = "\x12\x1b\x54\x1b\x32";
const std::string kPaperOutOff = "\x1b\x38";
const std::vector<std::string> kReturnFile = {"Jane Sample", "12 Printers Row", "Inkwell"};
// The block is six lines long whatever the file holds: three lines of address here, then three of
// a single blank. So the mailing address starts at the same height for a short return address as
// for a long one.
const std::string kReturnBlock =
    kPlain + kMiniatureOn + Lines({"Jane Sample", "12 Printers Row", "Inkwell", " ", " ", " "}) + kMiniatureOff;

std::string FormLength(int lines) {
  return std::string("\x1b\x30\x1b\x43") + static_cast<char>(lines) + "\x1b\x41\x0c\x1b\x32";
}

// An empty string in the list still prints its blanks and a line end, while an empty list prints
// nothing. Tests use the first for an empty typed line and the second for an envelope without an
// address. The default column has to agree with the MailColumn that EnvelopeRig sets.
std::string MailLines(const std::vector<std::string>& lines, int column = 3) {
  std::string out;
  for (const std::string& line : lines) out += Blanks(column) + line + kCrLf;
  return out;
}

// One envelope with the one-band logo, the Miniature return address, two
// blank lines and the Normal mailing address, then the eject.
std::string Envelope(const std::vector<std::string>& mail, const std::string& eject,
                     const std::string& returnBlock = kReturnBlock, int column = 3) {
  // The DC2 and line end before the address belong to the Normal mailing style, so this stream
  // does not fit a record with another MailStyle. The eject string is a form feed in runs without
  // pauses, and the line ends of EjectFeeds, possibly none, in runs with them.
  return kPaperOutOff + kBandSpacing + SteppedBand(1) + kCrLf + returnBlock + kCrLf + kCrLf + kDc2 + kCrLf +
         MailLines(mail, column) + eject;
}

// The same bytes as kRunEnd under another name: this one stands between two envelopes of a run,
// the other after the last, so an expected stream shows where a run ends.
const std::string kBetween = kDc2 + kCrLf;  // StyleOff[MailStyle] and a line end
const std::string kRunEnd = kDc2 + kCrLf;

// Writes the one-band logo and the return address that kReturnBlock expects. Both files are there
// before Start, so a test for a missing file has to remove its file first.
struct EnvelopeRig : Rig {
  EnvelopeRig() {
    dir.Write("QUODLINE.PTN", SteppedLogo(1));
    dir.Write("QUODLINE.ENV", Lines(kReturnFile));
    record.MailColumn = 3;
  }
};

// A set envelope size adds two things: the form length ahead of everything, 4.125 inches being 33
// lines, and one more form feed after the end of the run. The single line end at the front comes
// with runs that do not pause.
TEST(Envelope, WithoutPausesAndWithAnEnvelopeSize) {
  EnvelopeRig rig;
  rig.record.PauseEach = false;
  rig.record.EnvelopeSize = 4.125;
  rig.record.MailLines = 2;
  EnvelopeJob(rig.Start("Ann Other\r1 Road\r"), rig.jobs);
  EXPECT_TRUE(SameStream(rig.Printed(),
                         FormLength(33) + kCrLf + Envelope({"Ann Other", "1 Road"}, kFormFeed) + kRunEnd + kFormFeed));
  EXPECT_FALSE(rig.KeysLeft());
  // A depth of 0 shows that the job closed every window it opened.
  EXPECT_EQ(rig.state->windows.Depth(), 0u);
}

TEST(Envelope, TypedLinesPrintAsTheCharactersTyped) {
  // Typed in code page 437 (the terminal's UTF-8 comes in as its bytes),
  // printed in the printer's table.
  EnvelopeRig rig;
  // Germany's set has ö at the place of | and ü at that of }, so the typed bytes 94 and 81 print
  // as these two. The table is selected once, ahead of the first line end of the run.
  rig.record.PauseEach = false;
  rig.record.MailLines = 1;
  common::WriteSpareSettings(rig.record, {common::CharacterTable::Germany, common::LabelSource::LabelFile});
  EnvelopeJob(rig.Start("K\x94ln \x81\r"), rig.jobs);
  EXPECT_TRUE(SameStream(rig.Printed(), std::string("\x1bR\x02") + kCrLf + Envelope({"K|ln }"}, kFormFeed) + kRunEnd));
}

TEST(Envelope, PausesWithInsertAndEjectFeeds) {
  struct Case {
    int insert, eject;
    std::string insertLines, ejectLines;
  };
  // A feed count of 1 prints nothing, just like 0, while an insert count of 2 prints two line
  // ends. Larger counts print their full number, as 9 and 10 show.
  const Case cases[] = {
      {0, 0, "", ""}, {1, 1, "", ""}, {2, 0, Repeat(kCrLf, 2), ""}, {9, 10, Repeat(kCrLf, 9), Repeat(kCrLf, 10)}};
  for (const Case& c : cases) {
    EnvelopeRig rig;
    rig.record.InsertFeeds = static_cast<std::int16_t>(c.insert);
    rig.record.EjectFeeds = static_cast<std::int16_t>(c.eject);
    rig.record.MailLines = 2;
    EnvelopeJob(rig.Start("\rAnn\r\r"), rig.jobs);
    EXPECT_TRUE(SameStream(rig.Printed(), c.insertLines + Envelope({"Ann", ""}, c.ejectLines) + kRunEnd))
        << c.insert << " " << c.eject;
    EXPECT_FALSE(rig.KeysLeft());
  }
}

// A copy takes one Enter for the pause and then two address lines, so the keys serve two copies
// whole and leave the third with "f" typed but not entered.
TEST(Envelope, TheKeyboardSourceAsksForEveryCopy) {
  EnvelopeRig rig;
  rig.record.MailLines = 2;
  rig.record.EnvelopeCount = 3;
  rig.record.InsertFeeds = 0;
  rig.record.EjectFeeds = 0;
  common::ProgramState& state = rig.Start("\ra\rb\r\rc\rd\r\re\rf");
  EXPECT_TRUE(RunsOutOfKeys([&] { EnvelopeJob(state, rig.jobs); }));
  // The third run waits in its window; each typed line is already printed.
  const std::string screen = ScreenText(*rig.pc);
  EXPECT_NE(screen.find("[ Envelope Mailing Address ]"), std::string::npos);
  EXPECT_NE(screen.find("  Enter address line 2"), std::string::npos);
  EXPECT_EQ(testing_support::ScreenRow(*rig.pc, 15).substr(10, 10), "f         ");
  EXPECT_EQ(rig.pc->screen.Attr(12, 10), 0x6F);
  // Read straight from the printer's file because the job has not ended. The line "e" is in it
  // although "f" is still being typed, so a line goes out when it is entered and not when the
  // address is complete.
  EXPECT_TRUE(SameStream(rig.dir.Read("LPT1.PRN"), Envelope({"a", "b"}, "") + kRunEnd + Envelope({"c", "d"}, "") +
                                                       kRunEnd + Envelope({"e"}, "")));

  // The same record and keys with the one missing Enter: the job now ends by itself and the third
  // envelope gets its second line and its run end.
  EnvelopeRig whole;
  whole.record = rig.record;
  EnvelopeJob(whole.Start("\ra\rb\r\rc\rd\r\re\rf\r"), whole.jobs);
  EXPECT_TRUE(SameStream(whole.Printed(), Envelope({"a", "b"}, "") + kRunEnd + Envelope({"c", "d"}, "") + kRunEnd +
                                              Envelope({"e", "f"}, "") + kRunEnd));
}

// Without any keys the job stops at its first question, so both the request for an envelope and
// the printing notice are still on the screen when it is read.
TEST(Envelope, TheInsertPauseAndThePrintingNotice) {
  EnvelopeRig rig;
  common::ProgramState& state = rig.Start();
  EXPECT_TRUE(RunsOutOfKeys([&] { EnvelopeJob(state, rig.jobs); }));
  EXPECT_EQ(testing_support::ScreenRow(*rig.pc, 9).substr(10, 54),
            "Please insert an envelope - Press Enter when ready... ");
  EXPECT_NE(ScreenText(*rig.pc).find("[ Printing ]"), std::string::npos);

  EnvelopeRig typed;
  typed.record.MailSource = 1;
  typed.record.PauseEach = false;
  typed.dir.Write("QUODLINE.MRG", "");
  common::ProgramState& s = typed.Start();
  // The merge source with an empty file prints one envelope; the notice shows
  // its text until the job closes it.
  EnvelopeJob(s, typed.jobs);
  // An empty merge file differs from a missing one: the envelope is printed with logo and return
  // address but without a single mailing line, and no key is asked for.
  EXPECT_TRUE(SameStream(typed.Printed(), kCrLf + Envelope({}, kFormFeed) + kRunEnd));
}

TEST(Envelope, MergeFileBlocks) {
  struct Case {
    const char* what;
    int mailLines;
    std::string merge;
    std::vector<std::vector<std::string>> envelopes;
  };
  // MailLines lines of the file make one envelope. Seven lines in threes give 3, 3 and 1; six give
  // exactly two, with no empty third at the end of the file. An empty line counts in its block but
  // is not printed, so "a", "", "c" prints as two lines. A count of 0 is taken as one line per
  // envelope, since otherwise the job would never get through the file.
  const Case cases[] = {
      {"seven lines in blocks of three",
       3,
       Lines({"m1", "m2", "m3", "m4", "m5", "m6", "m7"}),
       {{"m1", "m2", "m3"}, {"m4", "m5", "m6"}, {"m7"}}},
      {"six lines in blocks of three",
       3,
       Lines({"m1", "m2", "m3", "m4", "m5", "m6"}),
       {{"m1", "m2", "m3"}, {"m4", "m5", "m6"}}},
      {"an empty line inside a block", 3, Lines({"a", "", "c", "d", "e", "f"}), {{"a", "c"}, {"d", "e", "f"}}},
      {"lines cut at 72", 2, std::string(80, 'x') + "\r\ny", {{std::string(72, 'x'), "y"}}},
      {"a damaged line count still moves on", 0, Lines({"a", "b"}), {{"a"}, {"b"}}},
      {"Linux line ends", 2, "a\nb\nc\n", {{"a", "b"}, {"c"}}},
  };
  for (const Case& c : cases) {
    EnvelopeRig rig;
    rig.record.MailSource = 1;
    rig.record.MailLines = static_cast<std::int16_t>(c.mailLines);
    rig.record.PauseEach = false;
    // The name is in small letters here and in capitals in the other tests; the job has to find
    // the file either way.
    rig.dir.Write("quodline.mrg", c.merge);
    std::string expected = kCrLf;
    for (std::size_t i = 0; i < c.envelopes.size(); ++i) {
      if (i > 0) expected += kBetween;
      expected += Envelope(c.envelopes[i], kFormFeed);
    }
    EnvelopeJob(rig.Start(), rig.jobs);
    EXPECT_TRUE(SameStream(rig.Printed(), expected + kRunEnd)) << c.what;
  }
}

// Two envelopes in two copies need four Enters, and the second copy reads the merge file from its
// start again. The form length of 3.5 * 8 = 28 lines goes out once, while the form feed that goes
// with a set size follows each copy.
TEST(Envelope, MergeRunsWithPausesAndCopies) {
  EnvelopeRig rig;
  rig.record.MailSource = 1;
  rig.record.MailLines = 2;
  rig.record.InsertFeeds = 2;
  rig.record.EjectFeeds = 3;
  rig.record.EnvelopeCount = 2;
  rig.record.EnvelopeSize = 3.5;
  rig.dir.Write("QUODLINE.MRG", Lines({"a", "b", "c", "d"}));
  EnvelopeJob(rig.Start("\r\r\r\r"), rig.jobs);
  const std::string in = Repeat(kCrLf, 2), out = Repeat(kCrLf, 3);
  // The insert feeds come before the bytes between envelopes, because the pause for the next
  // envelope is made before the last one's style is ended. Swapping the two would change the
  // stream.
  const std::string run = in + Envelope({"a", "b"}, out) + in + kBetween + Envelope({"c", "d"}, out) + kRunEnd;
  EXPECT_TRUE(SameStream(rig.Printed(), FormLength(28) + run + kFormFeed + run + kFormFeed));
  EXPECT_FALSE(rig.KeysLeft());
}

// The marks show where the stream is cut into spooler jobs. The form length is a job of its own,
// as the first pause comes right after it. Then one job follows per envelope, and the run end and
// form feed of a copy go with its second envelope, not with the next copy.
TEST(Envelope, ASpoolerPrintsEachEnvelopeBeforeThePauseForTheNext) {
  EnvelopeRig rig;
  rig.record.MailSource = 1;
  rig.record.MailLines = 2;
  rig.record.InsertFeeds = 2;
  rig.record.EjectFeeds = 3;
  rig.record.EnvelopeCount = 2;
  rig.record.EnvelopeSize = 3.5;
  rig.dir.Write("QUODLINE.MRG", Lines({"a", "b", "c", "d"}));
  // Every spooler run appends its job and a mark.
  const std::string out = rig.dir.File("spooled");
  EnvelopeJob(rig.Start("\r\r\r\r", "|cat >> '" + out + "'; echo '<end>' >> '" + out + "'"), rig.jobs);
  EXPECT_TRUE(rig.state->printer.EndJob());
  const std::string end = "<end>\n", in = Repeat(kCrLf, 2), eject = Repeat(kCrLf, 3);
  const std::string first = in + Envelope({"a", "b"}, eject) + end;
  const std::string second = in + kBetween + Envelope({"c", "d"}, eject) + kRunEnd + kFormFeed + end;
  EXPECT_TRUE(SameStream(testing_support::ReadFile(out), FormLength(28) + end + first + second + first + second));
  EXPECT_FALSE(rig.KeysLeft());
}

// On Linux /dev/full refuses whatever is written to it, which brings up the refusal box.
// RunsOutOfKeys must be false here: the job returns by itself although three copies are set, and
// it leaves the screen as it was and no window open.
TEST(Envelope, AbortAtTheRefusalBoxEndsTheJobAtOnce) {
  struct Case {
    const char* what;
    bool pauseEach;
    int mailSource;
  };
  // The form length is refused at the first pause or at the first address
  // line; nothing more is asked and no further copy is tried.
  const Case cases[] = {
      {"before the insertion pause", true, 2},
      {"before the typed address", false, 2},
      {"a merge run with pauses", true, 1},
  };
  for (const Case& c : cases) {
    EnvelopeRig rig;
    rig.record.PauseEach = c.pauseEach;
    rig.record.MailSource = static_cast<std::int16_t>(c.mailSource);
    rig.record.EnvelopeSize = 4.125;
    rig.record.EnvelopeCount = 3;
    rig.dir.Write("QUODLINE.MRG", Lines({"a", "b", "c", "d", "e"}));
    common::ProgramState& state = rig.Start("a\r", "/dev/full");
    const std::string before = rig.Screen();
    EXPECT_FALSE(RunsOutOfKeys([&] { EnvelopeJob(state, rig.jobs); })) << c.what;
    EXPECT_EQ(rig.Screen(), before) << c.what;
    EXPECT_EQ(state.windows.Depth(), 0u) << c.what;
  }
}

// The message is read first with no key to answer it. In the second run one Enter is enough for
// three copies, so the message comes once. The form length had been sent by then, so it and a form
// feed are all that is printed. MenuChoice is set to "3" beforehand to make its change to "9"
// visible.
TEST(Envelope, AMissingMergeFilePrintsNothingAndSkipsTheOtherCopies) {
  EnvelopeRig rig;
  rig.record.MailSource = 1;
  rig.record.EnvelopeCount = 3;
  rig.record.EnvelopeSize = 4.125;
  common::ProgramState& state = rig.Start();
  EXPECT_TRUE(RunsOutOfKeys([&] { EnvelopeJob(state, rig.jobs); }));
  EXPECT_EQ(testing_support::ScreenRow(*rig.pc, 12).substr(5, 40), "File - quodline.MRG    cannot be found  ");

  EnvelopeRig again;
  again.record = rig.record;
  common::ProgramState& s = again.Start("\r");
  s.MenuChoice = "3";
  EnvelopeJob(s, again.jobs);
  EXPECT_EQ(again.Printed(), FormLength(33) + kFormFeed);
  EXPECT_EQ(s.MenuChoice, "9");
  EXPECT_FALSE(again.KeysLeft());
}

// Unlike a missing merge file, a missing logo leaves the stream empty, even without the form
// length: the logo has to be found before the first byte is sent. One Enter answers for both
// copies.
TEST(Envelope, AMissingLogoPrintsNoCopy) {
  EnvelopeRig rig;
  std::filesystem::remove(rig.dir.File("QUODLINE.PTN"));
  rig.record.EnvelopeCount = 2;
  rig.record.EnvelopeSize = 4.125;
  common::ProgramState& state = rig.Start("\r");
  state.MenuChoice = "3";
  EnvelopeJob(state, rig.jobs);
  EXPECT_EQ(rig.Printed(), "");
  EXPECT_EQ(state.MenuChoice, "9");
  EXPECT_FALSE(rig.KeysLeft());
}

// ReturnStyle 1 is Compressed, 2 Normal and 3 Miniature, and each has its own codes before and
// after the six lines. Without the return file the six lines are still printed, as blanks, and the
// mailing address keeps its place.
TEST(Envelope, ReturnAddressStylesColumnsAndAMissingReturnFile) {
  struct Case {
    const char* what;
    int returnStyle;
    bool envFile;
    int column;
    std::string returnBlock;
    int printedColumn;
  };
  const Case cases[] = {
      {"Normal return address", 2, true, 3,
       kPlain + "\x1b\x32\x12" + Lines({"Jane Sample", "12 Printers Row", "Inkwell", " ", " ", " "}) + kDc2, 3},
      {"Compressed return address", 1, true, 3,
       kPlain + "\x1b\x32\x1b\x0f" + Lines({"Jane Sample", "12 Printers Row", "Inkwell", " ", " ", " "}) + kDc2, 3},
      {"no return-address file", 3, false, 3, kPlain + kMiniatureOn + Repeat(" " + kCrLf, 6) + kMiniatureOff, 3},
      {"column 30", 3, true, 30, kReturnBlock, 30},
      {"column 0 still one blank", 3, true, 0, kReturnBlock, 1},
  };
  for (const Case& c : cases) {
    EnvelopeRig rig;
    if (!c.envFile) std::filesystem::remove(rig.dir.File("QUODLINE.ENV"));
    rig.record.ReturnStyle = static_cast<std::int16_t>(c.returnStyle);
    rig.record.MailColumn = static_cast<std::int16_t>(c.column);
    rig.record.PauseEach = false;
    rig.record.MailLines = 2;
    // A missing return-address file brings up a message, so that case needs one Enter more in
    // front of the typed address.
    EnvelopeJob(rig.Start(std::string(c.envFile ? "" : "\r") + "Ann\rRoad\r"), rig.jobs);
    EXPECT_TRUE(SameStream(rig.Printed(),
                           kCrLf + Envelope({"Ann", "Road"}, kFormFeed, c.returnBlock, c.printedColumn) + kRunEnd))
        << c.what;
  }
}

// The text-file source: one envelope per letter.
struct SearchRig : EnvelopeRig {
  // The record names the file in small letters while the tests write LETTERS.TXT, so these tests
  // also need the name to be found whatever its case.
  SearchRig() {
    record.MailSource = 3;
    record.PauseEach = false;
    record.TextName.Set("letters.txt");
  }
};

// The one-line paragraph with the date is passed over, and the first paragraph of several lines is
// the address. Both copies print both letters, so the search starts again at the top of the file
// for the second copy. The file must be closed once the job ends.
TEST(Envelope, TheTextFileGivesOneEnvelopePerLetter) {
  SearchRig rig;
  rig.record.EnvelopeCount = 2;
  rig.dir.Write("LETTERS.TXT", Lines({"1 May", "", "Mr A", "1 Road", "", "Dear A,", "!!QUODLINE!!", "2 May", "", "Ms B",
                                      "2 Lane", "Town", "", "Dear B,"}));
  EnvelopeJob(rig.Start(), rig.jobs);
  const std::string run = kCrLf + Envelope({"Mr A", "1 Road"}, kFormFeed) + kBetween +
                          Envelope({"Ms B", "2 Lane", "Town"}, kFormFeed) + kRunEnd;
  EXPECT_TRUE(SameStream(rig.Printed(), run + run));
  EXPECT_FALSE(rig.jobs.SearchFile.IsOpen());
}

// Here an envelope is printed, with logo and return address only, where a missing merge file
// prints none. The second copy is dropped, and the one Enter is for the message about the file.
TEST(Envelope, AMissingTextFilePrintsOneEnvelopeWithoutAddress) {
  SearchRig rig;
  rig.record.EnvelopeCount = 2;
  common::ProgramState& state = rig.Start("\r");
  state.MenuChoice = "3";
  EnvelopeJob(state, rig.jobs);
  EXPECT_TRUE(SameStream(rig.Printed(), kCrLf + Envelope({}, kFormFeed) + kRunEnd));
  EXPECT_EQ(state.MenuChoice, "9");
  EXPECT_FALSE(rig.KeysLeft());
}

// Two letters take two Enters, one for each envelope to be inserted. The marker is in small
// letters here and separates the letters as the one in capitals does.
TEST(Envelope, ThePausedTextRunShowsItsNoticeForEveryLetter) {
  SearchRig rig;
  rig.record.PauseEach = true;
  rig.record.InsertFeeds = 0;
  rig.record.EjectFeeds = 0;
  rig.dir.Write("LETTERS.TXT", Lines({"Mr A", "1 Road", "!!quodline!!", "Ms B", "2 Lane"}));
  EnvelopeJob(rig.Start("\r\r"), rig.jobs);
  EXPECT_TRUE(SameStream(rig.Printed(),
                         Envelope({"Mr A", "1 Road"}, "") + kBetween + Envelope({"Ms B", "2 Lane"}, "") + kRunEnd));
  EXPECT_FALSE(rig.KeysLeft());
}

// Two Enters let the first two of three envelopes through, so the job is waiting for the third
// when the screen is read. Both files are written for either source to keep the two cases alike
// but for MailSource.
TEST(Envelope, TheNoticeBeforeEachFurtherEnvelope) {
  struct Case {
    int source;
    int printingRow, insertRow;
  };
  // The text-file source leaves an empty line above its notice text.
  for (const Case& c : {Case{1, 5, 7}, {3, 6, 8}}) {
    SearchRig rig;
    rig.record.MailSource = static_cast<std::int16_t>(c.source);
    rig.record.MailLines = 1;
    rig.record.PauseEach = true;
    rig.dir.Write("QUODLINE.MRG", Lines({"A", "B", "C"}));
    rig.dir.Write("LETTERS.TXT", Lines({"A", "!!QUODLINE!!", "B", "!!QUODLINE!!", "C"}));
    common::ProgramState& state = rig.Start("\r\r");
    EXPECT_TRUE(RunsOutOfKeys([&] { EnvelopeJob(state, rig.jobs); }));
    EXPECT_EQ(testing_support::ScreenRow(*rig.pc, c.printingRow).substr(10, 30), " Printing..... Please wait... ")
        << c.source;
    EXPECT_EQ(testing_support::ScreenRow(*rig.pc, c.insertRow).substr(10, 26), "Please insert an envelope ")
        << c.source;
  }
}

// The command form prints a single copy although EnvelopeCount is 4. It sends the form length but
// no form feed after the run end, unlike EnvelopeJob with a set size.
TEST(Envelope, TheCommandLineForm) {
  SearchRig rig;
  rig.record.EnvelopeSize = 4.125;
  rig.record.EnvelopeCount = 4;
  rig.dir.Write("LETTERS.TXT", Lines({"Mr A", "1 Road"}));
  EnvelopeCommand(rig.Start(), rig.jobs);
  EXPECT_TRUE(SameStream(rig.Printed(), FormLength(33) + kCrLf + Envelope({"Mr A", "1 Road"}, kFormFeed) + kRunEnd));

  SearchRig none;
  std::filesystem::remove(none.dir.File("QUODLINE.PTN"));
  EnvelopeCommand(none.Start("\r"), none.jobs);
  EXPECT_EQ(none.Printed(), "");
  EXPECT_FALSE(none.KeysLeft());
}

TEST(Envelope, TenThousandMergeAddressesAndBinaryFiles) {
  EnvelopeRig rig;
  rig.record.MailSource = 1;
  rig.record.MailLines = 2;
  rig.record.PauseEach = false;
  std::string merge;
  std::string expected = kCrLf;
  for (int i = 1; i <= 10000; ++i) {
    const std::string name = "Name " + std::to_string(i), street = std::to_string(i) + " Street";
    merge += name + "\r\n" + street + "\r\n";
    if (i > 1) expected += kBetween;
    expected += Envelope({name, street}, kFormFeed);
  }
  rig.dir.Write("QUODLINE.MRG", merge);
  EnvelopeJob(rig.Start(), rig.jobs);
  EXPECT_TRUE(SameStream(rig.Printed(), expected + kRunEnd));

  // Binary return-address, merge and logo files: whole envelopes, no crash.
  EnvelopeRig binary;
  std::string bytes;
  // As 37 is odd, i * 37 goes through all 256 byte values in every 256 steps: 0, 37, 74 and so on,
  // wrapping at i = 7 to 3. The 4096 bytes hold each value 16 times, except that 26 is replaced by
  // 'z'.
  for (int i = 0; i < 4096; ++i) bytes += static_cast<char>((i * 37) % 256 == 26 ? 'z' : (i * 37) % 256);
  binary.dir.Write("QUODLINE.PTN", bytes);
  binary.dir.Write("QUODLINE.ENV", bytes);
  binary.dir.Write("QUODLINE.MRG", bytes);
  binary.record.MailSource = 1;
  binary.record.PauseEach = false;
  EnvelopeJob(binary.Start(), binary.jobs);
  const std::string printed = binary.Printed();
  // What binary files print in the middle is left open. Checked are the first four bytes, the line
  // end and the first code of an envelope, and the last four, the eject and the run end.
  EXPECT_EQ(printed.substr(0, 4), kCrLf + kPaperOutOff);
  EXPECT_EQ(printed.substr(printed.size() - 4), kFormFeed + kRunEnd);
}

// The last character is not looked at: "x" and "   x" are blank, but "x " is not, as its x comes
// before the last. A tab passes as the last character and not before it. So a line of one
// character ends an address just as an empty line does.
TEST(IsBlankLine, EveryCharacterButTheLastIsABlank) {
  struct Case {
    std::string text;
    bool blank;
  };
  const Case cases[] = {{"", true},    {"x", true},    {"    ", true}, {"   x", true}, {"\t", true},
                        {"x ", false}, {" x ", false}, {"\t ", false}, {"ab", false},  {"  Mr A", false}};
  for (const Case& c : cases) EXPECT_EQ(IsBlankLine(c.text), c.blank) << testing::PrintToString(c.text);
}

struct Finder : ::testing::Test {
  SearchRig rig;
  common::ProgramState* state = nullptr;
  // The state belongs to the rig, so the pointer is good as long as the fixture is. Open has to
  // come before state is used; until then it is null.
  void Open(const std::vector<std::string>& text) {
    rig.dir.Write("LETTERS.TXT", Lines(text));
    state = &rig.Start();
  }
  // Slots are counted from 1. Empty ones are skipped, so this tells which lines were found and in
  // what order, but not in which slots they stand.
  std::vector<std::string> Address() const {
    std::vector<std::string> lines;
    for (std::size_t i = 1; i <= 10; ++i) {
      if (!rig.jobs.MailAddress[i].empty()) lines.push_back(rig.jobs.MailAddress[i]);
    }
    return lines;
  }
};

TEST_F(Finder, LettersAsPeopleWriteThem) {
  using V = std::vector<std::string>;
  struct Case {
    const char* what;
    V text;
    V address;
  };
  // A paragraph of one line is passed over as a date or reference, yet the fifth is taken even so:
  // "p5 x" is the address although two lines follow later. Blanks around a line are dropped. "
  // x" counts as a blank line, which leaves "Mr E" a paragraph of one line and makes "1 St" and "2
  // St" the address.
  const Case cases[] = {
      {"date, address, salutation",
       {"20 December 2026", "", "Mr A Penn", "44 Quill St", "Nibsville", "", "Dear Sir,"},
       {"Mr A Penn", "44 Quill St", "Nibsville"}},
      {"reference and date passed over",
       {"Ref. 12/3", "", "20 May", "", "Ms B", "7 Ream Rd", "", "Dear B,"},
       {"Ms B", "7 Ream Rd"}},
      {"five one-line paragraphs",
       {"p1", "", "p2 x", "", "p3 x", "", "p4 x", "", "p5 x", "", "Two line", "para"},
       {"p5 x"}},
      {"everything blank", {"", "   ", "  ", ""}, {}},
      {"blank lines made of spaces",
       {"  20 May  ", "     ", "   Mr C", "   3 Row", "    ", "Dear C,"},
       {"Mr C", "3 Row"}},
      {"ends right after its address", {"20 May", "", "Mr D", "4 Way"}, {"Mr D", "4 Way"}},
      {"at most five lines, each whole",
       {"", "L1 " + std::string(50, 'a'), "L2", "L3", "L4", "L5", "L6"},
       {"L1 " + std::string(50, 'a'), "L2", "L3", "L4", "L5"}},
      {"blanks and one last character are a blank line", {"Mr E", "    x", "1 St", "2 St"}, {"1 St", "2 St"}},
      {"an address past line 35 is not seen", V(36, ""), {}},
  };
  for (const Case& c : cases) {
    SearchRig r;
    V text = c.text;
    if (std::string(c.what) == "an address past line 35 is not seen") text.insert(text.end(), {"Mr F", "5 St"});
    r.dir.Write("LETTERS.TXT", Lines(text));
    common::ProgramState& s = r.Start();
    // The result is true even where the address stays empty: it tells that there was a letter, not
    // that an address was found in it.
    EXPECT_TRUE(FindMailingAddress(s, r.jobs, false)) << c.what;
    V address;
    for (std::size_t i = 1; i <= 10; ++i) {
      if (!r.jobs.MailAddress[i].empty()) address.push_back(r.jobs.MailAddress[i]);
    }
    EXPECT_EQ(address, c.address) << c.what;
  }
}

// The first call passes false and starts at the top of the file; true goes on behind the last
// marker. When no letter is left the result is false and the address is emptied, so the one before
// cannot be printed again.
TEST_F(Finder, EveryLetterAfterAMarkerGetsItsOwnEnvelope) {
  Open({"Mr A", "1 Road", "!!QUODLINE!!", "Ms B", "2 Lane", "!!QUODLINE!!", "", "Mr C", "3 Row", "!!QUODLINE!!"});
  EXPECT_TRUE(FindMailingAddress(*state, rig.jobs, false));
  EXPECT_EQ(Address(), (std::vector<std::string>{"Mr A", "1 Road"}));
  EXPECT_TRUE(FindMailingAddress(*state, rig.jobs, true));
  EXPECT_EQ(Address(), (std::vector<std::string>{"Ms B", "2 Lane"}));
  EXPECT_TRUE(FindMailingAddress(*state, rig.jobs, true));
  EXPECT_EQ(Address(), (std::vector<std::string>{"Mr C", "3 Row"}));
  // A marker in the very last line starts no letter.
  EXPECT_FALSE(FindMailingAddress(*state, rig.jobs, true));
  EXPECT_TRUE(Address().empty());
}

TEST_F(Finder, ALongLetterIsReadOnToItsMarker) {
  std::vector<std::string> text = {"Mr A", "1 Road", ""};
  // With mixed case this is plain text and no marker. If it were taken as one, the second search
  // would find "body 1" and its neighbours instead of Ms B. The 60 lines also carry the letter far
  // past the lines searched for an address, and the real marker has more text behind it.
  for (int i = 0; i < 60; ++i) text.push_back("body " + std::to_string(i) + " !!Quodline!!");
  text.insert(text.end(), {"!!QUODLINE!! page 2", "Ms B", "2 Lane"});
  Open(text);
  EXPECT_TRUE(FindMailingAddress(*state, rig.jobs, false));
  EXPECT_EQ(Address(), (std::vector<std::string>{"Mr A", "1 Road"}));
  EXPECT_TRUE(FindMailingAddress(*state, rig.jobs, true));
  EXPECT_EQ(Address(), (std::vector<std::string>{"Ms B", "2 Lane"}));
  EXPECT_FALSE(FindMailingAddress(*state, rig.jobs, true));
}

// Going on to a next letter without a first search finds no open file and gives false, with no
// message to answer. A first search for a missing file does show one, which takes the Enter, and
// clears FileFound.
TEST_F(Finder, ClosedAndMissingFilesFindNothing) {
  Open({"Mr A"});
  EXPECT_FALSE(FindMailingAddress(*state, rig.jobs, true));
  SearchRig missing;
  common::ProgramState& s = missing.Start("\r");
  EXPECT_FALSE(FindMailingAddress(s, missing.jobs, false));
  EXPECT_FALSE(s.FileFound);
  EXPECT_FALSE(missing.KeysLeft());
}

TEST_F(Finder, LongLinesAreReadWhole) {
  // A paragraph of one 300-character line is passed over like a date line;
  // a marker far into a long line still ends its letter.
  Open({std::string(300, 'r'), "", "Mr A", "1 Road", "", std::string(280, 'x') + " !!QUODLINE!!", "Ms B", "2 Lane"});
  EXPECT_TRUE(FindMailingAddress(*state, rig.jobs, false));
  EXPECT_EQ(Address(), (std::vector<std::string>{"Mr A", "1 Road"}));
  EXPECT_TRUE(FindMailingAddress(*state, rig.jobs, true));
  EXPECT_EQ(Address(), (std::vector<std::string>{"Ms B", "2 Lane"}));
}

// An address line found in a letter prints whole where the carriage right
// of MailColumn holds it at the mailing style's pitch; a longer one breaks
// at a blank onto a spare line, else its end is cut and the envelope
// named. Lines of up to 40 characters print as they stand, whatever the
// column.
TEST(Envelope, AnAddressLineFoundInALetterIsNeverCutWhereItFits) {
  const std::string city = "New York, NY 10118, UNITED STATES OF AMERICA";  // 44 characters
  const std::string far = "Abteilung Forschung und Entwicklung der Werke";  // 45
  struct Case {
    const char* what;
    std::vector<std::string> letter;
    int column;
    int style;  // MailStyle: 2 Normal (80 columns), 1 Compressed (137)
    std::vector<std::string> printed;
    bool cut;
  };
  // In Normal, column 40 leaves 80 - 40 = 40 characters. The line of 45 breaks after "der", at 39,
  // if one of the five address lines is free to take "Werke"; with all five in use the rest is
  // lost and the envelope is reported. Compressed leaves 137 - 40 = 97, enough for the whole line.
  // At column 60 just 20 are left, but a line of 40 characters is still printed unchanged.
  const Case cases[] = {
      {"44 characters, whole",
       {"Empire State Building", "350 Fifth Avenue", city},
       3,
       2,
       {"Empire State Building", "350 Fifth Avenue", city},
       false},
      {"wrapped at a blank onto a spare line",
       {"Mr A", far},
       40,
       2,
       {"Mr A", "Abteilung Forschung und Entwicklung der", "Werke"},
       false},
      {"the same at Compressed's pitch, whole", {"Mr A", far}, 40, 1, {"Mr A", far}, false},
      {"no spare line: cut and told",
       {"L1", "L2", "L3", "L4", far},
       40,
       2,
       {"L1", "L2", "L3", "L4", "Abteilung Forschung und Entwicklung der"},
       true},
      {"40 characters stay as they are past the carriage",
       {"Mr A", std::string(40, 'x')},
       60,
       2,
       {"Mr A", std::string(40, 'x')},
       false},
  };
  for (const Case& c : cases) {
    SearchRig rig;
    rig.record.MailColumn = static_cast<std::int16_t>(c.column);
    rig.record.MailStyle = static_cast<std::int16_t>(c.style);
    std::vector<std::string> text = c.letter;
    text.insert(text.end(), {"", "Dear A,"});
    rig.dir.Write("LETTERS.TXT", Lines(text));
    const JobResult result = EnvelopeJob(rig.Start(), rig.jobs);
    const std::string style = c.style == 2 ? kDc2 : "\x0f";
    // From the style code to the form feed in one piece, so an address line too many, too few or
    // broken elsewhere is not found.
    const std::string mail = style + kCrLf + MailLines(c.printed, c.column) + kFormFeed;
    EXPECT_NE(rig.Printed().find(mail), std::string::npos) << c.what << ": " << testing::PrintToString(rig.Printed());
    // Envelopes are numbered from 1 in the result, so a cut in the only letter gives {1}.
    EXPECT_EQ(result.cutAddresses, c.cut ? std::vector<int>{1} : std::vector<int>{}) << c.what;
  }
  // The envelope is named on the screen, there while the next is awaited.
  SearchRig rig;
  rig.record.MailColumn = 40;
  rig.record.PauseEach = true;
  rig.dir.Write("LETTERS.TXT", Lines({"Mr A", "1 Road", "", "!!QUODLINE!!", "L1", "L2", "L3", "L4", far, "",
                                      "!!QUODLINE!!", "Ms B", "2 Lane"}));
  // Two Enters print the first two envelopes, and the job then waits for the third. The notice
  // about envelope 2 must still be there at that moment, when the user can act on it.
  common::ProgramState& state = rig.Start("\r\r");
  EXPECT_TRUE(print_test::RunsOutOfKeys([&] { EnvelopeJob(state, rig.jobs); }));
  EXPECT_NE(ScreenText(*rig.pc).find(" Envelope 2: an address line is cut "), std::string::npos)
      << ScreenText(*rig.pc);
}

TEST(Envelope, ALetterFileWithALineOverOneMegabytePrintsNoEnvelope) {
  SearchRig rig;
  rig.dir.Write("LETTERS.TXT", Lines({"Mr A", "1 Road", "", std::string((1 << 20) + 1, 'x'), "!!QUODLINE!!", "Ms B"}));
  common::ProgramState& state = rig.Start();
  EXPECT_TRUE(print_test::RunsOutOfKeys([&] { EnvelopeJob(state, rig.jobs); }));
  EXPECT_NE(ScreenText(*rig.pc).find("File - letters.txt - line 4"), std::string::npos) << ScreenText(*rig.pc);
  EXPECT_EQ(rig.Printed(), "");
}

}  // namespace
}  // namespace printing
