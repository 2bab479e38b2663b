#pragma once
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <vector>

namespace testing_support {

// The children of a running process.
std::vector<pid_t> ChildrenOf(pid_t pid);
// Whether a process has ended: gone, or a zombie that nobody collected.
bool ProcessEnded(pid_t pid);
// Whether a process is blocked reading a pipe; where the kernel does not
// tell, after a pause, true.
bool ReadingAPipe(pid_t pid);
// Polls until the condition holds or the time is up; whether it held.
bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit);

}  // namespace testing_support
