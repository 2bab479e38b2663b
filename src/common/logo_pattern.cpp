#include "common/logo_pattern.h"

#include "common/program_state.h"

namespace common {

void OpenPatternFile(ProgramState& state) {
  const std::string base = state.record.PatternName.Get();
  state.FileFound = state.patternFile.Open(state.pc.files, DataPath(state.record, base + ".ptn"));
  if (!state.FileFound) {
    FileErrorBox(state, kPatternErrorRect,
                 {"", "File - " + DataPath(state.record, base + ".PTN") + " - cannot be found"});
    state.console.TextColor(14);
  }
}

}  // namespace common
