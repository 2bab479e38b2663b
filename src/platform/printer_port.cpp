#include "platform/printer_port.h"

#include <fcntl.h>
#include <linux/lp.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/ending_signals.h"
#include "platform/printer_devices.h"

namespace platform {
namespace {

// More than the error box can show of a spooler's complaint.
constexpr std::size_t kSpoolerErrorLimit = 1024;

void SetNonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

// A write to a pipe or FIFO whose reader has gone fails with EPIPE instead
// of ending the program with SIGPIPE; the signal is blocked only for the
// write and taken back afterwards, so no child inherits a changed signal.
ssize_t WriteWithoutSigpipe(int fd, const std::uint8_t* data, std::size_t size) {
  sigset_t pipeSignal, old;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeSignal, &old);
  const ssize_t n = write(fd, data, size);
  const int err = errno;
  if (n < 0 && err == EPIPE && !sigismember(&old, SIGPIPE)) {
    const timespec none{};
    sigtimedwait(&pipeSignal, nullptr, &none);
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  errno = err;
  return n;
}

// Lines and runs of blanks become single blanks.
std::string OneLine(const std::string& text) {
  std::string line;
  for (char c : text) {
    const bool blank = c == ' ' || c == '\n' || c == '\r' || c == '\t';
    if (!blank) {
      line += c;
    } else if (!line.empty() && line.back() != ' ') {
      line += ' ';
    }
  }
  if (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

// The format CUPS passes to a queue's printer unchanged.
constexpr const char* kRawFormat = "application/vnd.cups-raw";
constexpr const char* kPdfFormat = "application/pdf";
constexpr const char* kJobTitle = "Quodline";

std::string PathOf(const PrinterChoice& choice) {
  return choice.kind == PrinterKind::kDevice ? PrinterDevicePath(choice.name) : choice.name;
}

}  // namespace

PrinterPort::PrinterPort(const std::string& target, int stallLimitMs)
    : PrinterPort(ChoiceFromTarget(target), stallLimitMs) {}

PrinterPort::PrinterPort(PrinterChoice choice, int stallLimitMs)
    : choice_(std::move(choice)), target_(PathOf(choice_)), stallLimitMs_(stallLimitMs) {}

void PrinterPort::Choose(PrinterChoice choice) {
  AbandonJob();
  choice_ = std::move(choice);
  target_ = PathOf(choice_);
}

bool PrinterPort::CollectsJob() const {
  return choice_.kind == PrinterKind::kCupsRaw || choice_.kind == PrinterKind::kCupsPdf ||
         choice_.kind == PrinterKind::kScreen;
}

// Every part goes through the spool, so that a part of any length takes no
// memory and one that a queue lost can go again from its start. Before the
// first bytes of a part for a PDF the queue is asked whether it prints, so
// that a stopped queue is heard at once and not only when the part ends; a
// raw queue is asked before every piece it is sent.
bool PrinterPort::Collect(const std::uint8_t* data, std::size_t size, std::size_t& written, std::string& error) {
  written = 0;
  if (part_.Empty() && choice_.kind == PrinterKind::kCupsPdf) {
    error = CupsRefusal(choice_.name, ReadCupsQueueState(choice_.name));
    if (!error.empty()) return false;
  }
  if (!part_.Append(data, size, error)) return false;
  written = size;
  return choice_.kind != PrinterKind::kCupsRaw || SendRaw(error);
}

std::string PrinterPort::JobTitle() const { return jobTitle_.empty() ? std::string(kJobTitle) : jobTitle_; }

bool PrinterPort::SendRaw(std::string& error) {
  if (!cupsJob_) {
    cupsJob_ = std::make_unique<CupsJob>(choice_.name, kRawFormat, JobTitle());
    rawSent_ = 0;
  }
  rawPiece_.resize(kRawPieceSize);
  while (rawSent_ < part_.Size()) {
    std::size_t got = 0;
    if (!part_.ReadAt(rawSent_, rawPiece_.data(), rawPiece_.size(), got) || got == 0) {
      error = std::string("the print job cannot be read back: ") + std::strerror(got == 0 ? EIO : errno);
      cupsJob_.reset();
      return false;
    }
    if (!cupsJob_->Send(rawPiece_.data(), got, error)) {
      cupsJob_.reset();
      return false;
    }
    rawSent_ += got;
  }
  return true;
}

bool PrinterPort::DeliverPdf(std::string& error) {
  if (!virtualPrinter_.makePdf) {
    error = "no virtual printer to draw the pages for " + choice_.name;
    return false;
  }
  // Cancelled when it is left unfinished.
  CupsJob job(choice_.name, kPdfFormat, JobTitle());
  const PdfDelivery delivery{
      [&job](const std::uint8_t* data, std::size_t size, std::string& why) { return job.Send(data, size, why); },
      [&job](std::string& why) { return job.Finish(why); }};
  const bool delivered = virtualPrinter_.makePdf(part_, choice_.name, delivery, error);
  lastCupsJobId_ = job.FinishedId();
  return delivered;
}

bool PrinterPort::DeliverCollected(std::string& error) {
  if (part_.Empty()) return true;
  bool delivered = true;
  if (choice_.kind == PrinterKind::kScreen) {
    if (virtualPrinter_.show) virtualPrinter_.show(part_);
  } else if (choice_.kind == PrinterKind::kCupsPdf) {
    delivered = DeliverPdf(error);
  } else {
    delivered = SendRaw(error) && cupsJob_->Finish(error);
    lastCupsJobId_ = cupsJob_ ? cupsJob_->FinishedId() : 0;
    cupsJob_.reset();
  }
  if (delivered) part_.Clear();
  return delivered;
}

void PrinterPort::DropCollected() {
  cupsJob_.reset();
  part_.Clear();
}

PrinterPort::~PrinterPort() {
  onWait_ = nullptr;
  std::string ignored;
  if (!CloseTarget(ignored)) LeaveSpooler();
}

void PrinterPort::Waiting() {
  if (onWait_) onWait_();
}

bool PrinterPort::OpenTarget(std::string& error) { return IsPipe() ? StartSpooler(error) : OpenPath(error); }

bool PrinterPort::OpenPath(std::string& error) {
  struct stat st {};
  const bool isDevice = stat(target_.c_str(), &st) == 0 && S_ISCHR(st.st_mode);
  // Without O_NONBLOCK a FIFO that nobody reads would hold the open for ever;
  // with it, writes wait in poll, where the screen can be shown.
  const int flags = O_WRONLY | O_CLOEXEC | (isDevice ? 0 : O_CREAT | O_APPEND | O_NONBLOCK);
  fd_ = open(target_.c_str(), flags, 0666);
  if (fd_ < 0) {
    error = target_ + ": " + (errno == ENXIO ? "nothing is reading from it" : std::strerror(errno));
    return false;
  }
  return true;
}

bool PrinterPort::StartSpooler(std::string& error) {
  int input[2], errors[2];
  if (pipe2(input, O_CLOEXEC) != 0) {
    error = std::strerror(errno);
    return false;
  }
  if (pipe2(errors, O_CLOEXEC) != 0) {
    error = std::strerror(errno);
    close(input[0]);
    close(input[1]);
    return false;
  }
  const pid_t pid = fork();
  if (pid < 0) {
    error = std::strerror(errno);
    for (int fd : {input[0], input[1], errors[0], errors[1]}) close(fd);
    return false;
  }
  if (pid == 0) {
    // The terminal belongs to the program: the spooler's output goes nowhere
    // and its complaints come back through the pipe.
    dup2(input[0], STDIN_FILENO);
    dup2(errors[1], STDERR_FILENO);
    const int devnull = open("/dev/null", O_WRONLY);
    if (devnull >= 0) dup2(devnull, STDOUT_FILENO);
    DefaultSignalsForChild();
    execl("/bin/sh", "sh", "-c", target_.c_str() + 1, static_cast<char*>(nullptr));
    _exit(127);
  }
  close(input[0]);
  close(errors[1]);
  fd_ = input[1];
  SetNonBlocking(fd_);
  spoolerErrFd_ = errors[0];
  SetNonBlocking(spoolerErrFd_);
  spooler_ = pid;
  spoolerErrors_.clear();
  return true;
}

void PrinterPort::CollectSpoolerErrors() {
  if (spoolerErrFd_ < 0) return;
  char buffer[512];
  for (;;) {
    const ssize_t n = read(spoolerErrFd_, buffer, sizeof buffer);
    if (n > 0) {
      const std::size_t room = kSpoolerErrorLimit - std::min(kSpoolerErrorLimit, spoolerErrors_.size());
      spoolerErrors_.append(buffer, std::min(room, static_cast<std::size_t>(n)));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n == 0 || errno != EAGAIN) {
      close(spoolerErrFd_);
      spoolerErrFd_ = -1;
    }
    return;
  }
}

bool PrinterPort::WaitWritable(std::string& error) {
  pollfd fds[2] = {{fd_, POLLOUT, 0}, {spoolerErrFd_, POLLIN, 0}};
  int waitedMs = 0;
  for (int timeout = 0;; timeout = kWaitStepMs) {
    if (waitedMs >= stallLimitMs_) {
      error = target_ + ": the printer takes no data";
      return false;
    }
    const int n = poll(fds, 2, timeout);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = std::strerror(errno);
      return false;
    }
    if (fds[1].revents != 0) {
      CollectSpoolerErrors();
      fds[1].fd = spoolerErrFd_;
    }
    // An error or a hang-up is reported by the write itself.
    if (fds[0].revents != 0) return true;
    if (n == 0) {
      waitedMs += timeout;
      Waiting();
    }
  }
}

bool PrinterPort::Write(const std::uint8_t* data, std::size_t size, std::size_t& written, std::string& error) {
  written = 0;
  if (size == 0) return true;
  if (CollectsJob()) return Collect(data, size, written, error);
  if (fd_ < 0 && !OpenTarget(error)) return false;
  while (written < size) {
    if (!WaitWritable(error)) {
      CloseAfterRefusal(error);
      return false;
    }
    const ssize_t n = WriteWithoutSigpipe(fd_, data + written, size - written);
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      error = std::strerror(errno);
      CloseAfterRefusal(error);
      return false;
    }
    written += static_cast<std::size_t>(n);
  }
  return true;
}

PrinterPort::SpoolerEnd PrinterPort::WaitForSpooler() {
  // Stays a failure when the spooler cannot be waited for.
  int status = -1;
  int waitedMs = 0;
  for (bool first = true;; first = false) {
    const pid_t ended = waitpid(spooler_, &status, WNOHANG);
    if (ended == spooler_ || (ended < 0 && errno != EINTR)) break;
    // A print server that stopped answering must not keep the program.
    if (waitedMs >= stallLimitMs_) return SpoolerEnd::kUnfinished;
    if (first) Waiting();
    pollfd errors{spoolerErrFd_, POLLIN, 0};
    const int n = poll(&errors, 1, kWaitStepMs);
    if (n > 0) CollectSpoolerErrors();
    if (n == 0) {
      waitedMs += kWaitStepMs;
      Waiting();
    }
  }
  CollectSpoolerErrors();
  if (spoolerErrFd_ >= 0) close(spoolerErrFd_);
  spoolerErrFd_ = -1;
  spooler_ = -1;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? SpoolerEnd::kSucceeded : SpoolerEnd::kFailed;
}

void PrinterPort::LeaveSpooler() {
  if (spooler_ < 0) return;
  if (spoolerErrFd_ >= 0) close(spoolerErrFd_);
  spoolerErrFd_ = -1;
  leftSpoolers_.push_back(spooler_);
  spooler_ = -1;
  spoolerErrors_.clear();
  ReapLeftSpoolers();
}

void PrinterPort::ReapLeftSpoolers() {
  std::erase_if(leftSpoolers_, [](pid_t pid) { return waitpid(pid, nullptr, WNOHANG) != 0; });
}

std::string PrinterPort::SpoolerReason() const {
  const std::string complaint = OneLine(spoolerErrors_);
  return complaint.empty() ? "the spooler command " + target_.substr(1) + " failed" : complaint;
}

void PrinterPort::CloseAfterRefusal(std::string& error) {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  if (spooler_ < 0) return;
  // A retry starts a spooler of its own; one that will not end is left.
  const SpoolerEnd end = WaitForSpooler();
  if (end == SpoolerEnd::kUnfinished) LeaveSpooler();
  if (end == SpoolerEnd::kFailed && !OneLine(spoolerErrors_).empty()) error = SpoolerReason();
  spoolerErrors_.clear();
}

bool PrinterPort::CloseTarget(std::string& error) {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  ReapLeftSpoolers();
  if (spooler_ < 0) return true;
  switch (WaitForSpooler()) {
    case SpoolerEnd::kSucceeded:
      spoolerErrors_.clear();
      return true;
    case SpoolerEnd::kUnfinished:
      error = "the spooler has not finished";
      return false;
    case SpoolerEnd::kFailed:
      break;
  }
  error = SpoolerReason();
  spoolerErrors_.clear();
  return false;
}

bool PrinterPort::EndJob(std::string& error) {
  lastCupsJobId_ = 0;
  if (CollectsJob()) return DeliverCollected(error);
  return CloseTarget(error);
}

void PrinterPort::AbandonJob() {
  DropCollected();
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  LeaveSpooler();
}

void PrinterPort::Initialise() {
  ++initialiseCount_;
  if (IsPipe() || CollectsJob()) return;
  struct stat st {};
  if (stat(target_.c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) return;
  const int fd = fd_ >= 0 ? fd_ : open(target_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;
  // Only parallel port devices know the reset; others refuse it harmlessly.
  ioctl(fd, LPRESET);
  if (fd != fd_) close(fd);
}

}  // namespace platform
