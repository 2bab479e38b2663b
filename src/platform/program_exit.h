#pragma once
#include <string>

namespace platform {

// Ends the program from deep inside a run, the way a DOS program halts: the
// entry point catches it, writes the headless dumps and returns the code.
struct ProgramExit {
  int code = 0;
  std::string message;  // written to standard error when not empty
};

// The exit code of a program ended by ^C where it waited for a line, the
// code a shell gives a program ended by an interrupt.
inline constexpr int kInterruptedExitCode = 130;

}  // namespace platform
