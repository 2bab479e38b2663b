#pragma once
// Printing through a real CUPS scheduler: one of the test's own, started
// from a temporary directory, and a printer device that keeps what each
// print job sends it.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace testing_support {

// cupsd -f with its configuration, socket, spool and logs in a directory of
// its own under /tmp (a local socket's name must stay short); the clients
// (lp, lpstat, lpadmin) reach it through CUPS_SERVER. Nothing of the
// machine's own CUPS is used or changed.
class CupsScheduler {
 public:
  CupsScheduler();
  ~CupsScheduler();
  CupsScheduler(const CupsScheduler&) = delete;
  CupsScheduler& operator=(const CupsScheduler&) = delete;

  // Starts the scheduler and waits until it answers; false, with the reason,
  // when it is not installed or cannot start here.
  bool Start(std::string& reason);
  // A queue that takes jobs for the device at uri; by default a raw queue,
  // which passes the job's bytes on unchanged. lpadminOptions are added to
  // the lpadmin command (a PPD or a filter for another kind of queue).
  bool AddQueue(const std::string& name, const std::string& uri, std::string& reason,
                const std::vector<std::string>& lpadminOptions = {});

  // The settings that point a client at this scheduler, as NAME=value.
  std::vector<std::string> ClientEnvironment() const;
  // Runs a client program with those settings: exit code and its output,
  // standard error included.
  std::pair<int, std::string> RunClient(const std::vector<std::string>& argv) const;

  // Jobs of the queue that CUPS has completed, and those it has not.
  int CompletedJobs(const std::string& queue) const;
  int UnfinishedJobs(const std::string& queue) const;
  // What the scheduler logged, for failure messages.
  std::string Log() const;

 private:
  void Stop();

  std::filesystem::path dir_;
  pid_t pid_ = -1;
};

// A network printer on a port of 127.0.0.1 that the system picks (the queue's
// device is Uri()): every connection is one job, kept whole, in order. One
// made closed takes connections but reads nothing until it is opened, as a
// printer that is busy or off line: CUPS's job stays processing meanwhile.
class DeviceListener {
 public:
  enum class Gate { kOpen, kClosed };
  explicit DeviceListener(Gate gate = Gate::kOpen);
  void Open();
  ~DeviceListener();
  DeviceListener(const DeviceListener&) = delete;
  DeviceListener& operator=(const DeviceListener&) = delete;

  bool Listening() const { return port_ > 0; }
  std::string Uri() const { return "socket://127.0.0.1:" + std::to_string(port_); }
  // The bytes of each connection that has ended.
  std::vector<std::string> Jobs() const;
  // Waits until count connections have ended; false when the time is up.
  bool WaitForJobs(std::size_t count, std::chrono::milliseconds timeout) const;
  void Clear();

 private:
  void Serve();

  int listenFd_ = -1;
  int stopPipe_[2] = {-1, -1};
  int port_ = 0;
  std::thread thread_;
  mutable std::mutex mutex_;
  std::vector<std::string> jobs_;
};

}  // namespace testing_support
