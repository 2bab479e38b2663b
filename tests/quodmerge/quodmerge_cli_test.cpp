// The quodmerge program as a user runs it: its inputs, the merge file's
// shape from the control file, exit codes and messages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

using testing_support::ProgramRun;
using testing_support::TempDir;

ProgramRun Quodmerge(const TempDir& dir, const std::vector<std::string>& args, const std::string& input = "") {
  return testing_support::RunProgram(QUODMERGE_BIN, dir, args, input);
}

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
    if (c.controlLines > 0) {
      dir.Write("QUODLINE.DEF", testing_support::ControlFileBytes([&c](common::ControlRecord& r) {
                  r.MailLines = static_cast<std::int16_t>(c.controlLines);
                }));
    }
    const ProgramRun run = Quodmerge(dir, c.args, kTwoRows);
    EXPECT_EQ(run.exitCode, 0) << c.what << ": " << run.err;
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
  const Case cases[] = {
      {{"--lines", "2", "list.csv"},
       kTwoRows + "Cy,\"Dunn\n",
       "quodmerge: list.csv: row 1: 3 lines, more than 2 (--join puts the rest onto the last line)\n"
       "quodmerge: list.csv: line 3: a quoted field is not closed before the end of the file\n"},
      {{"--lines", "2", "list.csv"},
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
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.Write("list.csv", c.input);
    const ProgramRun run = Quodmerge(dir, c.args);
    EXPECT_EQ(run.exitCode, 1) << c.err;
    EXPECT_EQ(run.out, "") << c.err;
    EXPECT_EQ(run.err, c.err);
  }
}

TEST(Quodmerge, ALineTheEnvelopeWouldCutIsNamedButWritten) {
  TempDir dir;
  const std::string longLine(80, 'x');
  const ProgramRun run = Quodmerge(dir, {"--lines", "2"}, "Ann Lee," + longLine + "\n");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, "Ann Lee\r\n" + longLine + "\r\n");
  EXPECT_EQ(run.err, "quodmerge: standard input: row 1: line 2 has 80 characters; the envelope prints the first 72\n");
}

}  // namespace
