#pragma once
#include <cstdint>
#include <functional>
#include <set>
#include <string>

namespace printer {

// Things in a stream that the printer could not print as sent. Each kind is
// reported once, with the offset of its first occurrence, so that a stream
// full of one fault still gives a readable report.
class Warnings {
 public:
  using Report = std::function<void(std::uint64_t offset, const std::string& text)>;
  explicit Warnings(Report report) : report_(std::move(report)) {}

  // kind groups the occurrences; text is what the report says.
  void Warn(const std::string& kind, std::uint64_t offset, const std::string& text);

 private:
  Report report_;
  std::set<std::string> seen_;
};

// A byte as the reports show it: its character when printable, else its
// number ("ESC 'q'", "ESC 200").
std::string ByteName(std::uint8_t byte);

}  // namespace printer
