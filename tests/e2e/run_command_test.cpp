// The tests' own way of running a program and reading its output, as the
// CUPS and tmux tests use it from several threads at once.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "support/tmux_session.h"

namespace {

using testing_support::RunCommand;

// The descriptors a program that RunCommand starts has open, by number.
std::string DescriptorsOfAProgram() { return RunCommand({"ls", "/proc/self/fd"}).output; }

// A program started while another one's output is still being read gets
// no end of that one's pipe: a client given the write end would keep the
// other read waiting until the client ended.
TEST(RunCommand, AProgramStartedWhileAnotherRunsGetsNoneOfItsPipe) {
  const std::string alone = DescriptorsOfAProgram();
  ASSERT_EQ(alone.rfind("0\n", 0), 0u) << "no listing: " << alone;
  std::thread aside([] { RunCommand({"sleep", "2"}); });
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const std::string meanwhile = DescriptorsOfAProgram();
  aside.join();
  EXPECT_EQ(meanwhile, alone);
}

}  // namespace
