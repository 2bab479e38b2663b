#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace common {
struct ProgramState;
}

namespace logoedit {

struct LogoEditor;

// The name of the logo file: the first parameter, or "QuodLine.PTN" under
// the title screen, shown in capitals; a name typed at the prompt replaces
// it as typed. None when the user left the prompt with Esc or F9.
std::optional<std::string> AskFileName(common::ProgramState& state, const std::vector<std::string>& args);

void ShowEditorTitle(common::ProgramState& state);

// The key commands in a window over the editing screen, until a key.
void ShowHelp(common::ProgramState& state);

// Row 25 in the engine's message colour, the text cut or padded to 80.
void ShowStatus(LogoEditor& editor, std::string_view text);

// The question on row 25; keys are read until one is Y or N.
bool AskYesNo(LogoEditor& editor, std::string_view question);

// The frame around the engine's window: double lines across, single down.
void DrawEditorFrame(LogoEditor& editor);

}  // namespace logoedit
