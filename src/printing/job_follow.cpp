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

void FollowNewJobs(std::vector<FollowedJob>& followed, const std::vector<platform::HandedJob>& handed) {
  for (std::size_t i = followed.size(); i < handed.size(); ++i) {
    FollowedJob job;
    job.job = handed[i];
    job.status.state = CupsJobState::kPending;
    followed.push_back(std::move(job));
  }
}

void ReadJobStates(std::vector<FollowedJob>& followed, const JobStatusReader& read, std::int64_t nowMs) {
  std::vector<FollowedJob*> open;
  std::vector<platform::HandedJob> asked;
  for (FollowedJob& job : followed) {
    if (job.status.state == CupsJobState::kCompleted) continue;
    open.push_back(&job);
    asked.push_back(job.job);
  }
  if (asked.empty()) return;
  const std::vector<platform::CupsJobStatus> statuses = read(asked);
  for (std::size_t i = 0; i < open.size() && i < statuses.size(); ++i) {
    FollowedJob& job = *open[i];
    job.status = statuses[i];
    if (!InTrouble(job.status.state)) {
      job.troubleSinceMs = -1;
    } else if (job.troubleSinceMs < 0) {
      job.troubleSinceMs = nowMs;
    }
  }
}

bool FollowingEnds(const std::vector<FollowedJob>& followed, std::int64_t nowMs, std::int64_t graceMs) {
  return std::all_of(followed.begin(), followed.end(), [&](const FollowedJob& job) {
    return job.status.state == CupsJobState::kCompleted ||
           (job.troubleSinceMs >= 0 && nowMs - job.troubleSinceMs >= graceMs);
  });
}

void FollowUntilSettled(std::vector<FollowedJob>& followed, const JobStatusReader& read, const FollowTime& time,
                        std::int64_t graceMs, const std::function<void()>& onRead) {
  for (;;) {
    const std::int64_t now = time.nowMs();
    ReadJobStates(followed, read, now);
    if (onRead) onRead();
    if (FollowingEnds(followed, now, graceMs)) return;
    time.sleepMs(kReadEveryMs);
  }
}

int FormsOf(const platform::HandedJob& job) { return std::max(0, job.lastForm - job.firstForm + 1); }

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

void HandedJobLog::JobHanded(int id, const std::string& queue) {
  const int first = std::max(handedUpTo_ + 1, range_.first);
  const int last = range_.last > 0 ? std::min(passed_, range_.last) : passed_;
  handedUpTo_ = passed_;
  if (first <= last) jobs_.push_back({id, queue, first, last});
}

}  // namespace printing
