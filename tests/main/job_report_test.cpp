// What a command-line run says of its CUPS jobs: the progress line, the
// jobs that did not complete with the commands that print them again, the
// menu's line, and the --wait option.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "main/command_run.h"
#include "main/job_report.h"
#include "main/menu_follow.h"

namespace {

using platform::CupsJobState;
using printing::FollowedJob;
using printing::FormKind;

FollowedJob Job(int id, const std::string& queue, int first, int last, CupsJobState state,
                const std::string& reason = "") {
  FollowedJob job;
  job.job = {id, queue, first, last};
  job.status.state = state;
  job.status.reason = reason;
  // The member of the class that has it, once it is processing.
  if (state == CupsJobState::kProcessing) job.status.printer = "right";
  return job;
}

mainprog::CommandRun Parsed(const std::vector<std::string>& args) {
  mainprog::CommandRun run;
  std::string error;
  EXPECT_TRUE(mainprog::ParseCommandRun(args, run, error)) << error;
  return run;
}

TEST(ProgressText, SaysTheFormReachedOfTheLastAndWhatCupsCompleted) {
  struct Case {
    FormKind kind;
    mainprog::ProgressCounts counts;
    const char* text;
  };
  const Case cases[] = {
      {FormKind::kLabel, {3400, 0, false, 0, 0}, "labels 3,400"},
      {FormKind::kLabel, {3400, 10000, false, 0, 0}, "labels 3,400 of 10,000"},
      {FormKind::kLabel, {3400, 10000, true, 2000, 7}, "labels 3,400 of 10,000, 2,000 completed, 7 jobs handed over"},
      {FormKind::kEnvelope, {1, 0, true, 0, 1}, "envelopes 1, 0 completed, 1 job handed over"},
  };
  for (const Case& c : cases) EXPECT_EQ(mainprog::ProgressText(c.kind, c.counts), c.text);
}

// Without a terminal a line every 100 forms and one whenever CUPS has
// completed more; the counts at the end.
TEST(ProgressText, PlainLinesComeAtHundredsAndAtEachCompletion) {
  std::ostringstream out;
  mainprog::ProgressLine line(FormKind::kLabel, out, false, 250);
  for (int form = 1; form <= 250; ++form) {
    line.Counted(form);
    if (form == 120) line.Followed(100, 1);
    if (form == 130) line.Followed(100, 1);
  }
  line.Followed(250, 3);
  line.End();
  EXPECT_EQ(out.str(),
            "labels 100 of 250\n"
            "labels 120 of 250, 100 completed, 1 job handed over\n"
            "labels 200 of 250, 100 completed, 1 job handed over\n"
            "labels 250 of 250, 250 completed, 3 jobs handed over\n");
}

TEST(ReprintCommand, RepeatsTheWordsThatChooseWhatIsPrintedWhereWithTheJobsRange) {
  struct Case {
    std::vector<std::string> args;
    const char* command;
  };
  const Case cases[] = {
      {{"--labels", "--wait", "5"}, "quodline --labels --from 501 --to 1000"},
      {{"F", "club list", "--copies", "3", "--envelopes", "--printer", "cups:pool", "--from", "400"},
       "quodline F 'club list' --envelopes --copies 3 --printer cups:pool --from 501 --to 1000"},
      {{"--letterheads", "--printer", "/tmp/it's here.prn"},
       "quodline --letterheads --printer '/tmp/it'\\''s here.prn' --from 501 --to 1000"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(mainprog::ReprintCommand(Parsed(c.args), {12, "pool", 501, 1000}), c.command);
  }
}

// A job still in CUPS is to be cancelled before its forms are printed
// again, or they print twice once it goes on; a cancelled one is gone.
TEST(NotCompletedLines, NameEachJobItsRangeHowItStandsAndTheCommand) {
  const mainprog::CommandRun run = Parsed({"--labels", "--printer", "cups:pool", "--wait", "0"});
  const std::vector<std::string> lines = mainprog::NotCompletedLines(
      run,
      {Job(12, "pool", 501, 1000, CupsJobState::kCancelled, "cancelled in CUPS"),
       Job(13, "pool", 1001, 1001, CupsJobState::kStopped, "CUPS queue pool is stopped"),
       Job(14, "pool", 1002, 1100, CupsJobState::kProcessing), Job(15, "pool", 1101, 1200, CupsJobState::kPending)});
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0],
            "CUPS job 12 (labels 501-1000 on pool) did not complete: cancelled in CUPS; print them again: "
            "quodline --labels --printer cups:pool --from 501 --to 1000");
  EXPECT_EQ(lines[1],
            "CUPS job 13 (label 1001 on pool) did not complete: CUPS queue pool is stopped; cancel it (cancel 13) "
            "before printing them again: quodline --labels --printer cups:pool --from 1001 --to 1001");
  EXPECT_EQ(
      lines[2],
      "CUPS job 14 (labels 1002-1100 on pool) did not complete: still printing on right; cancel it (cancel 14) before "
      "printing them again: quodline --labels --printer cups:pool --from 1002 --to 1100");
  EXPECT_EQ(lines[3],
            "CUPS job 15 (labels 1101-1200 on pool) did not complete: still waiting in CUPS; cancel it (cancel 15) "
            "before printing them again: quodline --labels --printer cups:pool --from 1101 --to 1200");
  EXPECT_EQ(mainprog::AllCompletedLine(FormKind::kLabel, {Job(1, "pool", 1, 500, CupsJobState::kCompleted),
                                                          Job(2, "pool", 501, 800, CupsJobState::kCompleted)}),
            "Every job completed in CUPS: 2 jobs, 800 labels");
}

TEST(MenuFollow, TheLineSaysTheFormsCompletedOfThoseHandedOverAndTheFirstJobInTrouble) {
  mainprog::MenuFollow follow{
      "20 labels sent to CUPS queue pool",
      {Job(3, "pool", 1, 10, CupsJobState::kCompleted), Job(4, "pool", 11, 20, CupsJobState::kProcessing)}};
  EXPECT_EQ(mainprog::MenuFollowLine(follow), "20 labels sent to CUPS queue pool; 10 of 20 completed");
  EXPECT_TRUE(mainprog::MenuFollowGoesOn(follow));
  follow.jobs[1].status = {CupsJobState::kCancelled, "", "cancelled in CUPS"};
  EXPECT_EQ(mainprog::MenuFollowLine(follow),
            "20 labels sent to CUPS queue pool; 10 of 20 completed; CUPS job 4: cancelled in CUPS");
  EXPECT_FALSE(mainprog::MenuFollowGoesOn(follow));
}

TEST(WaitOption, TakesMinutesFromNoneToAWeekAndOnlyWithAJob) {
  EXPECT_EQ(Parsed({"--labels", "--wait", "0"}).waitMinutes, 0);
  EXPECT_EQ(Parsed({"--labels", "--wait", "10080"}).waitMinutes, 10080);
  EXPECT_FALSE(Parsed({"--labels"}).waitMinutes.has_value());
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{{"--labels", "--wait", "10081"},
                                                                                    {"--labels", "--wait", "-1"},
                                                                                    {"--labels", "--wait", "1.5"},
                                                                                    {"--labels", "--wait"},
                                                                                    {"--wait", "5"}}) {
    mainprog::CommandRun run;
    std::string error;
    EXPECT_FALSE(mainprog::ParseCommandRun(args, run, error)) << args.back();
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace
