/*
 * Starts the logo editor and turns each way it can end into an exit code and a message. Requests
 * for information are answered first, before a PC is made. The editor then runs inside a block
 * that owns the PC, and what there is to tell the user is printed after that block.
 */
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "common/program_information.h"
#include "logoedit/editor_program.h"
#include "platform/ending_signals.h"
#include "platform/pc.h"
#include "platform/program_exit.h"

namespace {

constexpr std::string_view kUsage =
    "Usage: quodedit [file]\n"
    "Edits a logo for quodline: character art in which every character that is\n"
    "not a blank is one printer dot. It asks for the file first; Enter takes the\n"
    "file given, or QUODLINE.PTN. A name without an extension gets .PTN.\n"
    "\n"
    "  --help     show this summary and end\n"
    "  --version  show the version and end\n"
    "\n"
    "It reads the settings from Quodline.def in the current directory (quodline\n"
    "creates it) and needs a terminal of at least 80 x 25 characters\n"
    "(QUODLINE_CONSOLE=headless runs without one). F1 lists the main keys,\n"
    "quodedit(1) all of them; F10 saves, F9 ends.\n";

}  // namespace

int main(int argc, char** argv) {
  // By default, writing past the file-size limit ends the process. With the signal ignored the
  // write fails with EFBIG instead, an error the rescue copy tests for.
  platform::IgnoreFileSizeSignal();
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (bool ok = false; common::AnswerInformationRequest(args, "quodedit", kUsage, ok)) return ok ? 0 : 1;
  std::string message;
  int code = 0;
  // Kept outside the try block because its warning is printed at the end, whichever way the run
  // went.
  const platform::PlatformSettings settings = platform::PlatformSettings::FromEnvironment();
  try {
    // The PC belongs to this block, so it is destroyed before either handler runs and before the
    // messages below.
    auto pc = platform::MakePC(settings);
    code = logoedit::RunQuodedit(*pc, args, message);
    platform::WriteHeadlessDumps(*pc);
  } catch (const platform::ProgramExit& exit) {
    code = exit.code;
    message = exit.message;
  } catch (const std::exception& error) {
    code = 1;
    message = std::string("quodedit: ") + error.what();
  }
  // The terminal is given back by now, so the messages stay readable.
  if (!settings.settingsWarning.empty()) std::cerr << "quodedit: " << settings.settingsWarning << '\n';
  if (!message.empty()) std::cerr << message << '\n';
  return code;
}
