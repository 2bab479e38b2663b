// The quodprint program as a user runs it: options, output names, exit
// codes, and as quodline's spooler.
#include <cairo.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <thread>

#include "support/test_support.h"

namespace {

using testing_support::Repeat;
using testing_support::TempDir;

using Ran = testing_support::ProgramRun;

// Runs quodprint in dir with the arguments and the bytes on standard input;
// a fileSizeLimit above 0 is the `ulimit -f` it runs under, in bytes.
Ran Quodprint(const TempDir& dir, const std::vector<std::string>& args, const std::string& input = "",
              rlim_t fileSizeLimit = 0) {
  return testing_support::RunProgram(QUODPRINT_BIN, dir, args, input, fileSizeLimit);
}

bool IsPdf(const std::string& bytes) {
  return bytes.rfind("%PDF-", 0) == 0 && bytes.find("%%EOF") != std::string::npos;
}

// The size of a PNG in pixels.
std::pair<int, int> PngSize(const std::string& path) {
  cairo_surface_t* png = cairo_image_surface_create_from_png(path.c_str());
  std::pair<int, int> size{-1, -1};
  if (cairo_surface_status(png) == CAIRO_STATUS_SUCCESS) {
    size = {cairo_image_surface_get_width(png), cairo_image_surface_get_height(png)};
  }
  cairo_surface_destroy(png);
  return size;
}

const std::string kTwoPages = "Page one\x0cPage two\r\n";

TEST(QuodprintProgram, HelpAndMistakenCommandLines) {
  TempDir dir;
  const Ran help = Quodprint(dir, {"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_EQ(help.out.rfind("Usage: quodprint", 0), 0u);
  struct Case {
    std::vector<std::string> args;
    const char* says;
  };
  const Case cases[] = {
      {{"--frobnicate"}, "unknown option --frobnicate"},
      {{"-o"}, "option -o needs a value"},
      {{"--png="}, "option --png needs a value"},
      {{"--dpi", "59", "-o", "x.pdf"}, "--dpi takes a whole number from 60 to 1440"},
      {{"--dpi=1441", "-o", "x.pdf"}, "--dpi takes"},
      {{"--dpi", "300dpi", "-o", "x.pdf"}, "--dpi takes"},
      {{"-o", "x.pdf", "no-such-file.prn"}, "no-such-file.prn: No such file or directory"},
      {{"--table", "latin1", "-o", "x.pdf"}, "--table takes pc437 or italic"},
      {{"--sheet", "a5", "-o", "x.pdf"}, "--sheet takes a4, letter, legal or a size"},
      {{"--sheet", "8.5x11", "-o", "x.pdf"}, "--sheet takes"},
      {{"--sheet=8.5x0.5in", "-o", "x.pdf"}, "--sheet takes"},
      {{"--sheet", "210x297mmm", "-o", "x.pdf"}, "--sheet takes"},
      {{"--state", ".", "-o", "x.pdf"}, ".: Is a directory"},
      {{"--max-idle", "0", "-o", "x.pdf"}, "--max-idle takes a whole number of bytes from 1 to 1000000000000"},
      {{"--max-idle=1e6", "-o", "x.pdf"}, "--max-idle takes"},
      {{"--lock-wait", "-1", "-o", "x.pdf"}, "--lock-wait takes a whole number of seconds from 0 to 1000000"},
  };
  for (const Case& c : cases) {
    const Ran r = Quodprint(dir, c.args, kTwoPages);
    EXPECT_EQ(r.exitCode, 1) << c.says;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_FALSE(dir.Exists("x.pdf")) << c.says;
  }
}

TEST(QuodprintProgram, AnExistingPdfIsKeptAndTheNextNumberIsWritten) {
  TempDir dir;
  dir.Write("letter.pdf", "precious");
  for (const char* expected : {"letter-1.pdf", "letter-2.pdf", "letter-3.pdf"}) {
    const Ran r = Quodprint(dir, {"-o", "letter.pdf"}, kTwoPages);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(IsPdf(dir.Read(expected))) << expected;
  }
  EXPECT_EQ(dir.Read("letter.pdf"), "precious");
  // Without an extension the number goes at the end.
  EXPECT_EQ(Quodprint(dir, {"-o", "proof"}, kTwoPages).exitCode, 0);
  EXPECT_EQ(Quodprint(dir, {"-o", "proof"}, kTwoPages).exitCode, 0);
  EXPECT_TRUE(IsPdf(dir.Read("proof")));
  EXPECT_TRUE(IsPdf(dir.Read("proof-1")));
}

TEST(QuodprintProgram, PngPagesAtTheResolutionAndTheirPageSizes) {
  TempDir dir;
  // A 3-inch form: the first page is 3 inches long, and so is the second.
  const std::string stream = std::string(
                                 "\x1b"
                                 "C") +
                             '\0' + '\x03' + kTwoPages;
  const Ran r = Quodprint(dir, {"--png", "page-%d.png", "--dpi", "100", "-o", "both.pdf"}, stream);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(PngSize(dir.File("page-1.png")), std::make_pair(850, 300));
  EXPECT_EQ(PngSize(dir.File("page-2.png")), std::make_pair(850, 300));
  EXPECT_FALSE(dir.Exists("page-3.png"));
  const std::string pdf = dir.Read("both.pdf");
  EXPECT_TRUE(IsPdf(pdf));
  EXPECT_NE(pdf.find("/Count 2"), std::string::npos);
  EXPECT_NE(pdf.find("/MediaBox [ 0 0 612 216 ]"), std::string::npos);
}

TEST(QuodprintProgram, StandardOutputFilesOneAfterTheOtherAndNothingToPrint) {
  TempDir dir;
  // Without -o the PDF goes to standard output.
  const Ran plain = Quodprint(dir, {}, kTwoPages);
  EXPECT_EQ(plain.exitCode, 0);
  EXPECT_TRUE(IsPdf(plain.out));
  EXPECT_NE(plain.out.find("/Count 2"), std::string::npos);
  // Each file on fresh paper: the first ends on its own page.
  dir.Write("a.prn", "A");
  dir.Write("b.prn",
            "B\x0c"
            "C");
  const Ran both = Quodprint(dir, {"-o", "-", "a.prn", "-", "b.prn"}, kTwoPages);
  EXPECT_EQ(both.exitCode, 0) << both.err;
  EXPECT_NE(both.out.find("/Count 5"), std::string::npos);
  // An empty stream leaves no file.
  const Ran empty = Quodprint(dir, {"-o", "empty.pdf"}, "");
  EXPECT_EQ(empty.exitCode, 0);
  EXPECT_FALSE(dir.Exists("empty.pdf"));
  EXPECT_EQ(empty.err, "quodprint: the stream printed nothing; no page written\n");
  // Warnings name the input and the offset.
  const Ran odd = Quodprint(dir, {"-o", "odd.pdf", "a.prn", "-"}, "AB\x1bq");
  EXPECT_EQ(odd.exitCode, 0);
  EXPECT_EQ(odd.err, "quodprint: standard input: offset 2: unknown sequence ESC 'q'; skipped\n");
  // A PDF that cannot be written is a failure.
  const Ran denied = Quodprint(dir, {"-o", "no-such-dir/x.pdf"}, kTwoPages);
  EXPECT_EQ(denied.exitCode, 1);
  EXPECT_NE(denied.err.find("no-such-dir/x.pdf: No such file or directory"), std::string::npos);
}

// The table in force at switch-on: code page 437 unless --table italic.
TEST(QuodprintProgram, TheSwitchOnTableIsCodePage437OrItalic) {
  TempDir dir;
  const std::vector<std::string> png = {"--dpi", "60", "--png", "p.png"};
  const auto pageOf = [&](std::vector<std::string> args, const std::string& stream) {
    args.insert(args.end(), png.begin(), png.end());
    EXPECT_EQ(Quodprint(dir, args, stream).exitCode, 0);
    return dir.Read("p-1.png");
  };
  // clang-format off
  const std::string italicA = pageOf({}, "\x1b" "4A");
  // clang-format on
  const std::string letter = pageOf({}, "\xc1");
  EXPECT_NE(letter, italicA);
  EXPECT_EQ(pageOf({"--table", "pc437"}, "\xc1"), letter);
  EXPECT_EQ(pageOf({"--table=italic"}, "\xc1"), italicA);
  // ESC "@" goes back to the switch-on table.
  EXPECT_EQ(pageOf({"--table", "italic"}, "\x1bt\x01\x1b@\xc1"), italicA);
}

// What quodline's spooler line for an ordinary printer does: each job a run
// that writes its PDF into a pipe, the printer's memory kept in a state file,
// the forms laid on sheets.
TEST(QuodprintProgram, AStateFileCarriesThePrinterFromRunToRunAndFormsShareASheet) {
  TempDir dir;
  // clang-format off
  const std::string label = "\x1b" "C" + std::string(1, '\x09') + "FRAGILE\r\n\x0c";
  // clang-format on
  dir.Write("first.prn", label);
  dir.Write("next.prn", "SECOND\r\n\x0c");
  const auto job = [&dir](const std::string& input, const std::string& output) {
    const std::string command = "cd '" + dir.Path().string() + "' && '" + QUODPRINT_BIN +
                                "' --state printer.state --sheet letter < " + input + " | cat > " + output +
                                " 2> errors";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    EXPECT_EQ(dir.Read("errors"), "");
    return dir.Read(output);
  };
  const std::string first = job("first.prn", "first.pdf");
  EXPECT_TRUE(IsPdf(first));
  EXPECT_NE(first.find("/MediaBox [ 0 0 612 792 ]"), std::string::npos);
  // Only the first job sets the 1.5-inch form: the next one still has it,
  // and three of its labels share one sheet.
  EXPECT_NE(dir.Read("printer.state").find("form-length=648\n"), std::string::npos);
  dir.Write("three.prn", Repeat("SECOND\r\n\x0c", 3));
  const std::string three = job("three.prn", "three.pdf");
  EXPECT_NE(three.find("/Count 1"), std::string::npos);
  const Ran alone = Quodprint(dir, {"--state", "printer.state", "--png", "label.png", "next.prn"});
  EXPECT_EQ(alone.exitCode, 0) << alone.err;
  EXPECT_EQ(PngSize(dir.File("label-1.png")), std::make_pair(3060, 540));
  // A state file whose settings cannot be read is said so and the printer
  // starts as switched on; the run leaves a good one.
  dir.Write("printer.state", "quodprint printer state 1\nform-length=0\n");
  const Ran damaged = Quodprint(dir, {"--state", "printer.state", "--png", "page.png", "next.prn"});
  EXPECT_EQ(damaged.exitCode, 0);
  EXPECT_NE(damaged.err.find("printer.state: a setting is unknown or out of range: form-length=0; the printer starts "
                             "as just switched on"),
            std::string::npos)
      << damaged.err;
  EXPECT_EQ(PngSize(dir.File("page-1.png")), std::make_pair(3060, 3960));
  EXPECT_EQ(dir.Read("printer.state").rfind("quodprint printer state 1\n", 0), 0u);
}

// A state file copied from DOS, every line ending in CR LF, carries the
// printer as the same file with LF does; the run writes it back with LF.
TEST(QuodprintProgram, AStateFileWithDosLineEndsIsReadAsTheSameSettings) {
  TempDir dir;
  // clang-format off
  dir.Write("label.prn", "\x1b" "C" + std::string(1, '\x09') + "FRAGILE\r\n\x0c");
  // clang-format on
  dir.Write("next.prn", "SECOND\r\n\x0c");
  ASSERT_EQ(Quodprint(dir, {"--state", "printer.state", "-o", "label.pdf", "label.prn"}).exitCode, 0);
  const std::string written = dir.Read("printer.state");
  std::string dos;
  for (const char c : written) dos += c == '\n' ? std::string("\r\n") : std::string(1, c);
  dir.Write("printer.state", dos);
  const Ran next = Quodprint(dir, {"--state", "printer.state", "--png", "label.png", "next.prn"});
  EXPECT_EQ(next.exitCode, 0);
  EXPECT_EQ(next.err, "");
  EXPECT_EQ(PngSize(dir.File("label-1.png")), std::make_pair(3060, 540));
  EXPECT_EQ(dir.Read("printer.state"), written);
}

// --state takes only a state file: a missing or empty one becomes a state,
// anything else (a mistyped name, a printer file) is refused and kept.
TEST(QuodprintProgram, TheStateOptionTakesOnlyAStateFile) {
  struct Case {
    const char* name;
    const char* content;  // nullptr: no such file
    int exitCode;
  };
  const Case cases[] = {
      {"notes.txt", "Call the stationer on Monday.\n", 2},
      {"LPT1.PRN",
       "\x1b@\x1b"
       "C\x42Jane Q. Sample\r\n\x0c",
       2},
      // A later format, which this program cannot read and must not replace.
      {"printer.state", "quodprint printer state 2\nform-length=648\n", 2},
      {"empty.state", "", 0},
      {"new.state", nullptr, 0},
  };
  for (const Case& c : cases) {
    TempDir dir;
    if (c.content != nullptr) dir.Write(c.name, c.content);
    const Ran r = Quodprint(dir, {"--state", c.name, "-o", "page.pdf"}, kTwoPages);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.name << ": " << r.err;
    if (c.exitCode == 0) {
      EXPECT_EQ(r.err, "") << c.name;
      EXPECT_EQ(dir.Read(c.name).rfind("quodprint printer state 1\n", 0), 0u) << c.name;
      EXPECT_TRUE(IsPdf(dir.Read("page.pdf"))) << c.name;
      continue;
    }
    EXPECT_EQ(r.err, std::string("quodprint: ") + c.name +
                         ": not a quodprint printer state; --state takes only a state file, and this one is left as "
                         "it is\n");
    EXPECT_EQ(dir.Read(c.name), c.content);
    EXPECT_FALSE(dir.Exists("page.pdf")) << c.name;
  }
}

// Forms on sheets: as many as fit one below the other, none split; a form
// longer than the sheet gets a page of its own length.
TEST(QuodprintProgram, FormsShorterThanASheetAreLaidOneBelowTheOther) {
  TempDir dir;
  struct Case {
    std::string sheet;
    int formInches;
    int forms;
    int sheets;
    const char* mediaBox;
  };
  const Case cases[] = {
      {"letter", 4, 3, 2, "/MediaBox [ 0 0 612 792 ]"},
      {"letter", 11, 2, 2, "/MediaBox [ 0 0 612 792 ]"},
      {"a4", 2, 5, 1, "/MediaBox [ 0 0 595.275591 841.889764 ]"},
      {"8.5x3in", 1, 7, 3, "/MediaBox [ 0 0 612 216 ]"},
      {"216x279mm", 12, 1, 1, "/MediaBox [ 0 0 612.283465 864 ]"},
  };
  for (const Case& c : cases) {
    // clang-format off
    const std::string stream = "\x1b" "C" + std::string(1, '\0') + std::string(1, static_cast<char>(c.formInches)) +
                               Repeat("Form\x0c", c.forms);
    // clang-format on
    const Ran r = Quodprint(dir, {"--sheet", c.sheet, "-o", "-"}, stream);
    EXPECT_EQ(r.exitCode, 0) << c.sheet << ": " << r.err;
    EXPECT_NE(r.out.find("/Count " + std::to_string(c.sheets) + "\n"), std::string::npos) << c.sheet;
    EXPECT_NE(r.out.find(c.mediaBox), std::string::npos) << c.sheet;
  }
}

// An output that meets the file-size limit is reported and removed, so the
// next run writes the name again; the program is not killed by the limit.
TEST(QuodprintProgram, AnOutputThatMeetsTheFileSizeLimitIsReportedAndRemoved) {
  std::string pages;
  for (int page = 0; page < 20; ++page) pages += std::string(80, static_cast<char>('A' + page)) + "\r\n\x0c";
  struct Case {
    std::vector<std::string> args;
    const char* left;  // the file that must not be left behind
  };
  const Case cases[] = {
      {{"-o", "x.pdf"}, "x.pdf"},
      {{"--png", "page-%d.png"}, "page-1.png"},
      {{"-o", "-"}, nullptr},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const Ran r = Quodprint(dir, c.args, pages, 8192);
    const std::string what = c.args[0] + " " + c.args[1];
    EXPECT_EQ(r.exitCode, 1) << what;
    EXPECT_NE(r.err.find("File too large"), std::string::npos) << what << ": " << r.err;
    if (c.left == nullptr) continue;
    EXPECT_FALSE(dir.Exists(c.left)) << what;
    EXPECT_EQ(Quodprint(dir, c.args, pages).exitCode, 0) << what;
    EXPECT_TRUE(dir.Exists(c.left)) << what;
  }
  TempDir dir;
  EXPECT_EQ(Quodprint(dir, {"-o", "x.pdf"}, pages, 8192).err,
            "quodprint: x.pdf: File too large; the unfinished file is removed\n");
  EXPECT_FALSE(dir.Exists("x-1.pdf"));
}

// The files in a directory other than the given ones (and the hidden ones
// that hold a run's standard streams).
std::vector<std::string> OtherFiles(const TempDir& dir, const std::set<std::string>& given) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
    const std::string name = entry.path().filename().string();
    if (given.count(name) == 0 && name[0] != '.') names.push_back(name);
  }
  return names;
}

// A stream of 2 KB that feeds a mountain of paper: a form of one 1/72-inch
// line, and 2,000 line feeds, each a page of its own. Past a limit the run
// stops and fails, and leaves no output: no file, no PNG pages, nothing on
// standard output (which a spooler may be reading), and the state as it was.
TEST(QuodprintProgram, PastAPageLimitTheRunStopsAndLeavesNoOutput) {
  // clang-format off
  const std::string blank = "\x1b" "A" "\x01" "\x1b" "C" "\x01" + std::string(2000, '\n');
  // clang-format on
  const std::string inked = Repeat("x\x0c", 600);
  const std::string blankLimit =
      "quodprint: standard input: offset 1006: the stream goes on past 1000 pages in a row with nothing printed on "
      "them (--max-blank); stopped, and nothing is written\n";
  struct Case {
    std::vector<std::string> args;
    std::string stream;
    std::string says;
  };
  const Case cases[] = {
      {{"-o", "x.pdf"}, blank, blankLimit},
      {{"--png", "page-%d.png"}, blank, blankLimit},
      {{"-o", "-", "--png", "page-%d.png"}, blank, blankLimit},
      {{}, blank, blankLimit},
      {{"--max-blank", "10"},
       blank,
       "quodprint: standard input: offset 16: the stream goes on past 10 pages in a row with nothing printed on them "
       "(--max-blank); stopped, and nothing is written\n"},
      {{"--max-pages", "500", "-o", "x.pdf"},
       inked,
       "quodprint: standard input: offset 1001: the stream goes on past 500 pages (--max-pages); stopped, and nothing "
       "is written\n"},
      {{"--max-pages=100", "--png", "page.png"},
       inked,
       "quodprint: standard input: offset 201: the stream goes on past 100 pages (--max-pages); stopped, and nothing "
       "is written\n"},
      // Bytes that do nothing: NULs, and settings sent again and again.
      {{"--max-idle", "100", "-o", "x.pdf"},
       "A" + std::string(40, '\0') + "B" + std::string(101, '\0'),
       "quodprint: standard input: offset 142: the stream goes on past 100 bytes in a row that neither print nor move "
       "the head or the paper (--max-idle); stopped, and nothing is written\n"},
      {{"--max-idle", "100", "--png", "page-%d.png"},
       "A\r\n" + Repeat("\x1b"
                        "E"
                        "\x1b"
                        "F",
                        30),
       "quodprint: standard input: offset 104: the stream goes on past 100 bytes in a row that neither print nor move "
       "the head or the paper (--max-idle); stopped, and nothing is written\n"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const std::string state = "quodprint printer state 1\nform-length=648\n";
    dir.Write("printer.state", state);
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--state", "printer.state"});
    const Ran r = Quodprint(dir, args, c.stream);
    const std::string what = c.args.empty() ? "standard output" : c.args[0];
    EXPECT_EQ(r.exitCode, 1) << what;
    EXPECT_EQ(r.err, c.says) << what;
    EXPECT_EQ(r.out, "") << what;
    EXPECT_EQ(OtherFiles(dir, {"printer.state"}), std::vector<std::string>{}) << what;
    EXPECT_EQ(dir.Read("printer.state"), state) << what;
  }
  // Within the limits the same stream prints whole.
  TempDir dir;
  const Ran all = Quodprint(dir, {"--max-blank", "2000"}, blank);
  EXPECT_EQ(all.exitCode, 0) << all.err;
  EXPECT_NE(all.out.find("/Count 2000\n"), std::string::npos);
  const Ran inkedAll = Quodprint(dir, {"--max-pages", "600", "-o", "-"}, inked);
  EXPECT_EQ(inkedAll.exitCode, 0) << inkedAll.err;
  EXPECT_NE(inkedAll.out.find("/Count 600\n"), std::string::npos);
  const Ran movedBetween = Quodprint(dir, {"--max-idle", "100"}, Repeat("A" + std::string(100, '\0'), 3));
  EXPECT_EQ(movedBetween.exitCode, 0) << movedBetween.err;
  EXPECT_TRUE(IsPdf(movedBetween.out));
  for (const char* bad : {"0", "-1", "many", "1000000001"}) {
    const Ran r = Quodprint(dir, {"--max-pages", bad, "-o", "x.pdf"}, inked);
    EXPECT_EQ(r.exitCode, 1) << bad;
    EXPECT_NE(r.err.find("--max-pages takes a whole number from 1 to 1000000000"), std::string::npos) << r.err;
  }
}

// PNG pages take the place of files of their names only when the run ends
// well: a run that fails, whatever stops it, leaves every page file of
// before byte for byte, and a page file that is a symbolic link is written
// through into the file it names, and only then.
TEST(QuodprintProgram, AFailedRunLeavesThePagesOfBeforeAndLinksAreWrittenThrough) {
  const std::string threePages = Repeat("Page\x0c", 3);
  struct Case {
    std::vector<std::string> args;
    const char* says;
  };
  const Case failures[] = {
      {{"--max-pages", "2", "--png", "page-%d.png", "-"}, "(--max-pages); stopped, and nothing is written"},
      {{"--png", "page-%d.png", "-", "."}, ".: Is a directory"},
  };
  for (const Case& c : failures) {
    TempDir dir;
    dir.Write("elsewhere", "the file the link names");
    dir.Write("page-2.png", "old page 2");
    dir.Write("page-3.png", "old page 3");
    std::filesystem::create_symlink("elsewhere", dir.File("page-1.png"));
    const Ran r = Quodprint(dir, c.args, threePages);
    EXPECT_EQ(r.exitCode, 1) << c.says;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_EQ(dir.Read("elsewhere"), "the file the link names") << c.says;
    EXPECT_TRUE(std::filesystem::is_symlink(dir.File("page-1.png"))) << c.says;
    EXPECT_EQ(dir.Read("page-2.png"), "old page 2") << c.says;
    EXPECT_EQ(dir.Read("page-3.png"), "old page 3") << c.says;
    EXPECT_FALSE(dir.Exists("page-4.png")) << c.says;
  }
  TempDir dir;
  dir.Write("elsewhere", "the file the link names");
  dir.Write("page-2.png", "old page 2");
  std::filesystem::create_symlink("elsewhere", dir.File("page-1.png"));
  const Ran r = Quodprint(dir, {"--png", "page-%d.png"}, threePages);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(std::filesystem::is_symlink(dir.File("page-1.png")));
  EXPECT_EQ(PngSize(dir.File("elsewhere")), std::make_pair(3060, 3960));
  for (const char* page : {"page-2.png", "page-3.png"}) EXPECT_EQ(PngSize(dir.File(page)), std::make_pair(3060, 3960));
}

// A device that gives bytes for ever, none of which does anything: the run
// stops after 64 MiB of them, as it does past a page limit.
TEST(QuodprintProgram, AnEndlessStreamOfNothingStops) {
  TempDir dir;
  const std::string command =
      "cd '" + dir.Path().string() + "' && timeout 120 '" + QUODPRINT_BIN + "' -o zero.pdf /dev/zero 2> errors";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(dir.Read("errors"),
            "quodprint: /dev/zero: offset 67108864: the stream goes on past 67108864 bytes in a row that neither print "
            "nor move the head or the paper (--max-idle); stopped, and nothing is written\n");
  EXPECT_FALSE(dir.Exists("zero.pdf"));
}

// Runs that share a state file wait for each other, each at most as long
// as --lock-wait says; then the run fails, names the file and prints
// nothing, so that a printer command that a program pipes into says so
// rather than waiting without end.
TEST(QuodprintProgram, AStateFileHeldByAnotherRunIsWaitedForAtMostTheLockWait) {
  TempDir dir;
  const std::string state = "quodprint printer state 1\nform-length=648\n";
  dir.Write("printer.state", state);
  const int held = ::open(dir.File("printer.state").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  for (const char* wait : {"0", "1"}) {
    const auto start = std::chrono::steady_clock::now();
    const Ran r = Quodprint(dir, {"--state", "printer.state", "--lock-wait", wait, "-o", "x.pdf"}, kTwoPages);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(r.exitCode, 1) << wait;
    EXPECT_EQ(r.err, "quodprint: printer.state: still locked by another run after " + std::string(wait) +
                         " s (--lock-wait); nothing is printed\n");
    EXPECT_GE(took, std::chrono::seconds(std::atoi(wait)));
    EXPECT_LT(took, std::chrono::seconds(std::atoi(wait) + 10));
    EXPECT_FALSE(dir.Exists("x.pdf"));
    EXPECT_EQ(dir.Read("printer.state"), state);
  }
  // A lock given up within the wait lets the run go on.
  std::thread release([held] {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    close(held);
  });
  const Ran r = Quodprint(dir, {"--state", "printer.state", "--lock-wait", "30", "-o", "x.pdf"}, kTwoPages);
  release.join();
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(IsPdf(dir.Read("x.pdf")));
}

// Errors name the output they concern, standard output included.
TEST(QuodprintProgram, ErrorsNameTheOutput) {
  TempDir dir;
  const std::string command = std::string("'") + QUODPRINT_BIN + "' < /dev/null >&- 2> '" + dir.File("closed") + "'";
  EXPECT_NE(std::system(command.c_str()), 0);
  EXPECT_EQ(dir.Read("closed"), "quodprint: standard output: Bad file descriptor\n");
  const std::string full =
      std::string("printf 'Page' | '") + QUODPRINT_BIN + "' > /dev/full 2> '" + dir.File("full") + "'";
  EXPECT_NE(std::system(full.c_str()), 0);
  EXPECT_EQ(dir.Read("full"), "quodprint: standard output: No space left on device\n");
  // A PDF file that cannot be created is named once, and not as standard output.
  const std::string missing = std::string("printf 'Page' | '") + QUODPRINT_BIN + "' -o '" + dir.File("none/x.pdf") +
                              "' 2> '" + dir.File("missing") + "'";
  EXPECT_NE(std::system(missing.c_str()), 0);
  EXPECT_EQ(dir.Read("missing"), "quodprint: " + dir.File("none/x.pdf") + ": No such file or directory\n");
}

// As quodline's spooler every print job is a run of its own, so every job
// gets its own file.
TEST(QuodprintProgram, AsTheSpoolerOfQuodlineEachJobGetsItsOwnPdf) {
  TempDir dir;
  dir.Write("QUODLINE.PTN", "####\r\n#  #\r\n####\r\n");
  dir.Write("QUODLINE.ADR", "Jane Q. Sample\r\n");
  dir.Write("Quodline.def", testing_support::ControlFileBytes([](common::ControlRecord& r) { r.LetterheadCount = 1; }));
  const std::string spooler = std::string("QUODLINE_PRINTER=|") + QUODPRINT_BIN + " -o letter.pdf";
  const auto r = testing_support::RunHeadless(dir, {}, "2\r2\r0\r", {spooler});
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  EXPECT_EQ(r.stderrText, "");
  EXPECT_TRUE(IsPdf(dir.Read("letter.pdf")));
  EXPECT_TRUE(IsPdf(dir.Read("letter-1.pdf")));
  EXPECT_FALSE(dir.Exists("letter-2.pdf"));
  for (const char* name : {"letter.pdf", "letter-1.pdf"})
    EXPECT_NE(dir.Read(name).find("/Count 1"), std::string::npos) << name;
}

}  // namespace
