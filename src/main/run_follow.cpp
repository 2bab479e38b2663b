/*
 * Keeps the progress line and the final report in step with what CUPS tells about the jobs of a
 * command-line run. FormCounted takes in new jobs during the run and reads their states at
 * intervals; Finish takes in the rest, then reads once more or, with --wait, follows them until
 * they settle. Both work on following_, and once unreadable_ holds a reason neither reads again.
 */
#include "main/run_follow.h"

#include <chrono>
#include <thread>

#include "main/job_report.h"

namespace mainprog {

// run, progress and handed are kept as references and must outlive this object. readAtMs_ is
// declared after time_, so the clock is already in place here; starting at now puts the first
// reading at least kReadEveryMs later.
RunFollow::RunFollow(const CommandRun& run, ProgressLine& progress, const std::vector<printing::HandedJob>& handed,
                     printing::JobStatusReader read, printing::FollowTime time)
    : run_(run),
      progress_(progress),
      handed_(handed),
      read_(std::move(read)),
      time_(std::move(time)),
      readAtMs_(time_.nowMs()) {}

void RunFollow::FormCounted() {
  printing::FollowNewJobs(following_, handed_);
  // At 999 ms since the last reading this returns, at 1000 ms it reads.
  if (following_.jobs.empty() || !unreadable_.empty() || time_.nowMs() - readAtMs_ < kReadEveryMs) return;
  ReadStates();
}

bool RunFollow::ReadStates() {
  readAtMs_ = time_.nowMs();
  if (!printing::ReadJobStates(following_.jobs, read_, readAtMs_, unreadable_)) return false;
  TellProgress();
  return true;
}

void RunFollow::TellProgress() { progress_.Followed(printing::CompletedForms(following_.jobs)); }

bool RunFollow::Finish(const std::vector<printing::HandedJob>& jobs, std::vector<std::string>& lines) {
  printing::FollowNewJobs(following_, jobs);
  if (following_.jobs.empty()) return true;
  // An earlier failure is not tried again. The minutes are widened to 64 bits before the
  // multiplication: 5 give 300,000 ms, while 32 bits would overflow from 35,792 minutes on.
  const bool followed = unreadable_.empty() &&
                        (run_.waitMinutes ? printing::FollowUntilSettled(
                                                following_.jobs, read_, time_, std::int64_t{*run_.waitMinutes} * 60'000,
                                                [this] { TellProgress(); }, unreadable_)
                                          : ReadStates());
  if (!followed) {
    lines.push_back(NotFollowedLine(unreadable_));
    // --wait promised to tell whether every job completed; it cannot.
    return !run_.waitMinutes;
  }
  if (!run_.waitMinutes) return true;
  const std::vector<printing::FollowedJob> left = printing::NotCompleted(following_.jobs);
  if (left.empty()) {
    lines.push_back(AllCompletedLine(*run_.job, following_.jobs));
    return true;
  }
  const std::vector<std::string> told = NotCompletedLines(run_, left);
  lines.insert(lines.end(), told.begin(), told.end());
  return false;
}

printing::FollowTime RealFollowTime() {
  // The steady clock never goes back, so setting the system time does not disturb the intervals.
  return {[] {
            return std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::steady_clock::now().time_since_epoch())
                .count();
          },
          [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }};
}

}  // namespace mainprog
