// Printing through a real CUPS scheduler with QUODLINE_PRINTER='|lp -o raw
// -d QUEUE': every part of a job between its pauses reaches the printer as a
// CUPS job of its own, and the bytes are those of the same run into a file.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/cups_jobs.h"
#include "support/cups_scheduler.h"
#include "support/test_support.h"
#include "support/tmux_session.h"

namespace {

using cups_test::JobCase;
using cups_test::kJobsTimeout;
using cups_test::kLabels;
using cups_test::kLetterhead;
using cups_test::kPausedEnvelopes;
using cups_test::PageSizes;
using cups_test::SpooledParts;
using cups_test::WriteData;
using testing_support::CupsScheduler;
using testing_support::DeviceListener;
using testing_support::RunHeadless;
using testing_support::RunResult;
using testing_support::TempDir;
using testing_support::WaitUntil;

// A scheduler with one raw queue whose device is the listener.
class CupsPrinting : public ::testing::Test {
 protected:
  static constexpr const char* kRawQueue = "epson";

  void SetUp() override {
    ASSERT_TRUE(rawDevice.Listening()) << "no port for the printer device";
    std::string reason;
    if (!scheduler.Start(reason)) GTEST_SKIP() << "no CUPS scheduler here: " << reason;
    ASSERT_TRUE(scheduler.AddQueue(kRawQueue, rawDevice.Uri(), reason)) << reason;
  }

  CupsScheduler scheduler;
  DeviceListener rawDevice;
};

TEST_F(CupsPrinting, EachPartBetweenPausesIsOneCupsJobWithTheBytesOfAFileRun) {
  const JobCase cases[] = {kLetterhead, kPausedEnvelopes, kLabels};
  for (const JobCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    WriteData(dir, c);
    const RunResult intoFile = RunHeadless(dir, {}, c.keys);
    ASSERT_EQ(intoFile.exitCode, 0) << intoFile.stderrText;
    ASSERT_FALSE(intoFile.printer.empty());
    std::filesystem::remove(dir.File("LPT1.PRN"));
    const std::vector<std::string> parts = SpooledParts(dir, c);
    EXPECT_EQ(parts.size(), c.parts);

    rawDevice.Clear();
    const int completedBefore = scheduler.CompletedJobs(kRawQueue);
    std::vector<std::string> env = scheduler.ClientEnvironment();
    env.push_back(std::string("QUODLINE_PRINTER=|lp -o raw -d ") + kRawQueue);
    const RunResult throughCups = RunHeadless(dir, {}, c.keys, env);
    ASSERT_EQ(throughCups.exitCode, 0) << throughCups.stderrText;
    EXPECT_FALSE(dir.Exists("LPT1.PRN"));
    const auto finished = [&] {
      return scheduler.UnfinishedJobs(kRawQueue) == 0 &&
             scheduler.CompletedJobs(kRawQueue) - completedBefore >= static_cast<int>(parts.size());
    };
    ASSERT_TRUE(WaitUntil(finished, kJobsTimeout)) << scheduler.Log();
    ASSERT_TRUE(rawDevice.WaitForJobs(parts.size(), kJobsTimeout)) << scheduler.Log();

    EXPECT_EQ(scheduler.CompletedJobs(kRawQueue) - completedBefore, static_cast<int>(parts.size()));
    const std::vector<std::string> received = rawDevice.Jobs();
    EXPECT_EQ(received, parts);
    std::string stream;
    for (const std::string& job : received) stream += job;
    EXPECT_TRUE(print_test::SameStream(stream, intoFile.printer));
  }
}

// An ordinary printer: quodprint turns each part into a PDF and lp hands it
// to a queue that takes PDF. Each part is a run of its own, so only the state
// file tells the second and third label parts the label form length that the
// first part set.
TEST_F(CupsPrinting, ThroughQuodprintToAPdfQueueTheLabelsKeepTheirFormAndShareSheets) {
  DeviceListener pdfDevice;
  ASSERT_TRUE(pdfDevice.Listening()) << "no port for the PDF printer's device";
  std::string reason;
  ASSERT_TRUE(scheduler.AddQueue("laser", pdfDevice.Uri(), reason)) << reason;
  const JobCase& labels = kLabels;
  struct Case {
    const char* what;
    const char* options;
    std::vector<std::string> pageSizes;  // of each part's PDF
  };
  // A label is 1.5 inches, 108 points; a letter sheet 612 x 792 points.
  const Case cases[] = {
      {"a page a form", "", {"612x108", "612x108", "612x108 612x108"}},
      {"forms laid on letter sheets", "--sheet letter", {"612x792", "612x792", "612x792"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    WriteData(dir, labels);
    pdfDevice.Clear();
    std::vector<std::string> env = scheduler.ClientEnvironment();
    env.push_back("QUODLINE_PRINTER=|" + std::string(QUODPRINT_BIN) + " --state '" + dir.File("printer.state") + "' " +
                  c.options + " | lp -d laser");
    const RunResult r = RunHeadless(dir, {}, labels.keys, env);
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    ASSERT_TRUE(pdfDevice.WaitForJobs(labels.parts, kJobsTimeout)) << scheduler.Log();
    const std::vector<std::string> received = pdfDevice.Jobs();
    ASSERT_EQ(received.size(), labels.parts);
    for (std::size_t i = 0; i < received.size(); ++i) {
      EXPECT_EQ(received[i].rfind("%PDF-", 0), 0u) << "part " << i;
      EXPECT_EQ(PageSizes(received[i]), c.pageSizes[i]) << "part " << i;
    }
  }
}

}  // namespace
