#include "printing/printer_stream.h"

namespace printing {
namespace {

// Holds a flag for a scope, also when a key wait ends the program.
class FlagHold {
 public:
  explicit FlagHold(bool& flag) : flag_(flag) { flag_ = true; }
  ~FlagHold() { flag_ = false; }
  FlagHold(const FlagHold&) = delete;
  FlagHold& operator=(const FlagHold&) = delete;

 private:
  bool& flag_;
};

}  // namespace

PrinterStream::PrinterStream(platform::PrinterPort& port, const platform::Clock& clock, platform::Display& display)
    : port_(port), clock_(clock), display_(display), shownAtMs_(clock.NowMs()), keepsJob_(port.IsPipe()) {
  port_.SetWaitHook([this] { ShowScreen(); });
}

PrinterStream::~PrinterStream() { port_.SetWaitHook(nullptr); }

void PrinterStream::StartJobIfNew() {
  if (jobStarted_ && !partEnded_) return;
  if (!jobStarted_) charset_ = charsetSource_ ? charsetSource_() : printer::TableChoice{};
  jobStarted_ = true;
  partEnded_ = false;
  pending_.append(printer::TableSelection(charset_));
}

void PrinterStream::Send(std::string_view bytes) {
  if (aborted_ || dropping_) return;
  StartJobIfNew();
  pending_.append(bytes);
  SendIfFull();
}

void PrinterStream::Send(std::uint8_t byte) {
  if (aborted_ || dropping_) return;
  StartJobIfNew();
  pending_.push_back(static_cast<char>(byte));
  SendIfFull();
}

void PrinterStream::SendText(std::string_view text) {
  if (aborted_ || dropping_) return;
  StartJobIfNew();
  printer::AppendForPrinter(pending_, text, charset_);
  SendIfFull();
}

void PrinterStream::AppendText(std::string& out, std::string_view text) {
  if (!aborted_ && !dropping_) StartJobIfNew();
  printer::AppendForPrinter(out, text, charset_);
}

void PrinterStream::SendLineEnd() {
  Send(std::string_view("\r\n"));
  if (clock_.NowMs() - shownAtMs_ < kShowEveryMs) return;
  Flush();
  ShowScreen();
}

void PrinterStream::ShowScreen() {
  display_.Present();
  shownAtMs_ = clock_.NowMs();
}

void PrinterStream::SendLineEnds(int count) {
  for (int i = 0; i < count; ++i) SendLineEnd();
}

void PrinterStream::SendBlanks(int count) {
  if (aborted_ || dropping_ || count <= 0) return;
  StartJobIfNew();
  pending_.append(static_cast<std::size_t>(count), ' ');
  SendIfFull();
}

void PrinterStream::SendIfFull() {
  if (pending_.size() >= kFlushThreshold) Flush();
}

bool PrinterStream::Deliver(const std::string& bytes, std::size_t& written, std::string& reason) {
  return port_.Write(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), written, reason);
}

bool PrinterStream::WritePending(std::string& reason) {
  if (restartJob_) {
    std::string ignored;
    port_.EndJob(ignored);
    std::size_t written = 0;
    if (!Deliver(jobSent_, written, reason)) return false;
    restartJob_ = false;
  }
  std::size_t written = 0;
  if (!Deliver(pending_, written, reason)) {
    // A spooler that died took the start of the job with it, so the whole
    // job goes again; a file or a device keeps what it took.
    restartJob_ = keepsJob_;
    if (!keepsJob_) {
      handed_ += written;
      pending_.erase(0, written);
    }
    return false;
  }
  if (keepsJob_) {
    jobSent_ += pending_;
  } else {
    handed_ += pending_.size();
  }
  pending_.clear();
  return true;
}

bool PrinterStream::RetryWanted(const std::string& reason) {
  if (!onRefused_) return false;
  try {
    return onRefused_(reason);
  } catch (...) {
    // The program ends while it asks: the rest of the job is dropped, so
    // nothing asks again on the way out.
    aborted_ = true;
    restartJob_ = false;
    pending_.clear();
    throw;
  }
}

void PrinterStream::Flush() {
  if (busy_) return;
  const FlagHold hold(busy_);
  while ((!pending_.empty() || restartJob_) && !aborted_) {
    std::string reason;
    if (WritePending(reason)) break;
    if (!RetryWanted(reason)) aborted_ = true;
  }
  pending_.clear();
}

void PrinterStream::CompletePortJob() {
  for (;;) {
    Flush();
    if (aborted_) break;
    std::string reason;
    if (port_.EndJob(reason)) {
      if (keepsJob_) handed_ += jobSent_.size();
      break;
    }
    // The spooler failed after taking the bytes: the job is not printed.
    bool retry = false;
    {
      const FlagHold hold(busy_);
      retry = RetryWanted(reason);
    }
    if (!retry) {
      aborted_ = true;
      break;
    }
    // A spooler still at work is waited for again; one that failed gets
    // the whole job anew.
    restartJob_ = !port_.SpoolerUnfinished();
  }
  if (aborted_) port_.AbandonJob();
  restartJob_ = false;
  pending_.clear();
  jobSent_.clear();
}

bool PrinterStream::EndJob() {
  CompletePortJob();
  const bool complete = !aborted_;
  aborted_ = false;
  jobStarted_ = false;
  partEnded_ = false;
  return complete;
}

bool PrinterStream::BeforePause() {
  if (dropping_) return !aborted_;
  if (port_.EndsJobAtPauses()) {
    CompletePortJob();
    partEnded_ = jobStarted_;
  } else {
    Flush();
  }
  return !aborted_;
}

}  // namespace printing
