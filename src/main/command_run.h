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
  printing::FormRange range;
  // Over the settings file's forms per job, for this run.
  std::optional<int> formsPerJob;
  // The other parameters (the one-letter ones), in their order.
  std::vector<std::string> rest;
};

inline constexpr int kMostCopies = 1'000'000;

// The run the arguments ask for; false, with the reason, for a wrong
// command line. Double-dash words it does not know are left to the rest.
bool ParseCommandRun(const std::vector<std::string>& args, CommandRun& run, std::string& error);

// The progress of a command-line job on standard error: on a terminal one
// line rewritten in place after every form ("labels 3,400"), otherwise a
// plain line every 100 forms, and the count at the end either way.
class ProgressLine {
 public:
  ProgressLine(printing::FormKind kind, std::ostream& out, bool rewritten)
      : kind_(kind), out_(out), rewritten_(rewritten) {}
  void Counted(int forms);
  void End();

 private:
  void Write(int forms);

  printing::FormKind kind_;
  std::ostream& out_;
  bool rewritten_;
  int last_ = 0;
  int written_ = -1;
};

// 3400 as "3,400".
std::string Grouped(int count);

}  // namespace mainprog
