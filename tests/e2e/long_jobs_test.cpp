// A job's memory does not grow with its length: a long letter shown on the
// screen, sent to a raw CUPS queue and drawn as a PDF for a queue with a
// driver takes as much memory as a short one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/cups_jobs.h"
#include "support/cups_scheduler.h"
#include "support/test_support.h"

namespace {

using testing_support::CupsScheduler;
using testing_support::DeviceListener;
using testing_support::RunHeadless;
using testing_support::RunResult;
using testing_support::TempDir;

constexpr long kMiB = 1024;
// What a longer job may add to the peak: the sanitizer's own bookkeeping
// and the allocator's, no part of the job.
constexpr long kGrowthLimitKiB = 8 * kMiB;
// The whole program, where no sanitizer doubles its memory.
constexpr long kPeakLimitKiB = 50 * kMiB;

// A letter of about `bytes` bytes: numbered lines of words.
std::string LongLetter(std::size_t bytes) {
  std::string letter;
  for (int line = 0; letter.size() < bytes; ++line) {
    letter += "Line " + std::to_string(line) + " of a long letter, with words to fill the page across.\r\n";
  }
  return letter;
}

class LongJobs : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(rawDevice.Listening() && pdfDevice.Listening()) << "no port for a printer device";
    std::string reason;
    if (!scheduler.Start(reason)) GTEST_SKIP() << "no CUPS scheduler here: " << reason;
    ASSERT_TRUE(scheduler.AddQueue("epson", rawDevice.Uri(), reason)) << reason;
    ppd.Write("pdf.ppd", cups_test::kPdfPpd);
    ASSERT_TRUE(scheduler.AddQueue("laser", pdfDevice.Uri(), reason, {"-P", ppd.File("pdf.ppd")})) << reason;
  }

  // quodline L letter.txt on the printer chosen, the letter of that size:
  // how it ended, and its peak memory in KiB, measured from a small process
  // of its own (a child of the test would count the test's memory).
  std::pair<RunResult, long> PrintLetter(const std::string& printer, std::size_t bytes, const std::string& keys) const {
    TempDir dir;
    cups_test::WriteData(dir, cups_test::kLetterhead);
    dir.Write("letter.txt", LongLetter(bytes));
    std::filesystem::create_directories(dir.Path() / ".config/quodline");
    dir.Write(".config/quodline/settings", "quodline settings 1\nprinter=" + printer + "\n");
    std::filesystem::create_directories(dir.Path() / "devices");
    std::vector<std::string> env = scheduler.ClientEnvironment();
    env.push_back("QUODLINE_PRINTER=");
    env.push_back("QUODLINE_PRINTER_DEVICES=" + dir.File("devices"));
    // Memory the sanitizer holds back after it is freed is no memory the job keeps.
    env.push_back("ASAN_OPTIONS=detect_leaks=1:quarantine_size_mb=1:thread_local_quarantine_size_kb=64");
    RunResult r = RunHeadless(dir, {dir.File(".peak"), QUODLINE_BIN, "L", "letter.txt"}, keys, env, PEAK_MEMORY_BIN);
    EXPECT_FALSE(dir.Exists("LPT1.PRN"));
    return {r, std::atol(dir.Read(".peak").c_str())};
  }

  CupsScheduler scheduler;
  DeviceListener rawDevice;
  DeviceListener pdfDevice;
  TempDir ppd;
};

// Each printer a test of its own: the long runs take their time under the
// sanitizers.
struct LongJobCase {
  const char* printer;
  std::size_t longBytes;
  std::string keys;  // after the job
  bool raw;          // the queue gets the bytes, else a PDF or nothing
};

const LongJobCase kLongJobCases[] = {
    // The first page is shown, the second drawn, and Esc goes back.
    {"screen", 1u << 20, std::string("\0\x51\x1b", 3), false},
    {"cups epson", 6u << 20, "", true},
    {"cups-pdf laser", 1u << 20, "", false},
};

class LongJobsOn : public LongJobs, public ::testing::WithParamInterface<LongJobCase> {};

TEST_P(LongJobsOn, ALongLetterTakesNoMoreMemoryThanAShortOne) {
  const LongJobCase& c = GetParam();
  const auto [shortRun, shortPeak] = PrintLetter(c.printer, 64u << 10, c.keys);
  ASSERT_EQ(shortRun.exitCode, 0) << shortRun.stderrText;
  const auto [longRun, longPeak] = PrintLetter(c.printer, c.longBytes, c.keys);
  ASSERT_EQ(longRun.exitCode, 0) << longRun.stderrText;
  EXPECT_LT(longPeak - shortPeak, kGrowthLimitKiB) << "short letter " << shortPeak << " KiB, long one " << longPeak;
#if !defined(__SANITIZE_ADDRESS__)
  EXPECT_LT(longPeak, kPeakLimitKiB);
#endif
  if (std::string(c.printer) == "screen") return;
  DeviceListener& device = c.raw ? rawDevice : pdfDevice;
  ASSERT_TRUE(device.WaitForJobs(2, cups_test::kJobsTimeout)) << scheduler.Log();
  const std::string job = device.Jobs().back();
  const std::string letter = LongLetter(c.longBytes);
  const std::string lastLine = letter.substr(letter.rfind("Line "), 12);
  const bool whole = c.raw ? job.find(lastLine) != std::string::npos : job.rfind("%%EOF") != std::string::npos;
  EXPECT_TRUE(whole) << "the long letter arrives whole: " << job.size() << " bytes";
}

INSTANTIATE_TEST_SUITE_P(EveryPrinter, LongJobsOn, ::testing::ValuesIn(kLongJobCases),
                         [](const ::testing::TestParamInfo<LongJobCase>& run) {
                           std::string name = run.param.printer;
                           std::replace_if(
                               name.begin(), name.end(), [](char ch) { return !std::isalnum(ch); }, '_');
                           return name;
                         });

}  // namespace
