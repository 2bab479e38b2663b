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
  if (bool ok = false; common::AnswerInformationRequest(args, "quodline", kUsage, ok)) return ok ? 0 : 1;
  const platform::PlatformSettings settings = platform::PlatformSettings::FromEnvironment();
  // Shown once the terminal is given back, so that it stays readable.
  struct SettingsWarning {
    const std::string& text;
    ~SettingsWarning() {
      if (!text.empty()) std::cerr << "quodline: " << text << '\n';
    }
  } warning{settings.settingsWarning};
  struct PrintWarnings {
    std::set<std::string> texts;
    ~PrintWarnings() {
      for (const std::string& text : texts) std::cerr << "quodline: " << text << '\n';
    }
  } printed;
  try {
    auto pc = platform::MakePC(settings);
    const int code = mainprog::RunQuodline(*pc, args, &printed.texts);
    platform::WriteHeadlessDumps(*pc);
    return code;
  } catch (const platform::ProgramExit& exit) {
    if (!exit.message.empty()) std::cerr << exit.message << '\n';
    return exit.code;
  } catch (const std::exception& error) {
    // Unwinding first gives the terminal back before the message is shown.
    std::cerr << "quodline: " << error.what() << '\n';
    return 1;
  }
}
