#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/logo_pattern.h"
#include "platform/text_codec.h"
#include "printing/job_result.h"

namespace common {
struct ProgramState;
}

namespace logoedit {

// At most this many characters of a line of the edited text are shown and
// printed.
inline constexpr std::size_t kEditorLineLimit = 255;
// The engine ends its text with this mark whenever a run has returned.
inline constexpr std::uint8_t kEndOfTextMark = 26;

// The text held by the editor engine, read line by line between runs.
// EditorReadPos is the next character to take; a complete pass over the
// text brings it back to the first character.
struct EditorTextReader {
  const std::uint8_t* text = nullptr;
  // The end mark's position: nothing at or past it is read, whatever lies
  // there.
  std::size_t textEnd = 0;
  std::size_t EditorReadPos = 0;
  // What the engine's bytes are: code page 437, or the UTF-8 of a file the
  // engine edits byte for byte.
  platform::TextEncoding encoding = platform::TextEncoding::Cp437;
};

// The next line of the edited text, as decoded text (platform/text_codec.h)
// of at most 255 characters. A carriage return and line feed pair
// ends a line, and so do two line ends of the same kind in a row. At the
// end mark atEnd is true, line holds the characters before it and the
// reader is back at the first character.
void ReadEditorLine(EditorTextReader& reader, std::string& line, bool& atEnd);

// The edited text as the lines of a printed logo; the end is met when a read
// reaches the end mark, so a text ending in a line end gives one last empty
// line.
class EditedTextSource : public common::LogoLineSource {
 public:
  explicit EditedTextSource(EditorTextReader& reader) : reader_(reader) {}
  bool AtEnd() override { return atEnd_; }
  std::string NextLine() override;

 private:
  EditorTextReader& reader_;
  bool atEnd_ = false;
};

// F2's drawing step: every line of the edited text as dots, one pixel row
// each, the piece after the last line end included.
void DrawEditedText(common::ProgramState& state, EditorTextReader& reader);

// F3: the edited text printed as a logo inside the "Printing" notice, saved
// or not.
printing::JobResult PrintEditorLogo(common::ProgramState& state, EditorTextReader& reader);

}  // namespace logoedit
