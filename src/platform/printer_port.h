#pragma once
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform {

// LPT1. The target is a path (a file is appended to, a device or a FIFO is
// written) or "|command", a pipe to a spooler. Each print job opens the
// target and ends by closing it, so a file deleted between jobs is created
// again and a spooler gets one job per pipe. Bytes arrive unchanged and in
// order. No target can end or hang the program: a broken pipe, a FIFO that
// nobody reads, a device that takes no byte for a long while (a printer out
// of paper or switched off line) and a spooler that fails or does not finish
// are refusals with their reason, which the user can retry.
class PrinterPort {
 public:
  // How often a wait for the device shows the screen again.
  static constexpr int kWaitStepMs = 100;
  // How long a device may take no byte at all before that is a refusal.
  static constexpr int kStallLimitMs = 30000;

  explicit PrinterPort(std::string target, int stallLimitMs = kStallLimitMs);
  PrinterPort(const PrinterPort&) = delete;
  PrinterPort& operator=(const PrinterPort&) = delete;
  ~PrinterPort();

  // Runs before the port waits for the device or the spooler, and every
  // kWaitStepMs while it waits, so that the user sees the screen meanwhile.
  void SetWaitHook(std::function<void()> hook) { onWait_ = std::move(hook); }

  // Hands the bytes to the device. False, with the system's reason, when it
  // refuses them; written tells how many it took before that.
  bool Write(const std::uint8_t* data, std::size_t size, std::size_t& written, std::string& error);
  // Ends the print job: the target is closed; a spooler's input ends and its
  // command is waited for, for at most the stall limit. False, with the
  // reason, when the spooler failed or has not finished by then; called
  // again, it waits for the same spooler again.
  bool EndJob(std::string& error);
  // Gives the job up: the target is closed, and a spooler that has not
  // finished is left to end on its own, its output no longer read.
  void AbandonJob();
  // A spooler that was waited for has not finished yet.
  bool SpoolerUnfinished() const { return spooler_ >= 0 && fd_ < 0; }
  // The BIOS initialise service: resets a parallel port device. It sends no
  // bytes to the printer.
  void Initialise();

  const std::string& Target() const { return target_; }
  bool IsPipe() const { return !target_.empty() && target_[0] == '|'; }
  int InitialiseCount() const { return initialiseCount_; }

 private:
  bool OpenTarget(std::string& error);
  bool OpenPath(std::string& error);
  bool StartSpooler(std::string& error);
  // Waits until the device takes bytes; false with the reason on failure.
  bool WaitWritable(std::string& error);
  // Takes what the spooler wrote to its error output, without waiting.
  void CollectSpoolerErrors();
  // Closes the target after a refusal, so that a retry opens it again; a
  // spooler's own complaint replaces the reason when it gave one.
  void CloseAfterRefusal(std::string& error);
  bool CloseTarget(std::string& error);
  enum class SpoolerEnd { kSucceeded, kFailed, kUnfinished };
  // Waits for the spooler to end, for at most the stall limit.
  SpoolerEnd WaitForSpooler();
  // Lets go of the spooler without waiting; reaped once it has ended.
  void LeaveSpooler();
  void ReapLeftSpoolers();
  std::string SpoolerReason() const;
  void Waiting();

  std::string target_;
  int stallLimitMs_;
  int fd_ = -1;
  pid_t spooler_ = -1;
  int spoolerErrFd_ = -1;
  std::string spoolerErrors_;
  std::vector<pid_t> leftSpoolers_;
  int initialiseCount_ = 0;
  std::function<void()> onWait_;
};

}  // namespace platform
