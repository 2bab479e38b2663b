/*
 * Splits the editor's text buffer into decoded lines and feeds them to the screen drawing and to
 * the printed logo. Both paths go through ReadEditorLine and share the reader's position, so a
 * pass must run to the end mark before another one can start from the first character.
 */
#include "logoedit/edited_logo.h"

#include "common/logo_display.h"
#include "common/program_state.h"

namespace logoedit {
namespace {

constexpr std::uint8_t kCarriageReturn = 13;
constexpr std::uint8_t kLineFeed = 10;

bool IsLineEnd(std::uint8_t c) { return c == kCarriageReturn || c == kLineFeed; }

// Positions at or past textEnd read as the end mark, so looking ahead after a line end stays
// within the text.
std::uint8_t CharAt(const EditorTextReader& reader, std::size_t pos) {
  return pos < reader.textEnd ? reader.text[pos] : kEndOfTextMark;
}

}  // namespace

void ReadEditorLine(EditorTextReader& reader, std::string& line, bool& atEnd) {
  std::string bytes;
  std::size_t characters = 0;
  atEnd = false;
  const bool utf8 = reader.encoding == platform::TextEncoding::Utf8;
  for (;;) {
    const std::uint8_t c = CharAt(reader, reader.EditorReadPos);
    if (IsLineEnd(c) || c == kEndOfTextMark) break;
    // A UTF-8 character's continuation bytes go with it; the engine's bytes
    // may be any, so the count never depends on their being valid.
    const bool startsCharacter = !utf8 || !platform::IsContinuationByte(static_cast<char>(c));
    if (startsCharacter) ++characters;
    // Past 255 characters the position still advances, so the rest of a long line is dropped
    // instead of becoming the next line.
    if (characters <= kEditorLineLimit) bytes += static_cast<char>(c);
    ++reader.EditorReadPos;
  }
  line.clear();
  platform::AppendDecoded(line, bytes, reader.encoding);
  if (CharAt(reader, reader.EditorReadPos) == kEndOfTextMark) {
    atEnd = true;
    reader.EditorReadPos = 0;
    return;
  }
  ++reader.EditorReadPos;
  // For A, CR, LF, CR, LF, B this gives A, an empty line and B.
  if (IsLineEnd(CharAt(reader, reader.EditorReadPos))) ++reader.EditorReadPos;
}

std::string EditedTextSource::NextLine() {
  std::string line;
  ReadEditorLine(reader_, line, atEnd_);
  return line;
}

void DrawEditedText(common::ProgramState& state, EditorTextReader& reader) {
  std::string line;
  bool atEnd = false;
  // Empty text still draws one empty line, as atEnd is set only by a read.
  for (int n = 1; !atEnd; ++n) {
    ReadEditorLine(reader, line, atEnd);
    common::DrawLogoLine(state.pc.graphics, n, line);
  }
}

printing::JobResult PrintEditorLogo(common::ProgramState& state, EditorTextReader& reader) {
  printing::JobResult result = printing::StartJobResult(state, printing::FormKind::kLogo);
  EditedTextSource source(reader);
  common::PrintLogoInNotice(state, source, nullptr, nullptr);
  printing::CountForm(state, result);
  printing::FinishJobResult(state, result, state.printer.EndJob());
  return result;
}

}  // namespace logoedit
