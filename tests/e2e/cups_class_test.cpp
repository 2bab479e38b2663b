// A run spread over a CUPS class: the run cut into jobs of so many forms,
// each whole on its own and named for its range, so that the class gives
// them to its members side by side; the printer list that shows a class and
// asks for the forms per job.
#include <cups/cups.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "e2e/cups_jobs.h"
#include "platform/pc.h"
#include "printermodel/stream_encoder.h"
#include "printing/printer_stream.h"
#include "support/cups_scheduler.h"
#include "support/mailing_list.h"
#include "support/test_support.h"
#include "support/tmux_session.h"

namespace {

using cups_test::kJobsTimeout;
using print_test::Lines;
using print_test::SameStream;
using testing_support::AddressesIn;
using testing_support::CupsScheduler;
using testing_support::DeviceListener;
using testing_support::MailingList;
using testing_support::RunHeadless;
using testing_support::RunResult;
using testing_support::TempDir;
using testing_support::WaitUntil;

using Edit = std::function<void(common::ControlRecord&)>;

void MergeLabels(common::ControlRecord& r) {
  testing_support::MergeFileLabels(r);
  r.LabelSize = 1.5;
}

struct CupsJobSeen {
  int id;
  std::string title;
};

// The scheduler's jobs of a queue or class, by id, as this process sees
// them through the CUPS library.
std::vector<CupsJobSeen> JobsOf(const std::string& dest) {
  cups_job_t* jobs = nullptr;
  const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, dest.c_str(), 0, CUPS_WHICHJOBS_ALL);
  std::vector<CupsJobSeen> seen;
  for (int i = 0; i < count; ++i) seen.push_back({jobs[i].id, jobs[i].title != nullptr ? jobs[i].title : ""});
  cupsFreeJobs(count, jobs);
  std::sort(seen.begin(), seen.end(), [](const CupsJobSeen& a, const CupsJobSeen& b) { return a.id < b.id; });
  return seen;
}

// A scheduler with a class "pool" of three raw queues, each printing to a
// listener of its own, and a raw queue "single" on a fourth.
class CupsClass : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const DeviceListener* device : {&members[0], &members[1], &members[2], &single}) {
      ASSERT_TRUE(device->Listening()) << "no port for a printer device";
    }
    std::string reason;
    if (!scheduler.Start(reason)) GTEST_SKIP() << "no CUPS scheduler here: " << reason;
    for (int i = 0; i < 3; ++i) {
      const std::string name = "m" + std::to_string(i + 1);
      ASSERT_TRUE(scheduler.AddQueue(name, members[i].Uri(), reason)) << reason;
      const auto [code, output] = scheduler.RunClient({"lpadmin", "-p", name, "-c", "pool"});
      ASSERT_EQ(code, 0) << output;
    }
    for (const char* client : {"cupsenable", "cupsaccept"}) {
      const auto [code, output] = scheduler.RunClient({client, "pool"});
      ASSERT_EQ(code, 0) << output;
    }
    ASSERT_TRUE(scheduler.AddQueue("single", single.Uri(), reason)) << reason;
    for (const std::string& setting : scheduler.ClientEnvironment()) {
      const std::size_t equals = setting.find('=');
      setenv(setting.substr(0, equals).c_str(), setting.substr(equals + 1).c_str(), 1);
    }
    cupsSetServer(nullptr);
  }
  void TearDown() override {
    unsetenv("CUPS_SERVER");
    cupsSetServer(nullptr);
  }

  std::vector<std::string> Env(const TempDir& dir) const {
    std::filesystem::create_directories(dir.Path() / "devices");
    std::vector<std::string> env = scheduler.ClientEnvironment();
    env.push_back("QUODLINE_PRINTER=");
    env.push_back("QUODLINE_PRINTER_DEVICES=" + dir.File("devices"));
    return env;
  }

  std::vector<std::string> MemberJobs() const {
    std::vector<std::string> jobs;
    for (const DeviceListener& member : members) {
      for (const std::string& job : member.Jobs()) jobs.push_back(job);
    }
    return jobs;
  }

  CupsScheduler scheduler;
  DeviceListener members[3];
  DeviceListener single;
};

// 10,000 mailing labels at 500 forms a job: 20 jobs over the three members,
// every address once, each job beginning as the run begins (the table
// selection and the form length) and ending with its last label's form
// feed, and in job order the labels of the whole run in its order.
TEST_F(CupsClass, TenThousandLabelsArriveAsTwentyWholeJobsOverTheClass) {
  constexpr int kLabels = 10'000;
  constexpr int kFormsPerJob = 500;
  constexpr int kJobs = kLabels / kFormsPerJob;
  TempDir dir;
  dir.Write("Quodline.def", print_test::ControlFileBytes(MergeLabels));
  dir.Write("QUODLINE.PTN", print_test::SteppedLogo(2));
  dir.Write("QUODLINE.MRG", MailingList(kLabels));
  const RunResult whole = RunHeadless(dir, {"--labels"}, "");
  ASSERT_EQ(whole.exitCode, 0) << whole.stderrText;
  const std::size_t firstLabel = whole.printer.find("\x1b\x31");
  ASSERT_NE(firstLabel, std::string::npos);
  const std::string begins = whole.printer.substr(0, firstLabel);
  ASSERT_NE(begins.find("\x1b\x30\x1b\x43\x0c"), std::string::npos) << "the form length of 1.5 inches";

  const RunResult r = RunHeadless(
      dir, {"--labels", "--printer", "cups:pool", "--forms-per-job", std::to_string(kFormsPerJob)}, "", Env(dir));
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  EXPECT_EQ(testing_support::DumpLines(r.stderrText).back(), "10000 labels sent to CUPS queue pool");
  ASSERT_TRUE(WaitUntil([&] { return MemberJobs().size() >= kJobs; }, kJobsTimeout)) << scheduler.Log();
  const std::vector<std::string> received = MemberJobs();
  ASSERT_EQ(received.size(), static_cast<std::size_t>(kJobs));

  // Each job by the first address it holds.
  std::map<int, std::string> byFirst;
  std::multiset<int> everyAddress;
  for (const std::string& job : received) {
    const std::vector<int> addresses = AddressesIn(job);
    ASSERT_EQ(addresses.size(), static_cast<std::size_t>(kFormsPerJob));
    EXPECT_TRUE(SameStream(job.substr(0, begins.size()), begins));
    EXPECT_EQ(job.back(), '\x0c');
    byFirst[addresses.front()] = job;
    everyAddress.insert(addresses.begin(), addresses.end());
  }
  ASSERT_EQ(everyAddress.size(), static_cast<std::size_t>(kLabels));
  for (int n = 1; n <= kLabels; ++n) ASSERT_EQ(everyAddress.count(n), 1u) << n;

  // In the order CUPS numbered them, each named for its range.
  const std::vector<CupsJobSeen> jobs = JobsOf("pool");
  ASSERT_EQ(jobs.size(), static_cast<std::size_t>(kJobs));
  std::string inJobOrder = begins;
  for (int k = 0; k < kJobs; ++k) {
    const int first = k * kFormsPerJob + 1;
    EXPECT_EQ(jobs[static_cast<std::size_t>(k)].title, "quodline labels " + std::to_string(first) + "-" +
                                                           std::to_string(first + kFormsPerJob - 1) + " of 10000");
    ASSERT_EQ(byFirst.count(first), 1u) << first;
    inJobOrder += byFirst[first].substr(begins.size());
  }
  EXPECT_TRUE(SameStream(inJobOrder, whole.printer));
}

// Each job of a cut run sends what a run of its range alone sends to a
// file; lineup labels only before form 1. Every kind of job, the end of
// an envelope run (its mailing style off and form feed) included.
TEST_F(CupsClass, EachJobOfACutRunIsWhatARunOfItsRangeSends) {
  struct Case {
    const char* option;
    Edit edit;
    const char* noun;
    // The lineup labels pause the run: a job of their own before form 1.
    bool lineup;
  };
  const Case cases[] = {
      {"--labels",
       [](common::ControlRecord& r) {
         MergeLabels(r);
         r.LineupLabels = 1;
       },
       "labels", true},
      {"--envelopes",
       [](common::ControlRecord& r) {
         r.MailSource = 1;
         r.MailLines = 2;
         r.PauseEach = false;
         r.EnvelopeCount = 1;
         r.EnvelopeSize = 4.125;
         r.MailStyle = 4;
       },
       "envelopes", false},
      {"--letterheads", [](common::ControlRecord& r) { r.LetterheadCount = 5; }, "letterheads", false},
  };
  struct Range {
    int from, to;
  };
  const Range ranges[] = {{1, 2}, {3, 4}, {5, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    TempDir dir;
    dir.Write("QUODLINE.PTN", print_test::SteppedLogo(2));
    dir.Write("QUODLINE.ADR", Lines({"Jane Sample", "12 Printers Row"}));
    dir.Write("QUODLINE.ENV", Lines({"Jane Sample", "12 Printers Row"}));
    dir.Write("QUODLINE.MRG", MailingList(5));
    const auto alone = [&](int from, int to, bool lineup) {
      dir.Write("Quodline.def", print_test::ControlFileBytes([&](common::ControlRecord& r) {
                  c.edit(r);
                  if (!lineup) r.LineupLabels = 0;
                }));
      std::filesystem::remove(dir.File("LPT1.PRN"));
      const RunResult run =
          RunHeadless(dir, {c.option, "--from", std::to_string(from), "--to", std::to_string(to)}, "");
      EXPECT_EQ(run.exitCode, 0) << run.stderrText;
      return run.printer;
    };
    std::vector<std::string> expected;
    if (c.lineup) {
      const std::string withLineup = alone(1, 2, true);
      const std::string lineupEnd = "Vellumate Program\r\n\x0c";
      expected.push_back(withLineup.substr(0, withLineup.find(lineupEnd) + lineupEnd.size()));
    }
    // Every job begins with the form length, none with the lineup.
    for (const Range& range : ranges) expected.push_back(alone(range.from, range.to, false));
    dir.Write("Quodline.def", print_test::ControlFileBytes(c.edit));
    single.Clear();
    const std::size_t before = JobsOf("single").size();
    const RunResult r = RunHeadless(dir, {c.option, "--printer", "cups:single", "--forms-per-job", "2"}, "", Env(dir));
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    ASSERT_TRUE(single.WaitForJobs(expected.size(), kJobsTimeout)) << scheduler.Log();
    const std::vector<std::string> jobs = single.Jobs();
    ASSERT_EQ(jobs.size(), expected.size());
    const std::vector<CupsJobSeen> seen = JobsOf("single");
    ASSERT_EQ(seen.size(), before + expected.size());
    const std::size_t firstRange = c.lineup ? 1 : 0;
    for (std::size_t k = 0; k < jobs.size(); ++k) {
      EXPECT_TRUE(SameStream(jobs[k], expected[k])) << "job " << k + 1;
      // The lineup's job is named for the forms that follow it.
      const Range& range = ranges[k < firstRange ? 0 : k - firstRange];
      EXPECT_EQ(seen[before + k].title, std::string("quodline ") + c.noun + " " + std::to_string(range.from) + "-" +
                                            std::to_string(range.to) + " of 5");
    }
  }
}

// What the stream hands the watcher of the jobs: each CUPS job's id, its
// queue and its forms, in order; a pause that comes when a job has its
// forms ends that job, and a pause within a job ends a part as ever, the
// part after it whole on its own too.
TEST_F(CupsClass, TheHandedJobsNameEachJobsIdQueueAndForms) {
  TempDir dir;
  auto pc = testing_support::HeadlessPC(dir, "");
  pc->printer->Choose({platform::PrinterKind::kCupsRaw, "single"});
  printing::PrinterStream stream(*pc->printer, *pc->clock, *pc->display);
  stream.ResetCounts();
  stream.CutJobs({3, "labels", 1, 7, 7});
  stream.SetClosing("<end>");
  stream.SendOpening("<open>");
  for (int form = 1; form <= 7; ++form) {
    stream.FormBegins();
    stream.Send("<form " + std::to_string(form) + ">");
    stream.FormEnded(form);
    // After form 3 the job has its forms; after form 5 a job is half done.
    if (form == 3 || form == 5) {
      ASSERT_TRUE(stream.BeforePause());
    }
    stream.Send("<gap>");
  }
  ASSERT_TRUE(stream.EndJob());
  const std::string table = printer::TableSelection({});
  const std::vector<std::string> expected = {
      table + "<open><form 1><gap><form 2><gap><form 3><end>",
      table + "<open><gap><form 4><gap><form 5>",
      table + "<open><gap><form 6><end>",
      table + "<open><gap><form 7><gap>",
  };
  ASSERT_TRUE(single.WaitForJobs(expected.size(), kJobsTimeout)) << scheduler.Log();
  EXPECT_EQ(single.Jobs(), expected);
  const std::vector<CupsJobSeen> seen = JobsOf("single");
  ASSERT_EQ(seen.size(), expected.size());
  const std::vector<printing::HandedJob>& handed = stream.HandedJobs();
  ASSERT_EQ(handed.size(), expected.size());
  const int forms[][2] = {{1, 3}, {4, 5}, {6, 6}, {7, 7}};
  const char* const titles[] = {"quodline labels 1-3 of 7", "quodline labels 4-6 of 7", "quodline labels 6-6 of 7",
                                "quodline labels 7-7 of 7"};
  for (std::size_t k = 0; k < handed.size(); ++k) {
    EXPECT_EQ(handed[k].id, seen[k].id) << k;
    EXPECT_EQ(handed[k].queue, "single") << k;
    EXPECT_EQ(handed[k].name, titles[k]) << k;
    EXPECT_EQ(handed[k].firstForm, forms[k][0]) << k;
    EXPECT_EQ(handed[k].lastForm, forms[k][1]) << k;
    EXPECT_EQ(seen[k].title, titles[k]) << k;
  }
}

// The forms per job the settings file keeps cut a run of the menu too.
TEST_F(CupsClass, TheSettingsFilesFormsPerJobCutTheMenusRun) {
  TempDir dir;
  dir.Write("Quodline.def", print_test::ControlFileBytes(MergeLabels));
  dir.Write("QUODLINE.PTN", print_test::SteppedLogo(2));
  dir.Write("QUODLINE.MRG", MailingList(5));
  std::filesystem::create_directories(dir.Path() / ".config/quodline");
  dir.Write(".config/quodline/settings", "quodline settings 1\nprinter=cups single\nforms-per-job=2\n");
  single.Clear();
  const RunResult r = RunHeadless(dir, {}, "4\r0\r", Env(dir));
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  ASSERT_TRUE(single.WaitForJobs(3, kJobsTimeout)) << scheduler.Log();
  const std::vector<std::string> jobs = single.Jobs();
  ASSERT_EQ(jobs.size(), 3u);
  const std::vector<int> forms[] = {{1, 2}, {3, 4}, {5}};
  for (std::size_t k = 0; k < jobs.size(); ++k) EXPECT_EQ(AddressesIn(jobs[k]), forms[k]) << k;
}

// The printer list shows the class as a class with its members' states;
// choosing it asks for the forms per job, which the settings file keeps,
// and Enter alone keeps the count.
TEST_F(CupsClass, ThePrinterListShowsTheClassAndAsksForTheFormsPerJob) {
  const auto [code, output] = scheduler.RunClient({"cupsdisable", "-r", "out of paper", "m2"});
  ASSERT_EQ(code, 0) << output;
  TempDir dir;
  WriteData(dir, cups_test::kLetterhead);
  std::filesystem::create_directories(dir.Path() / ".config/quodline");
  dir.Write(".config/quodline/settings", "quodline settings 1\nprinter=file\nlater=kept\n");
  const RunResult list = RunHeadless(dir, {}, "5\r2\r9\r", Env(dir));
  std::string number;
  for (const std::string& row : testing_support::DumpLines(list.screen)) {
    const std::size_t at = row.find(". CUPS class pool (idle) - m1 idle, m2 stopped, m3 idle");
    if (at == std::string::npos) continue;
    number = row.substr(row.find_last_of(' ', at) + 1, at - row.find_last_of(' ', at) - 1);
  }
  ASSERT_FALSE(number.empty()) << list.screen;
  EXPECT_EQ(list.screen.find("PDF via pool"), std::string::npos) << "a class of raw queues prints no PDF";

  const RunResult asked = RunHeadless(dir, {}, "5\r2\r9\r" + number + "\r", Env(dir));
  EXPECT_NE(asked.screen.find("Forms a CUPS job, 0 for one job a run (Enter keeps 0): "), std::string::npos)
      << asked.screen;
  RunHeadless(dir, {}, "5\r2\r9\r" + number + "\r500\r", Env(dir));
  EXPECT_EQ(dir.Read(".config/quodline/settings"),
            "quodline settings 1\nprinter=cups pool\nforms-per-job=500\nlater=kept\n");
  const RunResult kept = RunHeadless(dir, {}, "5\r2\r9\r" + number + "\r\r", Env(dir));
  EXPECT_NE(kept.screen.find("   9. Printer                                          -  CUPS pool"), std::string::npos)
      << kept.screen;
  EXPECT_EQ(dir.Read(".config/quodline/settings"),
            "quodline settings 1\nprinter=cups pool\nforms-per-job=500\nlater=kept\n");
}

}  // namespace
