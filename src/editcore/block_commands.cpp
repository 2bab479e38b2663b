// The block, its marks and place markers, the block files, printing and the
// error list.
//
// The block is the text from BlockBegin up to BlockEnd; block commands act on
// it only while OptBlockShown is set. While the cursor line holds a mark, the
// mark is a cell of the line buffer and becomes a position when the line is
// stored, so every command that uses the positions stores the line first.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "editcore/commands.h"
#include "platform/ending_signals.h"
#include "platform/fd_io.h"
#include "platform/file_replace.h"
#include "platform/text_file.h"
#include "printermodel/command_grammar.h"

namespace editcore {
namespace {

bool BlockShown(const Session& s) { return (s.in.Options & OptBlockShown) != 0; }
bool BlockEmpty(const Session& s) { return s.in.BlockBegin >= s.in.BlockEnd; }

// Stores the cursor line up to the later of its text's end and the cursor,
// so that a cursor beyond the end first pads the line, and takes the
// cursor's text position as the place where the block goes.
void PrepareInsert(Session& s) {
  StorePadded(s);
  s.st.insertPos = static_cast<std::uint16_t>(CellPosition(s, s.st.CursorCell));
}

// Sets the block mark of the cursor line at the cursor cell. The position is
// only the line's start until the line is stored.
void MarkAtCursor(Session& s, std::uint16_t& position, std::uint16_t& cell, bool& inLine) {
  const bool wasShown = BlockShown(s);
  const bool wasInLine = inLine;
  cell = static_cast<std::uint16_t>(s.st.CursorCell);
  position = s.st.CurrentLine;
  inLine = true;
  s.in.Options |= OptBlockShown;
  if (wasShown && wasInLine) {
    DrawCursorLine(s, 0);
  } else {
    MarkWindowForRedraw(s);
  }
}

// The cursor's place for a copy of the block. False when nothing is to be
// done: an empty block, or the cursor strictly inside it (the cursor line
// may have been padded by then).
bool PrepareBlockCopy(Session& s) {
  PrepareInsert(s);
  const int at = s.st.insertPos;
  const int begin = s.in.BlockBegin;
  const int end = s.in.BlockEnd;
  if (begin >= end || (begin < at && at < end)) return false;
  s.st.blockLength = static_cast<std::uint16_t>(end - begin);
  return true;
}

// Inserts a copy of the block at the place PrepareBlockCopy found.
void InsertBlockCopy(Session& s) {
  SetModified(s);
  const int at = s.st.insertPos;
  const int begin = s.in.BlockBegin;
  const int length = s.st.blockLength;
  EnsureRoom(s, length);
  const platform::EndingSignalsHeld held;
  ResizeText(s, at, length);
  // The block's bytes moved with the rest of the text when they lay at or
  // after the insertion position.
  const int from = begin >= at ? begin + length : begin;
  std::copy_n(s.text + from, length, s.text + at);
}

void BecomeBlock(Session& s, int begin, int length) {
  s.in.BlockBegin = static_cast<std::uint16_t>(begin);
  s.in.BlockEnd = static_cast<std::uint16_t>(begin + length);
}

// ---- Block files ------------------------------------------------------------

enum class WriteOutcome { kWritten, kCannotCreate, kWriteFailed };

// Writes the bytes so that a failed write leaves an existing file as it was.
WriteOutcome WriteReplacing(const std::string& name, const std::string& bytes) {
  // A symbolic link is written through to the file it names.
  const auto path = platform::FinalLinkTarget(name);
  if (!path) return WriteOutcome::kCannotCreate;
  platform::ReplaceOptions options;
  options.newFileMode = platform::UmaskedFileMode();
  const auto data = std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  switch (platform::ReplaceFile(*path, data, options).step) {
    case platform::ReplaceStep::kDone:
      return WriteOutcome::kWritten;
    case platform::ReplaceStep::kWrite:
    case platform::ReplaceStep::kClose:
      return WriteOutcome::kWriteFailed;
    default:  // not a regular file, not writable, no temporary file, or no rename
      return WriteOutcome::kCannotCreate;
  }
}

// The regular file of a DOS name opened for reading, or -1.
int OpenForReading(const Session& s, const std::string& name) {
  const auto host = s.pc.files.Resolve(name);
  if (!host) errno = ENOENT;
  return host ? platform::OpenRegularForReading(*host) : -1;
}

// Looked at, not opened: opening a FIFO for reading would wait for a writer.
bool FileExists(const Session& s, const std::string& name) {
  const auto host = s.pc.files.Resolve(name);
  struct stat st {};
  return host && stat(host->c_str(), &st) == 0;
}

// Reads until size bytes are in or the file ends: the count, or -1 on a
// read error.
long ReadUpTo(int fd, std::uint8_t* data, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = read(fd, data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return static_cast<long>(done);
}

// A block read from a UTF-8 file whose characters all have a code page 437
// byte becomes those bytes, as a loaded file does, unless the edited text
// is itself UTF-8 kept byte for byte. The bytes are never more than the
// file's, so they take the file's place. Their length.
int BlockAsEngineText(const Session& s, std::uint8_t* block, int length) {
  const std::string_view bytes(reinterpret_cast<const char*>(block), static_cast<std::size_t>(length));
  if (s.st.fileForm.utf8Bytes) {
    // A byte-order mark is no part of the block.
    if (!bytes.starts_with(platform::kByteOrderMark) ||
        platform::DetectEncoding(bytes) != platform::TextEncoding::Utf8) {
      return length;
    }
    const int mark = static_cast<int>(platform::kByteOrderMark.size());
    std::copy(block + mark, block + length, block);
    return length - mark;
  }
  const EditorFileForm form = FormOfFile(bytes, false);
  if (!form.utf8) return length;
  EditorFileForm conversion;
  conversion.utf8 = true;
  const std::string text = EngineTextOf(bytes, conversion);
  std::copy(text.begin(), text.end(), block);
  return static_cast<int>(text.size());
}

// Asks for a block file name: the full name in upper case, or none when the
// answer is empty or not a usable name.
std::optional<std::string> AskFileName(Session& s, std::string_view label) {
  const std::string_view typed = Prompt(s, label, s.st.fileNameField);
  if (typed.empty()) return std::nullopt;
  const FullName full = CompleteFileName(s, typed);
  if (!full.usable) return std::nullopt;
  return UpperCase(full.name);
}

// Writes the block as the edited file is written: a DOS file's block with
// one byte 26 after it, a UTF-8 file's as UTF-8, a Linux file's with LF line
// ends and no mark. False when the name must be asked again.
bool WriteBlockTo(Session& s, const std::string& name) {
  const auto host = s.pc.files.ResolveForCreate(name);
  EditorFileForm form = s.st.fileForm;
  form.byteOrderMark = false;
  // A block in code page 437 with CR LF is a DOS file of its own, marked
  // whether or not the edited file came with its mark.
  if (!form.utf8 && !form.utf8Bytes && !form.lfLineEnds) form.endMark = true;
  const std::string bytes = FileBytesOf(
      std::string_view(reinterpret_cast<const char*>(s.text) + s.in.BlockBegin, s.in.BlockEnd - s.in.BlockBegin), form);
  const WriteOutcome outcome = host ? WriteReplacing(*host, bytes) : WriteOutcome::kCannotCreate;
  if (outcome == WriteOutcome::kCannotCreate) {
    ShowError(s, "Unable to create " + name);
    return false;
  }
  if (outcome == WriteOutcome::kWriteFailed) ShowError(s, "Disk full");
  return true;
}

// A key that stops the printing is read and dropped, an extended key with
// its second byte.
void DiscardKey(Session& s) {
  if (ReadKey(s) == 0) ReadKey(s);
}

// ---- Error list -------------------------------------------------------------

struct ErrorRecord {
  int position;
  int number;
};

std::uint16_t Word(const std::uint8_t* bytes) { return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8)); }

// The records up to the first whose marker byte is not 1.
std::vector<ErrorRecord> ErrorRecords(const Session& s) {
  std::vector<ErrorRecord> records;
  if (s.in.ErrorList == nullptr) return records;
  for (const std::uint8_t* r = s.in.ErrorList; r[0] == kErrorRecordMarker; r += kErrorRecordSize) {
    records.push_back({Word(r + 1), Word(r + 3)});
  }
  return records;
}

void NoErrorsFound(Session& s) { ShowError(s, "*** No Errors Found"); }

void GoToError(Session& s, const ErrorRecord& record) {
  GoToPosition(s, record.position);
  const char* text = s.in.ErrorTextHook ? s.in.ErrorTextHook(record.number) : nullptr;
  ShowNotice(s, "Error " + std::to_string(record.number) + ": " + (text ? text : ""), kColourMessage);
}

// The block as its file holds it: a UTF-8 file whose characters all have a
// code page 437 byte is edited in those bytes and saved as UTF-8 again.
std::string FileBytesOfBlock(const Session& s, std::string_view bytes) {
  if (!s.st.fileForm.utf8) return std::string(bytes);
  std::string utf8;
  platform::AppendDecoded(utf8, bytes, platform::TextEncoding::Cp437);
  return utf8;
}

// The cursor's position for the error list commands, with the line stored.
int ErrorSearchPosition(Session& s) {
  StoreTrimmed(s);
  return CursorPosition(s);
}

}  // namespace

void CmdBlockBegin(Session& s) { MarkAtCursor(s, s.in.BlockBegin, s.st.BlockBeginCell, s.st.blockBeginInLine); }

void CmdBlockEnd(Session& s) { MarkAtCursor(s, s.in.BlockEnd, s.st.BlockEndCell, s.st.blockEndInLine); }

void CmdMarkWord(Session& s) {
  // Word right and back puts the cursor on the first letter of the word at
  // the cursor, or of the word before it between words.
  WordRight(s);
  WordLeft(s);
  while (s.st.CursorCell < kLastCursorCell && !IsDelimiter(s, s.st.LineBuffer[s.st.CursorCell])) {
    ++s.st.CursorCell;
  }
  AdjustHorizontalScroll(s);
  CmdBlockEnd(s);
  WordLeft(s);
  CmdBlockBegin(s);
}

void CmdHideBlock(Session& s) {
  s.in.Options ^= OptBlockShown;
  MarkWindowForRedraw(s);
}

void CmdSetMarker(Session& s, int marker) {
  // A marker is a plain position: the line is stored first so that the
  // position is that of the text as it stands.
  StoreTrimmed(s);
  s.st.Markers[marker] = static_cast<std::uint16_t>(CursorPosition(s));
  LoadLine(s);
}

void CmdCopyBlock(Session& s) {
  if (!BlockShown(s) || !PrepareBlockCopy(s)) return;
  InsertBlockCopy(s);
  BecomeBlock(s, s.st.insertPos, s.st.blockLength);
  UpdateWindow(s);
  LoadLine(s);
  MarkWindowForRedraw(s);
}

void CmdMoveBlock(Session& s) {
  if (!BlockShown(s) || !PrepareBlockCopy(s)) return;
  const bool topInBlock = s.in.BlockBegin < s.st.TopLine && s.st.TopLine < s.in.BlockEnd;
  EnsureRoom(s, s.st.blockLength);
  {
    // The block is never seen twice in the text.
    const platform::EndingSignalsHeld held;
    InsertBlockCopy(s);
    if (topInBlock) s.st.TopLine = static_cast<std::uint16_t>(LineStartOf(s, s.in.BlockEnd));
    // The old block's begin as the resize left it: at the insertion position
    // itself when the block is moved to its own begin, which then removes the
    // copy again and leaves the block empty.
    const int oldBegin = s.in.BlockBegin;
    const int length = s.st.blockLength;
    BecomeBlock(s, s.st.insertPos, length);
    ResizeText(s, oldBegin, -length);
  }
  // A top line that lay at or in a block beginning inside a line now lies
  // inside that line.
  s.st.TopLine = static_cast<std::uint16_t>(LineStartOf(s, s.st.TopLine));
  GoToPosition(s, s.in.BlockBegin);
  MarkWindowForRedraw(s);
}

void CmdDeleteBlock(Session& s) {
  StoreTrimmed(s);
  if (!BlockShown(s)) return;
  SetModified(s);
  const int begin = s.in.BlockBegin;
  const int end = s.in.BlockEnd;
  s.st.CurrentLine = static_cast<std::uint16_t>(LineStartOf(s, begin));
  PrevPosition& newer = s.st.PrevPositions[0];
  if (begin < newer.line && newer.line < end) newer.line = s.st.CurrentLine;
  UpdateWindow(s);
  if (end < begin) return;
  if (end > begin) ResizeText(s, begin, begin - end);
  s.in.BlockBegin = s.in.BlockEnd = s.st.CurrentLine;
  LoadLine(s);
  MarkWindowForRedraw(s);
}

void CmdWriteBlock(Session& s) {
  if (!BlockShown(s)) return;
  StoreTrimmed(s);
  LoadLine(s);
  if (BlockEmpty(s)) return;
  StorePadded(s);
  LoadLine(s);
  for (;;) {
    const auto name = AskFileName(s, "Write block to file");
    if (!name) return;
    if (FileExists(s, *name) && !ConfirmYesNo(s, "Overwrite old " + *name)) continue;
    ClearStatusLine(s);
    if (WriteBlockTo(s, *name)) return;
  }
}

void CmdReadBlock(Session& s) {
  std::string name;
  int fd = -1;
  while (fd < 0) {
    const auto asked = AskFileName(s, "Read block from file");
    if (!asked) return;
    name = *asked;
    fd = OpenForReading(s, name);
    // A directory, device or FIFO is there but cannot be read.
    if (fd < 0 && (errno == EISDIR || errno == EINVAL)) {
      ShowError(s, "Error reading file " + name);
      return;
    }
    if (fd < 0) ShowError(s, "File " + name + " not found");
  }
  SetModified(s);
  PrepareInsert(s);
  const int at = s.st.insertPos;
  // The gap takes all free space but the last 500 bytes.
  const int gap = SpaceLeft(s) - kLowSpaceWarning;
  if (gap <= 0) {
    close(fd);
    ShowError(s, "ERROR: Out of space");
    return;
  }
  long got = 0;
  {
    // The gap is never seen: a hang-up waits for the block or its removal.
    const platform::EndingSignalsHeld held;
    ResizeText(s, at, gap);
    got = ReadUpTo(fd, s.text + at, static_cast<std::size_t>(gap));
    close(fd);
    if (got < 0 || got == gap) {
      ResizeText(s, at, -gap);
    } else {
      std::uint8_t* first = s.text + at;
      int length = static_cast<int>(std::find(first, first + got, kEndOfFile) - first);
      length = BlockAsEngineText(s, first, length);
      BecomeBlock(s, at, length);
      ResizeText(s, at + length, length - gap);
    }
  }
  if (got < 0 || got == gap) {
    ShowError(s, got < 0 ? "Error reading file " + name : std::string("ERROR: Out of space"));
    return;
  }
  s.in.Options |= OptBlockShown;
  GoToPosition(s, s.in.BlockBegin);
  MarkWindowForRedraw(s);
}

void CmdPrintBlock(Session& s) {
  StoreTrimmed(s);
  ShowNotice(s, "Printing", kColourStatus);
  // Seen while the printer takes its time.
  s.pc.display->Present();
  int from = 0;
  int to = LastLineEnd(s) + 1;
  if (BlockShown(s) && !BlockEmpty(s)) {
    from = s.in.BlockBegin;
    to = s.in.BlockEnd;
  }
  const std::string_view bytes(reinterpret_cast<const char*>(s.text) + from,
                               static_cast<std::size_t>(std::max(to - from, 0)));
  // The text in the printer's table, the printer's commands in it byte for
  // byte as the file holds them, as a letter file's are printed.
  const bool utf8 = s.st.fileForm.utf8 || s.st.fileForm.utf8Bytes;
  const std::string text =
      platform::DecodeWithCommands(FileBytesOfBlock(s, bytes), *printer::FileCommandReading(), utf8);
  const printer::TableChoice& table = s.engine.printerTable;
  std::string printed = printer::TableSelection(table);
  printer::AppendForPrinter(printed, text, table);
  platform::PrinterPort& printer = *s.pc.printer;
  std::string error;
  bool refused = false;
  for (std::size_t p = 0; p < printed.size() && !refused; ++p) {
    std::size_t written = 0;
    refused = !printer.Write(reinterpret_cast<const std::uint8_t*>(printed.data()) + p, 1, written, error);
    if (!refused && KeyWaiting(s)) {
      DiscardKey(s);
      break;
    }
  }
  std::string endError;
  refused = !printer.EndJob(endError) || refused;
  if (!refused) return;
  // The refusal takes the place of "Printing".
  s.st.noticeShown = false;
  ShowError(s, error.empty() ? endError : error);
}

void CmdPrevError(Session& s) {
  const int cursor = ErrorSearchPosition(s);
  const std::vector<ErrorRecord> records = ErrorRecords(s);
  // The records are in position order: the last one before the first at or
  // after the cursor.
  const auto after =
      std::find_if(records.begin(), records.end(), [cursor](const ErrorRecord& r) { return r.position >= cursor; });
  if (after == records.begin()) return NoErrorsFound(s);
  GoToError(s, *std::prev(after));
}

void CmdNextError(Session& s) {
  const int cursor = ErrorSearchPosition(s);
  const std::vector<ErrorRecord> records = ErrorRecords(s);
  if (records.empty()) return NoErrorsFound(s);
  if (cursor == 0 && records.front().position == 0) return GoToError(s, records.front());
  const auto next =
      std::find_if(records.begin(), records.end(), [cursor](const ErrorRecord& r) { return r.position > cursor; });
  if (next == records.end()) return NoErrorsFound(s);
  GoToError(s, *next);
}

}  // namespace editcore
