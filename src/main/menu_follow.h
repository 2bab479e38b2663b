#pragma once
#include <string>
#include <vector>

#include "printing/job_follow.h"

namespace mainprog {

// The CUPS jobs of the menu's last job, followed on the menu's line under
// its prompt while the menu waits for the next entry.
struct MenuFollow {
  // The job's own line: "20 labels sent to CUPS queue epson".
  std::string resultLine;
  std::vector<printing::FollowedJob> jobs;
  // Why the states cannot be read; empty while they can.
  std::string unreadable;
};

// The job's line with the forms completed of those handed over, the jobs
// completed where there are several, and the first job in trouble:
// "...; 3000 of 10000 completed, 6 of 20 jobs; CUPS job 7: cancelled in CUPS".
std::string MenuFollowLine(const MenuFollow& follow);
// Some job can still complete without anybody: it is neither completed
// nor in trouble, and the states can be read.
bool MenuFollowGoesOn(const MenuFollow& follow);

}  // namespace mainprog
