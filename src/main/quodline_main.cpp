/*
 * Turns the command line and the environment into the settings of one run and passes control to
 * RunQuodlineWith. Requests for information and wrong command lines are answered first, before
 * MakePC is called. What the run has to tell goes into small local objects whose destructors print
 * it to standard error, so it appears on every way out of main from there on. They stand outside
 * the try block because the console object inside it must be gone before they print. The exit
 * status comes from the run, from a ProgramExit or, for other standard exceptions, is 1.
 */
#include <iostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "common/program_information.h"
#include "main/main_program.h"
#include "platform/ending_signals.h"
#include "platform/pc.h"
#include "platform/program_exit.h"

namespace {

constexpr std::string_view kUsage =
    "Usage: quodline [parameter ...]\n"
    "Prints letterheads, envelopes and labels on an Epson-compatible 9-pin\n"
    "dot-matrix printer. Without a job parameter it shows its main menu.\n"
    "\n"
    "Parameters, one letter each, in either case:\n"
    "  L [file]   print one letterhead, with the letter in file when one is given\n"
    "  E [file]   print envelopes, the mailing addresses taken from the letters in file\n"
    "  F name     use name for every data file (name.PTN, .ADR, .ENV, .LBL, .MRG)\n"
    "             and name.DOC for the letter\n"
    "  R          create the control file Quodline.def anew with the default settings\n"
    "  M, C, B    monochrome, colour or white-on-black windows\n"
    "\n"
    "A job of the settings in Quodline.def, run without the menu:\n"
    "  --letterheads, --envelopes, --labels\n"
    "                  print that job; nothing waits for a key, progress and\n"
    "                  trouble go to standard error\n"
    "  --copies N      N copies for this run (1 to 1000000)\n"
    "  --from N, --to M\n"
    "                  only forms N to M of the run (a letterhead, an envelope,\n"
    "                  a label), to go on where the paper stopped\n"
    "  --printer SPEC  print on SPEC for this run: cups:QUEUE, cups-pdf:QUEUE,\n"
    "                  device:NAME, screen, file (LPT1.PRN) or a path\n"
    "  --forms-per-job N\n"
    "                  on a raw CUPS queue or class, a CUPS job of every N\n"
    "                  forms, each whole on its own (0: one job a run)\n"
    "  --wait MINUTES  follow the CUPS jobs until each has completed, or has been\n"
    "                  stopped, held or cancelled for MINUTES, and report those\n"
    "                  that did not complete with the command that prints them\n"
    "The exit status is 0 when every form was handed over (with --wait: every\n"
    "job completed), 1 when any was not or a file was missing, 2 for a wrong\n"
    "command line.\n"
    "\n"
    "  --help     show this summary and end\n"
    "  --version  show the version and end\n"
    "\n"
    "The settings are kept in Quodline.def in the current directory, the data files\n"
    "are looked for there too. The printer is chosen in the printer menu (item 9)\n"
    "or, for one run, with QUODLINE_PRINTER; the console with QUODLINE_CONSOLE and\n"
    "others; see quodline(1).\n";

}  // namespace

int main(int argc, char** argv) {
  platform::IgnoreFileSizeSignal();
  const std::vector<std::string> args(argv + 1, argv + argc);
  // True means that the arguments asked for information and were answered, so nothing else may
  // run. Whether the answer succeeded comes back in ok, which becomes the exit status.
  if (bool ok = false; common::AnswerInformationRequest(args, "quodline", kUsage, ok)) return ok ? 0 : 1;
  mainprog::CommandRun run;
  if (std::string error; !mainprog::ParseCommandRun(args, run, error)) {
    std::cerr << "quodline: " << error << "\nTry 'quodline --help'.\n";
    // 2 keeps a wrong command line apart from a run that failed, which ends with 1, as the usage
    // text promises.
    return 2;
  }
  platform::PlatformSettings settings = platform::PlatformSettings::FromEnvironment();
  if (run.printer) {
    // This run's printer decides over QUODLINE_PRINTER and the menu's choice.
    settings.printer = *run.printer;
    // Set although the value came from --printer: the flag marks the printer as decided from
    // outside for this run, so the choice kept by the menu does not count.
    settings.printerFromEnvironment = true;
  }
  // A job of the command line draws nothing and reads no key, so it needs
  // no terminal: it runs from a script or cron, and its progress on
  // standard error is not drawn over.
  if (run.job) settings.headless = true;
  // Shown once the terminal is given back, so that it stays readable.
  struct SettingsWarning {
    // A reference, so the text is read only when the destructor runs. settings is declared earlier
    // and therefore outlives this object.
    const std::string& text;
    ~SettingsWarning() {
      if (!text.empty()) std::cerr << "quodline: " << text << '\n';
    }
  } warning{settings.settingsWarning};
  struct PrintWarnings {
    // A set prints a warning that came up many times only once; the lines come out in sorted
    // order, not in the order they arose.
    std::set<std::string> texts;
    ~PrintWarnings() {
      for (const std::string& text : texts) std::cerr << "quodline: " << text << '\n';
    }
  } printed;
  // The jobs' lines, after the warnings and once the terminal is given back.
  struct JobLines {
    std::vector<std::string> lines;
    ~JobLines() {
      for (const std::string& line : lines) std::cerr << line << '\n';
    }
  } jobLines;
  try {
    // pc lives only inside the try block. Leaving it, by return or by exception, destroys the
    // console before the objects declared above print their lines.
    auto pc = platform::MakePC(settings);
    // The run fills both collections through these pointers, so lines gathered before an exception
    // are still printed.
    const int code = mainprog::RunQuodlineWith(*pc, run, &printed.texts, &jobLines.lines);
    // Needs pc alive, so it comes before the return; a run that ends by an exception skips it.
    platform::WriteHeadlessDumps(*pc);
    return code;
  } catch (const platform::ProgramExit& exit) {
    // An ending raised from within the run brings its own status; with an empty message it adds no
    // line of its own.
    if (!exit.message.empty()) std::cerr << exit.message << '\n';
    return exit.code;
  } catch (const std::exception& error) {
    // Unwinding first gives the terminal back before the message is shown.
    std::cerr << "quodline: " << error.what() << '\n';
    return 1;
  }
}
