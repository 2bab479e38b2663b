#include "main/display_edit_menu.h"

#include <unistd.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "common/logo_display.h"
#include "common/program_state.h"
#include "platform/process.h"

namespace mainprog {
namespace {

using namespace platform::colours;

struct MenuRow {
  int row;
  std::string_view text;
};

// Rows inside the window; the last is the prompt, written without a line end.
constexpr MenuRow kMenuRows[] = {
    {3, "        1. Display the Logo"},
    {4, "        2. Edit the Logo"},
    {6, "        0. Return to the Main Menu"},
    {8, "   Select Item Number: "},
};

// What the user is told when the editor could not be started, by DOS error
// code; other codes show the code alone.
struct StartErrorText {
  int code;
  std::string_view lines[2];
};

constexpr StartErrorText kStartErrorTexts[] = {
    {platform::kDosFileNotFound, {"Program QuodEdit.EXE not found", ""}},
    {platform::kDosNotEnoughMemory,
     {"Not enough memory to run the QuodEdit program", "Try running QuodEdit standalone or provide more memory"}},
};

bool IsMenuEntry(const std::string& entry) { return entry == "1" || entry == "2" || entry == "0"; }

void ShowStartError(common::ProgramState& state, int code) {
  platform::Console& console = state.console;
  console.WriteLn("Dos Error # " + std::to_string(code));
  console.WriteLn();
  for (const StartErrorText& text : kStartErrorTexts) {
    if (text.code != code) continue;
    for (std::string_view line : text.lines) {
      if (!line.empty()) console.WriteLn(line);
    }
  }
  console.ReadLn(0);
}

// The editor program lies beside this program's own file, never in the
// current directory, where anyone could have put one.
std::string EditorProgramPath() {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  return (self.parent_path() / "quodedit").string();
}

std::string EditorArgument(const common::ControlRecord& record) {
  return common::DataPath(record, record.PatternName.Get() + ".PTN");
}

// Starts the editor on the logo file in an empty framed screen, which the
// editor starts on too, and waits; the screen comes back as it was.
void LaunchEditor(common::ProgramState& state) {
  common::OpenWindow(state, 1, 1, 80, 24, kYellow, kBlack, "");
  state.pc.display->Suspend();
  const std::string program = EditorProgramPath();
  const int code = program.empty() ? platform::kDosFileNotFound
                                   : platform::RunProgram(program, {EditorArgument(state.record)}, state.pc.screen);
  state.pc.display->Resume();
  if (code != 0) ShowStartError(state, code);
  common::CloseWindow(state);
}

}  // namespace

void DisplayEditMenu(common::ProgramState& state) {
  platform::Console& console = state.console;
  common::OpenWindow(state, 10, 5, 68, 20, kYellow, kBlack, "Display/Edit");
  console.ClrScr();
  for (const MenuRow& row : kMenuRows) {
    console.GotoXY(1, row.row);
    console.Write(row.text);
  }
  const int promptColumn = console.WhereX();
  const int promptRow = console.WhereY();

  do {
    state.MenuChoice = console.ReadLn(1);
    if (!IsMenuEntry(state.MenuChoice)) state.MenuChoice = '9';
    console.GotoXY(promptColumn, promptRow);
    console.Write("  ");
    console.GotoXY(promptColumn, promptRow);
    if (state.MenuChoice == "1") common::DisplayLogo(state, common::PatternFileDrawing());
    if (state.MenuChoice == "2") LaunchEditor(state);
  } while (state.MenuChoice != "0");

  state.MenuChoice = '9';
  common::CloseWindow(state);
}

}  // namespace mainprog
