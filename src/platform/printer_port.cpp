#include "platform/printer_port.h"

#include <fcntl.h>
#include <linux/lp.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {

PrinterPort::PrinterPort(std::string target) : target_(std::move(target)) {}

PrinterPort::~PrinterPort() {
  std::string ignored;
  if (IsPipe()) {
    ClosePipe(ignored);
  } else if (fd_ >= 0) {
    close(fd_);
  }
}

bool PrinterPort::OpenTarget(std::string& error) {
  if (IsPipe()) {
    // A spooler that has gone must give a write error, not end the program.
    signal(SIGPIPE, SIG_IGN);
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
      error = std::strerror(errno);
      return false;
    }
    const pid_t pid = fork();
    if (pid < 0) {
      error = std::strerror(errno);
      close(fds[0]);
      close(fds[1]);
      return false;
    }
    if (pid == 0) {
      dup2(fds[0], STDIN_FILENO);
      const int devnull = open("/dev/null", O_WRONLY);
      if (devnull >= 0) dup2(devnull, STDOUT_FILENO);
      execl("/bin/sh", "sh", "-c", target_.c_str() + 1, static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[0]);
    fd_ = fds[1];
    spooler_ = pid;
    return true;
  }
  struct stat st {};
  const bool isDevice = stat(target_.c_str(), &st) == 0 && S_ISCHR(st.st_mode);
  const int flags = O_WRONLY | O_CLOEXEC | (isDevice ? 0 : O_CREAT | O_APPEND);
  fd_ = open(target_.c_str(), flags, 0666);
  if (fd_ < 0) {
    error = target_ + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

bool PrinterPort::Write(const std::uint8_t* data, std::size_t size, std::size_t& written, std::string& error) {
  written = 0;
  if (size == 0) return true;
  if (fd_ < 0 && !OpenTarget(error)) return false;
  while (written < size) {
    const ssize_t n = write(fd_, data + written, size - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = std::strerror(errno);
      return false;
    }
    written += static_cast<std::size_t>(n);
  }
  return true;
}

bool PrinterPort::ClosePipe(std::string& error) {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  if (spooler_ < 0) return true;
  int status = 0;
  while (waitpid(spooler_, &status, 0) < 0 && errno == EINTR) {
  }
  spooler_ = -1;
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
  error = "the spooler command " + target_.substr(1) + " failed";
  return false;
}

bool PrinterPort::EndJob(std::string& error) { return !IsPipe() || ClosePipe(error); }

void PrinterPort::Initialise() {
  ++initialiseCount_;
  if (IsPipe()) return;
  struct stat st {};
  if (stat(target_.c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) return;
  const int fd = fd_ >= 0 ? fd_ : open(target_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;
  // Only parallel port devices know the reset; others refuse it harmlessly.
  ioctl(fd, LPRESET);
  if (fd != fd_) close(fd);
}

}  // namespace platform
