#pragma once

namespace common {

struct ProgramState;

// Makes the three built-in graphics drivers known; a failure ends the
// program with exit code 1.
void RegisterGraphicsDrivers(ProgramState& state);

}  // namespace common
