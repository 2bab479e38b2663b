#pragma once

namespace common {
struct ProgramState;
}

namespace mainprog {

// Main-menu option 5: the Program Variables menu and its save prompt.
void ProgramVariablesMenu(common::ProgramState& state);

}  // namespace mainprog
