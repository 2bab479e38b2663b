// Printing through a real CUPS scheduler with QUODLINE_PRINTER='|lp -o raw
// -d QUEUE': every part of a job between its pauses reaches the printer as a
// CUPS job of its own, and the bytes are those of the same run into a file.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "printing/print_rig.h"
#include "support/cups_scheduler.h"
#include "support/test_support.h"
#include "support/tmux_session.h"

namespace {

using print_test::ControlFileBytes;
using print_test::Lines;
using testing_support::CupsScheduler;
using testing_support::DeviceListener;
using testing_support::RunHeadless;
using testing_support::RunResult;
using testing_support::TempDir;
using testing_support::WaitUntil;

constexpr auto kJobsTimeout = std::chrono::seconds(60);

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

struct JobCase {
  const char* what;
  std::function<void(common::ControlRecord&)> settings;
  std::string keys;   // from the main menu to its end
  std::size_t parts;  // the job's parts between its pauses
};

// The data of the example jobs, with two addresses in the merge file.
void WriteData(const TempDir& dir, const JobCase& c) {
  dir.Write("Quodline.def", ControlFileBytes(c.settings));
  dir.Write("QUODLINE.PTN", print_test::SteppedLogo(2));
  dir.Write("QUODLINE.ADR", Lines({"Jane Sample", "12 Printers Row"}));
  dir.Write("QUODLINE.ENV", Lines({"Jane Sample", "12 Printers Row"}));
  dir.Write("QUODLINE.LBL", Lines({"FRAGILE"}));
  dir.Write("QUODLINE.MRG", Lines({"Ann Example", "1 Road", "Bob Example", "2 Lane"}));
}

// Each print job of the run as the spooler command got it: a command that
// keeps its input as the next numbered file.
std::vector<std::string> SpooledParts(const TempDir& dir, const JobCase& c) {
  std::filesystem::create_directories(dir.Path() / "parts");
  const std::string parts = "'" + dir.File("parts") + "'";
  const RunResult r =
      RunHeadless(dir, {}, c.keys, {"QUODLINE_PRINTER=|cat >" + parts + "/$(ls " + parts + " | wc -l)"});
  EXPECT_EQ(r.exitCode, 0) << c.what << ": " << r.stderrText;
  std::vector<std::string> jobs;
  for (int n = 0; dir.Exists("parts/" + std::to_string(n)); ++n) jobs.push_back(dir.Read("parts/" + std::to_string(n)));
  return jobs;
}

TEST_F(CupsPrinting, EachPartBetweenPausesIsOneCupsJobWithTheBytesOfAFileRun) {
  const JobCase cases[] = {
      {"letterhead", [](common::ControlRecord&) {}, "2\r0\r", 1},
      // The form length goes ahead of the first pause as a job of its own.
      {"envelopes from the merge file, a pause before each",
       [](common::ControlRecord& r) {
         r.MailSource = 1;
         r.MailLines = 2;
         r.PauseEach = true;
         r.EnvelopeSize = 4.125;
       },
       "3\r\r\r0\r", 3},
      {"labels after two lineup labels",
       [](common::ControlRecord& r) {
         r.LineupLabels = 1;
         r.LabelCount = 2;
         r.LabelSize = 1.5;
       },
       "4\rn\rY\r0\r", 3},
  };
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

// The page sizes of a PDF in points, width x height, in page order.
std::vector<std::string> PageSizes(const std::string& pdf) {
  static const std::regex mediaBox(R"(/MediaBox \[ *0 +0 +([0-9.]+) +([0-9.]+) *\])");
  std::vector<std::string> sizes;
  for (auto m = std::sregex_iterator(pdf.begin(), pdf.end(), mediaBox); m != std::sregex_iterator(); ++m) {
    sizes.push_back((*m)[1].str() + "x" + (*m)[2].str());
  }
  return sizes;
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
  const JobCase labels = {"labels after a lineup label",
                          [](common::ControlRecord& r) {
                            r.LineupLabels = 1;
                            r.LabelCount = 2;
                            r.LabelSize = 1.5;
                          },
                          "4\rn\rY\r0\r", 3};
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
      std::string sizes;
      for (const std::string& size : PageSizes(received[i])) sizes += (sizes.empty() ? "" : " ") + size;
      EXPECT_EQ(sizes, c.pageSizes[i]) << "part " << i;
    }
  }
}

}  // namespace
