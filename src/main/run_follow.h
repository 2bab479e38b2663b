#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "main/command_run.h"
#include "printing/job_follow.h"

namespace mainprog {

// The CUPS jobs of a command-line run, followed: taken as the printer port
// hands them over, their states read now and then while the run goes on
// and told on the progress line. The run itself never waits for them; with
// --wait, once everything is handed over, they are followed until each has
// completed or has been in trouble for longer than the minutes given.
// Nothing is sent again: a job that did not complete is reported with the
// command that prints its forms again.
class RunFollow {
 public:
  // How long the run goes between two readings of the states.
  static constexpr int kReadEveryMs = 1000;

  RunFollow(const CommandRun& run, ProgressLine& progress, printing::JobStatusReader read, printing::FollowTime time);

  void FormCounted(int passed);
  void JobHanded(int id, const std::string& queue);
  // Everything is handed over: reads the states once more, or with --wait
  // follows them to their end. The lines that tell how the jobs ended, and
  // false when --wait found a job that did not complete.
  bool Finish(std::vector<std::string>& lines);

 private:
  void ReadStates();

  const CommandRun& run_;
  ProgressLine& progress_;
  printing::JobStatusReader read_;
  printing::FollowTime time_;
  printing::HandedJobLog handed_;
  std::vector<printing::FollowedJob> followed_;
  std::int64_t readAtMs_;
};

// The machine's own clock and sleep.
printing::FollowTime RealFollowTime();

}  // namespace mainprog
