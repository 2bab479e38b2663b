// Following the jobs a queue took: which of them are taken on, how long a
// job has waited for somebody, and when the following ends.
#include "printing/job_follow.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using platform::CupsJobState;
using platform::CupsJobStatus;
using printing::FollowedJob;
using printing::HandedJob;

HandedJob Handed(int id, int first, int last) { return {id, "pool", "", first, last}; }

std::vector<int> IdsOf(const std::vector<FollowedJob>& jobs) {
  std::vector<int> ids;
  for (const FollowedJob& job : jobs) ids.push_back(job.job.id);
  return ids;
}

// The stream's list grows while the run goes on: each taking on adds only
// the jobs handed since the last, and a job of no form (the lineup labels
// before their pause) is never followed.
TEST(JobFollowing, TakesOnEachHandedJobOnceAndNoneWithoutForms) {
  std::vector<HandedJob> handed = {Handed(7, 0, 0), Handed(8, 1, 500)};
  printing::JobFollowing following;
  printing::FollowNewJobs(following, handed);
  EXPECT_EQ(IdsOf(following.jobs), (std::vector<int>{8}));
  handed.push_back(Handed(9, 501, 1000));
  handed.push_back(Handed(10, 1001, 1001));
  printing::FollowNewJobs(following, handed);
  printing::FollowNewJobs(following, handed);
  EXPECT_EQ(IdsOf(following.jobs), (std::vector<int>{8, 9, 10}));
  EXPECT_EQ(following.jobs[1].job.firstForm, 501);
  EXPECT_EQ(following.jobs[1].job.lastForm, 1000);
  EXPECT_EQ(following.jobs[1].status.state, CupsJobState::kPending);
  EXPECT_EQ(printing::FormsOf(handed[0]), 0);
  EXPECT_EQ(printing::FormsOf(handed[3]), 1);
}

// Scripted states for each job id, one a reading; the last stays.
struct ScriptedScheduler {
  std::map<int, std::vector<CupsJobState>> states;
  std::map<int, int> reads;
  platform::CupsJobReading Read(const std::vector<platform::CupsJobRef>& jobs) {
    platform::CupsJobReading reading;
    for (const platform::CupsJobRef& job : jobs) {
      const std::vector<CupsJobState>& script = states.at(job.id);
      const int at = reads[job.id]++;
      CupsJobStatus status;
      status.state = script[std::min<std::size_t>(static_cast<std::size_t>(at), script.size() - 1)];
      reading.statuses.push_back(status);
    }
    return reading;
  }
};

std::vector<FollowedJob> Followed(const std::vector<HandedJob>& jobs) {
  printing::JobFollowing following;
  printing::FollowNewJobs(following, jobs);
  return following.jobs;
}

TEST(JobFollowing, TroubleRunsFromTheFirstReadingThatFoundItAndEndsWhenTheJobGoesOn) {
  ScriptedScheduler cups;
  cups.states[1] = {CupsJobState::kStopped, CupsJobState::kStopped, CupsJobState::kProcessing, CupsJobState::kHeld};
  std::vector<FollowedJob> jobs = Followed({Handed(1, 1, 10)});
  const auto read = [&cups](const std::vector<platform::CupsJobRef>& asked) { return cups.Read(asked); };
  std::string unreadable;
  EXPECT_TRUE(printing::ReadJobStates(jobs, read, 1000, unreadable));
  EXPECT_EQ(jobs[0].troubleSinceMs, 1000);
  EXPECT_TRUE(printing::ReadJobStates(jobs, read, 5000, unreadable));
  EXPECT_EQ(jobs[0].troubleSinceMs, 1000);
  EXPECT_FALSE(printing::FollowingEnds(jobs, 5000, 4001));
  EXPECT_TRUE(printing::FollowingEnds(jobs, 5000, 4000));
  EXPECT_TRUE(printing::ReadJobStates(jobs, read, 6000, unreadable));
  EXPECT_EQ(jobs[0].troubleSinceMs, -1);
  EXPECT_FALSE(printing::FollowingEnds(jobs, 6000, 0));
  EXPECT_TRUE(printing::ReadJobStates(jobs, read, 7000, unreadable));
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
  std::vector<FollowedJob> jobs = Followed({Handed(1, 1, 500), Handed(2, 501, 1000), Handed(3, 1001, 1200)});
  std::int64_t now = 0;
  std::vector<std::int64_t> readings;
  const printing::FollowTime time{[&now] { return now; }, [&now](int ms) { now += ms; }};
  std::string unreadable;
  EXPECT_TRUE(printing::FollowUntilSettled(
      jobs, [&cups](const std::vector<platform::CupsJobRef>& asked) { return cups.Read(asked); }, time, 2000,
      [&] { readings.push_back(now); }, unreadable));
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

// Without the CUPS library no state is read: the following ends at once
// with the library's reason, and the jobs keep the states they had.
TEST(JobFollowing, AReaderWithoutTheLibraryEndsTheFollowingWithItsReason) {
  std::vector<FollowedJob> jobs = Followed({Handed(1, 1, 500)});
  const auto read = [](const std::vector<platform::CupsJobRef>&) {
    return platform::CupsJobReading{"libcups.so.2 has no cupsDoRequest", {}};
  };
  int readings = 0;
  std::int64_t now = 0;
  const printing::FollowTime time{[&now] { return now; }, [&now](int ms) { now += ms; }};
  std::string unreadable;
  EXPECT_FALSE(printing::FollowUntilSettled(
      jobs, read, time, 60'000, [&readings] { ++readings; }, unreadable));
  EXPECT_EQ(unreadable, "libcups.so.2 has no cupsDoRequest");
  EXPECT_EQ(readings, 0);
  EXPECT_EQ(now, 0);
  EXPECT_EQ(jobs[0].status.state, CupsJobState::kPending);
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
