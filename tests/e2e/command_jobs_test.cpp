// The three jobs run from the command line, without the menu: the bytes the
// menu's job sends, a range of the run's forms, the copies and printer of
// one run, and what a job that could not print everything says.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "printing/print_rig.h"

namespace {

using print_test::ControlFileBytes;
using print_test::Lines;
using print_test::SameStream;
using testing_support::RunHeadless;
using testing_support::TempDir;

using Edit = std::function<void(common::ControlRecord&)>;

// The end of the lineup label, form feed included. The range test looks for it to find where the
// first real label begins.
const std::string kLineupEnd = "Vellumate Program\r\n\x0c";

// Labels from the merge file, one for each address, after one lineup label. The label source lives
// in the spare bytes together with the character table, so it is read, changed and written back to
// keep the rest. MailLines has to match the two lines an address takes in the fixture's merge
// file.
void MergeLabels(common::ControlRecord& r) {
  common::SpareSettings spare = common::ReadSpareSettings(r);
  spare.Labels = common::LabelSource::MergeFile;
  common::WriteSpareSettings(r, spare);
  r.MailLines = 2;
  r.LineupLabels = 1;
  r.LabelCount = 1;
}

// One envelope for each address of the merge file. Pauses are off so that a run needs no keys; a
// test that wants them must set PauseEach after this call.
void MergeEnvelopes(common::ControlRecord& r) {
  r.MailSource = 1;
  r.MailLines = 2;
  r.PauseEach = false;
  r.EnvelopeCount = 1;
}

// Each test gets its own fixture and so its own directory with the data files. The control file is
// not among them: a test calls Settings before its first run.
struct CommandJob : ::testing::Test {
  TempDir dir;
  void SetUp() override {
    dir.Write("QUODLINE.PTN", print_test::SteppedLogo(2));
    dir.Write("QUODLINE.ADR", Lines({"Jane Sample", "12 Printers Row"}));
    dir.Write("QUODLINE.ENV", Lines({"Jane Sample", "12 Printers Row"}));
    dir.Write("QUODLINE.LBL", Lines({"FRAGILE"}));
    std::vector<std::string> addresses;
    // Five numbered addresses of two lines each. The numbers let BoundsOf tell the forms apart in
    // the printed stream, and tests rely on there being exactly five.
    for (int i = 1; i <= 5; ++i) {
      addresses.push_back("Name" + std::to_string(i));
      addresses.push_back(std::to_string(i) + " Road");
    }
    dir.Write("quodline.mrg", Lines(addresses));
  }
  void Settings(const Edit& edit) { dir.Write("Quodline.def", ControlFileBytes(edit)); }
};

// For the same settings the command line sends what the menu sends, pauses
// and lineup labels included, to the printer file or the file it names.
TEST_F(CommandJob, SendsWhatTheMenusJobSends) {
  struct Case {
    const char* what;
    Edit edit;
    // The keys choose the job, answer its prompts and leave the menu. For the envelopes that is
    // "3\r", one return for each of the five pauses, and "0\r".
    std::string menuKeys;
    std::vector<std::string> args;
    // The file in which the command line's output is expected; the menu's output is taken from its
    // own run.
    std::string printedTo;
  };
  const Case cases[] = {
      {"three letterheads",
       [](common::ControlRecord& r) { r.LetterheadCount = 3; },
       "2\r0\r",
       {"--letterheads"},
       "LPT1.PRN"},
      {"envelopes of a merge file, a pause before each",
       [](common::ControlRecord& r) {
         // Has to come before the next line, because it switches PauseEach off.
         MergeEnvelopes(r);
         r.PauseEach = true;
         r.InsertFeeds = 2;
       },
       "3\r" + std::string(5, '\r') + "0\r",
       {"--envelopes"},
       "LPT1.PRN"},
      {"labels of a merge file to a file, after a lineup label",
       MergeLabels,
       "4\ry\r0\r",
       {"--labels", "--printer", "labels.prn"},
       "labels.prn"},
  };
  for (const Case& c : cases) {
    Settings(c.edit);
    const auto menu = RunHeadless(dir, {}, c.menuKeys);
    ASSERT_EQ(menu.exitCode, 0) << c.what << menu.stderrText;
    // Removes the menu's output, so that what is compared below can only come from the command
    // line run.
    std::filesystem::remove(dir.File("LPT1.PRN"));
    const auto command = RunHeadless(dir, c.args, "");
    EXPECT_EQ(command.exitCode, 0) << c.what << command.stderrText;
    // Two empty streams would also be equal, so the menu run must have printed something for the
    // comparison to count.
    EXPECT_FALSE(menu.printer.empty()) << c.what;
    EXPECT_TRUE(SameStream(dir.Read(c.printedTo), menu.printer)) << c.what;
    std::filesystem::remove(dir.File("LPT1.PRN"));
    std::filesystem::remove(dir.File("labels.prn"));
  }
}

// Form k of a run, as the whole run has it: from the end of form k - 1 (of
// what the job begins with, for form 1) to the form feed that ends form k,
// found after the form's own address.
struct FormBounds {
  // Offset of the first byte of form 1; everything before it is the job's beginning.
  std::size_t start;
  // ends[k - 1] is the offset just past the form feed of form k, which is also where form k + 1
  // starts.
  std::vector<std::size_t> ends;
};

// Searches for each form's name first and then for the next form feed. Counting form feeds from
// the start would go wrong, since the lineup label ends with one too.
FormBounds BoundsOf(const std::string& run, std::size_t firstStart) {
  FormBounds bounds{firstStart, {}};
  for (int k = 1; k <= 5; ++k) {
    const std::size_t name = run.find("Name" + std::to_string(k));
    const std::size_t feed = run.find('\x0c', name);
    // An EXPECT, because ASSERT needs a function that returns void. After a failure the loop goes
    // on, and npos + 1 wraps to 0 in the list.
    EXPECT_NE(feed, std::string::npos) << k;
    bounds.ends.push_back(feed + 1);
  }
  return bounds;
}

// Prints the whole run once, cuts it at the form bounds, and builds from those pieces the stream
// each range should give: the beginning, the chosen forms, the end. A partial run thus still has
// the lineup label and whatever follows the last form.
TEST_F(CommandJob, FromAndToSendTheJobsStartThoseFormsAndTheJobsEnd) {
  struct Kind {
    const char* option;
    Edit edit;
    // Where form 1 begins in the whole run.
    std::function<std::size_t(const std::string&)> firstStart;
  };
  // Form 1 of the labels starts right after the lineup label's form feed; form 1 of the envelopes
  // starts at the first ESC 8 in the stream.
  const Kind kinds[] = {
      {"--labels", MergeLabels, [](const std::string& run) { return run.find(kLineupEnd) + kLineupEnd.size(); }},
      {"--envelopes", MergeEnvelopes, [](const std::string& run) { return run.find("\x1b\x38"); }},
  };
  struct Range {
    int from;
    int to;  // 0: no --to
  };
  // A middle range, the first form alone, a range without an end, the last form alone, and an end
  // past the five forms there are.
  const Range ranges[] = {{2, 4}, {1, 1}, {3, 0}, {5, 5}, {4, 9}};
  for (const Kind& kind : kinds) {
    Settings(kind.edit);
    const std::string whole = RunHeadless(dir, {kind.option}, "").printer;
    const FormBounds bounds = BoundsOf(whole, kind.firstStart(whole));
    ASSERT_NE(bounds.start, std::string::npos) << kind.option;
    const std::string begins = whole.substr(0, bounds.start);
    const std::string ends = whole.substr(bounds.ends.back());
    for (const Range& range : ranges) {
      std::filesystem::remove(dir.File("LPT1.PRN"));
      std::vector<std::string> args = {kind.option, "--from", std::to_string(range.from)};
      if (range.to > 0) args.insert(args.end(), {"--to", std::to_string(range.to)});
      const auto r = RunHeadless(dir, args, "");
      // A missing --to and one beyond the last form both mean form 5.
      const std::size_t last = range.to == 0 || range.to > 5 ? 5 : static_cast<std::size_t>(range.to);
      // Form n starts where form n - 1 ends, and ends counts from 0, hence the - 2. For 2 to 4 the
      // piece runs from ends[0] to ends[3]; for 4 to 9 it runs from ends[2] to ends[4], which is
      // two forms.
      const std::size_t from = range.from == 1 ? bounds.start : bounds.ends[static_cast<std::size_t>(range.from) - 2];
      const std::string forms = whole.substr(from, bounds.ends[last - 1] - from);
      const std::string what =
          std::string(kind.option) + " " + std::to_string(range.from) + "-" + std::to_string(range.to);
      EXPECT_EQ(r.exitCode, 0) << what << r.stderrText;
      EXPECT_TRUE(SameStream(r.printer, begins + forms + ends)) << what;
      // The newline in the search ties the number to the start of a line, so 2 to 4 needs a line
      // that begins with "3 ".
      const std::string counted = std::to_string(last - static_cast<std::size_t>(range.from) + 1) + " ";
      EXPECT_NE(r.stderrText.find("\n" + counted), std::string::npos) << what << r.stderrText;
    }
    std::filesystem::remove(dir.File("LPT1.PRN"));
  }
}

// Only a raw CUPS queue or class cuts a run into jobs: a file, a device
// and a spooler command keep one unbroken stream, byte for byte as before.
TEST_F(CommandJob, FormsPerJobLeaveAFilesStreamUnbroken) {
  const std::pair<const char*, Edit> jobs[] = {{"--labels", MergeLabels}, {"--envelopes", MergeEnvelopes}};
  for (const auto& [option, edit] : jobs) {
    Settings(edit);
    std::filesystem::remove(dir.File("LPT1.PRN"));
    const auto whole = RunHeadless(dir, {option}, "");
    std::filesystem::remove(dir.File("LPT1.PRN"));
    const auto cut = RunHeadless(dir, {option, "--forms-per-job", "1"}, "");
    std::filesystem::remove(dir.File("LPT1.PRN"));
    // The spooler command appends to LPT1.PRN in the test's directory, the file the other two runs
    // print to, so its stream can be compared the same way.
    const auto piped = RunHeadless(dir, {option, "--forms-per-job", "2"}, "", {"QUODLINE_PRINTER=|cat >>LPT1.PRN"});
    EXPECT_EQ(cut.exitCode, 0) << cut.stderrText;
    EXPECT_FALSE(whole.printer.empty()) << option;
    EXPECT_TRUE(SameStream(cut.printer, whole.printer)) << option;
    EXPECT_TRUE(SameStream(piped.printer, whole.printer)) << option;
  }
}

// Copies past the control file's 999, for this run only, with a progress
// line every 100 forms when standard error is no terminal.
TEST_F(CommandJob, CopiesPastTheControlFilesCountLeaveItUnchanged) {
  // A count other than the 5000 asked for, which shows that --copies takes its place for the run.
  Settings([](common::ControlRecord& r) { r.LabelCount = 2; });
  const std::string before = dir.Read("Quodline.def");
  const auto r = RunHeadless(dir, {"--labels", "--copies", "5000"}, "");
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  std::size_t labels = 0;
  for (std::size_t at = r.printer.find("FRAGILE"); at != std::string::npos; at = r.printer.find("FRAGILE", at + 1)) {
    ++labels;
  }
  EXPECT_EQ(labels, 5000u);
  EXPECT_EQ(dir.Read("Quodline.def"), before);
  const auto lines = testing_support::DumpLines(r.stderrText);
  // Stops the test before the fixed indexes below could reach past the end. One line for every 100
  // of 5000 labels makes 50, and the closing summary is the 51st.
  ASSERT_GE(lines.size(), 51u);
  EXPECT_EQ(lines[0], "labels 100 of 5,000");
  EXPECT_EQ(lines[49], "labels 5,000 of 5,000");
  EXPECT_EQ(lines[50], "5000 labels sent to " + dir.File("LPT1.PRN"));
  EXPECT_EQ(lines.size(), 51u) << r.stderrText;
}

// A path given with --printer is appended to, over QUODLINE_PRINTER.
TEST_F(CommandJob, ThePrinterOfTheRunIsAFileAppendedTo) {
  Settings([](common::ControlRecord& r) { r.LabelCount = 1; });
  // The same job sent to the default printer file gives the bytes to expect after "earlier".
  const auto reference = RunHeadless(dir, {"--labels"}, "");
  ASSERT_EQ(reference.exitCode, 0) << reference.stderrText;
  std::filesystem::remove(dir.File("LPT1.PRN"));
  dir.Write("run.prn", "earlier");
  const auto r = RunHeadless(dir, {"--labels", "--printer", dir.File("run.prn")}, "");
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  // Nothing may reach the default printer file when the run names another one.
  EXPECT_EQ(r.printer, "");
  EXPECT_TRUE(SameStream(dir.Read("run.prn"), "earlier" + reference.printer));
}

// What stops a job is one line on standard error and exit status 1; no key
// is waited for (the headless keyboard has none to give).
TEST_F(CommandJob, WhatStopsAJobIsOneLineAndStatusOne) {
  struct Case {
    const char* what;
    Edit edit;
    std::vector<std::string> args;
    std::string line;
  };
  // On Linux, /dev/full opens normally and fails each write with "No space left on device", which
  // stands in for a printer that takes nothing.
  const std::string lastLine = "Printer ERROR: /dev/full: No space left on device; first form not handed over: 1";
  const Case cases[] = {
      {"a missing merge file",
       [](common::ControlRecord& r) {
         // Only the name of the merge file is changed after this, so the job has valid settings
         // and stops at the missing file. The message shows the name with its .MRG ending.
         MergeLabels(r);
         r.MergeName.Set("absent");
       },
       {"--labels"},
       "File ERROR: absent.MRG cannot be found; first form not handed over: 1"},
      {"a printer that refuses",
       [](common::ControlRecord& r) { r.LetterheadCount = 2; },
       {"--letterheads", "--printer", "/dev/full"},
       lastLine},
      {"a printer that refuses a later range",
       MergeEnvelopes,
       {"--envelopes", "--from", "3", "--printer", "/dev/full"},
       "Printer ERROR: /dev/full: No space left on device; first form not handed over: 3"},
      {"addresses from the keyboard",
       [](common::ControlRecord& r) { r.MailSource = 2; },
       {"--envelopes"},
       "Nothing printed: a run from the command line takes no mailing addresses from the keyboard; choose a "
       "merge file or a letter file in the settings"},
  };
  // The form number in a message counts in the whole run, not in the range: the job started with
  // --from 3 reports form 3, not 1.
  for (const Case& c : cases) {
    Settings(c.edit);
    const auto r = RunHeadless(dir, c.args, "");
    EXPECT_EQ(r.exitCode, 1) << c.what << r.stderrText;
    const auto lines = testing_support::DumpLines(r.stderrText);
    // Taking the last line of an empty list is undefined, so the test has to stop here if nothing
    // was written.
    ASSERT_FALSE(lines.empty()) << c.what;
    EXPECT_EQ(lines.back(), c.line) << c.what << r.stderrText;
    // This text would show that the job had asked the headless keyboard for a key.
    EXPECT_EQ(r.stderrText.find("out of keys"), std::string::npos) << c.what;
  }
}

// Status 2 is for a command line that is refused before any printing, in contrast to status 1 for
// a job that stops. The control file is written without edits, so only the arguments differ
// between the runs.
TEST_F(CommandJob, AWrongCommandLineIsStatusTwo) {
  Settings([](common::ControlRecord&) {});
  // Counts out of range, not numeric or missing, a range that ends before it starts, two jobs at
  // once, options without a job, and printer names that are not accepted.
  const std::vector<std::vector<std::string>> lines = {
      {"--labels", "--copies", "0"},
      {"--labels", "--copies", "1000001"},
      {"--labels", "--copies", "3x"},
      {"--labels", "--copies"},
      {"--labels", "--from", "4", "--to", "3"},
      {"--labels", "--envelopes"},
      {"--copies", "2"},
      {"--from", "2"},
      {"--labels", "--printer", "cups:a/b"},
      {"--labels", "--printer", "screen:x"},
      {"--labels", "--forms-per-job", "x"},
      {"--labels", "--forms-per-job", "-1"},
      {"--labels", "--forms-per-job", "1000001"},
      {"--labels", "--forms-per-job"},
      {"--forms-per-job", "5"},
  };
  for (const auto& args : lines) {
    const auto r = RunHeadless(dir, args, "");
    EXPECT_EQ(r.exitCode, 2) << args[0] << ' ' << args.back();
    EXPECT_EQ(r.printer, "") << args.back();
    // With a start position of 0, rfind matches only at the beginning, so the message has to open
    // with the program's name.
    EXPECT_EQ(r.stderrText.rfind("quodline: ", 0), 0u) << r.stderrText;
  }
}

}  // namespace
