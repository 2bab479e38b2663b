/*
 * Runs a private cupsd as a child process and plays the printer it sends jobs to. Start writes two
 * configuration files into the temporary directory, forks the scheduler and asks it with lpstat
 * until it answers; from then on RunClient carries the client commands to its socket. A queue that
 * AddQueue makes for a DeviceListener's Uri() sends its jobs over TCP to the thread in Serve,
 * which stores them under a mutex for Jobs and WaitForJobs to read.
 */
#include "support/cups_scheduler.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <sstream>

#include "support/test_support.h"
#include "support/tmux_session.h"

namespace testing_support {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr const char* kCupsd = "/usr/sbin/cupsd";
// Generous, for a machine under load: a scheduler starts in well under a second.
constexpr auto kStartTimeout = std::chrono::seconds(30);
constexpr auto kPollStep = std::chrono::milliseconds(50);
// The longest name a local socket may have, with its terminating zero.
constexpr std::size_t kSocketNameRoom = sizeof(sockaddr_un{}.sun_path);

// The socket path here must stay the same as the one Start measures and ClientEnvironment hands to
// the clients.
std::string SchedulerConfig(const fs::path& dir) {
  return "Listen " + (dir / "cups.sock").string() +
         "\n"
         "LogLevel debug\n"
         "WebInterface No\n"
         "Browsing No\n"
         "DefaultAuthType None\n"
         "DefaultEncryption Never\n"
         "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
         "<Policy default>\n  <Limit All>\n    Order deny,allow\n    Allow all\n  </Limit>\n</Policy>\n";
}

// The spool/tmp, cache, state and log directories named here are the ones Start creates before it
// launches cupsd. Only ServerBin and DataDir point at the installed CUPS, for its programs and
// data.
std::string FilesConfig(const fs::path& dir) {
  const auto at = [&dir](const char* name) { return (dir / name).string(); };
  return "ServerRoot " + dir.string() + "\nRequestRoot " + at("spool") + "\nTempDir " + at("spool/tmp") +
         "\nCacheDir " + at("cache") + "\nStateDir " + at("state") + "\nErrorLog " + at("log/error_log") +
         "\nAccessLog " + at("log/access_log") + "\nPageLog " + at("log/page_log") + "\nPrintcap " + at("printcap") +
         "\nServerBin /usr/lib/cups\nDataDir /usr/share/cups\n";
}

// waitpid with WNOHANG gives 0 while the child runs. Once it has ended, this call also reaps it,
// so the caller must forget the pid and not signal or wait for it again.
bool Alive(pid_t pid) {
  int status = 0;
  return waitpid(pid, &status, WNOHANG) == 0;
}

// Counts line ends, so empty text gives 0 and "a\nb\n" gives 2; a last line without its newline is
// not counted.
int CountLines(const std::string& text) {
  int lines = 0;
  for (char c : text) lines += c == '\n';
  return lines;
}

}  // namespace

CupsScheduler::CupsScheduler() {
  char name[] = "/tmp/quodline-cups-XXXXXX";
  // mkdtemp writes the final name into the array itself. On failure dir_ stays empty, which Start
  // reports and the destructor takes as nothing to remove.
  if (mkdtemp(name) == nullptr) return;
  dir_ = name;
  // The backends run as CUPS's own user when the scheduler runs as root.
  chmod(dir_.c_str(), 0755);
}

CupsScheduler::~CupsScheduler() {
  // The scheduler has to be gone before its directory is removed, or it could still be writing
  // there.
  Stop();
  std::error_code ignored;
  if (!dir_.empty()) fs::remove_all(dir_, ignored);
}

void CupsScheduler::Stop() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  // Waits without a time limit until cupsd has ended, and reaps it. Resetting pid_ makes a further
  // call do nothing, as when the destructor follows a Start that timed out.
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

bool CupsScheduler::Start(std::string& reason) {
  if (dir_.empty()) {
    reason = "no temporary directory";
    return false;
  }
  if (access(kCupsd, X_OK) != 0 || RunCommand({"sh", "-c", "command -v lp && command -v lpadmin"}).exitCode != 0) {
    reason = "cupsd or lp is not installed (Debian packages cups and cups-client)";
    return false;
  }
  // size() leaves out the terminating zero, hence >=: with the 108 bytes Linux gives sun_path, a
  // name of 107 characters still fits and one of 108 does not.
  if ((dir_ / "cups.sock").string().size() >= kSocketNameRoom) {
    reason = "the scheduler's socket name would be too long: " + dir_.string();
    return false;
  }
  for (const char* sub : {"spool/tmp", "cache", "state", "log"}) fs::create_directories(dir_ / sub);
  WriteFile((dir_ / "cupsd.conf").string(), SchedulerConfig(dir_));
  WriteFile((dir_ / "cups-files.conf").string(), FilesConfig(dir_));
  // These strings are built before the fork, so the child goes from fork to exec without
  // allocating memory.
  const std::string conf = (dir_ / "cupsd.conf").string();
  const std::string files = (dir_ / "cups-files.conf").string();
  const std::string out = (dir_ / "log/cupsd.out").string();
  pid_ = fork();
  if (pid_ == 0) {
    // A test that dies leaves no scheduler behind.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(fd, 1);
    dup2(fd, 2);
    execl(kCupsd, kCupsd, "-f", "-c", conf.c_str(), "-s", files.c_str(), static_cast<char*>(nullptr));
    // Reached only when exec fails. _exit skips the exit handlers and the stdio buffers copied
    // from the test process; the loop below then sees the child as ended.
    _exit(127);
  }
  for (const auto deadline = Clock::now() + kStartTimeout; Clock::now() < deadline;) {
    // Checked before each question, so a cupsd that rejects its configuration is reported at once
    // and not after the full 30 seconds.
    if (!Alive(pid_)) {
      pid_ = -1;
      reason = "cupsd ended at its start: " + Log();
      return false;
    }
    const auto [code, output] = RunClient({"lpstat", "-r"});
    if (code == 0 && output.find("scheduler is running") != std::string::npos) return true;
    std::this_thread::sleep_for(kPollStep);
  }
  reason = "cupsd did not answer within " + std::to_string(kStartTimeout.count()) + " s: " + Log();
  Stop();
  return false;
}

bool CupsScheduler::AddQueue(const std::string& name, const std::string& uri, std::string& reason,
                             const std::vector<std::string>& lpadminOptions) {
  std::vector<std::string> argv = {"lpadmin", "-p", name, "-E", "-v", uri};
  argv.insert(argv.end(), lpadminOptions.begin(), lpadminOptions.end());
  // -E after -p enables the queue and lets it accept jobs.
  const auto [code, output] = RunClient(argv);
  if (code != 0) reason = "lpadmin failed: " + output + Log();
  return code == 0;
}

std::vector<std::string> CupsScheduler::ClientEnvironment() const {
  // HOME keeps a user's own lpoptions out of the jobs.
  return {"CUPS_SERVER=" + (dir_ / "cups.sock").string(), "HOME=" + dir_.string()};
}

// The command becomes env CUPS_SERVER=... HOME=... sh -c '...' lpstat -r for {"lpstat", "-r"}. The
// shell takes the first word as $0 and the rest as $@, so arguments with spaces or quotes arrive
// unchanged, and exec makes the exit code the client's own.
std::pair<int, std::string> CupsScheduler::RunClient(const std::vector<std::string>& argv) const {
  std::vector<std::string> command = {"env"};
  for (const std::string& setting : ClientEnvironment()) command.push_back(setting);
  for (const char* word : {"sh", "-c", "exec \"$0\" \"$@\" 2>&1"}) command.emplace_back(word);
  command.insert(command.end(), argv.begin(), argv.end());
  const CommandResult result = RunCommand(command);
  return {result.exitCode, result.output};
}

int CupsScheduler::CompletedJobs(const std::string& queue) const {
  return CountLines(RunClient({"lpstat", "-W", "completed", "-o", queue}).second);
}

int CupsScheduler::UnfinishedJobs(const std::string& queue) const {
  return CountLines(RunClient({"lpstat", "-W", "not-completed", "-o", queue}).second);
}

std::string CupsScheduler::Log() const {
  return ReadFile((dir_ / "log/cupsd.out").string()) + ReadFile((dir_ / "log/error_log").string());
}

// Port 0 lets the system choose, and getsockname reads the choice back. port_ is set only after
// every step has succeeded, so Listening() is false after any early return. With a closed gate the
// kernel still completes connections into the listen queue, though no thread accepts them yet.
DeviceListener::DeviceListener(Gate gate) {
  listenFd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listenFd_ < 0 || pipe2(stopPipe_, O_CLOEXEC) != 0) return;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  socklen_t length = sizeof address;
  if (bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listenFd_, 8) != 0 ||
      getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    return;
  }
  port_ = ntohs(address.sin_port);
  if (gate == Gate::kOpen) Open();
}

// A second call finds the thread joinable and does nothing, so one thread at most serves the
// socket.
void DeviceListener::Open() {
  if (!thread_.joinable() && port_ > 0) thread_ = std::thread([this] { Serve(); });
}

DeviceListener::~DeviceListener() {
  if (thread_.joinable()) {
    const char stop = 0;
    // The byte wakes Serve from whichever poll it is in. It is never read, so the pipe stays
    // readable until the thread has returned; the descriptors are closed only after the join
    // because the thread uses them.
    [[maybe_unused]] const ssize_t n = write(stopPipe_[1], &stop, 1);
    thread_.join();
  }
  for (int fd : {listenFd_, stopPipe_[0], stopPipe_[1]}) {
    if (fd >= 0) close(fd);
  }
}

// One connection at a time, as a printer takes one job at a time.
void DeviceListener::Serve() {
  for (;;) {
    pollfd waiting[2] = {{listenFd_, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
    if (poll(waiting, 2, -1) < 0) continue;
    if (waiting[1].revents != 0) return;
    const int connection = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) continue;
    std::string job;
    for (;;) {
      pollfd reading[2] = {{connection, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
      if (poll(reading, 2, -1) < 0) continue;
      // Stopping in the middle of a job drops the part received so far; jobs_ holds only
      // connections that ended by themselves.
      if (reading[1].revents != 0) {
        close(connection);
        return;
      }
      char buffer[65536];
      const ssize_t n = read(connection, buffer, sizeof buffer);
      // The sender's close gives 0 and ends the job. A connection that sent nothing is still
      // stored, as an empty string.
      if (n <= 0) break;
      job.append(buffer, static_cast<std::size_t>(n));
    }
    close(connection);
    // The lock is taken only to add the finished job, so Jobs and Clear never wait for a transfer.
    const std::lock_guard<std::mutex> lock(mutex_);
    jobs_.push_back(std::move(job));
  }
}

std::vector<std::string> DeviceListener::Jobs() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return jobs_;
}

// Counts what is stored at the moment, so jobs from before a Clear do not count, and more than
// count also satisfies it.
bool DeviceListener::WaitForJobs(std::size_t count, std::chrono::milliseconds timeout) const {
  return WaitUntil([&] { return Jobs().size() >= count; }, timeout);
}

void DeviceListener::Clear() {
  const std::lock_guard<std::mutex> lock(mutex_);
  jobs_.clear();
}

}  // namespace testing_support
