#include "main/run_follow.h"

#include <chrono>
#include <thread>

#include "main/job_report.h"

namespace mainprog {

RunFollow::RunFollow(const CommandRun& run, ProgressLine& progress, printing::JobStatusReader read,
                     printing::FollowTime time)
    : run_(run),
      progress_(progress),
      read_(std::move(read)),
      time_(std::move(time)),
      handed_(run.range),
      readAtMs_(time_.nowMs()) {}

void RunFollow::FormCounted(int passed) {
  handed_.FormCounted(passed);
  if (handed_.Jobs().empty() || time_.nowMs() - readAtMs_ < kReadEveryMs) return;
  ReadStates();
}

void RunFollow::JobHanded(int id, const std::string& queue) { handed_.JobHanded(id, queue); }

void RunFollow::ReadStates() {
  printing::FollowNewJobs(followed_, handed_.Jobs());
  readAtMs_ = time_.nowMs();
  printing::ReadJobStates(followed_, read_, readAtMs_);
  progress_.Followed(printing::CompletedForms(followed_), static_cast<int>(followed_.size()));
}

bool RunFollow::Finish(std::vector<std::string>& lines) {
  if (handed_.Jobs().empty()) return true;
  if (!run_.waitMinutes) {
    ReadStates();
    return true;
  }
  printing::FollowNewJobs(followed_, handed_.Jobs());
  const std::int64_t graceMs = std::int64_t{*run_.waitMinutes} * 60'000;
  printing::FollowUntilSettled(followed_, read_, time_, graceMs, [this] {
    progress_.Followed(printing::CompletedForms(followed_), static_cast<int>(followed_.size()));
  });
  const std::vector<printing::FollowedJob> left = printing::NotCompleted(followed_);
  if (left.empty()) {
    lines.push_back(AllCompletedLine(*run_.job, followed_));
    return true;
  }
  const std::vector<std::string> told = NotCompletedLines(run_, left);
  lines.insert(lines.end(), told.begin(), told.end());
  return false;
}

printing::FollowTime RealFollowTime() {
  return {[] {
            return std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::steady_clock::now().time_since_epoch())
                .count();
          },
          [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }};
}

}  // namespace mainprog
