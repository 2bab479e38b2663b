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
};

// The job's line with the forms completed of those handed over, and the
// first job in trouble: "...; 12 of 20 completed; CUPS job 7: cancelled in
// CUPS".
std::string MenuFollowLine(const MenuFollow& follow);
// Some job can still complete without anybody: it is neither completed
// nor in trouble.
bool MenuFollowGoesOn(const MenuFollow& follow);

}  // namespace mainprog
