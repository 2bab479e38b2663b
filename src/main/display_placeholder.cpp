// Placeholder until the graphics display lands.
#include "common/logo_display.h"
#include "common/program_state.h"
#include "main/display_edit_menu.h"

namespace common {
void RegisterGraphicsDrivers(ProgramState&) {}
}  // namespace common

namespace mainprog {
void DisplayEditMenu(common::ProgramState& state) { state.MenuChoice = "9"; }
}  // namespace mainprog
