#include <iostream>
#include <string>
#include <vector>

#include "main/main_program.h"
#include "platform/pc.h"
#include "platform/program_exit.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  try {
    auto pc = platform::MakePC(platform::PlatformSettings::FromEnvironment());
    const int code = mainprog::RunQuodline(*pc, args);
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
