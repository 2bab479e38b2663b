// Printing on a CUPS queue chosen in the printer menu, through the CUPS
// library: the list of queues with their states, the raw queue that gets the
// printer bytes as a job a part, the queue with a driver that gets the
// virtual printer's pages as PDFs, and a stopped queue that is heard.
#include <cups/cups.h>
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "e2e/cups_jobs.h"
#include "platform/pc.h"
#include "printing/printer_stream.h"
#include "support/cups_scheduler.h"
#include "support/piped_run.h"
#include "support/test_support.h"
#include "support/tmux_session.h"

namespace {

using cups_test::JobCase;
using cups_test::kJobsTimeout;
using testing_support::CupsScheduler;
using testing_support::DeviceListener;
using testing_support::RunHeadless;
using testing_support::RunResult;
using testing_support::TempDir;
using testing_support::WaitUntil;

// An A4 sheet in points, as the PDF gives it.
constexpr const char* kA4 = "595.275591x841.889764";

// A scheduler with a raw queue, a queue with a driver that takes PDF and a
// stopped raw queue, each printing to a listener of its own.
class CupsQueues : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const DeviceListener* device : {&rawDevice, &pdfDevice, &stoppedDevice}) {
      ASSERT_TRUE(device->Listening()) << "no port for a printer device";
    }
    std::string reason;
    if (!scheduler.Start(reason)) GTEST_SKIP() << "no CUPS scheduler here: " << reason;
    ASSERT_TRUE(scheduler.AddQueue("epson", rawDevice.Uri(), reason, {"-D", "Dot matrix"})) << reason;
    ppd.Write("pdf.ppd", cups_test::kPdfPpd);
    ASSERT_TRUE(scheduler.AddQueue("laser", pdfDevice.Uri(), reason, {"-D", "Office laser", "-P", ppd.File("pdf.ppd")}))
        << reason;
    ASSERT_TRUE(scheduler.AddQueue("jammed", stoppedDevice.Uri(), reason)) << reason;
    const auto [code, output] = scheduler.RunClient({"cupsdisable", "-r", "out of paper", "jammed"});
    ASSERT_EQ(code, 0) << output;
  }

  // For the tests that print from this process: the CUPS library talks to
  // the test's scheduler (it reads CUPS_SERVER again after cupsSetServer).
  void UseSchedulerHere() const {
    for (const std::string& setting : scheduler.ClientEnvironment()) {
      const std::size_t equals = setting.find('=');
      setenv(setting.substr(0, equals).c_str(), setting.substr(equals + 1).c_str(), 1);
    }
    cupsSetServer(nullptr);
  }
  static void LeaveScheduler() {
    unsetenv("CUPS_SERVER");
    cupsSetServer(nullptr);
  }

  // The settings of a run that prints on the printer its settings file
  // names, no printer devices about.
  std::vector<std::string> ChosenPrinterRun(const TempDir& dir) const {
    std::filesystem::create_directories(dir.Path() / "devices");
    std::vector<std::string> env = scheduler.ClientEnvironment();
    env.push_back("QUODLINE_PRINTER=");
    env.push_back("QUODLINE_PRINTER_DEVICES=" + dir.File("devices"));
    return env;
  }

  static void Choose(const TempDir& dir, const std::string& setting) {
    std::filesystem::create_directories(dir.Path() / ".config/quodline");
    dir.Write(".config/quodline/settings", "quodline settings 1\nprinter=" + setting + "\n");
  }

  CupsScheduler scheduler;
  DeviceListener rawDevice;
  DeviceListener pdfDevice;
  DeviceListener stoppedDevice;
  TempDir ppd;
};

TEST_F(CupsQueues, TheListShowsEveryQueueWithItsStateAndTheNumberTypedIsKept) {
  TempDir dir;
  WriteData(dir, cups_test::kLetterhead);
  const std::vector<std::string> env = ChosenPrinterRun(dir);
  // A description beyond ASCII, cut inside a letter: each letter as its glyph.
  std::string reason;
  ASSERT_TRUE(scheduler.AddQueue("office", rawDevice.Uri(), reason,
                                 {"-D", "\xC3\x84" + std::string(44, 'a') + "\xC3\xBC" + "xyz"}))
      << reason;
  const RunResult list = RunHeadless(dir, {}, "5\r2\r9\r", env);
  EXPECT_EQ(list.exitCode, 3) << list.stderrText;
  const std::vector<std::string> rows = testing_support::DumpLines(list.screen);
  const auto shows = [&](const std::string& text) {
    for (const std::string& row : rows) {
      if (row.find(text) != std::string::npos) return true;
    }
    return false;
  };
  EXPECT_TRUE(shows(" *  1. LPT1.PRN file, in the current directory")) << list.screen;
  EXPECT_TRUE(shows("   2. CUPS epson (idle) - Dot matrix")) << list.screen;
  EXPECT_TRUE(shows("   3. CUPS jammed (stopped)")) << list.screen;
  EXPECT_TRUE(shows("   4. CUPS laser (idle) - Office laser")) << list.screen;
  EXPECT_TRUE(shows("   5. CUPS office (idle) - \xC3\x84" + std::string(44, 'a') + "\xC3\xBCx\xE2\x94\x82"))
      << list.screen;
  // Every entry whole within its row.
  EXPECT_TRUE(shows("   6. PDF via laser (idle) - Office laser, as a 9-pin prints ")) << list.screen;
  EXPECT_TRUE(shows("   7. The screen, page by page")) << list.screen;
  EXPECT_FALSE(shows("PDF via epson")) << "a raw queue has no driver to print a PDF";

  const RunResult chosen = RunHeadless(dir, {}, "5\r2\r9\r6\r", env);
  EXPECT_EQ(dir.Read(".config/quodline/settings"), "quodline settings 1\nprinter=cups-pdf laser\n");
  EXPECT_NE(chosen.screen.find("   9. Printer                                          -  PDF via laser"),
            std::string::npos)
      << chosen.screen;
}

// Long names and descriptions in 80 columns: the description is cut, the
// kind and the name never; what does not fit whole is left out.
TEST_F(CupsQueues, AnEntryTooLongForItsRowLosesItsDescriptionNeverItsKindOrName) {
  const std::string longName(52, 'L');
  const std::string description = "LaserJet 4250 in room 2.17, beside the coffee machine";
  std::string reason;
  for (const std::string& name : {std::string("Upstairs"), longName}) {
    ASSERT_TRUE(scheduler.AddQueue(name, pdfDevice.Uri(), reason, {"-D", description, "-P", ppd.File("pdf.ppd")}))
        << reason;
  }
  TempDir dir;
  WriteData(dir, cups_test::kLetterhead);
  const RunResult list = RunHeadless(dir, {}, "5\r2\r9\r", ChosenPrinterRun(dir));
  // The entry from its number's point to the list's right frame.
  const auto entry = [&](const std::string& start) {
    for (const std::string& row : testing_support::DumpLines(list.screen)) {
      const std::size_t at = row.find(". " + start);
      if (at == std::string::npos) continue;
      const std::size_t end = row.find("\xE2\x94\x82", at);
      std::string text = row.substr(at + 2, end == std::string::npos ? std::string::npos : end - at - 2);
      return text.substr(0, text.find_last_not_of(' ') + 1);
    }
    return "no entry " + start;
  };
  EXPECT_EQ(entry("CUPS Upstairs"), "CUPS Upstairs (idle) - LaserJet 4250 in room 2.17, beside the coffee")
      << list.screen;
  EXPECT_EQ(entry("PDF via Upstairs"), "PDF via Upstairs (idle) - LaserJet 4250 in room 2, as a 9-pin prints")
      << list.screen;
  EXPECT_EQ(entry("CUPS " + longName), "CUPS " + longName + " (idle)") << list.screen;
  EXPECT_EQ(entry("PDF via " + longName), "PDF via " + longName + " (idle)") << list.screen;
}

// A queue's name beyond ASCII: chosen from the list, kept as its bytes, and
// printed on by the next run without a word.
TEST_F(CupsQueues, AQueueNamedBeyondAsciiIsChosenAndUsedInTheNextRun) {
  const std::string name = "qu\xC3\xBCml";
  std::string reason;
  ASSERT_TRUE(scheduler.AddQueue(name, rawDevice.Uri(), reason)) << reason;
  TempDir dir;
  WriteData(dir, cups_test::kLetterhead);
  const std::vector<std::string> env = ChosenPrinterRun(dir);
  const RunResult list = RunHeadless(dir, {}, "5\r2\r9\r", env);
  std::string number;
  for (const std::string& row : testing_support::DumpLines(list.screen)) {
    const std::size_t at = row.find(". CUPS " + name + " (idle)");
    if (at == std::string::npos) continue;
    const std::size_t from = row.find_last_of(' ', at);
    number = row.substr(from + 1, at - from - 1);
  }
  ASSERT_FALSE(number.empty()) << list.screen;
  RunHeadless(dir, {}, "5\r2\r9\r" + number + "\r\r", env);
  ASSERT_EQ(dir.Read(".config/quodline/settings"), "quodline settings 1\nprinter=cups " + name + "\n");

  rawDevice.Clear();
  const RunResult r = RunHeadless(dir, {}, cups_test::kLetterhead.keys, env);
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  EXPECT_EQ(r.stderrText, "");
  EXPECT_FALSE(dir.Exists("LPT1.PRN"));
  ASSERT_TRUE(rawDevice.WaitForJobs(1, kJobsTimeout)) << scheduler.Log();
  EXPECT_NE(rawDevice.Jobs()[0].find("Jane Sample"), std::string::npos);
}

TEST_F(CupsQueues, TheRawQueueGetsAJobAPartWithTheBytesOfARunIntoAFile) {
  for (const JobCase& c : {cups_test::kLetterhead, cups_test::kPausedEnvelopes, cups_test::kLabels}) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    WriteData(dir, c);
    const RunResult intoFile = RunHeadless(dir, {}, c.keys);
    ASSERT_EQ(intoFile.exitCode, 0) << intoFile.stderrText;
    const std::vector<std::string> parts = cups_test::SpooledParts(dir, c);
    ASSERT_EQ(parts.size(), c.parts);

    rawDevice.Clear();
    const int completedBefore = scheduler.CompletedJobs("epson");
    Choose(dir, "cups epson");
    std::filesystem::remove(dir.File("LPT1.PRN"));
    const RunResult r = RunHeadless(dir, {}, c.keys, ChosenPrinterRun(dir));
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    EXPECT_FALSE(dir.Exists("LPT1.PRN"));
    ASSERT_TRUE(rawDevice.WaitForJobs(parts.size(), kJobsTimeout)) << scheduler.Log();
    ASSERT_TRUE(WaitUntil([&] { return scheduler.UnfinishedJobs("epson") == 0; }, kJobsTimeout));
    EXPECT_EQ(scheduler.CompletedJobs("epson") - completedBefore, static_cast<int>(parts.size()));
    EXPECT_EQ(rawDevice.Jobs(), parts);
    std::string stream;
    for (const std::string& job : rawDevice.Jobs()) stream += job;
    EXPECT_TRUE(print_test::SameStream(stream, intoFile.printer));
  }
}

// Each part is drawn by the virtual printer, which keeps its memory in the
// state directory: the second and third label parts know the label form
// that the first set, and every form is laid on the queue's A4 sheets.
TEST_F(CupsQueues, TheQueueWithADriverGetsThePagesAsPdfsOnItsOwnSheets) {
  struct Case {
    JobCase job;
    std::vector<std::string> pageSizes;  // of each PDF
    const char* formLength;              // the printer's memory after the job
  };
  const Case cases[] = {
      {cups_test::kLetterhead, {kA4}, "form-length=4752\n"},
      // The form length alone prints no page, so it is no job.
      {cups_test::kPausedEnvelopes, {kA4, kA4}, "form-length=1782\n"},
      {cups_test::kLabels, {kA4, kA4, kA4}, "form-length=648\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.job.what);
    TempDir dir;
    WriteData(dir, c.job);
    Choose(dir, "cups-pdf laser");
    pdfDevice.Clear();
    const RunResult r = RunHeadless(dir, {}, c.job.keys, ChosenPrinterRun(dir));
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    ASSERT_TRUE(pdfDevice.WaitForJobs(c.pageSizes.size(), kJobsTimeout)) << scheduler.Log();
    const std::vector<std::string> received = pdfDevice.Jobs();
    ASSERT_EQ(received.size(), c.pageSizes.size());
    for (std::size_t i = 0; i < received.size(); ++i) {
      EXPECT_EQ(received[i].rfind("%PDF-", 0), 0u) << "part " << i;
      EXPECT_EQ(cups_test::PageSizes(received[i]), c.pageSizes[i]) << "part " << i;
    }
    EXPECT_NE(dir.Read(".state/quodline/printer-laser.state").find(c.formLength), std::string::npos);
  }
}

// After a job to a queue the main menu's line under the prompt names the
// queue, and while the menu waits for its entry it follows the jobs until
// CUPS has completed them; the keys end there.
TEST_F(CupsQueues, TheMenuSaysWhichQueueTheFormsWentTo) {
  struct Case {
    const char* setting;
    std::string keys;
    const char* line;
  };
  const Case cases[] = {
      {"cups epson", "2\r", "1 letterhead sent to CUPS queue epson; 1 of 1 completed"},
      {"cups-pdf laser", "4\rn\rY\r", "2 labels sent as PDF to CUPS queue laser; 2 of 2 completed"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    WriteData(dir, cups_test::kLabels);
    Choose(dir, c.setting);
    const RunResult r = RunHeadless(dir, {}, c.keys, ChosenPrinterRun(dir));
    EXPECT_EQ(r.exitCode, 3) << c.setting << r.stderrText;
    const std::vector<std::string> lines = testing_support::DumpLines(r.screen);
    ASSERT_EQ(lines.size(), 25u) << c.setting;
    EXPECT_EQ(lines[11], "\u2502" + std::string(c.line) + std::string(78 - std::string(c.line).size(), ' ') + "\u2502")
        << c.setting;
  }
}

TEST_F(CupsQueues, AStoppedQueueIsARefusalWithItsReasonAndAbortLeavesNoJob) {
  TempDir dir;
  WriteData(dir, cups_test::kLetterhead);
  Choose(dir, "cups jammed");
  const std::vector<std::string> env = ChosenPrinterRun(dir);
  struct Case {
    const char* what;
    const char* keys;
  };
  // Out of keys at the box: the screen shows it; a retry reads the state
  // again and finds the queue still stopped.
  for (const Case& c : {Case{"the box", "2\r"}, Case{"retried", "2\rr\r"}}) {
    SCOPED_TRACE(c.what);
    const RunResult r = RunHeadless(dir, {}, c.keys, env);
    EXPECT_EQ(r.exitCode, 3) << r.stderrText;
    EXPECT_NE(r.screen.find("Printer ERROR"), std::string::npos) << r.screen;
    EXPECT_NE(r.screen.find("Printer - CUPS queue jammed is stopped: out of"), std::string::npos) << r.screen;
    EXPECT_NE(r.screen.find("paper"), std::string::npos) << r.screen;
  }
  Choose(dir, "cups ghost");
  const RunResult missing = RunHeadless(dir, {}, "2\r", env);
  EXPECT_NE(missing.screen.find("Printer - CUPS queue ghost cannot be reached: there"), std::string::npos)
      << missing.screen;
  Choose(dir, "cups jammed");
  const RunResult aborted = RunHeadless(dir, {}, "2\ra\r0\r", env);
  EXPECT_EQ(aborted.exitCode, 0) << aborted.stderrText;
  EXPECT_EQ(scheduler.UnfinishedJobs("jammed"), 0);
  EXPECT_EQ(scheduler.CompletedJobs("jammed"), 0);
  EXPECT_TRUE(stoppedDevice.Jobs().empty());
}

// The refusal handler stands for the box: the first time it is asked, the
// queue is enabled meanwhile and the user retries.
TEST_F(CupsQueues, ARetryAfterTheQueueIsEnabledPrintsTheJob) {
  UseSchedulerHere();
  TempDir dir;
  auto pc = testing_support::HeadlessPC(dir, "");
  pc->printer->Choose({platform::PrinterKind::kCupsRaw, "jammed"});
  printing::PrinterStream stream(*pc->printer, *pc->clock, *pc->display);
  std::vector<std::string> reasons;
  stream.SetRefusalHandler([&](const std::string& reason) {
    reasons.push_back(reason);
    const auto [code, output] = scheduler.RunClient({"cupsenable", "jammed"});
    EXPECT_EQ(code, 0) << output;
    return true;
  });
  stream.Send("printed after all");
  EXPECT_TRUE(stream.EndJob());
  ASSERT_EQ(reasons.size(), 1u);
  EXPECT_EQ(reasons[0], "CUPS queue jammed is stopped: out of paper");
  ASSERT_TRUE(stoppedDevice.WaitForJobs(1, kJobsTimeout)) << scheduler.Log();
  EXPECT_NE(stoppedDevice.Jobs()[0].find("printed after all"), std::string::npos);
  LeaveScheduler();
}

// Abort while a part is being sent: the queue stops once CUPS has the job
// and before the document is whole (a document of many pieces, the queue
// stopped by another thread as soon as the job is there); Abort cancels that
// job, so nothing of it is printed and none is left in the queue.
TEST_F(CupsQueues, AnAbortWhileAPartIsSentCancelsTheJobCupsAlreadyHas) {
  UseSchedulerHere();
  TempDir dir;
  auto pc = testing_support::HeadlessPC(dir, "");
  pc->printer->Choose({platform::PrinterKind::kCupsRaw, "epson"});
  bool stoppedMidway = false;
  std::size_t abortedSize = 0;
  // The time the document takes depends on the machine: a larger one until
  // the queue is stopped while it is sent.
  for (std::size_t size = std::size_t{16} << 20; !stoppedMidway && size <= (std::size_t{256} << 20); size *= 4) {
    std::thread stopper([&] {
      WaitUntil([&] { return scheduler.UnfinishedJobs("epson") > 0; }, kJobsTimeout);
      const auto [code, output] = scheduler.RunClient({"cupsdisable", "-r", "door open", "epson"});
      EXPECT_EQ(code, 0) << output;
    });
    printing::PrinterStream stream(*pc->printer, *pc->clock, *pc->display);
    std::vector<std::string> reasons;
    stream.SetRefusalHandler([&](const std::string& reason) {
      reasons.push_back(reason);
      return false;
    });
    const int completedBefore = scheduler.CompletedJobs("epson");
    stream.Send(std::string(size, 'x'));
    const bool printed = stream.EndJob();
    stopper.join();
    const int unfinished = scheduler.UnfinishedJobs("epson");
    const int completed = scheduler.CompletedJobs("epson") - completedBefore;
    if (printed) {
      // The whole document was there before the queue stopped: try again.
      ASSERT_TRUE(reasons.empty());
      ASSERT_EQ(scheduler.RunClient({"cancel", "-a", "epson"}).first, 0);
      ASSERT_EQ(scheduler.RunClient({"cupsenable", "epson"}).first, 0);
      continue;
    }
    stoppedMidway = true;
    abortedSize = size;
    ASSERT_EQ(reasons.size(), 1u);
    EXPECT_EQ(reasons[0], "CUPS queue epson is stopped: door open");
    EXPECT_EQ(unfinished, 0) << scheduler.Log();
    EXPECT_EQ(completed, 1) << "the job CUPS had, cancelled";
  }
  EXPECT_TRUE(stoppedMidway) << "every document was whole before the queue stopped";
  EXPECT_EQ(scheduler.RunClient({"cupsenable", "epson"}).first, 0);
  std::this_thread::sleep_for(std::chrono::seconds(2));
  for (const std::string& job : rawDevice.Jobs()) EXPECT_NE(job.size(), abortedSize) << "the cancelled job printed";
  LeaveScheduler();
}

// The queue stops while a long letter is sent: the job CUPS has of it is
// cancelled at the refusal, so that neither leaving the program at the box
// nor a hang-up there leaves a half-sent job in the scheduler.
TEST_F(CupsQueues, AJobRefusedHalfSentIsLeftInTheSchedulerNeitherByAQuitNorByAHangUp) {
  struct Case {
    const char* what;
    int sig;  // 0: the keys end at the box
  };
  for (const Case& c : {Case{"keys end", 0}, Case{"hang-up", SIGHUP}}) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    WriteData(dir, cups_test::kLetterhead);
    std::string letter;
    for (int line = 0; letter.size() < (std::size_t{24} << 20); ++line) {
      letter += "Line " + std::to_string(line) + " of a letter long enough to go in many pieces.\r\n";
    }
    dir.Write("letter.txt", letter);
    Choose(dir, "cups epson");
    std::filesystem::create_directories(dir.Path() / "devices");
    testing_support::PipedStart start{
        QUODLINE_BIN, {"L", "letter.txt"}, dir.Path().string(), dir.File(".stderr"), {}, {}};
    for (const std::string& setting : ChosenPrinterRun(dir)) {
      const std::size_t equals = setting.find('=');
      start.env.emplace_back(setting.substr(0, equals), setting.substr(equals + 1));
    }
    start.env.emplace_back("XDG_CONFIG_HOME", dir.File(".config"));
    start.env.emplace_back("XDG_STATE_HOME", dir.File(".state"));
    bool stopped = false;
    std::thread stopper([&] {
      stopped = WaitUntil([&] { return scheduler.UnfinishedJobs("epson") > 0; }, kJobsTimeout) &&
                scheduler.RunClient({"cupsdisable", "-r", "door open", "epson"}).first == 0;
    });
    testing_support::PipedRun run(start);
    stopper.join();
    ASSERT_TRUE(stopped) << scheduler.Log();
    // The next piece finds the queue stopped, and the box waits for its key.
    std::this_thread::sleep_for(std::chrono::seconds(3));
    const int code = c.sig == 0 ? run.Finish() : run.Signal(c.sig);
    EXPECT_EQ(code, c.sig == 0 ? 3 : 128 + c.sig) << dir.Read(".stderr");
    EXPECT_TRUE(WaitUntil([&] { return scheduler.UnfinishedJobs("epson") == 0; }, std::chrono::seconds(10)))
        << scheduler.RunClient({"lpstat", "-o", "epson"}).second;
    EXPECT_EQ(scheduler.RunClient({"cupsenable", "epson"}).first, 0);
    EXPECT_EQ(scheduler.RunClient({"cancel", "-a", "epson"}).first, 0);
  }
}

}  // namespace
