// Stands in for the logo editor when quodline starts it: records its
// arguments and the screen it was handed in fake_editor.log (in the current
// directory), writes on the screen and reads one line from the keyboard.
#include <fstream>
#include <iostream>
#include <string>

#include "platform/pc.h"
#include "platform/program_exit.h"

namespace {

void Record(int argc, char** argv, const platform::ScreenMemory& screen) {
  std::ofstream log("fake_editor.log", std::ios::binary | std::ios::app);
  log << "args " << argc - 1 << '\n';
  for (int i = 1; i < argc; ++i) log << "arg " << argv[i] << '\n';
  for (int row = 1; row <= platform::kScreenRows; ++row) {
    std::string text;
    for (int column = 1; column <= platform::kScreenColumns; ++column) {
      text += static_cast<char>(screen.Char(column, row));
    }
    log << "screen " << text << '\n';
  }
  log << "cursor " << screen.cursorColumn << ' ' << screen.cursorRow << '\n';
}

}  // namespace

int main(int argc, char** argv) {
  try {
    auto pc = platform::MakePC(platform::PlatformSettings::FromEnvironment());
    Record(argc, argv, pc->screen);
    platform::Console& console = *pc->console;
    console.Window(1, 1, platform::kScreenColumns, platform::kScreenRows);
    console.TextColor(15);
    console.TextBackground(1);
    console.ClrScr();
    console.GotoXY(1, 25);
    console.Write("fake editor: type a line");
    const std::string line = console.ReadLn(80);
    std::ofstream("fake_editor.log", std::ios::binary | std::ios::app) << "line " << line << '\n';
    platform::WriteHeadlessDumps(*pc);
    return 0;
  } catch (const platform::ProgramExit& exit) {
    if (!exit.message.empty()) std::cerr << exit.message << '\n';
    return exit.code;
  }
}
