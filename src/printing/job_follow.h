#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/cups_job_watch.h"
#include "printing/handed_job.h"

namespace printing {

// A job handed to CUPS as the program follows it: its last state read, and
// since when it has waited for somebody (stopped, held, cancelled).
struct FollowedJob {
  HandedJob job;
  platform::CupsJobStatus status;
  // -1 while it is not in trouble.
  std::int64_t troubleSinceMs = -1;
};

// The states of the jobs given, in their order, or why they cannot be read.
using JobStatusReader = std::function<platform::CupsJobReading(const std::vector<platform::CupsJobRef>& jobs)>;

// The time the following goes by: a clock in milliseconds that only goes
// forward, and a sleep.
struct FollowTime {
  std::function<std::int64_t()> nowMs;
  std::function<void(int ms)> sleepMs;
};

// A job that will not print without somebody: stopped, held, cancelled or
// aborted in CUPS, or no longer known to it.
bool InTrouble(platform::CupsJobState state);

// The jobs of one job start as the printer stream hands them over, and how
// many of them the following has taken on.
struct JobFollowing {
  std::vector<FollowedJob> jobs;
  std::size_t taken = 0;
};

// Takes on the jobs of the list not taken yet; the list only grows while
// one job of the program runs. A job of no form (the lineup labels before
// their pause) is not followed, as nothing of it is printed again.
void FollowNewJobs(JobFollowing& following, const std::vector<HandedJob>& handed);
// Reads afresh every job not completed; a job's trouble runs from the first
// reading that found it, and ends when it goes on. False, with why, when
// the states cannot be read.
bool ReadJobStates(std::vector<FollowedJob>& followed, const JobStatusReader& read, std::int64_t nowMs,
                   std::string& unreadable);
// Every job has completed, or has been in trouble for graceMs or longer.
bool FollowingEnds(const std::vector<FollowedJob>& followed, std::int64_t nowMs, std::int64_t graceMs);
// Reads the states until the following ends, telling each reading. False,
// with why, when the states cannot be read.
bool FollowUntilSettled(std::vector<FollowedJob>& followed, const JobStatusReader& read, const FollowTime& time,
                        std::int64_t graceMs, const std::function<void()>& onRead, std::string& unreadable);

int FormsOf(const HandedJob& job);
// The forms of the completed jobs.
int CompletedForms(const std::vector<FollowedJob>& followed);
// The jobs that did not complete, in their order.
std::vector<FollowedJob> NotCompleted(const std::vector<FollowedJob>& followed);

}  // namespace printing
