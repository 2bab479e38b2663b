#pragma once

namespace common {
struct ProgramState;
}

namespace mainprog {

// Main-menu option 1: show the logo or start the logo editor. Returns with
// MenuChoice "9".
void DisplayEditMenu(common::ProgramState& state);

}  // namespace mainprog
