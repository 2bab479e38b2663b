/*
 * Words the menu's line about the CUPS jobs of its last job and tells whether reading their states
 * again can still change it. Both functions only read the MenuFollow, which the menu's loop
 * updates between calls. An unreadable reason comes first in both: it replaces the counts and ends
 * the following.
 */
#include "main/menu_follow.h"

#include <algorithm>

#include "main/job_report.h"

namespace mainprog {
namespace {

bool Completed(const printing::FollowedJob& job) { return job.status.state == platform::CupsJobState::kCompleted; }

// ", 6 of 20 jobs" where the forms went as several jobs.
std::string JobsCompleted(const std::vector<printing::FollowedJob>& jobs) {
  // For a single job the count of forms says enough.
  if (jobs.size() < 2) return "";
  const auto completed = std::count_if(jobs.begin(), jobs.end(), Completed);
  return ", " + std::to_string(completed) + " of " + std::to_string(jobs.size()) + " jobs";
}

}  // namespace

std::string MenuFollowLine(const MenuFollow& follow) {
  if (!follow.unreadable.empty()) return follow.resultLine + "; " + NotFollowedLine(follow.unreadable);
  int handed = 0;
  for (const printing::FollowedJob& job : follow.jobs) handed += printing::FormsOf(job.job);
  std::string line = follow.resultLine + "; " + std::to_string(printing::CompletedForms(follow.jobs)) + " of " +
                     std::to_string(handed) + " completed" + JobsCompleted(follow.jobs);
  // Only the first job in trouble is named, in the order of the list.
  const auto troubled = std::find_if(follow.jobs.begin(), follow.jobs.end(), [](const printing::FollowedJob& job) {
    return printing::InTrouble(job.status.state);
  });
  if (troubled != follow.jobs.end()) {
    line += "; CUPS job " + std::to_string(troubled->job.id) + ": " + troubled->status.reason;
  }
  return line;
}

// With no jobs the answer is false, and so it is with one job completed and the other in trouble.
bool MenuFollowGoesOn(const MenuFollow& follow) {
  return follow.unreadable.empty() &&
         std::any_of(follow.jobs.begin(), follow.jobs.end(), [](const printing::FollowedJob& job) {
           return !Completed(job) && !printing::InTrouble(job.status.state);
         });
}

}  // namespace mainprog
