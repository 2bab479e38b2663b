#include "platform/terminal.h"

#include "platform/program_exit.h"

namespace platform {

TerminalParts OpenTerminal(ScreenMemory&, const Graphics&) {
  throw ProgramExit{1, "terminal console not built yet"};
}

}  // namespace platform
