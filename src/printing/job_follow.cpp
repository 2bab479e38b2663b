/*
 * Watches the jobs of a run after CUPS has taken them and decides when waiting for them can stop.
 * FollowNewJobs turns handed jobs into followed ones; FollowUntilSettled then repeats a reading, a
 * report and a sleep, and each reading updates the state and trouble start that FollowingEnds
 * judges by. The clock, the sleep and the status reader come from the caller. CompletedForms and
 * NotCompleted divide the jobs by their last state read.
 */
#include "printing/job_follow.h"

#include <algorithm>

namespace printing {
namespace {

using platform::CupsJobState;

// Often enough for a progress line, seldom enough for a scheduler with
// many jobs.
constexpr int kReadEveryMs = 500;

}  // namespace

bool InTrouble(CupsJobState state) {
  switch (state) {
    case CupsJobState::kHeld:
    case CupsJobState::kStopped:
    case CupsJobState::kCancelled:
    case CupsJobState::kAborted:
    case CupsJobState::kUnknown:
      return true;
    case CupsJobState::kPending:
    case CupsJobState::kProcessing:
    case CupsJobState::kCompleted:
      break;
  }
  return false;
}

void FollowNewJobs(JobFollowing& following, const std::vector<HandedJob>& handed) {
  // taken counts entries of handed, those skipped for having no form included, so it can exceed
  // jobs.size() and must not be derived from it.
  for (; following.taken < handed.size(); ++following.taken) {
    const HandedJob& handedJob = handed[following.taken];
    if (FormsOf(handedJob) == 0) continue;
    FollowedJob job;
    job.job = handedJob;
    job.status.state = CupsJobState::kPending;
    following.jobs.push_back(std::move(job));
  }
}

bool ReadJobStates(std::vector<FollowedJob>& followed, const JobStatusReader& read, std::int64_t nowMs,
                   std::string& unreadable) {
  // open and asked grow in step, so index i means the same job in both and in the answer; the
  // pointers hold only while followed is not resized.
  std::vector<FollowedJob*> open;
  std::vector<platform::CupsJobRef> asked;
  for (FollowedJob& job : followed) {
    if (job.status.state == CupsJobState::kCompleted) continue;
    open.push_back(&job);
    asked.push_back({job.job.id, job.job.queue});
  }
  if (asked.empty()) return true;
  const platform::CupsJobReading reading = read(asked);
  if (!reading.unreadable.empty()) {
    unreadable = reading.unreadable;
    return false;
  }
  for (std::size_t i = 0; i < open.size() && i < reading.statuses.size(); ++i) {
    FollowedJob& job = *open[i];
    job.status = reading.statuses[i];
    if (!InTrouble(job.status.state)) {
      job.troubleSinceMs = -1;
    } else if (job.troubleSinceMs < 0) {
      // Set at the first troubled reading only, so a change from held to stopped does not restart
      // the grace time.
      job.troubleSinceMs = nowMs;
    }
  }
  return true;
}

bool FollowingEnds(const std::vector<FollowedJob>& followed, std::int64_t nowMs, std::int64_t graceMs) {
  // An empty list ends at once. With graceMs 5000 and trouble since 12000, a job stops holding up
  // the end at 17000.
  return std::all_of(followed.begin(), followed.end(), [&](const FollowedJob& job) {
    return job.status.state == CupsJobState::kCompleted ||
           (job.troubleSinceMs >= 0 && nowMs - job.troubleSinceMs >= graceMs);
  });
}

bool FollowUntilSettled(std::vector<FollowedJob>& followed, const JobStatusReader& read, const FollowTime& time,
                        std::int64_t graceMs, const std::function<void()>& onRead, std::string& unreadable) {
  for (;;) {
    const std::int64_t now = time.nowMs();
    if (!ReadJobStates(followed, read, now, unreadable)) return false;
    if (onRead) onRead();
    if (FollowingEnds(followed, now, graceMs)) return true;
    time.sleepMs(kReadEveryMs);
  }
}

// A job of no form holds forms 0 to 0.
int FormsOf(const HandedJob& job) { return job.firstForm > 0 ? std::max(0, job.lastForm - job.firstForm + 1) : 0; }

int CompletedForms(const std::vector<FollowedJob>& followed) {
  int forms = 0;
  for (const FollowedJob& job : followed) {
    if (job.status.state == CupsJobState::kCompleted) forms += FormsOf(job.job);
  }
  return forms;
}

std::vector<FollowedJob> NotCompleted(const std::vector<FollowedJob>& followed) {
  std::vector<FollowedJob> left;
  std::copy_if(followed.begin(), followed.end(), std::back_inserter(left),
               [](const FollowedJob& job) { return job.status.state != CupsJobState::kCompleted; });
  return left;
}

}  // namespace printing
