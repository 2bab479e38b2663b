#pragma once

namespace common {

struct ProgramState;

// Opens DataPath(PatternName + ".ptn") and sets FileFound. A missing file is
// reported in the "File ERROR" box; the text colour is then yellow.
void OpenPatternFile(ProgramState& state);

}  // namespace common
