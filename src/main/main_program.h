#pragma once
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "common/program_state.h"
#include "main/command_run.h"
#include "main/menu_follow.h"
#include "printing/print_jobs.h"

namespace mainprog {

// The state of quodline for one run.
struct MainProgram {
  explicit MainProgram(platform::PC& pc) : state(pc) {}
  common::ProgramState state;
  printing::PrintJobState jobs;
  bool CommandJobDone = false;
  // What the command-line jobs printed where, for standard error, and
  // whether any of them failed.
  std::vector<std::string> commandJobLines;
  bool commandJobFailed = false;
  // The cursor just behind the main-menu prompt.
  int promptColumn = 1;
  int promptRow = 1;
  // A line stands on the menu's line row until the next entry is read.
  bool menuLineShown = false;
  // The CUPS jobs of the menu's last job, told on that line.
  MenuFollow menuFollow;
};

// Runs quodline with its command line (without the program name) on the
// given PC and returns the exit code. What its jobs could not print as
// written goes to printWarnings, to be shown once the terminal is given
// back.
int RunQuodline(platform::PC& pc, const std::vector<std::string>& args, std::set<std::string>* printWarnings = nullptr);
// The same with the command line already read; a job it asks for is run
// without the menu and without waiting for a key. The jobs' lines go to
// jobLines when given, else to standard error.
int RunQuodlineWith(platform::PC& pc, const CommandRun& run, std::set<std::string>* printWarnings = nullptr,
                    std::vector<std::string>* jobLines = nullptr);

void ShowTitle(common::ProgramState& state);
void ResetPrinter(common::ProgramState& state);
void ProcessCommandLine(MainProgram& program, const std::vector<std::string>& args);
void MainMenu(MainProgram& program);

// The main menu's line under its prompt (window row 11): what the last job
// printed where, or why an entry was refused. The cursor goes back to the
// prompt.
void ShowMenuLine(MainProgram& program, std::string_view text);
// Why options 2 and 3 are refused: the file that failed and what helps.
std::string RefusalLine(const common::ProgramState& state);
// Looks again, without a box, for the file whose open failed last; found,
// it counts as opened (FileFound).
void RecheckFailedFile(common::ProgramState& state);

}  // namespace mainprog
