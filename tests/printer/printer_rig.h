#pragma once
// Helpers for the printer tests: a page sink that records every dot, and the
// pieces of hand-built streams.
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "printer/byte_source.h"
#include "printer/page_sink.h"
#include "printer/paper_units.h"
#include "printer/printer.h"
#include "printer/warnings.h"

namespace printer_test {

using printer::kAcrossPerInch;
using printer::kDownPerInch;
using printer::kLineStart;
using printer::kPinPitch;
using printer::kTopPinCentre;

using DotAt = std::pair<std::int64_t, std::int64_t>;  // across, down on the page

struct RecordedPage {
  std::int64_t height = 0;
  std::set<DotAt> dots;
};

// Records the pages as the printer finishes them. Dots below a page's end
// move on to the next page, as the raster does with their rows.
class DotRecorder : public printer::PageSink {
 public:
  void BeginPage(std::int64_t) override {}
  void Dot(std::int64_t across, std::int64_t down) override { current_.dots.insert({across, down}); }
  void EndPage(std::int64_t height) override {
    RecordedPage next;
    RecordedPage done;
    done.height = height;
    for (const DotAt& dot : current_.dots) {
      if (dot.second < height) {
        done.dots.insert(dot);
      } else {
        next.dots.insert({dot.first, dot.second - height});
      }
    }
    pages.push_back(std::move(done));
    current_ = std::move(next);
  }
  std::vector<RecordedPage> pages;

 private:
  RecordedPage current_;
};

struct Report {
  std::uint64_t offset;
  std::string text;
};

struct Printout {
  std::vector<RecordedPage> pages;
  std::vector<Report> warnings;
};

// Prints a stream on a fresh printer to its end.
inline Printout Print(const std::string& stream) {
  Printout out;
  DotRecorder recorder;
  printer::Warnings warnings([&out](std::uint64_t offset, const std::string& text) {
    out.warnings.push_back({offset, text});
  });
  printer::Printer printer(recorder, warnings);
  printer::MemorySource source(stream);
  printer.Print(source);
  printer.Finish();
  out.pages = std::move(recorder.pages);
  return out;
}

inline const std::string kEsc = "\x1b";
inline const std::string kFormFeed = "\x0c";
inline const std::string kCrLf = "\r\n";

inline std::string Bytes(std::initializer_list<int> bytes) {
  std::string out;
  for (const int b : bytes) out += static_cast<char>(b);
  return out;
}

// A bit image command followed by its columns.
inline std::string Image(const std::string& header, const std::string& columns) {
  const auto n = columns.size();
  return header + Bytes({static_cast<int>(n % 256), static_cast<int>(n / 256)}) + columns;
}

}  // namespace printer_test
