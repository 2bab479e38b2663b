#include <iostream>
#include <string>
#include <vector>

#include "logoedit/editor_program.h"
#include "platform/ending_signals.h"
#include "platform/pc.h"
#include "platform/program_exit.h"

int main(int argc, char** argv) {
  platform::IgnoreFileSizeSignal();
  const std::vector<std::string> args(argv + 1, argv + argc);
  std::string message;
  int code = 0;
  try {
    auto pc = platform::MakePC(platform::PlatformSettings::FromEnvironment());
    code = logoedit::RunQuodedit(*pc, args, message);
    platform::WriteHeadlessDumps(*pc);
  } catch (const platform::ProgramExit& exit) {
    code = exit.code;
    message = exit.message;
  } catch (const std::exception& error) {
    code = 1;
    message = std::string("quodedit: ") + error.what();
  }
  // The terminal is given back by now, so the message stays readable.
  if (!message.empty()) std::cerr << message << '\n';
  return code;
}
