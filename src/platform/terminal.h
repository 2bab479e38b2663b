#pragma once
#include <memory>

#include "platform/display.h"
#include "platform/graphics.h"
#include "platform/keyboard.h"
#include "platform/screen_memory.h"

namespace platform {

// The real terminal: ncursesw shows screen memory (and the graphics screen),
// and terminal input is decoded into PC keystrokes.
struct TerminalParts {
  std::unique_ptr<Keyboard> keyboard;
  std::unique_ptr<Display> display;
  bool hasColours = true;
};

TerminalParts OpenTerminal(ScreenMemory& screen, const Graphics& graphics);

}  // namespace platform
