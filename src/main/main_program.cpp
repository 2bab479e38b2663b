/*
 * Runs the program from its command line to its exit code. RunQuodline reads the arguments;
 * RunQuodlineWith builds the MainProgram that the later steps share and has StartUp load the
 * control file and work through the one-letter parameters. Then comes either the command line's
 * job or the title and MainMenu, and ExitSequence follows both. Command-line jobs leave their
 * outcome in commandJobLines and commandJobFailed, which become output and exit code once
 * RunWithPrinter has returned. Menu jobs leave theirs in menuFollow, which is followed on the
 * menu's line between two entries.
 */
#include "main/main_program.h"

#include <unistd.h>

#include <iostream>
#include <string_view>

#include "common/control_file.h"
#include "common/logo_display.h"
#include "common/logo_pattern.h"
#include "common/program_information.h"
#include "common/virtual_printer.h"
#include "main/display_edit_menu.h"
#include "main/run_follow.h"
#include "main/settings_menus.h"
#include "platform/cups_job_watch.h"
#include "platform/program_exit.h"

namespace mainprog {
namespace {

using namespace platform::colours;
constexpr int kMonochromeVideoMode = 7;
constexpr std::size_t kNameLimit = 30;

// The main menu, from window row 3 on; the last text is the prompt.
constexpr std::string_view kMenuRows[] = {
    "               1.  Display/Edit the Logo ",
    "               2.  Print Letterhead",
    "               3.  Print Envelopes",
    "               4.  Print Labels",
    "               5.  Change Program Default Settings",
    "               0.  Quit",
    "",
};
constexpr std::string_view kMenuPrompt = "             Select Item Number: ";
// The row under the prompt, empty in the menu, where the menu says what a
// job did or why an entry was refused.
constexpr int kMenuLineRow = 11;
// How often the menu's line reads the states of the last job's CUPS jobs.
constexpr int kMenuReadEveryMs = 500;

// Stops the build when the title line no longer ends in the version.
static_assert(common::kTitleLine.ends_with(common::kVersion));
constexpr std::string_view kNoticeLines[] = {
    "         Letterheads, envelopes, index cards and address labels",
    "         for Epson-compatible 9-pin dot-matrix printers.",
    "         Your logo is drawn as character art and printed as",
    "         bit-image graphics, with your address beside it.",
    "         All settings are kept in the control file Quodline.def.",
};
constexpr std::string_view kHelpLine = "         Type the number of an item and press Enter.";
constexpr std::string_view kTypewriterLines[] = {
    "1 shows the logo and starts the logo editor,",
    "2, 3 and 4 print, 5 changes the settings,",
    "and 0 ends the program.",
};

// The letter must be passed in upper case: 'L' (76) plus 32 is 'l' (108), so both cases match. A
// longer parameter that merely starts with the letter does not.
bool IsLetter(std::string_view parameter, char letter) {
  return parameter.size() == 1 && (parameter[0] == letter || parameter[0] == letter + ('a' - 'A'));
}

std::string Cut(std::string_view text, std::size_t limit) { return std::string(text.substr(0, limit)); }

char BiosDisplayLetter(const common::ProgramState& state) {
  return state.pc.biosVideoMode == kMonochromeVideoMode ? 'M' : 'C';
}

void ExitSequence(common::ProgramState& state) {
  state.console.TextBackground(kBlack);
  state.console.ClrScr();
  // ResetMode 1 resets the printer in StartUp, 2 resets it here and 3 does both.
  if (state.record.ResetMode == 2 || state.record.ResetMode == 3) ResetPrinter(state);
}

// The order matters. The control file is loaded before ResetMode is consulted, and DisplayKind is
// set after the load, so that the BIOS video mode decides it. CommandJobDone is cleared before the
// command line is processed, because a job letter there sets it, and the letters come last so that
// they act on the record as loaded.
void StartUp(MainProgram& program, const std::vector<std::string>& args) {
  common::ProgramState& state = program.state;
  state.console.ClrScr();
  common::RegisterGraphicsDrivers(state);
  common::ResetWindowStack(state);
  state.console.TextColor(kYellow);
  state.ControlFileReady = true;
  state.graphics.GraphicsFirstUse = true;
  state.styles = printing::BuildStyleTables();
  common::LoadControlFile(state);
  state.console.TextColor(kYellow);
  if (state.record.ResetMode == 1 || state.record.ResetMode == 3) ResetPrinter(state);
  state.console.TextColor(kYellow);
  state.record.DisplayKind.Set(std::string(1, BiosDisplayLetter(state)));
  program.CommandJobDone = false;
  ProcessCommandLine(program, args);
}

// A failure sticks: a later job that succeeds does not clear commandJobFailed.
void NoteCommandJob(MainProgram& program, const printing::JobResult& result) {
  program.commandJobLines.push_back(printing::JobResultLine(result, program.state.pc.printer->Choice()));
  program.commandJobFailed = program.commandJobFailed || result.Failed();
}

// kLogo has no job of its own here and ends up with the letterhead job.
printing::JobResult RunJobOf(MainProgram& program, printing::FormKind kind) {
  switch (kind) {
    case printing::FormKind::kEnvelope:
      return printing::EnvelopeJob(program.state, program.jobs);
    case printing::FormKind::kLabel:
      return printing::LabelJob(program.state, program.jobs);
    case printing::FormKind::kLetterhead:
    case printing::FormKind::kLogo:
      break;
  }
  return printing::LetterheadJob(program.state, program.jobs);
}

// The states of the jobs as the watcher reads them.
printing::JobStatusReader StatusReaderOf(platform::CupsJobWatch& watch) {
  // The reader holds a reference to the watch, so the watch must outlive it.
  return [&watch](const std::vector<platform::CupsJobRef>& jobs) { return watch.Read(jobs); };
}

// What the progress line knows before the run: its last form, counted from
// the file as the cut into jobs counts it, and the forms of each job where
// the printer cuts the run.
ProgressPlan PlanProgress(MainProgram& program, const CommandRun& run) {
  common::ProgramState& state = program.state;
  const int total = printing::RunFormTotal(state, program.jobs, *run.job);
  const int formsPerJob = state.pc.settings.formsPerJob;
  // The range end is worked out from the total, so a run limited by --from and --to is measured by
  // its own last form; a third value of 0 stands for a run that is not cut.
  return {printing::LastFormOfRun(run.range, total), run.range.first,
          state.printer.WouldCut(formsPerJob) ? formsPerJob : 0};
}

// The job of the settings that the command line asks for, run as the menu
// runs it, but nothing waits for a key: a refusal of the printer ends it,
// and the keyboard cannot be a source of addresses.
void RunCommandJob(MainProgram& program, const CommandRun& run) {
  common::ProgramState& state = program.state;
  // Set before the refusal below, so that a run that prints nothing still ends instead of opening
  // the menu.
  program.CommandJobDone = true;
  if (*run.job == printing::FormKind::kEnvelope && printing::TypesMailingAddresses(state.record)) {
    program.commandJobLines.emplace_back(
        "Nothing printed: a run from the command line takes no mailing addresses from the keyboard; "
        "choose a merge file or a letter file in the settings");
    program.commandJobFailed = true;
    return;
  }
  state.unattended = true;
  state.formRange = run.range;
  program.jobs.CopiesThisRun = run.copies;
  std::string refusal;
  state.printer.SetRefusalHandler([&refusal](const std::string& reason) {
    refusal = reason;
    return false;
  });
  ProgressLine progress(*run.job, std::cerr, isatty(STDERR_FILENO) == 1, PlanProgress(program, run));
  // Declared ahead of follow, whose reader refers to it, and therefore destroyed after it.
  platform::CupsJobWatch watch;
  RunFollow follow(run, progress, state.printer.HandedJobs(), StatusReaderOf(watch), RealFollowTime());
  // Called while RunJobOf is still at work, so the progress line and the following hear of the
  // forms during the run and not just at its end.
  state.onFormCounted = [&progress, &follow](int forms) {
    progress.Counted(forms);
    follow.FormCounted();
  };
  const printing::JobResult result = RunJobOf(program, *run.job);
  // The callback refers to progress and follow, which end with this function, while state lives
  // on.
  state.onFormCounted = nullptr;
  std::vector<std::string> followLines;
  // The follow lines are collected apart, so that the job's own line can go in front of them
  // below.
  const bool allCompleted = follow.Finish(result.cupsJobs, followLines);
  progress.End();
  program.commandJobLines.push_back(printing::CommandJobLine(result, state.pc.printer->Choice(), refusal,
                                                             printing::FirstFormNotHandedOver(state, result)));
  program.commandJobLines.insert(program.commandJobLines.end(), followLines.begin(), followLines.end());
  // A job handed over in full still counts as failed when Finish does not report every CUPS job
  // completed.
  program.commandJobFailed = program.commandJobFailed || result.Failed() || !allCompleted;
}

// Does nothing unless a line is shown; otherwise it leaves the cursor at the prompt, ready for the
// entry.
void ClearMenuLine(MainProgram& program) {
  if (!program.menuLineShown) return;
  platform::Console& console = program.state.console;
  console.GotoXY(1, kMenuLineRow);
  console.ClrEol();
  console.GotoXY(program.promptColumn, program.promptRow);
  program.menuLineShown = false;
}

// A job of the menu; the jobs a queue took of it are followed on the
// menu's line.
void RunMenuJob(MainProgram& program, printing::FormKind kind) {
  const printing::JobResult result = RunJobOf(program, kind);
  printing::JobFollowing following;
  printing::FollowNewJobs(following, result.cupsJobs);
  // Replaces the whole MenuFollow, so neither jobs nor an unreadable reason of an earlier menu job
  // carry over; a reason left behind would keep the new jobs from being followed.
  program.menuFollow = {
      printing::JobResultLine(result, program.state.pc.printer->Choice()), std::move(following.jobs), {}};
  ShowMenuLine(program, program.menuFollow.resultLine);
}

// While the menu waits for its next entry, the states of the last job's
// CUPS jobs are read again and told on its line, until each has completed
// or waits for somebody, or a key is pressed.
void FollowOnMenuLine(MainProgram& program) {
  const printing::FollowTime time = RealFollowTime();
  platform::CupsJobWatch watch;
  MenuFollow& follow = program.menuFollow;
  while (MenuFollowGoesOn(follow) && !program.state.console.KeyPressed()) {
    // A reason put into unreadable here is told once by the line below and then ends the loop.
    printing::ReadJobStates(follow.jobs, StatusReaderOf(watch), time.nowMs(), follow.unreadable);
    ShowMenuLine(program, MenuFollowLine(follow));
    // Asked again after the read, so that the last change ends the loop without another wait. A
    // key pressed during the sleep is noticed when it is over, up to half a second later.
    if (MenuFollowGoesOn(follow)) time.sleepMs(kMenuReadEveryMs);
  }
  // Without this, a loop ended by a key would start again before the next entry. The line itself
  // stays until ClearMenuLine.
  follow.jobs.clear();
}

}  // namespace

void ShowMenuLine(MainProgram& program, std::string_view text) {
  platform::Console& console = program.state.console;
  // Wipes the old line first, or the end of a longer one would stay behind the new text.
  ClearMenuLine(program);
  const platform::TextWindow& window = console.CurrentWindow();
  // One column short of the row's end, so that the line never wraps.
  const auto width = static_cast<std::size_t>(window.x2 - window.x1);
  console.GotoXY(1, kMenuLineRow);
  console.TextColor(kWhite);
  // A window from column 2 to column 78 has 77 columns, so up to 76 bytes are written; a shorter
  // text is written whole.
  console.Write(text.substr(0, width));
  // Back to the menu's colour, in which the user's entry is shown.
  console.TextColor(kYellow);
  console.GotoXY(program.promptColumn, program.promptRow);
  program.menuLineShown = true;
}

std::string RefusalLine(const common::ProgramState& state) {
  const std::string logo = common::DataPath(state.record, state.record.PatternName.Get() + ".PTN");
  // An empty FailedFile is put down to the logo. The paths are compared as plain text, so the logo
  // is recognised just when its failed open recorded the very path that DataPath builds here.
  if (state.FailedFile.empty() || state.FailedFile == logo) {
    return "No logo " + logo + " yet: 1 makes one, 5 names another";
  }
  return state.FailedFile + " cannot be found: make it, or 5 names another";
}

void RecheckFailedFile(common::ProgramState& state) {
  // Without a recorded name there is nothing to look for, and FileFound stays as it is.
  if (state.FileFound || state.FailedFile.empty()) return;
  platform::DosTextFile file;
  if (!file.Open(state.pc.files, state.FailedFile)) return;
  file.Close();
  // The flag and the name change together, so that RefusalLine cannot name a file that has since
  // been found.
  state.FileFound = true;
  state.FailedFile.clear();
}

void ResetPrinter(common::ProgramState& state) { state.pc.printer->Initialise(); }

void ShowTitle(common::ProgramState& state) {
  common::ShowTitleScreen(state, {"Main Menu", kNoticeLines, kHelpLine, kTypewriterLines});
}

// Parameters act in the order given: a letter that changes the record, such as F, affects the jobs
// after it and not those already run.
void ProcessCommandLine(MainProgram& program, const std::vector<std::string>& args) {
  common::ProgramState& state = program.state;
  common::ControlRecord& r = state.record;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view parameter = args[i];
    const bool hasNext = i + 1 < args.size();
    if (IsLetter(parameter, 'L')) {
      if (hasNext) r.TextName.Set(Cut(args[i + 1], kNameLimit));
      // The title is shown before the first job only, as CommandJobDone is set once that job has
      // run.
      if (!program.CommandJobDone) ShowTitle(state);
      NoteCommandJob(program, printing::LetterheadCommand(state, program.jobs, hasNext));
      program.CommandJobDone = true;
    }
    if (IsLetter(parameter, 'E')) {
      // Without a following argument, the text name and the mail source of the record stand.
      if (hasNext) {
        r.TextName.Set(Cut(args[i + 1], kNameLimit));
        r.MailSource = 3;
      }
      if (!program.CommandJobDone) ShowTitle(state);
      NoteCommandJob(program, printing::EnvelopeCommand(state, program.jobs));
      program.CommandJobDone = true;
    }
    if (IsLetter(parameter, 'R')) common::CreateControlFile(state);
    char letter = BiosDisplayLetter(state);
    for (char kind : {'M', 'C', 'B'}) {
      if (IsLetter(parameter, kind)) letter = kind;
    }
    r.DisplayKind.Set(std::string(1, letter));
    if (IsLetter(parameter, 'F') && hasNext) common::SetAllDataNames(r, Cut(args[i + 1], kNameLimit), ".DOC");
  }
}

void MainMenu(MainProgram& program) {
  common::ProgramState& state = program.state;
  platform::Console& console = state.console;
  console.TextColor(kYellow);
  console.GotoXY(1, 3);
  for (std::string_view row : kMenuRows) console.WriteLn(row);
  console.Write(kMenuPrompt);
  // The prompt's end is remembered here because ShowMenuLine and ClearMenuLine bring the cursor
  // back to it.
  program.promptColumn = console.WhereX();
  program.promptRow = console.WhereY();

  // Opened and closed at once: what counts is FileFound, which decides from the first entry on
  // whether 2 and 3 are accepted.
  common::OpenPatternFile(state);
  if (state.FileFound) state.patternFile.Close();

  for (;;) {
    console.GotoXY(program.promptColumn, program.promptRow);
    // Goes round while MenuChoice is "9", which DisplayEditMenu returns and which refused and
    // unknown entries are turned into. Another value leaves this loop, and only "0" leaves the
    // outer one as well.
    for (;;) {
      console.TextColor(kYellow);
      program.jobs.PageEjected = false;
      // Has to come before ReadLn, which waits for the entry and would hold up the reading of the
      // job states.
      FollowOnMenuLine(program);
      state.MenuChoice = console.ReadLn(1);
      ClearMenuLine(program);
      // The jobs are refused while the most recent file open failed, unless
      // the file has turned up meanwhile; the Display/Edit menu is where a
      // missing logo is made.
      const bool jobEntry = state.MenuChoice == "2" || state.MenuChoice == "3";
      // Choice 4, the labels, is no jobEntry and runs without this check.
      if (jobEntry) RecheckFailedFile(state);
      const bool refused = jobEntry && !state.FileFound;
      // '9' matches no item below, so no job starts and the menu asks again.
      if (refused) state.MenuChoice = '9';
      console.GotoXY(program.promptColumn, program.promptRow);
      // Blanks out the character typed, so that the next entry starts on an empty prompt.
      console.Write("  ");
      console.GotoXY(program.promptColumn, program.promptRow);
      const std::string choice = state.MenuChoice;
      if (choice == "1") {
        DisplayEditMenu(state);
        // The file that was missing may exist by now; then 2 and 3 are accepted again.
        RecheckFailedFile(state);
      } else if (choice == "2") {
        RunMenuJob(program, printing::FormKind::kLetterhead);
      } else if (choice == "3") {
        RunMenuJob(program, printing::FormKind::kEnvelope);
      } else if (choice == "4") {
        RunMenuJob(program, printing::FormKind::kLabel);
      } else if (choice == "5") {
        ProgramVariablesMenu(state);
        RecheckFailedFile(state);
      } else if (choice != "0") {
        state.MenuChoice = '9';
      }
      // Comes after the old line was cleared, so the refusal stays readable until the next entry
      // is read.
      if (refused) ShowMenuLine(program, RefusalLine(state));
      if (state.MenuChoice != "9") break;
    }
    if (state.MenuChoice == "0") break;
  }
  common::CloseWindow(state);
}

int RunQuodline(platform::PC& pc, const std::vector<std::string>& args, std::set<std::string>* printWarnings) {
  CommandRun run;
  std::string error;
  // A command line that cannot be read ends with exit code 2 before any program state is built or
  // the screen is touched.
  if (!ParseCommandRun(args, run, error)) {
    std::cerr << "quodline: " << error << '\n';
    return 2;
  }
  return RunQuodlineWith(pc, run, printWarnings);
}

int RunQuodlineWith(platform::PC& pc, const CommandRun& run, std::set<std::string>* printWarnings,
                    std::vector<std::string>* jobLines) {
  // Must precede the job, since PlanProgress reads this setting; without the option the value
  // already in the settings stands.
  if (run.formsPerJob) pc.settings.formsPerJob = *run.formsPerJob;
  MainProgram program(pc);
  common::ProgramState& state = program.state;
  // Used by no later line, but it needs a name: it then lasts until the function returns, while a
  // temporary would be gone before the run starts.
  const common::VirtualPrinter virtualPrinter(state, common::DisplayingProgram::Main);
  std::string message;
  // A code other than 0 is returned unchanged; a failed job turns only a 0 into 1.
  const int code = printing::RunWithPrinter(
      state,
      [&] {
        StartUp(program, run.rest);
        // A letter parameter may already have run a job in StartUp; the job of the options is then
        // left out.
        if (run.job && !program.CommandJobDone) RunCommandJob(program, run);
        if (program.CommandJobDone) {
          // MainMenu closes the window itself at its end, so only the way without the menu does it
          // here.
          common::CloseWindow(state);
        } else {
          ShowTitle(state);
          MainMenu(program);
        }
        ExitSequence(state);
      },
      message);
  for (const std::string& line : program.commandJobLines) {
    if (jobLines != nullptr) {
      jobLines->push_back(line);
    } else {
      std::cerr << line << '\n';
    }
  }
  // Goes to standard error even when the caller collects the job lines in jobLines.
  if (!message.empty()) std::cerr << message << '\n';
  if (printWarnings != nullptr) printWarnings->insert(state.printWarnings.begin(), state.printWarnings.end());
  // A job that could not print what it was asked for is no success.
  return code == 0 && program.commandJobFailed ? 1 : code;
}

}  // namespace mainprog
