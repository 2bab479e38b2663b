// What a command-line run says of its CUPS jobs: the progress line, the
// following of the stream's jobs, the jobs that did not complete with the
// commands that print them again, the menu's line, and the --wait option.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "main/command_run.h"
#include "main/job_report.h"
#include "main/menu_follow.h"
#include "main/run_follow.h"

namespace {

using platform::CupsJobState;
using printing::FollowedJob;
using printing::FormKind;

FollowedJob Job(int id, const std::string& queue, int first, int last, CupsJobState state,
                const std::string& reason = "") {
  FollowedJob job;
  job.job = {id, queue, "", first, last};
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

// The job of a cut run counts from the range's first form; before it, and
// in a run not cut, there is no job to tell.
TEST(ProgressText, SaysTheFormReachedOfTheLastItsJobAndWhatCupsCompleted) {
  struct Case {
    FormKind kind;
    mainprog::ProgressCounts counts;
    const char* text;
  };
  const Case cases[] = {
      {FormKind::kLabel, {{0, 1, 0}, 3400}, "labels 3,400"},
      {FormKind::kLabel, {{10000, 1, 0}, 3400}, "labels 3,400 of 10,000"},
      {FormKind::kLabel, {{10000, 1, 500}, 3400}, "labels 3,400 of 10,000, job 7 of 20"},
      {FormKind::kLabel, {{10000, 1, 500}, 3400, true, 2000}, "labels 3,400 of 10,000, job 7 of 20, 2,000 completed"},
      {FormKind::kLabel, {{10000, 1, 0}, 3400, true, 2000}, "labels 3,400 of 10,000, 2,000 completed"},
      {FormKind::kLabel, {{0, 1, 500}, 3400}, "labels 3,400, job 7"},
      {FormKind::kLabel, {{10000, 1, 500}, 3500}, "labels 3,500 of 10,000, job 7 of 20"},
      {FormKind::kLabel, {{10000, 1, 500}, 3501}, "labels 3,501 of 10,000, job 8 of 20"},
      {FormKind::kLabel, {{10001, 1, 500}, 10001}, "labels 10,001 of 10,001, job 21 of 21"},
      {FormKind::kLabel, {{6000, 3001, 500}, 3000}, "labels 3,000 of 6,000"},
      {FormKind::kLabel, {{6000, 3001, 500}, 3001}, "labels 3,001 of 6,000, job 1 of 6"},
      {FormKind::kLabel, {{6000, 3001, 500}, 6000}, "labels 6,000 of 6,000, job 6 of 6"},
      {FormKind::kEnvelope, {{0, 1, 0}, 1, true, 0}, "envelopes 1, 0 completed"},
  };
  for (const Case& c : cases) EXPECT_EQ(mainprog::ProgressText(c.kind, c.counts), c.text);
}

// Without a terminal a line every 100 forms and one whenever CUPS has
// completed more; the counts at the end.
TEST(ProgressText, PlainLinesComeAtHundredsAndAtEachCompletion) {
  std::ostringstream out;
  mainprog::ProgressLine line(FormKind::kLabel, out, false, {250, 1, 100});
  for (int form = 1; form <= 250; ++form) {
    line.Counted(form);
    if (form == 120) line.Followed(100);
    if (form == 130) line.Followed(100);
  }
  line.Followed(250);
  line.End();
  EXPECT_EQ(out.str(),
            "labels 100 of 250, job 1 of 3\n"
            "labels 120 of 250, job 2 of 3, 100 completed\n"
            "labels 200 of 250, job 2 of 3, 100 completed\n"
            "labels 250 of 250, job 3 of 3, 250 completed\n");
}

// A scheduler that completes every job it is asked about, or has no
// library to be asked through.
platform::CupsJobReading CompletesAll(const std::vector<platform::CupsJobRef>& jobs) {
  platform::CupsJobReading reading;
  reading.statuses.resize(jobs.size(), {CupsJobState::kCompleted, "", ""});
  return reading;
}

platform::CupsJobReading NoLibrary(const std::vector<platform::CupsJobRef>&) {
  return {"libcups.so.2 has no cupsDoRequest", {}};
}

// The run takes its jobs from the stream's list as it grows, reads their
// states a second apart while it goes on, and tells what CUPS completed.
TEST(RunFollow, FollowsTheJobsOfTheStreamsListWhileTheRunGoesOn) {
  const mainprog::CommandRun run = Parsed({"--labels", "--printer", "cups:pool"});
  std::ostringstream out;
  mainprog::ProgressLine progress(FormKind::kLabel, out, false, {300, 1, 100});
  std::vector<printing::HandedJob> handed;
  std::int64_t now = 0;
  const printing::FollowTime time{[&now] { return now; }, [&now](int ms) { now += ms; }};
  mainprog::RunFollow follow(run, progress, handed, CompletesAll, time);
  for (int form = 1; form <= 300; ++form) {
    progress.Counted(form);
    if (form == 101) handed.push_back({5, "pool", "quodline labels 1-100 of 300", 1, 100});
    if (form == 201) handed.push_back({6, "pool", "quodline labels 101-200 of 300", 101, 200});
    now += 10;
    follow.FormCounted();
  }
  handed.push_back({7, "pool", "quodline labels 201-300 of 300", 201, 300});
  std::vector<std::string> lines;
  EXPECT_TRUE(follow.Finish(handed, lines));
  progress.End();
  EXPECT_TRUE(lines.empty());
  EXPECT_EQ(out.str(),
            "labels 100 of 300, job 1 of 3\n"
            "labels 101 of 300, job 2 of 3, 100 completed\n"
            "labels 200 of 300, job 2 of 3, 100 completed\n"
            "labels 201 of 300, job 3 of 3, 200 completed\n"
            "labels 300 of 300, job 3 of 3, 200 completed\n"
            "labels 300 of 300, job 3 of 3, 300 completed\n");
}

// Without the library the jobs cannot be followed: one line says so. The
// run ends as it would without --wait; with it, that not every job was
// seen to complete is a failure, exit status 1.
TEST(RunFollow, WithoutTheLibraryOneLineSaysSoAndWaitingFails) {
  struct Case {
    std::vector<std::string> args;
    bool succeeds;
  };
  const Case cases[] = {{{"--labels"}, true}, {{"--labels", "--wait", "10"}, false}};
  for (const Case& c : cases) {
    const mainprog::CommandRun run = Parsed(c.args);
    std::ostringstream out;
    mainprog::ProgressLine progress(FormKind::kLabel, out, false, {100, 1, 0});
    const std::vector<printing::HandedJob> handed = {{5, "pool", "", 1, 100}};
    std::int64_t now = 0;
    const printing::FollowTime time{[&now] { return now; }, [&now](int ms) { now += ms; }};
    mainprog::RunFollow follow(run, progress, handed, NoLibrary, time);
    std::vector<std::string> lines;
    EXPECT_EQ(follow.Finish(handed, lines), c.succeeds) << c.args.size();
    EXPECT_EQ(lines,
              std::vector<std::string>{"CUPS cannot be asked how the jobs stand: libcups.so.2 has no cupsDoRequest"});
    EXPECT_EQ(now, 0) << "waited without a library";
  }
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
    EXPECT_EQ(mainprog::ReprintCommand(Parsed(c.args), {12, "pool", "", 501, 1000}), c.command);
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
      {Job(3, "pool", 1, 10, CupsJobState::kCompleted), Job(4, "pool", 11, 20, CupsJobState::kProcessing)},
      {}};
  EXPECT_EQ(mainprog::MenuFollowLine(follow), "20 labels sent to CUPS queue pool; 10 of 20 completed, 1 of 2 jobs");
  EXPECT_TRUE(mainprog::MenuFollowGoesOn(follow));
  follow.jobs[1].status = {CupsJobState::kCancelled, "", "cancelled in CUPS"};
  EXPECT_EQ(mainprog::MenuFollowLine(follow),
            "20 labels sent to CUPS queue pool; 10 of 20 completed, 1 of 2 jobs; CUPS job 4: cancelled in CUPS");
  EXPECT_FALSE(mainprog::MenuFollowGoesOn(follow));
  follow.jobs.pop_back();
  EXPECT_EQ(mainprog::MenuFollowLine(follow), "20 labels sent to CUPS queue pool; 10 of 10 completed");
  follow.jobs[0].status.state = CupsJobState::kPending;
  EXPECT_TRUE(mainprog::MenuFollowGoesOn(follow));
  follow.unreadable = "libcups.so.2 has no cupsDoRequest";
  EXPECT_EQ(mainprog::MenuFollowLine(follow),
            "20 labels sent to CUPS queue pool; CUPS cannot be asked how the jobs stand: libcups.so.2 has no "
            "cupsDoRequest");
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
