// A small driver of the editor engine: edits one file in the window the
// logo editor program uses and saves it on ^K D, ^K S or F10; ^K Q and F9
// end without saving. Used to try the engine in a terminal and by the test
// that patches the key configuration area of an executable.
#include <iostream>

#include "editcore/editor.h"
#include "platform/pc.h"
#include "platform/program_exit.h"

namespace {

const std::uint8_t kExitKeys[] = {2, 11, 17, 2, 0, 59, 2, 0, 60, 2, 11, 19, 2, 0, 67, 2, 0, 68, 2, 0, 61, 0};

int Edit(platform::PC& pc, const char* name) {
  editcore::EditorEngine engine(pc);
  editcore::EditorInstance instance;
  if (editcore::EditorOpen(engine, instance, 65504, 2, 2, 79, 23, true, 3, ".PTN", kExitKeys, [](int, int) {}) != 0) {
    return 1;
  }
  if (editcore::EditorLoad(engine, instance, name) == 2) return 1;
  editcore::EditorReset(engine, instance);
  for (;;) {
    const int result = editcore::EditorRun(engine, instance, "");
    if (result == -1 || result == 3 || result == 5) return editcore::EditorSave(engine, instance, true);
    if (result == 0 || result == 4) return 0;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: engine_probe FILE\n";
    return 2;
  }
  try {
    auto pc = platform::MakePC(platform::PlatformSettings::FromEnvironment());
    const int code = Edit(*pc, argv[1]);
    platform::WriteHeadlessDumps(*pc);
    return code;
  } catch (const platform::ProgramExit& exit) {
    if (!exit.message.empty()) std::cerr << exit.message << '\n';
    return exit.code;
  }
}
