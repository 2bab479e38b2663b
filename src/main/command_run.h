#pragma once
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/printer_settings.h"
#include "printing/form_range.h"
#include "printing/job_result.h"

namespace mainprog {

// What the command line's long options ask of this run: a job run without
// the menu, its copies and the printer, none of them kept in the control
// file or the settings file.
struct CommandRun {
  std::optional<printing::FormKind> job;
  // 0: the control file's count.
  int copies = 0;
  std::optional<platform::PrinterChoice> printer;
  // The words that chose it, for the command that prints a job again.
  std::string printerSpec;
  // --wait: the minutes a job may stay stopped, held or cancelled in CUPS
  // before the run gives up on it; none: the run ends once CUPS has them.
  std::optional<int> waitMinutes;
  printing::FormRange range;
  // Over the settings file's forms per job, for this run.
  std::optional<int> formsPerJob;
  // The other parameters (the one-letter ones), in their order.
  std::vector<std::string> rest;
};

inline constexpr int kMostCopies = 1'000'000;
// A week: longer than any run is left unattended.
inline constexpr int kMostWaitMinutes = 7 * 24 * 60;

// The run the arguments ask for; false, with the reason, for a wrong
// command line. Double-dash words it does not know are left to the rest.
bool ParseCommandRun(const std::vector<std::string>& args, CommandRun& run, std::string& error);

// What the progress line knows of the run before it: the last form it
// prints (0 where a file's forms could not be counted), and, for a run cut
// into CUPS jobs, the forms of each job from the range's first form.
struct ProgressPlan {
  int lastForm = 0;
  int firstForm = 1;
  // 0: the run is not cut.
  int formsPerJob = 0;
  friend bool operator==(const ProgressPlan&, const ProgressPlan&) = default;
};

// What the progress line says: the form the run has reached, of the last
// one, the job of the cut run that holds it, and once CUPS's jobs are
// followed the forms of the jobs it completed.
struct ProgressCounts {
  ProgressPlan plan;
  int forms = 0;
  bool followed = false;
  int completed = 0;
  friend bool operator==(const ProgressCounts&, const ProgressCounts&) = default;
};

// "labels 3,400 of 10,000, job 7 of 20, 2,000 completed".
std::string ProgressText(printing::FormKind kind, const ProgressCounts& counts);

// The progress of a command-line job on standard error: on a terminal one
// line rewritten in place after every form and every reading of the jobs'
// states, otherwise a plain line every 100 forms and whenever CUPS has
// completed more, and the counts at the end either way.
class ProgressLine {
 public:
  ProgressLine(printing::FormKind kind, std::ostream& out, bool rewritten, ProgressPlan plan)
      : kind_(kind), out_(out), rewritten_(rewritten) {
    last_.plan = plan;
  }
  void Counted(int forms);
  // The jobs' states were read: the forms of the jobs CUPS completed.
  void Followed(int completed);
  void End();

 private:
  void Write();

  printing::FormKind kind_;
  std::ostream& out_;
  bool rewritten_;
  ProgressCounts last_;
  ProgressCounts written_;
  bool writtenOnce_ = false;
};

// 3400 as "3,400".
std::string Grouped(int count);

}  // namespace mainprog
