#pragma once
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "common/program_state.h"
#include "printing/print_jobs.h"

namespace mainprog {

// The state of quodline for one run.
struct MainProgram {
  explicit MainProgram(platform::PC& pc) : state(pc) {}
  common::ProgramState state;
  printing::PrintJobState jobs;
  bool CommandJobDone = false;
  // The cursor just behind the main-menu prompt.
  int promptColumn = 1;
  int promptRow = 1;
};

// Runs quodline with its command line (without the program name) on the
// given PC and returns the exit code. What its jobs could not print as
// written goes to printWarnings, to be shown once the terminal is given
// back.
int RunQuodline(platform::PC& pc, const std::vector<std::string>& args, std::set<std::string>* printWarnings = nullptr);

void ShowTitle(common::ProgramState& state);
void ResetPrinter(common::ProgramState& state);
void ProcessCommandLine(MainProgram& program, const std::vector<std::string>& args);
void MainMenu(MainProgram& program);

}  // namespace mainprog
