// What the jobs hand back: the forms they printed, the file that kept them
// from printing, the printer's refusal; and the line that tells the user.
#include <gtest/gtest.h>

#include <filesystem>

#include "printing/job_result.h"
#include "printing/letter_lines.h"
#include "printing/print_rig.h"

namespace {

using platform::PrinterChoice;
using platform::PrinterKind;
using print_test::Lines;
using print_test::Rig;
using print_test::SteppedLogo;
using printing::FormKind;
using printing::JobResult;
using printing::JobResultLine;

// Fields not set here keep the defaults of JobResult. With no trouble and aborted false the result
// stands for a job that went well, so a case spells out only what differs from that.
JobResult Result(FormKind kind, int forms, std::string trouble = "", bool aborted = false) {
  JobResult result;
  result.kind = kind;
  result.forms = forms;
  result.trouble = std::move(trouble);
  result.aborted = aborted;
  return result;
}

// The cases fix which part of a result wins. An abort outranks the count: 2 envelopes with aborted
// set give a line without the 2. Next come zero forms, which read "Nothing printed" on the screen
// as well, and only then the wording for the kind of printer. A trouble is added at the end after
// a semicolon, or after a colon when nothing was printed.
TEST(JobResultLine, SaysWhatWentWhere) {
  const PrinterChoice file{PrinterKind::kFile, "LPT1.PRN"};
  const PrinterChoice device{PrinterKind::kDevice, "usb/lp0"};
  const PrinterChoice raw{PrinterKind::kCupsRaw, "epson"};
  const PrinterChoice pdf{PrinterKind::kCupsPdf, "laser"};
  const PrinterChoice screen{PrinterKind::kScreen, ""};
  // The leading bar belongs to the stored name only; the expected lines show "lpr -Pepson" without
  // it.
  const PrinterChoice command{PrinterKind::kCommand, "|lpr -Pepson"};
  struct Case {
    JobResult result;
    PrinterChoice printer;
    std::string line;
  };
  // Both sides of each plural are here, 1 and more than 1. The screen lines carry no number: 4
  // labels read "Labels shown on the screen".
  const Case cases[] = {
      {Result(FormKind::kEnvelope, 20), file, "20 envelopes sent to LPT1.PRN"},
      {Result(FormKind::kEnvelope, 1), file, "1 envelope sent to LPT1.PRN"},
      {Result(FormKind::kLetterhead, 3), raw, "3 letterheads sent to CUPS queue epson"},
      {Result(FormKind::kLetterhead, 1), pdf, "1 letterhead sent as PDF to CUPS queue laser"},
      {Result(FormKind::kLabel, 2), device, "2 labels sent to usb/lp0"},
      {Result(FormKind::kLabel, 4), command, "4 labels sent to the command lpr -Pepson"},
      {Result(FormKind::kLabel, 4), screen, "Labels shown on the screen"},
      {Result(FormKind::kLetterhead, 1), screen, "Letterhead shown on the screen"},
      {Result(FormKind::kLogo, 1), file, "1 logo sent to LPT1.PRN"},
      {Result(FormKind::kLetterhead, 0, "QUODLINE.ADR cannot be found"), file,
       "Nothing printed: QUODLINE.ADR cannot be found"},
      {Result(FormKind::kLabel, 0), screen, "Nothing printed"},
      {Result(FormKind::kLetterhead, 2, "letter.txt cannot be found"), file,
       "2 letterheads sent to LPT1.PRN; letter.txt cannot be found"},
      {Result(FormKind::kEnvelope, 2, "", true), raw, "Printing aborted: CUPS queue epson refused the envelope job"},
      {Result(FormKind::kLogo, 1, "", true), command, "Printing aborted: the command lpr -Pepson refused the logo job"},
      {Result(FormKind::kLabel, 0, "x cannot be found", true), file,
       "Printing aborted: LPT1.PRN refused the label job; x cannot be found"},
  };
  for (const Case& c : cases) EXPECT_EQ(JobResultLine(c.result, c.printer), c.line);
  // Either a trouble or an abort is enough for Failed, even though 3 forms were counted each time.
  EXPECT_FALSE(Result(FormKind::kLabel, 3).Failed());
  EXPECT_TRUE(Result(FormKind::kLabel, 3, "x cannot be found").Failed());
  EXPECT_TRUE(Result(FormKind::kLabel, 3, "", true).Failed());
}

// The files the plain jobs read, so that a test changes only what its case is about. Lineup labels
// are off because they ask for keys; the case that wants them turns them on again.
struct JobRig : Rig {
  JobRig() {
    dir.Write("QUODLINE.PTN", SteppedLogo(2));
    dir.Write("QUODLINE.ADR", Lines({"Jane Sample"}));
    dir.Write("QUODLINE.ENV", Lines({"Jane Sample"}));
    dir.Write("QUODLINE.LBL", Lines({"FRAGILE"}));
    record.LineupLabels = 0;
  }
};

// Each job counts its forms as the user counts the paper: copies with all
// their pages, envelopes of every run, labels without the lineup labels.
TEST(JobResults, CountTheFormsOfEveryKindOfJob) {
  struct Case {
    const char* what;
    std::function<void(JobRig&)> prepare;
    std::string keys;
    // The jobs are plain functions of one signature, so one table can run them all.
    std::function<JobResult(common::ProgramState&, printing::PrintJobState&)> job;
    FormKind kind;
    int forms;
  };
  const Case cases[] = {
      {"three letterheads of two pages",
       [](JobRig& rig) {
         // Three copies of two pages are 3 letterheads, not 6: the marker line starts a new page
         // of the same copy.
         rig.record.LetterheadCount = 3;
         rig.record.PrintText = true;
         rig.record.SkipLines = 0;
         rig.dir.Write("quodline.txt", Lines({"page one", "!!QUODLINE!!", "page two"}));
       },
       "", printing::LetterheadJob, FormKind::kLetterhead, 3},
      {"two runs of three merge envelopes",
       [](JobRig& rig) {
         // Six lines at MailLines 2 make three addresses, and two runs of them make 6 envelopes.
         rig.record.EnvelopeCount = 2;
         rig.record.MailSource = 1;
         rig.record.MailLines = 2;
         rig.record.PauseEach = false;
         rig.dir.Write("QUODLINE.MRG", Lines({"Ann", "1 Road", "Bob", "2 Lane", "Cy", "3 Way"}));
       },
       "", printing::EnvelopeJob, FormKind::kEnvelope, 6},
      {"two letters' envelopes from the command line",
       [](JobRig& rig) {
         // Here the addresses come from the letter file, where the marker line parts two letters,
         // so the count is 2.
         rig.record.MailSource = 3;
         rig.record.PauseEach = false;
         rig.dir.Write("quodline.txt", Lines({"Mr A", "1 Road", "!!QUODLINE!!", "Ms B", "2 Lane"}));
       },
       "", printing::EnvelopeCommand, FormKind::kEnvelope, 2},
      {"three labels after two passes of two lineup labels",
       [](JobRig& rig) {
         // "n" asks for another lineup pass and "y" goes on to the job. The four lineup labels of
         // the two passes stay out of the count, which is LabelCount alone.
         rig.record.LabelCount = 3;
         rig.record.LineupLabels = 2;
       },
       "n\ry\r", printing::LabelJob, FormKind::kLabel, 3},
      {"two copies of each of two mailing labels",
       [](JobRig& rig) {
         // The label source is switched to the merge file, so the label text file plays no part:
         // two addresses times LabelCount 2 are 4.
         common::WriteSpareSettings(rig.record, {common::CharacterTable::Pc437, common::LabelSource::MergeFile});
         rig.record.LabelCount = 2;
         rig.record.MailLines = 2;
         rig.dir.Write("QUODLINE.MRG", Lines({"Ann", "1 Road", "Bob", "2 Lane"}));
       },
       "", printing::LabelJob, FormKind::kLabel, 4},
  };
  for (const Case& c : cases) {
    JobRig rig;
    c.prepare(rig);
    const JobResult result = c.job(rig.Start(c.keys), rig.jobs);
    EXPECT_EQ(result.kind, c.kind) << c.what;
    EXPECT_EQ(result.forms, c.forms) << c.what;
    EXPECT_EQ(result.trouble, "") << c.what;
    EXPECT_FALSE(result.Failed()) << c.what;
    // Keys left over would mean that a question the case expects was never asked.
    EXPECT_FALSE(rig.KeysLeft()) << c.what;
  }
}

// The file named is the one that kept the job from printing, or from
// printing all of it; the forms printed without it still count.
TEST(JobResults, NameTheFileThatCouldNotBeOpened) {
  struct Case {
    const char* what;
    // Spelled as JobRig wrote them. Removing a name that does not exist raises no error, so a
    // misspelled one would leave the file in place.
    std::vector<std::string> removed;
    std::function<void(JobRig&)> prepare;
    std::function<JobResult(common::ProgramState&, printing::PrintJobState&)> job;
    int forms;
    std::string trouble;
  };
  const auto none = [](JobRig&) {};
  // No letter file is written, so three copies are asked for and the job stops after the first,
  // which still counts.
  const auto letter = [](JobRig& rig) {
    rig.record.PrintText = true;
    rig.record.LetterheadCount = 3;
  };
  // LetterheadCommand takes a third argument; the wrapper fixes it so that the command fits the
  // table.
  const auto command = [](common::ProgramState& state, printing::PrintJobState& jobs) {
    return printing::LetterheadCommand(state, jobs, false);
  };
  // A missing logo leaves no form at all, while a missing address or label file still leaves one.
  // With logo and address both gone, only the logo is named.
  const Case cases[] = {
      {"no logo", {"QUODLINE.PTN"}, none, printing::LetterheadJob, 0, "quodline.PTN cannot be found"},
      {"no address", {"QUODLINE.ADR"}, none, printing::LetterheadJob, 1, "quodline.ADR cannot be found"},
      {"no letter: the first copy is the last", {}, letter, printing::LetterheadJob, 1, "quodline.txt cannot be found"},
      {"no logo, no address, from the command line",
       {"QUODLINE.PTN", "QUODLINE.ADR"},
       none,
       command,
       0,
       "quodline.PTN cannot be found"},
      {"no merge file",
       {},
       [](JobRig& rig) { rig.record.MailSource = 1; },
       printing::EnvelopeJob,
       0,
       "quodline.MRG cannot be found"},
      {"no label file", {"QUODLINE.LBL"}, none, printing::LabelJob, 1, "quodline.LBL cannot be found"},
  };
  for (const Case& c : cases) {
    JobRig rig;
    for (const std::string& name : c.removed) std::filesystem::remove(rig.dir.File(name));
    c.prepare(rig);
    // Every "File ERROR" box waits for Enter.
    const JobResult result = c.job(rig.Start("\r\r\r"), rig.jobs);
    // Leftover keys are not checked here, since the three Enters serve every case however many
    // boxes it shows.
    EXPECT_EQ(result.forms, c.forms) << c.what;
    EXPECT_EQ(result.trouble, c.trouble) << c.what;
    EXPECT_TRUE(result.Failed()) << c.what;
    // A missing file is a trouble, never an abort; that is kept for a printer that refuses the
    // job.
    EXPECT_FALSE(result.aborted) << c.what;
  }
}

TEST(JobResults, AnAbortedJobSaysSo) {
  JobRig rig;
  rig.record.LetterheadCount = 2;
  // On Linux every write to /dev/full fails as if the disk were full, which plays the printer that
  // refuses. The "a" answers the question that follows. The trouble stays empty because it names
  // files, not printers.
  const JobResult aborted = printing::LetterheadJob(rig.Start("a\r", "/dev/full"), rig.jobs);
  EXPECT_TRUE(aborted.aborted);
  EXPECT_TRUE(aborted.Failed());
  EXPECT_EQ(aborted.trouble, "");
  // The next job on a printer that takes its bytes is whole again.
  JobRig next;
  // This rig shares nothing with the first, so an abort seen here would have to come from state
  // kept outside the rigs.
  const JobResult whole = printing::LetterheadJob(next.Start(), next.jobs);
  EXPECT_FALSE(whole.aborted);
  EXPECT_EQ(whole.forms, 1);
}

TEST(JobResults, ALetterLineTooLongIsTheTrouble) {
  JobRig rig;
  rig.record.PrintText = true;
  // The second line is one character over the limit, the shortest that must be turned down; the
  // short line before it shows that the line number is counted.
  rig.dir.Write("quodline.txt", "short\r\n" + std::string(printing::kLetterLineLimit + 1, 'x') + "\r\n");
  const JobResult result = printing::LetterheadJob(rig.Start("\r"), rig.jobs);
  EXPECT_EQ(result.forms, 0);
  EXPECT_EQ(result.trouble, "quodline.txt line 2 is longer than 1 MB");
  // Some bytes had already gone to the printer, yet the count is 0. This differs from a missing
  // letter file, where the first sheet counts as 1.
  EXPECT_EQ(rig.Printed(), print_test::kSheetForm + print_test::kCrLf);
}

}  // namespace
