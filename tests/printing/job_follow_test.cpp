// Following the jobs a queue took: which forms each job holds, how long a
// job has waited for somebody, and when the following ends.
#include "printing/job_follow.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using platform::CupsJobState;
using platform::CupsJobStatus;
using platform::HandedJob;
using printing::FollowedJob;

// A job is handed after the forms counted so far: the lineup labels before
// form 1, a form length alone, the forms left out before --from hold no
// form of the run and are kept as no job.
TEST(HandedJobLog, EachJobHoldsTheFormsOfTheRangeCountedSinceTheOneBefore) {
  struct Step {
    int passed;  // the forms gone by when the job is handed
    int id;
  };
  struct Case {
    const char* what;
    printing::FormRange range;
    std::vector<Step> steps;
    std::vector<HandedJob> jobs;
  };
  const Case cases[] = {
      {"a part a form, after the lineup labels",
       {},
       {{0, 7}, {1, 8}, {2, 9}, {3, 10}},
       {{8, "pool", 1, 1}, {9, "pool", 2, 2}, {10, "pool", 3, 3}}},
      {"parts of several forms",
       {},
       {{500, 1}, {1000, 2}, {1200, 3}},
       {{1, "pool", 1, 500}, {2, "pool", 501, 1000}, {3, "pool", 1001, 1200}}},
      {"a range: the forms before it go by in the first part",
       {3, 5},
       {{3, 4}, {4, 5}, {5, 6}},
       {{4, "pool", 3, 3}, {5, "pool", 4, 4}, {6, "pool", 5, 5}}},
      {"a range from a later form to the run's end", {4, 0}, {{2, 1}, {6, 2}}, {{2, "pool", 4, 6}}},
  };
  for (const Case& c : cases) {
    printing::HandedJobLog log(c.range);
    for (const Step& step : c.steps) {
      log.FormCounted(step.passed);
      log.JobHanded(step.id, "pool");
    }
    EXPECT_EQ(log.Jobs(), c.jobs) << c.what;
  }
}

// Scripted states for each job id, one a reading; the last stays.
struct ScriptedScheduler {
  std::map<int, std::vector<CupsJobState>> states;
  std::map<int, int> reads;
  std::vector<CupsJobStatus> Read(const std::vector<HandedJob>& jobs) {
    std::vector<CupsJobStatus> statuses;
    for (const HandedJob& job : jobs) {
      const std::vector<CupsJobState>& script = states.at(job.id);
      const int at = reads[job.id]++;
      CupsJobStatus status;
      status.state = script[std::min<std::size_t>(static_cast<std::size_t>(at), script.size() - 1)];
      statuses.push_back(status);
    }
    return statuses;
  }
};

std::vector<FollowedJob> Followed(const std::vector<HandedJob>& jobs) {
  std::vector<FollowedJob> followed;
  printing::FollowNewJobs(followed, jobs);
  return followed;
}

TEST(JobFollowing, TroubleRunsFromTheFirstReadingThatFoundItAndEndsWhenTheJobGoesOn) {
  ScriptedScheduler cups;
  cups.states[1] = {CupsJobState::kStopped, CupsJobState::kStopped, CupsJobState::kProcessing, CupsJobState::kHeld};
  std::vector<FollowedJob> jobs = Followed({{1, "solo", 1, 10}});
  const auto read = [&cups](const std::vector<HandedJob>& asked) { return cups.Read(asked); };
  printing::ReadJobStates(jobs, read, 1000);
  EXPECT_EQ(jobs[0].troubleSinceMs, 1000);
  printing::ReadJobStates(jobs, read, 5000);
  EXPECT_EQ(jobs[0].troubleSinceMs, 1000);
  EXPECT_FALSE(printing::FollowingEnds(jobs, 5000, 4001));
  EXPECT_TRUE(printing::FollowingEnds(jobs, 5000, 4000));
  printing::ReadJobStates(jobs, read, 6000);
  EXPECT_EQ(jobs[0].troubleSinceMs, -1);
  EXPECT_FALSE(printing::FollowingEnds(jobs, 6000, 0));
  printing::ReadJobStates(jobs, read, 7000);
  EXPECT_EQ(jobs[0].troubleSinceMs, 7000);
  EXPECT_TRUE(printing::FollowingEnds(jobs, 7000, 0));
}

// A completed job is read no more; the following ends once every job has
// completed or waited long enough, and the forms completed are those of
// the completed jobs.
TEST(JobFollowing, TheFollowingEndsWhenEveryJobCompletedOrWaitedLongerThanTheGrace) {
  ScriptedScheduler cups;
  cups.states[1] = {CupsJobState::kProcessing, CupsJobState::kCompleted};
  cups.states[2] = {CupsJobState::kPending, CupsJobState::kPending, CupsJobState::kCancelled};
  cups.states[3] = {CupsJobState::kPending, CupsJobState::kPending, CupsJobState::kPending, CupsJobState::kCompleted};
  std::vector<FollowedJob> jobs = Followed({{1, "pool", 1, 500}, {2, "pool", 501, 1000}, {3, "pool", 1001, 1200}});
  std::int64_t now = 0;
  std::vector<std::int64_t> readings;
  const printing::FollowTime time{[&now] { return now; }, [&now](int ms) { now += ms; }};
  printing::FollowUntilSettled(
      jobs, [&cups](const std::vector<HandedJob>& asked) { return cups.Read(asked); }, time, 2000,
      [&] { readings.push_back(now); });
  EXPECT_EQ(cups.reads[1], 2);
  EXPECT_EQ(jobs[0].status.state, CupsJobState::kCompleted);
  EXPECT_EQ(jobs[1].status.state, CupsJobState::kCancelled);
  EXPECT_EQ(jobs[2].status.state, CupsJobState::kCompleted);
  ASSERT_FALSE(readings.empty());
  // Cancelled at the third reading, given up 2000 ms later.
  EXPECT_EQ(readings.back() - jobs[1].troubleSinceMs, 2000);
  EXPECT_EQ(printing::CompletedForms(jobs), 700);
  const std::vector<FollowedJob> left = printing::NotCompleted(jobs);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].job.id, 2);
}

TEST(JobFollowing, OnlyTheStatesNobodyWaitsForAreNoTrouble) {
  const std::pair<CupsJobState, bool> states[] = {
      {CupsJobState::kPending, false}, {CupsJobState::kProcessing, false}, {CupsJobState::kCompleted, false},
      {CupsJobState::kHeld, true},     {CupsJobState::kStopped, true},     {CupsJobState::kCancelled, true},
      {CupsJobState::kAborted, true},  {CupsJobState::kUnknown, true},
  };
  for (const auto& [state, trouble] : states) EXPECT_EQ(printing::InTrouble(state), trouble) << int(state);
}

}  // namespace
