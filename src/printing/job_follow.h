#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/cups_job_watch.h"
#include "printing/form_range.h"

namespace printing {

// A job handed to CUPS as the program follows it: its last state read, and
// since when it has waited for somebody (stopped, held, cancelled).
struct FollowedJob {
  platform::HandedJob job;
  platform::CupsJobStatus status;
  // -1 while it is not in trouble.
  std::int64_t troubleSinceMs = -1;
};

// The states of the jobs given, in their order.
using JobStatusReader =
    std::function<std::vector<platform::CupsJobStatus>(const std::vector<platform::HandedJob>& jobs)>;

// The time the following goes by: a clock in milliseconds that only goes
// forward, and a sleep.
struct FollowTime {
  std::function<std::int64_t()> nowMs;
  std::function<void(int ms)> sleepMs;
};

// A job that will not print without somebody: stopped, held, cancelled or
// aborted in CUPS, or no longer known to it.
bool InTrouble(platform::CupsJobState state);

// Takes on the jobs of the list not followed yet; the list only grows.
void FollowNewJobs(std::vector<FollowedJob>& followed, const std::vector<platform::HandedJob>& handed);
// Reads afresh every job not completed; a job's trouble runs from the first
// reading that found it, and ends when it goes on.
void ReadJobStates(std::vector<FollowedJob>& followed, const JobStatusReader& read, std::int64_t nowMs);
// Every job has completed, or has been in trouble for graceMs or longer.
bool FollowingEnds(const std::vector<FollowedJob>& followed, std::int64_t nowMs, std::int64_t graceMs);
// Reads the states until the following ends, telling each reading.
void FollowUntilSettled(std::vector<FollowedJob>& followed, const JobStatusReader& read, const FollowTime& time,
                        std::int64_t graceMs, const std::function<void()>& onRead);

int FormsOf(const platform::HandedJob& job);
// The forms of the completed jobs.
int CompletedForms(const std::vector<FollowedJob>& followed);
// The jobs that did not complete, in their order.
std::vector<FollowedJob> NotCompleted(const std::vector<FollowedJob>& followed);

// The jobs that a queue took in a run, each with the forms it holds, as
// the printer port hands them over: a job holds the forms counted since the
// one before it that are in the run's range; one of no form (the lineup
// labels, a form length alone) is not kept, as nothing of it is printed
// again.
class HandedJobLog {
 public:
  explicit HandedJobLog(FormRange range) : range_(range) {}
  // The forms of the run gone by, printed or left out.
  void FormCounted(int passed) { passed_ = passed; }
  void JobHanded(int id, const std::string& queue);
  const std::vector<platform::HandedJob>& Jobs() const { return jobs_; }

 private:
  FormRange range_;
  int passed_ = 0;
  int handedUpTo_ = 0;
  std::vector<platform::HandedJob> jobs_;
};

}  // namespace printing
