#include "printing/printer_stream.h"

#include <algorithm>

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

std::string CutJobName(const JobCut& cut, int first, int last) {
  std::string name = "quodline " + cut.noun + " " + std::to_string(first) + "-" + std::to_string(last);
  if (cut.total > 0) name += " of " + std::to_string(cut.total);
  return name;
}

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
  NameNextJob();
  pending_.append(printer::TableSelection(charset_));
  if (reopen_) pending_.append(opening_);
  reopen_ = false;
}

void PrinterStream::ResetCounts() {
  handed_ = 0;
  handedJobs_.clear();
  CutJobs({});
}

void PrinterStream::CutJobs(JobCut cut) {
  cut_ = std::move(cut);
  opening_.clear();
  closing_.clear();
  reopen_ = false;
  formBegun_ = false;
  cutDue_ = false;
  held_.clear();
  formsInJob_ = 0;
  nextForm_ = cut_.firstForm;
  partFirstForm_ = 0;
  partLastForm_ = 0;
  port_.SetJobTitle("");
}

bool PrinterStream::WouldCut(int formsPerJob) const {
  return formsPerJob > 0 && port_.Choice().kind == platform::PrinterKind::kCupsRaw;
}

bool PrinterStream::CutsJobs() const { return WouldCut(cut_.formsPerJob); }

void PrinterStream::SendOpening(std::string_view bytes) {
  if (!formBegun_) opening_.append(bytes);
  Send(bytes);
}

void PrinterStream::FormBegins() {
  formBegun_ = true;
  if (cutDue_) CutHere();
}

void PrinterStream::FormEnded(int form) {
  nextForm_ = form + 1;
  if (partFirstForm_ == 0) partFirstForm_ = form;
  partLastForm_ = form;
  if (CutsJobs() && ++formsInJob_ >= cut_.formsPerJob) cutDue_ = true;
}

void PrinterStream::CutHere() {
  cutDue_ = false;
  formsInJob_ = 0;
  if (!aborted_) pending_.append(closing_);
  CompletePortJob();
  partEnded_ = jobStarted_;
  reopen_ = true;
  if (aborted_) {
    held_.clear();
    return;
  }
  StartJobIfNew();
  pending_.append(held_);
  held_.clear();
  SendIfFull();
}

void PrinterStream::NameNextJob() {
  if (!CutsJobs()) return;
  const int n = cut_.formsPerJob;
  const int groupEnd = cut_.firstForm + ((nextForm_ - cut_.firstForm) / n + 1) * n - 1;
  port_.SetJobTitle(CutJobName(cut_, nextForm_, cut_.lastForm > 0 ? std::min(groupEnd, cut_.lastForm) : groupEnd));
}

void PrinterStream::NoteHandedJob() {
  if (port_.LastCupsJobId() > 0) {
    handedJobs_.push_back(
        {port_.LastCupsJobId(), port_.Choice().name, port_.JobTitle(), partFirstForm_, partLastForm_});
  }
}

void PrinterStream::Send(std::string_view bytes) {
  if (aborted_ || dropping_) return;
  StartJobIfNew();
  Out().append(bytes);
  SendIfFull();
}

void PrinterStream::Send(std::uint8_t byte) {
  if (aborted_ || dropping_) return;
  StartJobIfNew();
  Out().push_back(static_cast<char>(byte));
  SendIfFull();
}

void PrinterStream::SendText(std::string_view text) {
  if (aborted_ || dropping_) return;
  StartJobIfNew();
  printer::AppendForPrinter(Out(), text, charset_);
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
  Out().append(static_cast<std::size_t>(count), ' ');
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
      NoteHandedJob();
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
  partFirstForm_ = 0;
  partLastForm_ = 0;
}

bool PrinterStream::EndJob() {
  // After the run's last form, what was held is the run's own end.
  if (cutDue_ && !aborted_) pending_.append(held_);
  held_.clear();
  cutDue_ = false;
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
    // A job of the run that has its forms ends at the pause, what was sent
    // before the pause still in it.
    if (cutDue_ && !aborted_) pending_.append(held_ + closing_);
    if (cutDue_) formsInJob_ = 0;
    held_.clear();
    cutDue_ = false;
    CompletePortJob();
    partEnded_ = jobStarted_;
    // In a cut run every part may go to another member of the class.
    reopen_ = CutsJobs();
  } else {
    Flush();
  }
  return !aborted_;
}

}  // namespace printing
