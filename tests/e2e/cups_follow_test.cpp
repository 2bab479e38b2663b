// A command-line run that CUPS's jobs are followed for: a class that goes
// on when a member stops, a queue stopped once it has the jobs, and a job
// cancelled in CUPS, reported with the command that prints its forms again,
// also of a run cut into jobs over a class.
#include <cups/cups.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include <algorithm>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/cups_jobs.h"
#include "platform/cups_printer.h"
#include "printing/print_rig.h"
#include "support/cups_scheduler.h"
#include "support/mailing_list.h"
#include "support/test_support.h"
#include "support/tmux_session.h"

namespace {

using cups_test::kJobsTimeout;
using testing_support::CupsScheduler;
using testing_support::DeviceListener;
using testing_support::RunHeadless;
using testing_support::RunResult;
using testing_support::TempDir;
using testing_support::WaitUntil;

constexpr int kEnvelopes = 4;

// Envelopes of a merge file, a pause before each: every envelope is a job
// of its own on a queue.
void PausedMergeEnvelopes(common::ControlRecord& r) {
  r.MailSource = 1;
  r.MailLines = 2;
  r.PauseEach = true;
  r.EnvelopeSize = 0;
  r.EnvelopeCount = 1;
}

std::string Address(int form) { return "Name" + std::to_string(form) + "\r\n"; }

// How often each address came to the devices, by form from 1.
std::vector<int> AddressCounts(const std::vector<std::string>& jobs) {
  std::vector<int> counts(kEnvelopes, 0);
  for (const std::string& job : jobs) {
    for (int form = 1; form <= kEnvelopes; ++form) {
      for (std::size_t at = job.find(Address(form)); at != std::string::npos; at = job.find(Address(form), at + 1)) {
        ++counts[static_cast<std::size_t>(form) - 1];
      }
    }
  }
  return counts;
}

std::vector<std::string> LinesWith(const std::string& text, const std::string& part) {
  std::vector<std::string> found;
  for (const std::string& line : testing_support::DumpLines(text)) {
    if (line.find(part) != std::string::npos) found.push_back(line);
  }
  return found;
}

// A scheduler with a class of two raw queues and a queue of its own, each
// printing to a listener; the class's left member and the lone queue's
// device take no job until they are opened.
class CupsFollow : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string reason;
    if (!scheduler.Start(reason)) GTEST_SKIP() << "no CUPS scheduler here: " << reason;
    ASSERT_TRUE(scheduler.AddQueue("left", left.Uri(), reason)) << reason;
    ASSERT_TRUE(scheduler.AddQueue("right", right.Uri(), reason)) << reason;
    ASSERT_TRUE(scheduler.AddQueue("solo", solo.Uri(), reason)) << reason;
    ASSERT_TRUE(scheduler.AddQueue("north", north.Uri(), reason)) << reason;
    ASSERT_TRUE(scheduler.AddQueue("south", south.Uri(), reason)) << reason;
    for (const char* member : {"left", "right"}) Client({"lpadmin", "-p", member, "-c", "pool"});
    for (const char* member : {"north", "south"}) Client({"lpadmin", "-p", member, "-c", "duo"});
    for (const char* group : {"pool", "duo"}) {
      Client({"cupsenable", group});
      Client({"cupsaccept", group});
    }
    dir.Write("Quodline.def", print_test::ControlFileBytes(PausedMergeEnvelopes));
    dir.Write("QUODLINE.PTN", print_test::SteppedLogo(2));
    dir.Write("QUODLINE.ENV", print_test::Lines({"Jane Sample", "12 Printers Row"}));
    std::vector<std::string> addresses;
    for (int form = 1; form <= kEnvelopes; ++form) {
      addresses.push_back("Name" + std::to_string(form));
      addresses.push_back(std::to_string(form) + " Road");
    }
    dir.Write("QUODLINE.MRG", print_test::Lines(addresses));
    UseSchedulerHere();
  }

  void TearDown() override {
    unsetenv("CUPS_SERVER");
    cupsSetServer(nullptr);
  }

  // While a run goes on aside, CUPS is asked and changed through its library
  // in this process: a client program started meanwhile would share its
  // output pipe with the run's own fork, and wait for the run to end.
  void UseSchedulerHere() const {
    for (const std::string& setting : scheduler.ClientEnvironment()) {
      const std::size_t equals = setting.find('=');
      setenv(setting.substr(0, equals).c_str(), setting.substr(equals + 1).c_str(), 1);
    }
    cupsSetServer(nullptr);
  }

  void Client(const std::vector<std::string>& argv) const {
    const auto [code, output] = scheduler.RunClient(argv);
    ASSERT_EQ(code, 0) << argv[0] << ": " << output;
  }

  RunResult Run(const std::vector<std::string>& args) const {
    std::vector<std::string> env = scheduler.ClientEnvironment();
    env.push_back("QUODLINE_PRINTER=");
    return RunHeadless(dir, args, "", env);
  }

  // The run goes on in a thread of its own while the test changes CUPS.
  std::thread RunAside(const std::vector<std::string>& args, RunResult& result) const {
    return std::thread([this, args, &result] { result = Run(args); });
  }

  // The words of a command the report gives, without the program's name.
  static std::vector<std::string> CommandWords(const std::string& command) {
    std::vector<std::string> args;
    std::istringstream words(command.substr(std::string("quodline ").size()));
    for (std::string word; words >> word;) args.push_back(word);
    return args;
  }

  // The ids of the queue's jobs not completed, in the order CUPS got them.
  static std::vector<int> UnfinishedIds(const std::string& queue) {
    cups_job_t* jobs = nullptr;
    const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue.c_str(), 0, CUPS_WHICHJOBS_ACTIVE);
    std::vector<int> ids;
    for (int i = 0; i < count; ++i) ids.push_back(jobs[i].id);
    cupsFreeJobs(count, jobs);
    std::sort(ids.begin(), ids.end());
    return ids;
  }

  static bool Printing(const std::string& queue) {
    return platform::ReadCupsQueueState(queue).state == IPP_PSTATE_PROCESSING;
  }

  // What cupsdisable does.
  static void Stop(const std::string& queue) {
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(), "/printers/%s",
                     queue.c_str());
    ipp_t* request = ippNewRequest(IPP_OP_PAUSE_PRINTER);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    ippDelete(cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/admin/"));
    EXPECT_EQ(cupsLastError(), IPP_STATUS_OK) << cupsLastErrorString();
  }

  static void Cancel(const std::string& queue, int id) {
    EXPECT_EQ(cupsCancelJob2(CUPS_HTTP_DEFAULT, queue.c_str(), id, 0), IPP_STATUS_OK) << cupsLastErrorString();
  }

  CupsScheduler scheduler;
  DeviceListener left{DeviceListener::Gate::kClosed};
  DeviceListener right;
  DeviceListener solo{DeviceListener::Gate::kClosed};
  // The members of a second class, neither of which takes a job.
  DeviceListener north{DeviceListener::Gate::kClosed};
  DeviceListener south{DeviceListener::Gate::kClosed};
  TempDir dir;
};

// The left member stops while it has a job: CUPS gives that job to the
// right one, and the run, which follows the jobs, neither stops nor reports
// a job that did not complete. Left never reads its device, so what came
// to the right one is all that was printed.
TEST_F(CupsFollow, TheClassGoesOnWhenAMemberStopsAndEveryJobCompletes) {
  RunResult run;
  std::thread aside = RunAside({"--envelopes", "--printer", "cups:pool", "--wait", "1"}, run);
  const bool leftHadAJob = WaitUntil([this] { return Printing("left"); }, kJobsTimeout);
  Stop("left");
  aside.join();
  ASSERT_TRUE(leftHadAJob) << scheduler.Log();
  EXPECT_EQ(run.exitCode, 0) << run.stderrText;
  EXPECT_EQ(AddressCounts(right.Jobs()), std::vector<int>(kEnvelopes, 1));
  EXPECT_TRUE(left.Jobs().empty());
  EXPECT_TRUE(LinesWith(run.stderrText, "did not complete").empty()) << run.stderrText;
  EXPECT_EQ(LinesWith(run.stderrText, "Every job completed in CUPS: 4 jobs, 4 envelopes").size(), 1u) << run.stderrText;
  EXPECT_EQ(LinesWith(run.stderrText, "envelopes 4 of 4, 4 completed").size(), 1u) << run.stderrText;
}

// The queue stops once it has every job, or every member of the class
// does: CUPS leaves the jobs pending, and each is reported stopped, with its
// envelope, the cancel that keeps it from printing later and the command
// that prints it again; exit status 1.
TEST_F(CupsFollow, AQueueStoppedWithTheJobsReportsEachWithItsRangeAndStatusOne) {
  struct Case {
    std::string destination;
    std::vector<std::string> stopped;
    std::string why;
  };
  const Case cases[] = {
      {"solo", {"solo"}, "CUPS queue solo is stopped"},
      {"duo", {"north", "south"}, "CUPS queue north is stopped; CUPS queue south is stopped"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.destination);
    RunResult run;
    std::thread aside = RunAside({"--envelopes", "--printer", "cups:" + c.destination, "--wait", "0"}, run);
    const bool handed = WaitUntil([&c] { return UnfinishedIds(c.destination).size() == kEnvelopes; }, kJobsTimeout);
    const std::vector<int> ids = UnfinishedIds(c.destination);
    for (const std::string& queue : c.stopped) Stop(queue);
    aside.join();
    ASSERT_TRUE(handed) << scheduler.Log();
    EXPECT_EQ(run.exitCode, 1) << run.stderrText;
    const std::vector<std::string> reported = LinesWith(run.stderrText, "did not complete");
    ASSERT_EQ(reported.size(), ids.size()) << run.stderrText;
    for (std::size_t i = 0; i < ids.size(); ++i) {
      const std::string id = std::to_string(ids[i]);
      const std::string form = std::to_string(i + 1);
      EXPECT_EQ(reported[i], "CUPS job " + id + " (envelope " + form + " on " + c.destination +
                                 ") did not complete: " + c.why + "; cancel it (cancel " + id +
                                 ") before printing them again: quodline --envelopes --printer cups:" + c.destination +
                                 " --from " + form + " --to " + form);
    }
    Client({"cancel", "-a", c.destination});
  }
}

// A job cancelled in CUPS is reported with its envelope and never sent
// again; the command the report gives prints exactly that envelope, as a
// run of that range prints it into a file.
TEST_F(CupsFollow, ACancelledJobIsReportedAndItsCommandPrintsExactlyItsForms) {
  RunResult run;
  std::thread aside = RunAside({"--envelopes", "--printer", "cups:solo", "--wait", "0"}, run);
  const bool handed = WaitUntil([this] { return UnfinishedIds("solo").size() == kEnvelopes; }, kJobsTimeout);
  const std::vector<int> ids = UnfinishedIds("solo");
  if (ids.size() == kEnvelopes) Cancel("solo", ids[2]);
  solo.Open();
  aside.join();
  ASSERT_TRUE(handed) << scheduler.Log();
  EXPECT_EQ(run.exitCode, 1) << run.stderrText;
  const std::vector<std::string> reported = LinesWith(run.stderrText, "did not complete");
  const std::string again = "quodline --envelopes --printer cups:solo --from 3 --to 3";
  ASSERT_EQ(reported.size(), 1u) << run.stderrText;
  EXPECT_EQ(reported[0], "CUPS job " + std::to_string(ids[2]) +
                             " (envelope 3 on solo) did not complete: cancelled in CUPS; print them again: " + again);
  ASSERT_TRUE(solo.WaitForJobs(kEnvelopes - 1, kJobsTimeout)) << scheduler.Log();
  EXPECT_EQ(AddressCounts(solo.Jobs()), (std::vector<int>{1, 1, 0, 1}));

  solo.Clear();
  const RunResult reprint = Run(CommandWords(again));
  EXPECT_EQ(reprint.exitCode, 0) << reprint.stderrText;
  ASSERT_TRUE(WaitUntil([this] { return UnfinishedIds("solo").empty(); }, kJobsTimeout)) << scheduler.Log();
  std::string printed;
  for (const std::string& job : solo.Jobs()) printed += job;
  EXPECT_EQ(AddressCounts(solo.Jobs()), (std::vector<int>{0, 0, 1, 0}));
  const RunResult intoFile = RunHeadless(dir, {"--envelopes", "--from", "3", "--to", "3"}, "");
  EXPECT_TRUE(print_test::SameStream(printed, intoFile.printer));
}

// Eight labels at two a job on a class whose members both hold their first
// job: the third job, still pending, is cancelled. The report names its
// labels, 5 and 6, the other labels print once each, and the command the
// report gives prints exactly labels 5 and 6, as a run of that range prints
// them into a file.
TEST_F(CupsFollow, ACancelledJobOfARunCutOverAClassIsReportedWithItsRangeAndItsCommandPrintsIt) {
  constexpr int kLabels = 8;
  dir.Write("Quodline.def", print_test::ControlFileBytes(testing_support::MergeFileLabels));
  dir.Write("QUODLINE.MRG", testing_support::MailingList(kLabels));
  RunResult run;
  std::thread aside = RunAside({"--labels", "--printer", "cups:duo", "--forms-per-job", "2", "--wait", "0"}, run);
  const bool handed = WaitUntil([this] { return UnfinishedIds("duo").size() == kLabels / 2; }, kJobsTimeout);
  const std::vector<int> ids = UnfinishedIds("duo");
  if (ids.size() == kLabels / 2) Cancel("duo", ids[2]);
  north.Open();
  south.Open();
  aside.join();
  ASSERT_TRUE(handed) << scheduler.Log();
  EXPECT_EQ(run.exitCode, 1) << run.stderrText;
  const std::vector<std::string> reported = LinesWith(run.stderrText, "did not complete");
  const std::string again = "quodline --labels --printer cups:duo --from 5 --to 6";
  ASSERT_EQ(reported.size(), 1u) << run.stderrText;
  EXPECT_EQ(reported[0], "CUPS job " + std::to_string(ids[2]) +
                             " (labels 5-6 on duo) did not complete: cancelled in CUPS; print them again: " + again);
  EXPECT_EQ(LinesWith(run.stderrText, "labels 8 of 8, job 4 of 4, 6 completed").size(), 1u) << run.stderrText;
  const auto printedOnDuo = [this] {
    std::vector<int> labels;
    for (const DeviceListener* member : {&north, &south}) {
      for (const std::string& job : member->Jobs()) {
        for (const int label : testing_support::AddressesIn(job)) labels.push_back(label);
      }
    }
    std::sort(labels.begin(), labels.end());
    return labels;
  };
  ASSERT_TRUE(WaitUntil([&] { return printedOnDuo().size() == kLabels - 2; }, kJobsTimeout)) << scheduler.Log();
  EXPECT_EQ(printedOnDuo(), (std::vector<int>{1, 2, 3, 4, 7, 8}));

  north.Clear();
  south.Clear();
  const RunResult reprint = Run(CommandWords(again));
  EXPECT_EQ(reprint.exitCode, 0) << reprint.stderrText;
  ASSERT_TRUE(WaitUntil([&] { return printedOnDuo().size() == 2 && UnfinishedIds("duo").empty(); }, kJobsTimeout))
      << scheduler.Log();
  EXPECT_EQ(printedOnDuo(), (std::vector<int>{5, 6}));
  std::string printed;
  for (const DeviceListener* member : {&north, &south}) {
    for (const std::string& job : member->Jobs()) printed += job;
  }
  const RunResult intoFile = RunHeadless(dir, {"--labels", "--from", "5", "--to", "6"}, "");
  EXPECT_TRUE(print_test::SameStream(printed, intoFile.printer));
}

}  // namespace
