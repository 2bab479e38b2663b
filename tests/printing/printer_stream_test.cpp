/*
 * Sends bytes through the printer stream to files, shell pipes and a full device, then compares
 * what arrived byte for byte. Most tests start a headless rig whose console flushes the printer
 * before a wait, so output moves on a wait, a flush, a pause or the end of a job. When the target
 * refuses, a handler answers true to retry or false to abort, and the end of the job reports
 * whether it was printed. The tests of the error box leave the rig's own handler in place and type
 * its answers as keys or read its text off the screen.
 */
#include "printing/printer_stream.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "printing/print_rig.h"

namespace printing {
namespace {

using print_test::Rig;
using print_test::RunsOutOfKeys;
using testing_support::ScreenRow;

TEST(PrinterStream, BytesReachTheDeviceBeforeEveryWaitAndAtTheEndOfAJob) {
  Rig rig;
  // The one key is for ReadKey below; with none left the wait would end in a ProgramExit.
  common::ProgramState& state = rig.Start("k");
  state.printer.Send("ab");
  state.printer.Send(std::uint8_t{0});
  EXPECT_FALSE(rig.dir.Exists("LPT1.PRN"));
  state.console.Delay(1);
  EXPECT_EQ(rig.dir.Read("LPT1.PRN"), std::string("ab\0", 3));
  state.printer.SendBlanks(3);
  state.printer.SendLineEnds(2);
  // Zero and negative counts send nothing, so the file holds 3 + 3 + 4 = 10 bytes. The length is
  // passed to std::string because the third byte is a NUL.
  state.printer.SendBlanks(0);
  state.printer.SendLineEnds(-1);
  state.console.ReadKey();
  EXPECT_EQ(rig.dir.Read("LPT1.PRN"), std::string("ab\0   \r\n\r\n", 10));
  // A large job arrives whole and in order.
  std::string big;
  // The pattern repeats every 251 bytes, which shares no factor with a power of two, so a lost,
  // doubled or swapped block of such a size would show in the comparison.
  for (int i = 0; i < 300000; ++i) big += static_cast<char>(i % 251);
  state.printer.Send(big);
  EXPECT_TRUE(state.printer.EndJob());
  EXPECT_EQ(rig.dir.Read("LPT1.PRN"), std::string("ab\0   \r\n\r\n", 10) + big);
}

TEST(PrinterStream, ARetryWritesTheRefusedBytesAgain) {
  Rig rig;
  // The directory does not exist yet, so opening the target fails until the handler creates it.
  const std::string target = rig.dir.File("later/LPT1.PRN");
  common::ProgramState& state = rig.Start("", target);
  std::vector<std::string> reasons;
  state.printer.SetRefusalHandler([&](const std::string& reason) {
    reasons.push_back(reason);
    // The first retry fails as well; the directory appears during the second refusal, so the third
    // attempt succeeds and exactly two reasons are recorded.
    if (reasons.size() == 2) std::filesystem::create_directory(rig.dir.File("later"));
    return true;
  });
  state.printer.Send("refused once");
  state.printer.Flush();
  state.printer.Send(", then taken");
  EXPECT_TRUE(state.printer.EndJob());
  EXPECT_EQ(testing_support::ReadFile(target), "refused once, then taken");
  ASSERT_EQ(reasons.size(), 2u);
  EXPECT_NE(reasons[0].find("later/LPT1.PRN"), std::string::npos) << reasons[0];
}

TEST(PrinterStream, ARetryAfterAPartialWriteSendsOnlyWhatWasNotTaken) {
  Rig rig;
  common::ProgramState& state = rig.Start("");
  // The device fills up after 1000 bytes, as a disk does.
  signal(SIGXFSZ, SIG_IGN);
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  rlimit small = saved;
  // Only the soft limit drops, so the handler may raise it again without privileges. With SIGXFSZ
  // ignored, a write past the limit fails with an error instead of killing the test.
  small.rlim_cur = 1000;
  setrlimit(RLIMIT_FSIZE, &small);
  int refusals = 0;
  state.printer.SetRefusalHandler([&](const std::string&) {
    ++refusals;
    setrlimit(RLIMIT_FSIZE, &saved);
    return true;
  });
  std::string bytes;
  // Byte 1000 is 'm' (1000 % 26 = 12), so a retry that began again at the first byte would put an
  // 'a' there and fail the comparison.
  for (int i = 0; i < 5000; ++i) bytes += static_cast<char>('a' + i % 26);
  state.printer.Send(bytes);
  EXPECT_TRUE(state.printer.EndJob());
  // Repeated in case the handler never ran; the limit belongs to the process and would otherwise
  // hold for later tests.
  setrlimit(RLIMIT_FSIZE, &saved);
  EXPECT_EQ(refusals, 1);
  EXPECT_EQ(rig.dir.Read("LPT1.PRN"), bytes);
}

TEST(PrinterStream, AnAbortDropsTheRestOfThatJobOnly) {
  Rig rig;
  const std::string target = rig.dir.File("later/LPT1.PRN");
  common::ProgramState& state = rig.Start("", target);
  int asked = 0;
  state.printer.SetRefusalHandler([&](const std::string&) {
    ++asked;
    return false;
  });
  state.printer.Send("lost");
  state.printer.Flush();
  EXPECT_TRUE(state.printer.Aborted());
  state.printer.Send("dropped too");
  // EndJob reports the abort and also ends it: the handler is not asked about the dropped bytes,
  // and the next job goes out normally.
  EXPECT_FALSE(state.printer.EndJob());
  EXPECT_EQ(asked, 1);
  std::filesystem::create_directory(rig.dir.File("later"));
  state.printer.Send("next job");
  EXPECT_TRUE(state.printer.EndJob());
  EXPECT_EQ(testing_support::ReadFile(target), "next job");
}

// Each part of a job that a spooler gets on its own selects the table again;
// a file or a device gets one unbroken stream.
TEST(PrinterStream, EachPartForASpoolerBeginsWithTheTable) {
  using namespace std::string_literals;
  struct Case {
    common::CharacterTable table;
    bool pipe;
    std::string printed;
  };
  // ESC R 2 selects the German set, where the u umlaut is '}'; in code page 437 it is 0x81 and
  // needs no selection. The pipe gets three parts and a second job, hence four selections; the
  // file gets one for each job, hence two.
  const Case cases[] = {
      {common::CharacterTable::Germany, true, "\x1bR\x02}\x1bR\x02}\x1bR\x02x\x1bR\x02}"s},
      {common::CharacterTable::Germany, false, "\x1bR\x02}}x\x1bR\x02}"s},
      {common::CharacterTable::Pc437, true, "\x81\x81x\x81"},
  };
  for (const Case& c : cases) {
    Rig rig;
    // Must precede Start, which copies the record into the program state.
    common::WriteSpareSettings(rig.record, {c.table});
    const std::string out = rig.dir.File("out");
    // The pipe appends with >>, since each part runs the command anew and would otherwise
    // overwrite the part before.
    common::ProgramState& state = rig.Start("", c.pipe ? "|cat >> '" + out + "'" : out);
    // A paused job in three parts, then a job of one.
    state.printer.SendText("\u00FC");
    EXPECT_TRUE(state.printer.BeforePause());
    state.printer.SendText("\u00FC");
    EXPECT_TRUE(state.printer.BeforePause());
    state.printer.Send("x");
    EXPECT_TRUE(state.printer.EndJob());
    state.printer.SendText("\u00FC");
    EXPECT_TRUE(state.printer.EndJob());
    EXPECT_EQ(testing_support::ReadFile(out), c.printed) << c.pipe;
  }
}

TEST(PrinterStream, ASpoolerThatFailsGetsTheWholeJobAgainOnRetry) {
  Rig rig;
  const std::string flag = rig.dir.File("flag"), out = rig.dir.File("out");
  // The first spooler shuts its input and fails; the second one prints.
  const std::string target =
      "|if [ -e '" + flag + "' ]; then cat > '" + out + "'; else touch '" + flag + "'; exec 0<&-; exit 3; fi";
  common::ProgramState& state = rig.Start("", target);
  int asked = 0;
  // Gives up at the fifth refusal, so a spooler that kept failing could not make the test loop
  // forever.
  state.printer.SetRefusalHandler([&](const std::string&) { return ++asked < 5; });
  state.printer.Send("first part,");
  state.printer.Flush();
  // More than a Linux pipe holds by default, so the job cannot simply sit in the pipe of a spooler
  // that reads nothing.
  state.printer.Send(std::string(100000, 'x'));
  state.printer.Send("last part");
  EXPECT_TRUE(state.printer.EndJob());
  EXPECT_GE(asked, 1);
  EXPECT_EQ(testing_support::ReadFile(out), "first part," + std::string(100000, 'x') + "last part");
}

// A print server that stopped answering: the spooler takes the bytes and
// never ends. After the stall limit that is a refusal; a retry waits for the
// same spooler again rather than print the job twice, and an abort leaves it
// and reports nothing as printed.
TEST(PrinterStream, ASpoolerThatNeverEndsIsARefusalAfterTheStallLimit) {
  Rig rig;
  const std::string log = rig.dir.File("started");
  const std::string target = "|echo started >> '" + log + "'; cat > /dev/null; exec sleep 5";
  common::ProgramState& state = rig.Start("", target, 300);
  std::vector<std::string> reasons;
  state.printer.SetRefusalHandler([&](const std::string& reason) {
    reasons.push_back(reason);
    return reasons.size() < 2;
  });
  const auto start = std::chrono::steady_clock::now();
  state.printer.Send("the job");
  EXPECT_FALSE(state.printer.EndJob());
  const auto took = std::chrono::steady_clock::now() - start;
  // Two waits of 300 ms, one before each refusal. The upper bound lies below the spooler's 5 s
  // sleep, so it shows that the job did not wait for the spooler to end.
  EXPECT_GE(took, std::chrono::milliseconds(600));
  EXPECT_LT(took, std::chrono::seconds(3));
  const std::string reason = "the spooler has not finished";
  EXPECT_EQ(reasons, (std::vector<std::string>{reason, reason}));
  // One line in the log: the retry did not run the command a second time.
  EXPECT_EQ(testing_support::ReadFile(log), "started\n");

  // The next job has a spooler of its own.
  state.printer.Send("next");
  // The handler counts by the size of this list, so clearing it allows the next job one retry
  // again before the abort.
  reasons.clear();
  EXPECT_FALSE(state.printer.EndJob());
  EXPECT_EQ(testing_support::ReadFile(log), "started\nstarted\n");
}

// Counts how often the screen is shown.
struct CountingDisplay : platform::Display {
  int presents = 0;
  void Present() override { ++presents; }
  void Suspend() override {}
  void Resume() override {}
};

TEST(PrinterStream, LongWorkShowsTheScreenAndHandsOverItsBytesEveryTenthOfASecond) {
  testing_support::TempDir dir;
  platform::PrinterPort port(dir.File("LPT1.PRN"));
  platform::VirtualClock clock;
  CountingDisplay display;
  PrinterStream stream(port, clock, display);
  stream.Send("a");
  stream.SendLineEnd();
  // One millisecond short of the interval, so the next line end must neither show the screen nor
  // write the file.
  clock.Delay(PrinterStream::kShowEveryMs - 1);
  stream.SendLineEnd();
  EXPECT_EQ(display.presents, 0);
  EXPECT_FALSE(dir.Exists("LPT1.PRN"));
  clock.Delay(1);
  // Only at a line end.
  stream.Send("b");
  EXPECT_EQ(display.presents, 0);
  stream.SendLineEnd();
  EXPECT_EQ(display.presents, 1);
  EXPECT_EQ(dir.Read("LPT1.PRN"), "a\r\n\r\nb\r\n");
  // Three intervals at once still give one show. The first of the three line ends triggers it and
  // hands over its bytes; the other two stay buffered until EndJob.
  clock.Delay(3 * PrinterStream::kShowEveryMs);
  stream.SendLineEnds(3);
  EXPECT_EQ(display.presents, 2);
  EXPECT_EQ(dir.Read("LPT1.PRN"), "a\r\n\r\nb\r\n\r\n");
  EXPECT_TRUE(stream.EndJob());
  EXPECT_EQ(dir.Read("LPT1.PRN"), "a\r\n\r\nb\r\n\r\n\r\n\r\n");
}

TEST(PrinterErrorBox, ShowsTheReasonAndAsksRetryOrAbort) {
  Rig rig;
  // This device opens normally but fails each write with "No space left on device".
  common::ProgramState& state = rig.Start("", "/dev/full");
  state.printer.Send("x");
  EXPECT_TRUE(RunsOutOfKeys([&] { state.printer.Flush(); }));
  EXPECT_EQ(static_cast<unsigned char>(ScreenRow(*rig.pc, 11)[4]), 0xd5);
  EXPECT_EQ(ScreenRow(*rig.pc, 11).substr(20, 17), "[ Printer ERROR ]");
  EXPECT_EQ(ScreenRow(*rig.pc, 13).substr(5, 34), "Printer - No space left on device ");
  EXPECT_EQ(ScreenRow(*rig.pc, 15).substr(5, 26), "   Retry or Abort (r/a)?  ");
  // Column 6 of row 13 is the first letter of the reason, substr(5) above; 0x4F is bright white on
  // red.
  EXPECT_EQ(rig.pc->screen.Attr(6, 13), 0x4F);

  // Retry, then anything but r or a asks again, then abort.
  Rig again;
  // "r" retries and is refused again, "x" and an empty answer repeat the question, and "A" aborts,
  // so capitals count too. No key left over proves that each answer was asked for.
  common::ProgramState& s = again.Start("r\rx\r\rA\r", "/dev/full");
  s.console.TextColor(14);
  const std::string before = again.Screen();
  s.printer.Send("x");
  EXPECT_FALSE(s.printer.EndJob());
  EXPECT_FALSE(again.KeysLeft());
  // The box leaves the screen and the text colour as they were.
  EXPECT_EQ(again.Screen(), before);
  EXPECT_EQ(s.console.TextAttr(), 0x0E);
}

TEST(PrinterErrorBox, TheSpoolersComplaintIsTheReasonWrappedAtBlanksAndCutToTheBox) {
  const std::string longWord(120, 'w');
  const std::string words =
      "one two three four five six seven eight nine ten eleven twelve thirteen fourteen "
      "fifteen sixteen seventeen";
  struct Case {
    std::string target;
    std::string row13, row14;
    int promptRow;
  };
  // A row holds 53 characters. The third reason's first row ends at 49, and " nine" would make it
  // 54. A reason too long for two rows ends in "...", which leaves 50 for the text, as with the
  // long word. A second row moves the prompt from row 15 to 16.
  const Case cases[] = {
      {"|nosuchspooler", "Printer - sh: 1: nosuchspooler: not found", "", 15},
      {"|echo 'lp: Error - The printer or class does not exist.' >&2; exit 1",
       "Printer - lp: Error - The printer or class does not", "exist.", 16},
      {"|echo " + words + " >&2; exit 1", "Printer - one two three four five six seven eight",
       "nine ten eleven twelve thirteen fourteen fifteen...", 16},
      // A word longer than a row starts a row of its own and is broken there.
      {"|echo " + longWord + " >&2; exit 1", "Printer -", longWord.substr(0, 50) + "...", 16},
  };
  for (const Case& c : cases) {
    Rig rig;
    common::ProgramState& state = rig.Start("", c.target);
    state.printer.Send("x");
    // EndJob rather than Flush, because the complaint is complete only once the spooler has ended.
    EXPECT_TRUE(RunsOutOfKeys([&] { state.printer.EndJob(); })) << c.target;
    // Padding to 54 columns also checks that nothing stands after the text.
    EXPECT_EQ(ScreenRow(*rig.pc, 13).substr(5, 54), c.row13 + std::string(54 - c.row13.size(), ' ')) << c.target;
    EXPECT_EQ(ScreenRow(*rig.pc, 14).substr(5, 54), c.row14 + std::string(54 - c.row14.size(), ' ')) << c.target;
    EXPECT_EQ(ScreenRow(*rig.pc, c.promptRow).substr(5, 24), "   Retry or Abort (r/a)?") << c.target;
  }
}

TEST(PrinterErrorBox, ASpoolerThatEndsAtOnceDoesNotEndTheProgram) {
  Rig rig;
  common::ProgramState& state = rig.Start("a\r", "|exit 3");
  // Too much for the pipe to absorb, so writing meets a closed pipe, where an unhandled SIGPIPE
  // would kill the process. The box must appear instead and take the "a".
  state.printer.Send(std::string(300000, 'x'));
  EXPECT_FALSE(state.printer.EndJob());
  EXPECT_FALSE(rig.KeysLeft());
}

}  // namespace
}  // namespace printing
