#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/display.h"
#include "platform/printer_port.h"
#include "printermodel/stream_encoder.h"
#include "printing/handed_job.h"

namespace printing {

// How a run to a raw CUPS queue or class is cut into jobs of so many forms,
// each whole on its own, so that the members of a class print them side by
// side; the forms are counted from the first of the run's range.
struct JobCut {
  // 0: one job a run.
  int formsPerJob = 0;
  // The forms as the jobs' names call them: "labels".
  std::string noun;
  int firstForm = 1;
  // The last form the run prints and the forms of the whole run; 0 where
  // they are not known before the run ends.
  int lastForm = 0;
  int total = 0;
};

// "quodline labels 3001-3500 of 10000", or without " of N" when the run's
// forms are not known.
std::string CutJobName(const JobCut& cut, int first, int last);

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
  // ResetCounts also forgets the handed jobs and the cut of the run before.
  void ResetCounts();
  std::uint64_t Sent() const { return handed_ + pending_.size() + (keepsJob_ ? jobSent_.size() : 0); }
  std::uint64_t Handed() const { return handed_; }
  // Cutting into jobs. A job of the run begins with the table selection and
  // the bytes sent through SendOpening (the form length), and ends with the
  // closing bytes (what SendOpening sends before the run's first form is the
  // opening, and after it only sent); the bytes between a job's last form and the next form
  // belong to the next job, as they do to a run of that range. Only a raw
  // CUPS queue cuts; every other printer takes the run as before.
  void CutJobs(JobCut cut);
  // Whether a run of that many forms a job is cut on this printer.
  bool WouldCut(int formsPerJob) const;
  bool CutsJobs() const;
  void SendOpening(std::string_view bytes);
  void SetClosing(std::string bytes) { closing_ = std::move(bytes); }
  // A form of the run begins, and a form (number form of the run) has been
  // sent whole.
  void FormBegins();
  void FormEnded(int form);
  // Every job handed to CUPS since ResetCounts, in order.
  const std::vector<HandedJob>& HandedJobs() const { return handedJobs_; }

  // While dropping, what is sent is left out and a pause ends no part: the
  // forms of a run before the range the user asked for.
  void SetDropping(bool dropping) { dropping_ = dropping; }
  // True while the rest of the current job's output is being dropped.
  bool Aborted() const { return aborted_; }

 private:
  static constexpr std::size_t kFlushThreshold = 64 * 1024;

  void SendIfFull();
  // Where sent bytes go: after a job's last form they wait until it is
  // known whether a further form follows.
  std::string& Out() { return cutDue_ ? held_ : pending_; }
  // A further form follows a job's last: the job is ended and the next one
  // begun with the held bytes.
  void CutHere();
  // The title of the next CUPS job, for the form that comes next.
  void NameNextJob();
  void NoteHandedJob();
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
  JobCut cut_;
  std::string opening_;
  std::string closing_;
  bool reopen_ = false;  // the next part begins as a job of the run begins
  bool formBegun_ = false;
  bool cutDue_ = false;
  std::string held_;
  int formsInJob_ = 0;
  int nextForm_ = 1;
  int partFirstForm_ = 0;
  int partLastForm_ = 0;
  std::vector<HandedJob> handedJobs_;
  // Set while the port is written or the handler asks, so that a flush from
  // the handler's own key wait does nothing.
  bool busy_ = false;
};

}  // namespace printing
