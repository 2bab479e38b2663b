#include "platform/printer_port.h"

#include <cups/cups.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/test_support.h"

namespace platform {
namespace {

using testing_support::TempDir;

bool Send(PrinterPort& port, const std::string& bytes, std::string& error) {
  std::size_t written = 0;
  return port.Write(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), written, error);
}

using Ms = std::chrono::milliseconds;

std::int64_t NowMs() {
  return std::chrono::duration_cast<Ms>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Runs f with standard error going to a file; returns what was written there.
template <typename F>
std::string StandardErrorOf(const TempDir& dir, F&& f) {
  const int saved = dup(STDERR_FILENO);
  const int file = open(dir.File("stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  dup2(file, STDERR_FILENO);
  close(file);
  f();
  dup2(saved, STDERR_FILENO);
  close(saved);
  return dir.Read("stderr");
}

TEST(PrinterPort, AFileIsAppendedToAndBytesArriveUnchanged) {
  TempDir dir;
  dir.Write("LPT1.PRN", "old");
  std::string all(256, '\0');
  for (int i = 0; i < 256; ++i) all[static_cast<std::size_t>(i)] = static_cast<char>(i);
  std::string error;
  {
    PrinterPort port(dir.File("LPT1.PRN"));
    EXPECT_TRUE(Send(port, all, error));
    EXPECT_TRUE(port.EndJob(error));
    EXPECT_TRUE(Send(port, "x", error));
  }
  EXPECT_EQ(dir.Read("LPT1.PRN"), "old" + all + "x");
}

TEST(PrinterPort, EachJobOpensTheFileAgain) {
  TempDir dir;
  PrinterPort port(dir.File("LPT1.PRN"));
  std::string error;
  ASSERT_TRUE(Send(port, "first", error)) << error;
  ASSERT_TRUE(port.EndJob(error)) << error;
  // Deleted between jobs: the next job makes a new file instead of going
  // into the deleted one.
  std::filesystem::remove(dir.File("LPT1.PRN"));
  ASSERT_TRUE(Send(port, "second", error)) << error;
  ASSERT_TRUE(port.EndJob(error)) << error;
  EXPECT_EQ(dir.Read("LPT1.PRN"), "second");
}

TEST(PrinterPort, NothingIsCreatedUntilSomethingIsPrinted) {
  TempDir dir;
  {
    PrinterPort port(dir.File("LPT1.PRN"));
    port.Initialise();
    EXPECT_EQ(port.InitialiseCount(), 1);
  }
  EXPECT_FALSE(dir.Exists("LPT1.PRN"));
}

TEST(PrinterPort, ASpoolerPipeLastsOneJob) {
  TempDir dir;
  PrinterPort port("|cat > '" + dir.File("job") + "'; echo >> '" + dir.File("count") + "'");
  std::string error;
  ASSERT_TRUE(Send(port, "first", error)) << error;
  ASSERT_TRUE(port.EndJob(error)) << error;
  EXPECT_EQ(dir.Read("job"), "first");
  ASSERT_TRUE(Send(port, "second", error)) << error;
  ASSERT_TRUE(port.EndJob(error)) << error;
  EXPECT_EQ(dir.Read("job"), "second");
  EXPECT_EQ(dir.Read("count"), "\n\n");
}

TEST(PrinterPort, RefusalsAreReportedWithTheReason) {
  std::string error;
  PrinterPort full("/dev/full");
  EXPECT_FALSE(Send(full, "x", error));
  EXPECT_NE(error.find("No space"), std::string::npos) << error;

  PrinterPort failing("|exit 3");
  error.clear();
  // The spooler may end before or after the bytes reach it; either way the
  // job does not count as printed.
  const bool sent = Send(failing, std::string(200000, 'x'), error);
  EXPECT_FALSE(sent && failing.EndJob(error));
  EXPECT_FALSE(error.empty());

  PrinterPort nowhere("/nonexistent-dir/LPT1.PRN");
  EXPECT_FALSE(Send(nowhere, "x", error));
  EXPECT_NE(error.find("/nonexistent-dir/LPT1.PRN"), std::string::npos);
}

// A reader that holds the FIFO open but never reads stands for a printer out
// of paper: once the pipe is full the port waits, showing the screen, and
// after its stall limit that is a refusal the user can retry.
TEST(PrinterPort, ADeviceThatTakesNoDataIsARefusalAfterTheStallLimit) {
  TempDir dir;
  const std::string fifo = dir.File("printer");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  PrinterPort port(fifo, 500);
  int waits = 0;
  port.SetWaitHook([&waits] { ++waits; });
  const std::string bytes(1 << 20, 'x');
  std::size_t written = 0;
  std::string error;
  const std::int64_t start = NowMs();
  EXPECT_FALSE(port.Write(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), written, error));
  const std::int64_t took = NowMs() - start;
  EXPECT_EQ(error, fifo + ": the printer takes no data");
  EXPECT_GT(written, 0u);
  EXPECT_LT(written, bytes.size());
  EXPECT_GE(took, 500);
  EXPECT_LT(took, 5000);
  EXPECT_GE(waits, 5);

  // Once the printer reads again, a retry of the rest goes through and every
  // byte arrives once.
  std::size_t taken = 0;
  std::thread drain([&] {
    char buffer[65536];
    const std::int64_t deadline = NowMs() + 10000;
    while (taken < bytes.size() && NowMs() < deadline) {
      const ssize_t n = read(reader, buffer, sizeof buffer);
      if (n > 0) {
        taken += static_cast<std::size_t>(n);
      } else {
        std::this_thread::sleep_for(Ms(1));
      }
    }
  });
  std::size_t rest = 0;
  EXPECT_TRUE(
      port.Write(reinterpret_cast<const std::uint8_t*>(bytes.data()) + written, bytes.size() - written, rest, error))
      << error;
  EXPECT_TRUE(port.EndJob(error)) << error;
  drain.join();
  EXPECT_EQ(rest, bytes.size() - written);
  EXPECT_EQ(taken, bytes.size());
  close(reader);
}

// The spooler is waited for at most the stall limit at a time, showing the
// screen meanwhile; one that ends during a second wait counts as printed, and
// one that is given up does not hold the program.
TEST(PrinterPort, ASpoolerIsWaitedForAtMostTheStallLimitAtATime) {
  TempDir dir;
  const std::string out = dir.File("out");
  PrinterPort slow("|cat > '" + out + "'; sleep 1", 700);
  int waits = 0;
  slow.SetWaitHook([&waits] { ++waits; });
  std::string error;
  ASSERT_TRUE(Send(slow, "late", error)) << error;
  EXPECT_FALSE(slow.EndJob(error));
  EXPECT_TRUE(slow.SpoolerUnfinished());
  EXPECT_EQ(error, "the spooler has not finished");
  EXPECT_GE(waits, 5);
  EXPECT_TRUE(slow.EndJob(error)) << error;
  EXPECT_EQ(dir.Read("out"), "late");

  PrinterPort stuck("|exec sleep 5", 200);
  ASSERT_TRUE(Send(stuck, "x", error)) << error;
  EXPECT_FALSE(stuck.EndJob(error));
  const std::int64_t start = NowMs();
  stuck.AbandonJob();
  EXPECT_FALSE(stuck.SpoolerUnfinished());
  EXPECT_LT(NowMs() - start, 100);
}

TEST(PrinterPort, AFifoWithoutAReaderOrWhoseReaderHasGoneIsARefusal) {
  TempDir dir;
  const std::string fifo = dir.File("printer");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  PrinterPort port(fifo);
  std::string error;
  const std::int64_t start = NowMs();
  EXPECT_FALSE(Send(port, "x", error));
  EXPECT_LT(NowMs() - start, 1000);
  EXPECT_EQ(error, fifo + ": nothing is reading from it");

  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  ASSERT_TRUE(Send(port, "taken", error)) << error;
  char got[8] = {};
  EXPECT_EQ(read(reader, got, sizeof got), 5);
  close(reader);
  // A broken pipe refuses the bytes; the program goes on (SIGPIPE would
  // have ended this test).
  EXPECT_FALSE(Send(port, "lost", error));
  EXPECT_EQ(error, "Broken pipe");

  // A new reader takes the retried bytes.
  const int next = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_TRUE(Send(port, "again", error)) << error;
  EXPECT_EQ(read(next, got, sizeof got), 5);
  EXPECT_EQ(std::string(got, 5), "again");
  EXPECT_TRUE(port.EndJob(error));
  close(next);
}

TEST(PrinterPort, WhileTheDeviceIsSlowTheWaitHookRunsEveryStep) {
  TempDir dir;
  const std::string fifo = dir.File("printer");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  // A printer that takes 4 KB every 50 ms.
  std::atomic<std::size_t> received{0};
  std::atomic<bool> stop{false};
  std::thread slowPrinter([&] {
    char chunk[4096];
    while (!stop) {
      std::this_thread::sleep_for(Ms(50));
      const ssize_t n = read(reader, chunk, sizeof chunk);
      if (n > 0) received += static_cast<std::size_t>(n);
    }
  });
  PrinterPort port(fifo);
  std::vector<std::size_t> receivedAtHook;
  port.SetWaitHook([&] { receivedAtHook.push_back(received); });
  const std::string job(96 * 1024, 'x');
  std::string error;
  const std::int64_t start = NowMs();
  const bool sent = Send(port, job, error);
  const std::int64_t elapsed = NowMs() - start;
  while (received < job.size() && NowMs() - start < 20000) std::this_thread::sleep_for(Ms(10));
  stop = true;
  slowPrinter.join();
  close(reader);
  ASSERT_TRUE(sent) << error;
  EXPECT_EQ(received, job.size());
  // The hook ran when the port first had to wait, long before the end, and
  // then at least once per step of waiting.
  ASSERT_FALSE(receivedAtHook.empty());
  EXPECT_LT(receivedAtHook.front(), job.size() / 2);
  EXPECT_GE(static_cast<std::int64_t>(receivedAtHook.size()), elapsed / PrinterPort::kWaitStepMs - 1);
}

TEST(PrinterPort, ASpoolersErrorOutputIsTheReasonAndNeverReachesTheTerminal) {
  struct Case {
    const char* what;
    std::string target;
    std::size_t size;
    std::string reason;
  };
  const Case cases[] = {
      {"a command that is not found", "|nosuchspooler", 200000, "nosuchspooler: not found"},
      {"a spooler that complains after the job", "|cat > /dev/null; echo 'lp: printer  is\n off' >&2; exit 2", 10,
       "lp: printer is off"},
      {"a spooler that fails without a word", "|cat > /dev/null; exit 2", 10,
       "the spooler command cat > /dev/null; exit 2 failed"},
  };
  TempDir dir;
  for (const Case& c : cases) {
    std::string error;
    bool printed = true;
    const std::string terminal = StandardErrorOf(dir, [&] {
      PrinterPort port(c.target);
      printed = Send(port, std::string(c.size, 'x'), error) && port.EndJob(error);
    });
    EXPECT_FALSE(printed) << c.what;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
    EXPECT_EQ(terminal, "") << c.what;
  }
  // A spooler that succeeds may say what it likes.
  std::string error;
  PrinterPort chatty("|cat > /dev/null; echo queued >&2");
  EXPECT_TRUE(Send(chatty, "x", error) && chatty.EndJob(error)) << error;
}

// The spooler's process group, read from the file its shell wrote its
// number to, waited for up to 5 s; 0 when it did not come.
pid_t SpoolerGroup(const TempDir& dir) {
  for (int tries = 0; tries < 500; ++tries) {
    const std::string text = dir.Exists("pid") ? dir.Read("pid") : std::string();
    if (!text.empty() && text.back() == '\n') return static_cast<pid_t>(std::stol(text));
    std::this_thread::sleep_for(Ms(10));
  }
  return 0;
}

// Whether the spooler's shell or a process of its group is still there
// after up to 5 s.
bool SpoolerStaysAlive(pid_t shell) {
  for (int tries = 0; tries < 500; ++tries) {
    if (kill(shell, 0) != 0 && kill(-shell, 0) != 0) return false;
    std::this_thread::sleep_for(Ms(10));
  }
  return true;
}

// A program that dies in the middle of a job leaves no spooler behind: one
// that never reads would wait on its input for ever, one that reads to the
// end would print the half job it got. A spooler that has the whole job
// finishes it, whether the program then dies or ends as it should.
TEST(PrinterPort, ASpoolerIsHungUpWhenTheProgramDiesBeforeTheJobIsWhole) {
  enum class End { kKilled, kNormal };
  struct Case {
    const char* what;
    std::string work;  // the spooler's work before it says it has finished
    bool wholeJob;     // the job ended before the program did
    End end;
    bool finished;
  };
  const Case cases[] = {
      {"a spooler that never reads", "exec sleep 20", false, End::kKilled, false},
      {"a spooler that reads to the end", "cat > /dev/null; sleep 1", false, End::kKilled, false},
      {"a whole job, then the program is killed", "cat > /dev/null; sleep 1", true, End::kKilled, true},
      {"a whole job, then the program ends", "cat > /dev/null; sleep 1", true, End::kNormal, true},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const std::string command =
        "|echo $$ > '" + dir.File("pid") + "'; " + c.work + "; echo done > '" + dir.File("finished") + "'";
    const pid_t program = fork();
    ASSERT_GE(program, 0);
    if (program == 0) {
      {
        PrinterPort port(command, 200);
        std::string error;
        Send(port, "half a job", error);
        SpoolerGroup(dir);
        if (c.wholeJob) port.EndJob(error);
        if (c.end == End::kKilled) raise(SIGKILL);
      }
      _exit(0);
    }
    int status = 0;
    waitpid(program, &status, 0);
    const pid_t group = SpoolerGroup(dir);
    ASSERT_GT(group, 0) << c.what;
    EXPECT_FALSE(SpoolerStaysAlive(group)) << c.what;
    EXPECT_EQ(dir.Exists("finished"), c.finished) << c.what;
    // Nothing of a failed case outlives the test.
    kill(group, SIGKILL);
    kill(-group, SIGKILL);
  }
}

// The screen gets each part whole, read from its start as often as the
// drawing needs, in pieces of any size; the next part starts empty.
TEST(PrinterPort, TheScreenReadsEachPartFromItsStartAsOftenAsItWants) {
  TempDir dir;
  PrinterPort port(PrinterChoice{PrinterKind::kScreen, ""});
  std::vector<std::string> shown;
  VirtualPrinterHooks hooks;
  hooks.show = [&](const PartSpool& part) {
    for (const std::size_t chunk : {std::size_t{1}, std::size_t{4096}}) {
      std::string bytes;
      std::vector<std::uint8_t> buffer(chunk);
      std::size_t got = 0;
      while (part.ReadAt(bytes.size(), buffer.data(), buffer.size(), got) && got > 0) {
        bytes.append(reinterpret_cast<const char*>(buffer.data()), got);
      }
      shown.push_back(bytes);
    }
  };
  port.SetVirtualPrinter(hooks);
  const std::string big(300000, 'x');
  std::string error;
  ASSERT_TRUE(Send(port, "first ", error) && Send(port, big, error) && port.EndJob(error)) << error;
  ASSERT_TRUE(Send(port, "second", error) && port.EndJob(error)) << error;
  EXPECT_TRUE(port.EndJob(error)) << "an empty part shows nothing";
  const std::vector<std::string> expected = {"first " + big, "first " + big, "second", "second"};
  EXPECT_EQ(shown, expected);
}

// A queue whose scheduler cannot be reached names why: the system's reason
// for the connection that failed, not a status left from before.
TEST(PrinterPort, AQueueThatCannotBeReachedIsARefusalNamingTheCause) {
  TempDir dir;
  const std::string socket = dir.File("no-cups.sock");
  setenv("CUPS_SERVER", socket.c_str(), 1);
  cupsSetServer(nullptr);
  PrinterPort port(PrinterChoice{PrinterKind::kCupsRaw, "epson"});
  std::string error;
  EXPECT_FALSE(Send(port, "bytes", error));
  EXPECT_EQ(error, "CUPS queue epson cannot be reached: the CUPS scheduler does not answer at " + socket +
                       " (No such file or directory)");
  unsetenv("CUPS_SERVER");
  cupsSetServer(nullptr);
}

}  // namespace
}  // namespace platform
