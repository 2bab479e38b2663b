#pragma once
#include <string>
#include <vector>

#include "main/command_run.h"
#include "printing/handed_job.h"
#include "printing/job_follow.h"
#include "printing/job_result.h"

namespace mainprog {

// The command that prints the job's forms again: the words of this run that
// choose what is printed where (the one-letter parameters, the job, the
// copies, the printer), then --from and --to of the job; words a shell
// would split or expand are quoted.
std::string ReprintCommand(const CommandRun& run, const printing::HandedJob& job);

// A line for each job that did not complete: its CUPS id, its forms, how it
// stands and the command that prints it again. A job still in CUPS is to be
// cancelled first, so that no form is printed twice once it goes on.
std::vector<std::string> NotCompletedLines(const CommandRun& run, const std::vector<printing::FollowedJob>& left);

// "Every job completed in CUPS: 20 jobs, 10000 labels".
std::string AllCompletedLine(printing::FormKind kind, const std::vector<printing::FollowedJob>& followed);

// "CUPS cannot be asked how the jobs stand: libcups.so.2 has no cupsDoRequest".
std::string NotFollowedLine(const std::string& why);

}  // namespace mainprog
