#pragma once
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// LPT1. The target is a path (a file is appended to, a device is written) or
// "|command", a pipe to a spooler: one pipe per print job, closed when the
// job ends. Bytes arrive unchanged and in order.
class PrinterPort {
 public:
  explicit PrinterPort(std::string target);
  PrinterPort(const PrinterPort&) = delete;
  PrinterPort& operator=(const PrinterPort&) = delete;
  ~PrinterPort();

  // Hands the bytes to the device. False, with the system's reason, when it
  // refuses them; written tells how many it took before that.
  bool Write(const std::uint8_t* data, std::size_t size, std::size_t& written, std::string& error);
  // Ends the print job: a spooler pipe is closed and its command waited for.
  // False, with the reason, when the spooler failed.
  bool EndJob(std::string& error);
  // The BIOS initialise service: resets a parallel port device. It sends no
  // bytes to the printer.
  void Initialise();

  const std::string& Target() const { return target_; }
  int InitialiseCount() const { return initialiseCount_; }

 private:
  bool IsPipe() const { return !target_.empty() && target_[0] == '|'; }
  bool OpenTarget(std::string& error);
  bool ClosePipe(std::string& error);

  std::string target_;
  int fd_ = -1;
  pid_t spooler_ = -1;
  int initialiseCount_ = 0;
};

}  // namespace platform
