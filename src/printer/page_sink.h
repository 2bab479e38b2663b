#pragma once
#include <cstdint>

namespace printer {

// Where the printer puts its dots. The paper is a strip of forms; pages tile
// it without gaps or overlaps. Dot positions are the centres of the dots, in
// paper units (paper_units.h), across from the paper's left edge and down
// from the top of the page being printed. A dot may lie below the end of its
// page (a line printed across a perforation); it then belongs to the next
// page, as its rows have moved on when that page begins.
class PageSink {
 public:
  virtual ~PageSink() = default;
  // A new page of the given length begins where the last one ended.
  virtual void BeginPage(std::int64_t length) = 0;
  virtual void Dot(std::int64_t across, std::int64_t down) = 0;
  // `count` dots of a bit image in a row on one line, `step` apart across:
  // the same as one Dot for each, which a sink may draw at once, and told
  // apart from a glyph's dots for the text of a page.
  virtual void ImageDots(std::int64_t across, std::int64_t step, int count, std::int64_t down) {
    for (int i = 0; i < count; ++i) Dot(across + i * step, down);
  }
  // A character printed with the left edge of its cell at `across`, on the
  // line whose top pin row the head stands at, `down` (where its dots are
  // measured from). Its dots follow as Dot calls.
  virtual void Glyph(std::int64_t /*across*/, std::int64_t /*down*/, char32_t /*character*/) {}
  // The page is finished after `height` units: its own length, or less when
  // a new form was set up part way down it.
  virtual void EndPage(std::int64_t height) = 0;
};

}  // namespace printer
