#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "main/command_run.h"
#include "printing/handed_job.h"
#include "printing/job_follow.h"

namespace mainprog {

// The CUPS jobs of a command-line run, followed: taken from the printer
// stream's list as it hands them over, their states read now and then
// while the run goes on and told on the progress line. The run itself
// never waits for them; with --wait, once everything is handed over, they
// are followed until each has completed or has been in trouble for longer
// than the minutes given. Nothing is sent again: a job that did not
// complete is reported with the command that prints its forms again.
class RunFollow {
 public:
  // How long the run goes between two readings of the states.
  static constexpr int kReadEveryMs = 1000;

  // handed: the printer stream's list of the jobs it handed to CUPS, which
  // grows while the run goes on.
  RunFollow(const CommandRun& run, ProgressLine& progress, const std::vector<printing::HandedJob>& handed,
            printing::JobStatusReader read, printing::FollowTime time);

  void FormCounted();
  // Every job of the run is handed over (the job's own list of them): reads
  // the states once more, or with --wait follows them to their end. The
  // lines that tell how the jobs ended, and false when --wait found a job
  // that did not complete or could not follow the jobs at all.
  bool Finish(const std::vector<printing::HandedJob>& jobs, std::vector<std::string>& lines);

 private:
  // False once the states cannot be read: the run follows no more.
  bool ReadStates();
  void TellProgress();

  const CommandRun& run_;
  ProgressLine& progress_;
  const std::vector<printing::HandedJob>& handed_;
  printing::JobStatusReader read_;
  printing::FollowTime time_;
  printing::JobFollowing following_;
  std::int64_t readAtMs_;
  // Why the states cannot be read; empty while they can.
  std::string unreadable_;
};

// The machine's own clock and sleep.
printing::FollowTime RealFollowTime();

}  // namespace mainprog
