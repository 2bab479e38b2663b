// Placeholder until the settings menus land.
#include "main/settings_menus.h"

namespace mainprog {
void ProgramVariablesMenu(common::ProgramState&) {}
}  // namespace mainprog
