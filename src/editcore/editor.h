#pragma once
// The text editor engine as its caller sees it: one EditorInstance per edited
// text, the engine-wide EditorEngine object, and the public operations.
//
// Calling order: EditorOpen, EditorLoad, EditorReset, then EditorRun as often
// as needed, with EditorIsModified, EditorFileName and EditorSave between
// runs. EditorWriteAt may be called at any time after EditorOpen.
//
// Between runs the caller may read the text through TextStart and TextEnd:
// the byte at TextEnd is 0 after EditorLoad and 26 after every run.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/pc.h"
#include "printermodel/stream_encoder.h"

namespace editcore {

struct EditorInstance;
struct EditorEngine;
struct UndoHistory;
struct UndoHistoryDeleter {
  void operator()(UndoHistory* history) const;
};

// Option bits of EditorInstance::Options.
inline constexpr std::uint16_t OptInsert = 1 << 0;      // typed characters are inserted
inline constexpr std::uint16_t OptIndent = 1 << 1;      // automatic indentation on Enter
inline constexpr std::uint16_t OptTab = 1 << 3;         // Tab inserts a tab character
inline constexpr std::uint16_t OptBlockShown = 1 << 4;  // the block is shown and usable
inline constexpr std::uint16_t OptResume = 1 << 5;      // a run continues where the last stopped
inline constexpr std::uint16_t OptFirstError = 1 << 6;  // a run starts with the next-error command

// Status bit 0: the text was changed since it was loaded or saved.
inline constexpr std::uint16_t kStatusModified = 1;

// The work area: the engine's state in its first 8,091 bytes, then the text.
inline constexpr std::uint16_t kTextOffset = 8091;
// FileName holds up to 255 characters and its terminating 0.
inline constexpr std::size_t kFileNameSize = 256;
inline constexpr std::size_t kPendingKeysSize = 256;
inline constexpr std::size_t kErrorListSize = 8;
inline constexpr std::size_t kDefaultExtensionSize = 8;

// The caller's idle procedure: (changed, lock bits). changed is 1 when the
// lock state differs from the previous call; the terminal cannot report the
// lock keys, so the lock bits are always 0 and only the first call after
// EditorOpen reports a change.
using IdleProcedure = std::function<void(int changed, int lockBits)>;
// The engine's trampoline that calls the caller's idle procedure.
using IdleTrampoline = void (*)(EditorEngine& engine, int changed, int lockBits);
// Gives the zero-terminated text of an error number of the error list.
using ErrorTextProcedure = const char* (*)(int errorNumber);

// An exit command table: records of one length byte followed by that many key
// bytes (an extended key is 0 and its scan code), ended by a record of length
// 0. When the typed keys match record k, EditorRun returns k.
using ExitCommandTable = const std::uint8_t*;

// Four text attributes: colour 1 text, colour 2 status line and prompts,
// colour 3 marked block, colour 4 messages.
struct ColourSet {
  std::uint8_t colour[4];
};

inline constexpr ColourSet kMonochromeColours{{15, 7, 7, 112}};
inline constexpr ColourSet kBlackWhiteColours{{15, 7, 7, 112}};
inline constexpr ColourSet kColourColours{{14, 7, 3, 30}};

struct ScreenSetup {
  std::uint8_t reserved = 1;
  std::uint8_t OriginCol = 0;
  std::uint8_t OriginRow = 0;
  std::uint8_t ScreenCols = 79;
  std::uint8_t ScreenRows = 24;
  std::uint8_t VideoMode = 255;  // 255: use the current mode
  std::uint8_t SnowCheck = 0;    // 255: avoid snow
  ColourSet Monochrome = kMonochromeColours;
  ColourSet BlackWhite = kBlackWhiteColours;
  ColourSet Colour = kColourColours;
};

struct KeyConfigArea;

struct EditorSetup {
  std::uint8_t reserved[3] = {4, 0, 'A'};
  // The length of the engine's delay unit in milliseconds.
  std::uint8_t DelayFactor = 5;
  ScreenSetup* Screen = nullptr;
  const KeyConfigArea* KeyTables = nullptr;
  char* DefaultExtension = nullptr;  // 8 bytes, zero-terminated
};

// The state of one edited text, owned by the caller and filled in by
// EditorOpen. Positions are byte offsets from TextStart. The engine works on
// these fields directly, so they tell the current state even during a call.
struct EditorInstance {
  std::uint8_t WinLeft = 0;  // window corners, 0-based screen column and row
  std::uint8_t WinTop = 0;
  std::uint8_t WinRight = 0;
  std::uint8_t WinBottom = 0;
  std::uint8_t* WorkArea = nullptr;  // aligned to 16 bytes
  std::uint16_t BufSize = 0;
  std::uint16_t Options = 0;
  char* FileName = nullptr;             // kFileNameSize bytes, zero-terminated
  std::uint8_t* PendingKeys = nullptr;  // kPendingKeysSize bytes, read before the keyboard
  std::uint8_t* ErrorList = nullptr;    // records of 5 bytes (see engine.h); nullptr: no list
  ErrorTextProcedure ErrorTextHook = nullptr;
  IdleTrampoline IdleHook = nullptr;  // nullptr when the caller gave no idle procedure
  std::uint8_t* TextStart = nullptr;
  std::uint16_t TextLimit = 0;  // the last position the text may use, end mark included
  EditorSetup* Setup = nullptr;
  ExitCommandTable ExitCommands = nullptr;
  std::uint16_t TextEnd = 0;
  std::uint16_t CursorPos = 0;
  std::uint16_t BlockBegin = 0;
  std::uint16_t BlockEnd = 0;
  std::uint16_t Status = 0;
  // The work area as allocated, kept for releasing it.
  std::unique_ptr<std::uint8_t[]> RawBlock;
  // The changes that ^U takes back and ^^ makes again; made by EditorOpen,
  // emptied by EditorLoad and EditorReset, kept by EditorSave.
  std::unique_ptr<UndoHistory, UndoHistoryDeleter> History;
};

// The engine-wide state, shared by all instances: the PC the engine runs on,
// the caller's idle procedure and the instance used last. Owned by the
// program and passed by reference.
// How EditorLoad found the file written, so that a save writes it back the
// same way. The engine always holds code page 437 bytes with CR LF line
// ends; a UTF-8 file whose characters all have a code page 437 byte is held
// as those bytes (utf8), one with any other character byte for byte
// (utf8Bytes); a file whose line ends are all LF holds CR LF while it is
// edited. A new file is saved with CR LF and the end-of-file mark; a file
// that was loaded keeps the mark only when it had one.
struct EditorFileForm {
  bool utf8 = false;
  bool utf8Bytes = false;
  bool byteOrderMark = false;
  bool lfLineEnds = false;
  bool endMark = true;
};

EditorFileForm EditorLoadedForm(const EditorInstance& instance);

// The moments inside a change of the text at which it is neither the text
// before the change nor the text after it; the ending signals are held
// across them. A test may stop the program at each of them.
enum class TextChangePoint : std::uint8_t {
  kResizeBegun,
  kResizeMoved,
  kResizeDone,
  kLineResized,
  kLineCopied,
  kLineLoading,  // the line's characters in the line buffer, the old line's still after them
};

struct EditorEngine {
  explicit EditorEngine(platform::PC& machine) : pc(machine) {}
  platform::PC& pc;
  IdleProcedure idle;
  EditorInstance* lastUsed = nullptr;
  // The lock bits of the previous idle call; -1 until the first call.
  int lastLockBits = -1;
  // The colour sets that EditorOpen copies into a new instance; the caller
  // may change them before EditorOpen.
  ColourSet monochrome = kMonochromeColours;
  ColourSet blackWhite = kBlackWhiteColours;
  ColourSet colour = kColourColours;
  // The printer's character table for a printed block.
  printer::TableChoice printerTable;
  // Where a save keeps the old file when it is overwritten where it lies
  // and its directory takes no backup (empty: such a file is not saved),
  // and where the last save kept it (empty: in the backup, or nowhere).
  std::string keepDir;
  std::string keptCopy;
  // Called at each TextChangePoint when set; for tests only.
  std::function<void(TextChangePoint)> changeProbe;
};

// Sets up the instance: a work area of bufSize bytes, the window (1-based
// corners), options, the default extension (".PTN"), the exit commands and
// the idle procedure (empty: none). 0: ready; 1: not enough memory (also
// when bufSize leaves no room for a text).
int EditorOpen(EditorEngine& engine, EditorInstance& instance, std::uint16_t bufSize, int left, int top, int right,
               int bottom, bool avoidSnow, std::uint16_t options, std::string_view defaultExtension,
               ExitCommandTable exitCommands, IdleProcedure idle);

// The name is the host's: blanks and all, "/" or "\" between directories.
// 0: loaded; 1: the file cannot be opened (the text is empty; also when the
// full name is longer than 255 characters); 2: the file's text is larger
// than the text can hold (the text is unchanged). The file is read in its
// form (EditorFileForm).
int EditorLoad(EditorEngine& engine, EditorInstance& instance, std::string_view name);

// Prepares a freshly loaded text for editing: positions at the start, not
// modified.
void EditorReset(EditorEngine& engine, EditorInstance& instance);

// Runs the editor until an exit command: the record number of the exit
// table, or -1 for the engine's own end-edit command (^K D). keys (at most
// 255) are read before the keyboard.
int EditorRun(EditorEngine& engine, EditorInstance& instance, std::string_view keys);

bool EditorIsModified(const EditorInstance& instance);
std::string EditorFileName(const EditorInstance& instance);

// Writes the text and the byte after it (26 after a run). The file's name
// holds the old or the new text in full at every moment: the text goes to a
// temporary file beside it, is flushed, the backup (name.BAK) is made without
// losing the old file, and the temporary file is renamed over the name.
// A file that renaming would change (several hard links, another owner, a
// directory that takes no new name) is overwritten where it lies instead,
// its old text kept in the backup, or in keepDir where its directory takes
// none (keptCopy says so). 0: saved; 1: cannot create (also when the backup
// cannot be made); 2: write or flush failed; 3: close or rename failed. On
// failure the old file and the modified flag are unchanged.
int EditorSave(EditorEngine& engine, EditorInstance& instance, bool backup);

// Whether the file on disk is no longer the one loaded or last saved
// (another program, or a second instance, saved over it meanwhile): a
// different file, size or modification time, or a file that came or went.
bool EditorFileChangedOnDisk(const EditorEngine& engine, const EditorInstance& instance);

// Writes text straight into screen memory at a 1-based screen position, in
// the colours of the instance used last; the byte 255 followed by n (1 to 4)
// selects colour n. A 0 byte ends the text.
void EditorWriteAt(EditorEngine& engine, int column, int row, std::string_view text);

// For a hang-up: writes the current text to fd, with the line being edited
// (trailing blanks removed) in place of its stored form and without the
// run's final line end or the terminator. Uses only write(2): no allocation,
// no change of any state, so it may be called from a signal handler while the
// engine waits for a key. False when a write fails.
bool EditorWriteEmergencyCopy(const EditorInstance& instance, int fd);

}  // namespace editcore
