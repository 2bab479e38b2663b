#include "printing/printer_stream.h"

namespace printing {

void PrinterStream::Send(std::string_view bytes) {
  if (aborted_) return;
  pending_.insert(pending_.end(), bytes.begin(), bytes.end());
  if (pending_.size() >= kFlushThreshold) Flush();
}

void PrinterStream::Send(std::uint8_t byte) {
  if (aborted_) return;
  pending_.push_back(byte);
  if (pending_.size() >= kFlushThreshold) Flush();
}

void PrinterStream::Flush() {
  while (!pending_.empty() && !aborted_) {
    std::string reason;
    if (port_.Write(pending_.data(), pending_.size(), reason)) {
      pending_.clear();
      return;
    }
    if (!onRefused_ || !onRefused_(reason)) aborted_ = true;
  }
  pending_.clear();
}

bool PrinterStream::EndJob() {
  Flush();
  std::string reason;
  while (!aborted_ && !port_.EndJob(reason)) {
    if (!onRefused_ || !onRefused_(reason)) aborted_ = true;
  }
  const bool complete = !aborted_;
  aborted_ = false;
  return complete;
}

}  // namespace printing
