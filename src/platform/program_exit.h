#pragma once
#include <string>

namespace platform {

// Ends the program from deep inside a run, the way a DOS program halts: the
// entry point catches it, writes the headless dumps and returns the code.
struct ProgramExit {
  int code = 0;
  std::string message;  // written to standard error when not empty
};

}  // namespace platform
