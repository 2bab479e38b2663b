#include "main/menu_follow.h"

#include <algorithm>

namespace mainprog {

std::string MenuFollowLine(const MenuFollow& follow) {
  int handed = 0;
  for (const printing::FollowedJob& job : follow.jobs) handed += printing::FormsOf(job.job);
  std::string line = follow.resultLine + "; " + std::to_string(printing::CompletedForms(follow.jobs)) + " of " +
                     std::to_string(handed) + " completed";
  const auto troubled = std::find_if(follow.jobs.begin(), follow.jobs.end(), [](const printing::FollowedJob& job) {
    return printing::InTrouble(job.status.state);
  });
  if (troubled != follow.jobs.end()) {
    line += "; CUPS job " + std::to_string(troubled->job.id) + ": " + troubled->status.reason;
  }
  return line;
}

bool MenuFollowGoesOn(const MenuFollow& follow) {
  return std::any_of(follow.jobs.begin(), follow.jobs.end(), [](const printing::FollowedJob& job) {
    return job.status.state != platform::CupsJobState::kCompleted && !printing::InTrouble(job.status.state);
  });
}

}  // namespace mainprog
