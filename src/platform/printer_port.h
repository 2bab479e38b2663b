#pragma once
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/cups_printer.h"
#include "platform/part_spool.h"
#include "platform/printer_settings.h"

namespace platform {

// Where the virtual printer's PDF of a part goes: each piece as it is made,
// then the end of the document. Each false with the reason.
struct PdfDelivery {
  std::function<bool(const std::uint8_t* data, std::size_t size, std::string& error)> send;
  std::function<bool(std::string& error)> finish;
};

// The virtual printer's work for the port, given by the programs that draw
// with it: the pages of a part as a PDF for a queue, and the pages shown on
// the screen. Both read the part from its start as often as they need.
struct VirtualPrinterHooks {
  // False, with the reason, when the PDF could not be made or delivered; a
  // part that prints no page delivers nothing.
  std::function<bool(const PartSpool& part, const std::string& queue, const PdfDelivery& delivery, std::string& error)>
      makePdf;
  std::function<void(const PartSpool& part)> show;
};

// LPT1. The target is a path (a file is appended to, a device or a FIFO is
// written), "|command", a pipe to a spooler, a CUPS queue (the bytes as they
// are, or the virtual printer's pages of them as a PDF) or the screen. Each
// print job opens the target and ends by closing it, so a file deleted
// between jobs is created again and a spooler or a queue gets one job per
// pipe. Bytes arrive unchanged and in order. No target can end or hang the program: a broken pipe, a FIFO that
// nobody reads, a device that takes no byte for a long while (a printer out
// of paper or switched off line) and a spooler that fails or does not finish
// are refusals with their reason, which the user can retry.
class PrinterPort {
 public:
  // How often a wait for the device shows the screen again.
  static constexpr int kWaitStepMs = 100;
  // A raw queue is sent the part in pieces of this size.
  static constexpr std::size_t kRawPieceSize = 64 * 1024;
  // How long a device may take no byte at all before that is a refusal.
  static constexpr int kStallLimitMs = 30000;

  explicit PrinterPort(const std::string& target, int stallLimitMs = kStallLimitMs);
  explicit PrinterPort(PrinterChoice choice, int stallLimitMs = kStallLimitMs);
  PrinterPort(const PrinterPort&) = delete;
  PrinterPort& operator=(const PrinterPort&) = delete;
  ~PrinterPort();

  // Another printer for the next job; a job in progress is given up.
  void Choose(PrinterChoice choice);
  const PrinterChoice& Choice() const { return choice_; }
  void SetVirtualPrinter(VirtualPrinterHooks hooks) { virtualPrinter_ = std::move(hooks); }
  // On the way out of the program nobody looks at the screen any more: a
  // job for it is dropped unseen.
  void StopShowing() { virtualPrinter_.show = nullptr; }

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

  // The name CUPS gives the jobs made from now on; empty for the program's
  // own name.
  void SetJobTitle(std::string title) { jobTitle_ = std::move(title); }
  std::string JobTitle() const;
  // The scheduler's id of the job the last EndJob handed to a queue; 0 when
  // it handed none.
  int LastCupsJobId() const { return lastCupsJobId_; }

  const std::string& Target() const { return target_; }
  bool IsPipe() const { return choice_.kind == PrinterKind::kCommand; }
  // A spooler, a queue and the screen take each part of a job between its
  // pauses as a job of its own, so that it prints (or shows) while the user
  // waits; a file or a device takes the bytes as they come.
  bool EndsJobAtPauses() const { return choice_.kind != PrinterKind::kFile && choice_.kind != PrinterKind::kDevice; }
  int InitialiseCount() const { return initialiseCount_; }

 private:
  // A queue and the screen get each part through the part spool.
  bool CollectsJob() const;
  bool Collect(const std::uint8_t* data, std::size_t size, std::size_t& written, std::string& error);
  // A raw queue gets the bytes as they come; a job it lost gets the part
  // again from its start first.
  bool SendRaw(std::string& error);

  bool DeliverCollected(std::string& error);
  bool DeliverPdf(std::string& error);
  void DropCollected();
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

  PrinterChoice choice_;
  std::string target_;
  int stallLimitMs_;
  VirtualPrinterHooks virtualPrinter_;
  PartSpool part_;
  // A raw queue's job for the part; none before the first bytes and after
  // the queue refused or lost it.
  std::unique_ptr<CupsJob> cupsJob_;
  std::uint64_t rawSent_ = 0;  // bytes of the part that cupsJob_ has
  std::vector<std::uint8_t> rawPiece_;
  int fd_ = -1;
  pid_t spooler_ = -1;
  int spoolerErrFd_ = -1;
  std::string spoolerErrors_;
  std::vector<pid_t> leftSpoolers_;
  int initialiseCount_ = 0;
  std::string jobTitle_;
  int lastCupsJobId_ = 0;
  std::function<void()> onWait_;
};

}  // namespace platform
