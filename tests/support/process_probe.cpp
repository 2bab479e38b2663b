/*
 * Answers questions about processes from the text files under /proc, which works for processes
 * that are no children of the caller. Each answer is a snapshot; WaitFor turns such a check into a
 * wait by repeating it every 10 milliseconds.
 */
#include "support/process_probe.h"

#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "support/test_support.h"

namespace testing_support {
namespace {

std::string Proc(pid_t pid, const std::string& what) { return "/proc/" + std::to_string(pid) + "/" + what; }

}  // namespace

std::vector<pid_t> ChildrenOf(pid_t pid) {
  std::istringstream list(ReadFile(Proc(pid, "task/" + std::to_string(pid) + "/children")));
  std::vector<pid_t> children;
  for (pid_t child; list >> child;) children.push_back(child);
  return children;
}

bool ProcessEnded(pid_t pid) {
  const std::string stat = ReadFile(Proc(pid, "stat"));
  // The state follows the name, which is in parentheses and may hold any.
  const auto close = stat.rfind(')');
  // A process that is gone gives an empty text and counts as ended. In "7 (a) b) S 1" the last
  // parenthesis is found, and the state S stands two characters on.
  if (close == std::string::npos || close + 2 >= stat.size()) return true;
  return stat[close + 2] == 'Z' || stat[close + 2] == 'X';
}

bool ReadingAPipe(pid_t pid) {
  const std::string wchan = ReadFile(Proc(pid, "wchan"));
  if (wchan.find_first_not_of('0') == std::string::npos) {
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    return true;
  }
  return wchan.find("pipe_read") != std::string::npos;
}

bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // The condition is tried before the clock, so it runs once even with a limit of 0.
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

}  // namespace testing_support
