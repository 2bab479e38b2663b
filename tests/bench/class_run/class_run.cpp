// class_run_bench [QUODLINE [COUNT ...]]: prints COUNT mailing labels (by
// default 10,000 and 100,000) from a merge file through a class of three
// raw queues of a CUPS scheduler of its own, each queue to a socket
// listener of its own, 500 labels a job, and reports for each run the labels
// a second handed to CUPS (until quodline ends, every job handed over), the
// CPU time and quodline's peak memory. It fails when a label did not arrive
// exactly once, or when the longer run needs more than a tenth more memory
// than the shorter one: the memory must not grow with the run.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/cups_scheduler.h"
#include "support/mailing_list.h"
#include "support/test_support.h"
#include "support/tmux_session.h"

namespace {

using testing_support::CupsScheduler;
using testing_support::DeviceListener;

constexpr int kFormsPerJob = 500;
constexpr int kMembers = 3;
constexpr double kMemoryGrowthAllowed = 1.10;
constexpr auto kDeliveryTimeout = std::chrono::minutes(10);

struct Measure {
  int labels = 0;
  double seconds = 0;
  double cpuSeconds = 0;
  long peakKiB = 0;
  int exitCode = -1;
};

double Seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; }

// Runs quodline in dir with the extra environment, its output to a log.
Measure RunQuodline(const std::string& binary, const std::string& dir, const std::vector<std::string>& env,
                    int labels) {
  Measure measure;
  measure.labels = labels;
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(127);
    for (const std::string& setting : env) putenv(const_cast<char*>(setting.c_str()));
    const std::string log = dir + "/run.log";
    if (std::freopen(log.c_str(), "w", stderr) == nullptr) _exit(127);
    execl(binary.c_str(), binary.c_str(), "--labels", "--printer", "cups:pool", "--forms-per-job",
          std::to_string(kFormsPerJob).c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) return measure;
  measure.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  measure.cpuSeconds = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
  measure.peakKiB = usage.ru_maxrss;
  measure.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return measure;
}

// Every label arrived once over the members, in jobs of kFormsPerJob.
bool EveryLabelOnce(const std::vector<const DeviceListener*>& members, int labels) {
  std::vector<int> seen(static_cast<std::size_t>(labels) + 1, 0);
  for (const DeviceListener* member : members) {
    for (const std::string& job : member->Jobs()) {
      for (const int n : testing_support::AddressesIn(job)) {
        if (n < 1 || n > labels) return false;
        ++seen[static_cast<std::size_t>(n)];
      }
    }
  }
  for (int n = 1; n <= labels; ++n) {
    if (seen[static_cast<std::size_t>(n)] != 1) return false;
  }
  return true;
}

std::size_t JobsArrived(const std::vector<const DeviceListener*>& members) {
  std::size_t jobs = 0;
  for (const DeviceListener* member : members) jobs += member->Jobs().size();
  return jobs;
}

bool MakeClass(CupsScheduler& scheduler, DeviceListener (&devices)[kMembers], std::string& reason) {
  if (!scheduler.Start(reason)) return false;
  for (int i = 0; i < kMembers; ++i) {
    const std::string name = "m" + std::to_string(i + 1);
    if (!scheduler.AddQueue(name, devices[i].Uri(), reason)) return false;
    const auto [code, output] = scheduler.RunClient({"lpadmin", "-p", name, "-c", "pool"});
    if (code != 0) {
      reason = output;
      return false;
    }
  }
  for (const char* client : {"cupsenable", "cupsaccept"}) {
    const auto [code, output] = scheduler.RunClient({client, "pool"});
    if (code != 0) {
      reason = output;
      return false;
    }
  }
  return true;
}

void WriteRunData(const testing_support::TempDir& dir, int labels) {
  dir.Write("Quodline.def", testing_support::ControlFileBytes(testing_support::MergeFileLabels));
  dir.Write("QUODLINE.PTN", testing_support::ReadFile(std::string(QUODLINE_SOURCE_DIR) + "/examples/QUODLINE.PTN"));
  dir.Write("QUODLINE.MRG", testing_support::MailingList(labels));
}

}  // namespace

int main(int argc, char** argv) {
  const std::string binary = argc > 1 ? argv[1] : QUODLINE_BIN;
  std::vector<int> counts;
  for (int i = 2; i < argc; ++i) counts.push_back(std::atoi(argv[i]));
  if (counts.empty()) counts = {10'000, 100'000};

  CupsScheduler scheduler;
  DeviceListener devices[kMembers];
  const std::vector<const DeviceListener*> members = {&devices[0], &devices[1], &devices[2]};
  std::string reason;
  if (!MakeClass(scheduler, devices, reason)) {
    std::fprintf(stderr, "class_run_bench: no CUPS class here: %s\n", reason.c_str());
    return 77;
  }
  std::vector<std::string> env = scheduler.ClientEnvironment();
  env.emplace_back("QUODLINE_PRINTER=");

  std::printf("%10s %8s %14s %10s %12s %6s\n", "labels", "jobs", "labels/s", "cpu s", "peak KiB", "once");
  std::vector<Measure> measures;
  bool failed = false;
  for (const int labels : counts) {
    for (DeviceListener& device : devices) device.Clear();
    testing_support::TempDir dir;
    WriteRunData(dir, labels);
    const Measure m = RunQuodline(binary, dir.Path().string(), env, labels);
    const std::size_t jobs = static_cast<std::size_t>((labels + kFormsPerJob - 1) / kFormsPerJob);
    const bool arrived = testing_support::WaitUntil([&] { return JobsArrived(members) >= jobs; }, kDeliveryTimeout);
    const bool once = m.exitCode == 0 && arrived && EveryLabelOnce(members, labels);
    std::printf("%10d %8zu %14.0f %10.2f %12ld %6s\n", labels, JobsArrived(members), labels / m.seconds, m.cpuSeconds,
                m.peakKiB, once ? "yes" : "NO");
    if (!once) std::fprintf(stderr, "%s", dir.Read("run.log").c_str());
    failed = failed || !once;
    measures.push_back(m);
  }
  for (std::size_t i = 1; i < measures.size(); ++i) {
    if (static_cast<double>(measures[i].peakKiB) > static_cast<double>(measures[0].peakKiB) * kMemoryGrowthAllowed) {
      std::fprintf(stderr, "class_run_bench: %d labels took %ld KiB, %d took %ld KiB: memory grows with the run\n",
                   measures[i].labels, measures[i].peakKiB, measures[0].labels, measures[0].peakKiB);
      failed = true;
    }
  }
  return failed ? 1 : 0;
}
