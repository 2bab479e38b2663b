#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/display.h"
#include "platform/printer_port.h"
#include "printermodel/stream_encoder.h"

namespace printing {

// The printer stream of LPT1. Bytes collect between statements and are
// handed to the port before the program waits for a key or pauses, when a
// job ends, and at the first line end after kShowEveryMs of work, so
// printing is never slower than the printer. The screen is shown at those
// line ends and whenever the port has to wait for the device, so a long or
// slow job shows its "Printing" box.
class PrinterStream {
 public:
  // Asked when the port refuses bytes: true to try them again, false to drop
  // the rest of the job's output.
  using RefusalHandler = std::function<bool(const std::string& reason)>;

  static constexpr int kShowEveryMs = 100;

  PrinterStream(platform::PrinterPort& port, const platform::Clock& clock, platform::Display& display);
  PrinterStream(const PrinterStream&) = delete;
  PrinterStream& operator=(const PrinterStream&) = delete;
  ~PrinterStream();

  // Printer bytes: control sequences, bit images, line ends.
  void Send(std::string_view bytes);
  void Send(std::uint8_t byte);
  // Decoded text (platform/text_codec.h), in the job's character table.
  void SendText(std::string_view text);
  // The bytes SendText would send for the text, appended to out, so that
  // they can be sent again (Send) without being made again.
  void AppendText(std::string& out, std::string_view text);
  void SendLineEnd();
  // count line ends; none for a count of 0 or less.
  void SendLineEnds(int count);
  // count blanks; none for a count of 0 or less.
  void SendBlanks(int count);

  // Hands everything sent so far to the port.
  void Flush();
  // Flushes and ends the print job (a spooler pipe is closed). Returns false
  // when any of the job's output was dropped.
  bool EndJob();
  // Before a pause in which the job waits for the user (an envelope to
  // insert, the labels to align): everything sent so far reaches the
  // printer; a spooler or a queue gets it as a job of its own, so that it
  // prints while the user waits, and the next part starts a new one. False
  // when the user aborted the job.
  bool BeforePause();

  void SetRefusalHandler(RefusalHandler handler) { onRefused_ = std::move(handler); }
  // Asked at the start of every job for the character table it prints with;
  // the job begins with the table's selection, and so does each part of it
  // that a spooler gets as a job of its own (see BeforePause), since another
  // job may have used the printer between them. Without it, code page 437.
  void SetCharsetSource(std::function<printer::TableChoice()> source) { charsetSource_ = std::move(source); }
  // The bytes of the job so far, counted from ResetCounts: sent to the
  // stream, and of those the ones the port took and kept (a spooler's
  // part only once it ended well).
  void ResetCounts() { handed_ = 0; }
  std::uint64_t Sent() const { return handed_ + pending_.size() + (keepsJob_ ? jobSent_.size() : 0); }
  std::uint64_t Handed() const { return handed_; }
  // While dropping, what is sent is left out and a pause ends no part: the
  // forms of a run before the range the user asked for.
  void SetDropping(bool dropping) { dropping_ = dropping; }
  // True while the rest of the current job's output is being dropped.
  bool Aborted() const { return aborted_; }

 private:
  static constexpr std::size_t kFlushThreshold = 64 * 1024;

  void SendIfFull();
  // The first bytes of a job, and of each part of it after a pause that
  // ended a spooler's job: the character table is chosen.
  void StartJobIfNew();
  void ShowScreen();
  // Flushes and ends the port's job, asking again while the spooler fails.
  void CompletePortJob();
  bool WritePending(std::string& reason);
  bool Deliver(const std::string& bytes, std::size_t& written, std::string& reason);
  // Asks the handler; false (abort) without one.
  bool RetryWanted(const std::string& reason);

  platform::PrinterPort& port_;
  const platform::Clock& clock_;
  platform::Display& display_;
  std::int64_t shownAtMs_ = 0;
  std::uint64_t handed_ = 0;
  bool dropping_ = false;
  std::string pending_;
  // A spooler that dies takes the start of the job with it, so for a pipe the
  // job's bytes are kept and a retry gives all of them to a new spooler.
  bool keepsJob_ = false;
  std::string jobSent_;
  bool restartJob_ = false;
  RefusalHandler onRefused_;
  std::function<printer::TableChoice()> charsetSource_;
  printer::TableChoice charset_;
  bool jobStarted_ = false;
  bool partEnded_ = false;  // a pause ended the spooler's job; the next part selects the table again
  bool aborted_ = false;
  // Set while the port is written or the handler asks, so that a flush from
  // the handler's own key wait does nothing.
  bool busy_ = false;
};

}  // namespace printing
