#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "common/program_state.h"
#include "editcore/editor.h"
#include "logoedit/edited_logo.h"
#include "logoedit/rescue_file.h"

namespace logoedit {

// The engine's window inside the frame, in 1-based screen positions.
struct EditingWindow {
  int left, top, right, bottom;
};
inline constexpr EditingWindow kEditingWindow{2, 2, 79, 23};

// What a hang-up needs to store the unsaved text, prepared in advance.
struct HangUpRescue {
  RescueTargets targets;
  const editcore::EditorInstance* instance = nullptr;
};

// The logo editor's state for one run.
struct LogoEditor {
  explicit LogoEditor(platform::PC& pc) : state(pc), engine(pc) {}
  common::ProgramState state;
  editcore::EditorEngine engine;
  editcore::EditorInstance instance;
  std::string fileName;
  int lastResult = 0;
  int runResult = 0;
  EditorTextReader reader;
  HangUpRescue rescue;
  // Told on standard error when the program ends (where an old version went).
  std::string closingNote;
};

// Runs quodedit with its command line (without the program name) and
// returns the exit code; message is what to tell the user once the
// terminal is given back.
int RunQuodedit(platform::PC& pc, const std::vector<std::string>& args, std::string& message);

// EditorWriteAt of the engine: straight into screen memory.
void EditorWriteAtScreen(LogoEditor& editor, int column, int row, std::string_view text);

// The program's handling of one result of EditorRun; true when the editing
// ends.
bool HandleExitCommand(LogoEditor& editor, int result);

// Saves with a backup; false (the message shown) when that failed.
bool SaveEditedFile(LogoEditor& editor);

}  // namespace logoedit
