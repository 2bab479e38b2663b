#pragma once
#include <string>
#include <vector>

#include "platform/screen_memory.h"

namespace platform {

// DOS error codes of a failed program start.
inline constexpr int kDosFileNotFound = 2;
inline constexpr int kDosNotEnoughMemory = 8;
inline constexpr int kDosGeneralFailure = 31;

// The name of the variable that tells a child program where to find the
// screen its parent left, so that it starts on that screen.
inline constexpr const char* kScreenHandoverVariable = "QUODLINE_SCREEN_FD";

// Runs a program file as a child process, without a shell, and waits for it.
// The child gets the screen to start on. It does not outlive this program:
// an ending signal hangs it up first (EndingSignalsPassed), and it is hung
// up when this program dies without a word. Returns 0 when the child was
// started, else the DOS error code: 2 when the file does not exist or cannot
// be executed, 8 when the system has no memory or processes for it.
int RunProgram(const std::string& path, const std::vector<std::string>& args, const ScreenMemory& screen);

// A child program's start: loads the screen its parent handed over, if any.
void TakeOverScreen(ScreenMemory& screen);

}  // namespace platform
