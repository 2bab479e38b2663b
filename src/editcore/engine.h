#pragma once
// The engine's internals, shared by its source files and its command slots.
//
// Every operation takes a Session: the engine, its PC, the instance and the
// engine state held at the start of the instance's work area. The text is
// the instance's TextStart[0 .. TextEnd]; during a run a final carriage
// return and line feed end it and TextEnd is the position of that line feed.
//
// Abandoning a command: an operation that cannot go on (no room in the text,
// ^U in a prompt, ...) shows its message and throws CommandAbandoned. Only
// the edit loop catches it; it forgets the command's state (screen output on
// again, word delimiters in force) and reads the next command. An exit command
// typed inside a prompt throws RunEnded, which ends the run. Nothing else in
// the engine throws, so a command that changes the text does so only after
// every step that may abandon it has passed.
//
// Undo and redo (undo.cpp): no command knows about them. The text changes
// in three places only, and each records what it changed as the change that
// takes it back: ResizeText (the bytes it removes, the length it inserts),
// WriteText (the bytes it overwrites) and StoreLine (the line as the history
// saw it before). Bytes inserted into a gap are not copied when they are
// written; undoing takes them from the text, so each record turns into its
// own opposite as it is applied, and redo applies that. Typing and deleting
// inside the line buffer change no text: at the end of every step the line
// buffer is compared with the history's view of the line, and a difference
// is recorded as a change of that line, so that the store that follows
// later records only what changed after it.
// - Steps: the edit loop tells the history what it is about to do. Typed
//   characters in a row are one step, so are Del and Backspace in a row;
//   every other command ends the step and begins a new one. A step that set
//   the modified flag is kept with the cursor, block and markers before and
//   after it; changes that set no flag (a visited line's trailing blanks, a
//   line too long split) are taken back before an undo or redo; once a new
//   step follows they belong to the step before them, or begin the new one
//   when there is none.
// - Undo stores the cursor line, takes back the unflagged changes and
//   applies the step; every record goes through ResizeText, so the tracked
//   positions move by its rule; then the block, the markers and the cursor
//   are put back as they were. When the text could not hold a record on the
//   way, nothing is applied: "ERROR: Out of space" and the command is
//   abandoned like any other. A new step after an undo discards the steps
//   that could have been redone.
// - Memory: kUndoBudgetBytes; the oldest steps go first.
// - The modified flag follows the text: it is clear exactly when the step
//   count is that of the last load or save.
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "editcore/editor.h"

namespace editcore {

inline constexpr int kLineCells = 250;    // cells of the line buffer
inline constexpr int kTypingCells = 248;  // characters go into cells 0 to 247
inline constexpr int kLastCursorCell = 248;
inline constexpr std::uint8_t kFiller = 0;  // the cells after a tab
inline constexpr int kTabWidth = 8;
inline constexpr int kLowSpaceWarning = 500;
inline constexpr std::uint8_t kEndOfFile = 26;

// A block mark cell that lies before or after the cursor line.
inline constexpr std::uint16_t kMarkBefore = 0;
inline constexpr std::uint16_t kMarkAfter = 65535;

// Error list records: marker byte 1, position (16 bits, little-endian), error
// number (16 bits, little-endian). The list ends at the first record whose
// marker byte is not 1.
inline constexpr std::size_t kErrorRecordSize = 5;
inline constexpr std::uint8_t kErrorRecordMarker = 1;

// Colour states: attributes of the active colour set.
enum ColourState : std::uint8_t { kColourText = 0, kColourStatus = 1, kColourBlock = 2, kColourMessage = 3 };

struct PrevPosition {
  std::uint16_t line = 0;
  std::uint16_t cell = 0;
};

// A prompt field keeps its text from one prompt to the next; the characters
// beyond length up to longest are the previous text, which Right and ^R
// bring back.
struct PromptField {
  std::uint8_t maxLength = 0;
  std::uint8_t length = 0;
  std::uint8_t longest = 0;
  char text[65] = {};
  std::string_view Text() const { return {text, length}; }
};

inline constexpr std::uint8_t kFindTextMax = 30;
inline constexpr std::uint8_t kReplaceTextMax = 30;
inline constexpr std::uint8_t kOptionsTextMax = 10;
inline constexpr std::uint8_t kFileNameFieldMax = 64;

struct EngineState {
  // Buffers the instance points at.
  char fileName[kFileNameSize];
  std::uint8_t pendingKeys[kPendingKeysSize];  // the queue; pendingCount bytes, then zeros
  std::uint16_t pendingCount;
  std::uint8_t emptyErrorList[kErrorListSize];
  EditorSetup setup;
  ScreenSetup screenSetup;
  char defaultExtension[kDefaultExtensionSize];

  // The line buffer and its line state.
  std::uint8_t LineBuffer[kLineCells];
  bool LineLoaded;
  std::uint8_t StoredLength;  // bytes of the line in the text, its carriage return included
  std::uint16_t BlockBeginCell;
  std::uint16_t BlockEndCell;
  bool blockBeginInLine;
  bool blockEndInLine;

  // Cursor and window.
  std::uint16_t CurrentLine;
  std::uint16_t TopLine;
  int CursorCell;
  int CursorRow;
  int ScrollCol;
  int CursorCol;
  PrevPosition PrevPositions[2];  // [0] the newer, [1] the older

  // Place markers (tracked positions).
  std::uint16_t Markers[4];

  // Find and replace: the search range and where the next search starts
  // (tracked positions), the flags and the count.
  std::uint16_t SearchStart;
  std::uint16_t SearchEnd;
  std::uint16_t SearchPos;
  std::uint8_t FindFlags;
  std::uint16_t FindCount;

  // A position kept valid across a store or a resize by an operation that
  // needs it afterwards (tracked).
  std::uint16_t scratchPosition;
  // The cursor line was too long and could not be split for want of room:
  // the buffer holds only its first part, up to cutCells, and storing it
  // writes that part and no line end. cutCells moves with the characters
  // deleted or inserted before it, so that what is deleted is gone.
  bool lineCut;
  std::uint8_t cutCells;

  // Block operations: the insertion position of the current copy, move or
  // read, and the block's length.
  std::uint16_t insertPos;
  std::uint16_t blockLength;

  // Screen: chosen at EditorOpen from the video mode.
  int videoMode;
  int bytesPerRow;
  bool snowAvoidance;
  ColourSet colours;  // the active set
  int outerColumns;   // columns of the outer window
  std::uint8_t colourState;

  // Window geometry, taken from the instance at the start of a run.
  int winColumn;  // screen column of the window's left edge, 0-based
  int winRow;     // screen row of the status line, 0-based
  int R;          // text rows
  int W;          // columns

  // Redraw state.
  int FirstPendingRow;  // text rows from here down wait to be drawn; R + 1: none
  bool StatusDrawn;
  int lastColumnShown;  // -1: none
  int lastLineShown;    // -1: none
  int PrefixWidth;
  bool ScreenOutput;
  bool cursorLineStale;  // the cursor line must be drawn from the line buffer
  bool noticeShown;      // a warning or notice stays until the next key
  int statusColumn;      // where the next character of the status line goes
  int statusRow;         // 0: the status line; further rows when a message wraps
  std::uint8_t RowBuffer[2 * 80];

  // Prompt fields.
  PromptField findText;
  PromptField replaceText;
  PromptField optionsText;
  PromptField fileNameField;

  // Keys.
  bool extendedWaiting;  // the second byte of an extended key is waiting
  std::uint8_t extendedScan;
  bool keyPasted;  // the key read last came from a paste on the keyboard
  bool bellOwed;   // a key refused while more were waiting: one bell when they are done
  std::uint8_t keySequence[4];
  int keySequenceLength;

  // Word delimiters (from the configuration area) and the set in force.
  bool wordDelimiter[256];
  bool blankDelimiter[256];
  const bool* delimiters;

  bool running;  // inside EditorRun: the final line end follows the text

  EditorFileForm fileForm;
  // The file on disk as it was loaded or last saved, to see another
  // program's save over it.
  struct DiskIdentity {
    bool exists;
    dev_t device;
    ino_t inode;
    off_t size;
    timespec modified;
  } onDisk;
  // The key read before was a character the code page lacks: a run of them
  // (a paste) sounds the bell once.
  bool refusedCharacterRun;
};

static_assert(sizeof(EngineState) <= kTextOffset, "the engine state fits before the text");
static_assert(std::is_trivially_destructible_v<EngineState>);

enum class UndoAction : std::uint8_t;

struct Session {
  EditorEngine& engine;
  platform::PC& pc;
  EditorInstance& in;
  EngineState& st;
  std::uint8_t* text;  // in.TextStart
};

EngineState& StateOf(const EditorInstance& instance);
Session MakeSession(EditorEngine& engine, EditorInstance& instance);

// How a command is abandoned or a run ended from deep inside a command.
struct CommandAbandoned {};
struct RunEnded {
  int result;
};
[[noreturn]] void AbandonCommand();

// ---- File forms ------------------------------------------------------------

// What a file's text (the bytes before its end-of-file mark) is.
EditorFileForm FormOfFile(std::string_view content, bool hadEndMark);
// The engine's bytes for the file's text in that form.
std::string EngineTextOf(std::string_view content, const EditorFileForm& form);
// The file's bytes for engine text in that form, the mark included when the
// form has one.
std::string FileBytesOf(std::string_view engineText, const EditorFileForm& form);

void SetModified(Session& s);
// The refusal bell. A key refused while more keys are already waiting (a
// paste into a full line) does not pause: the run of them sounds one bell,
// when the engine next waits for a key or the run ends.
void Beep(Session& s);
void SoundOwedBell(Session& s);
// Waits units of the engine's delay unit (DelayFactor milliseconds).
void DelayUnits(Session& s, int units);
// Puts the blank delimiters (tab and indentation) or the word delimiters in force.
void UseBlankDelimiters(Session& s, bool blank);
bool IsDelimiter(const Session& s, std::uint8_t cell);

// ---- Text buffer ----------------------------------------------------------

// Inserts (change > 0) or removes (change < 0) bytes at position, moving the
// rest of the text and every tracked position. Growing beyond TextLimit shows
// "ERROR: Out of space" and abandons the command with the text unchanged.
// The ending signals wait while the text moves; a caller that fills the
// bytes inserted holds them itself from the resize to the last byte
// written, after making sure of the room with EnsureRoom.
void ResizeText(Session& s, int position, int change);
// Shows "ERROR: Out of space" and abandons the command when the text cannot
// grow by change bytes.
void EnsureRoom(Session& s, int change);
// Tells a test where a change of the text stands.
void ProbeChange(Session& s, TextChangePoint point);
// The room left: TextLimit - TextEnd.
int SpaceLeft(const Session& s);

void LoadLine(Session& s);
void StoreLine(Session& s, int endCell);
void StoreTrimmed(Session& s);
// Stores up to the later of the last non-blank cell and the cursor.
void StorePadded(Session& s);
// The cell after the last non-blank cell of the line buffer.
int LineTextEnd(const Session& s);
int CellPosition(const Session& s, int cell);
int CursorPosition(const Session& s);
void GoToPosition(Session& s, int position);

// Line navigation: the next line's start or -1 on the last line; the previous
// line's start (the text's start on the first line); the start of the line
// holding a position.
int NextLine(const Session& s, int line);
int PreviousLine(const Session& s, int line);
int LineStartOf(const Session& s, int position);
// The final carriage return: the end of the last line.
int LastLineEnd(const Session& s);

// Keeps the cursor line in the window after CurrentLine changed.
void UpdateWindow(Session& s);
void AdjustHorizontalScroll(Session& s);

// ---- Screen ---------------------------------------------------------------

void MarkWindowForRedraw(Session& s);
void MarkRowsForRedraw(Session& s, int fromRow);
void RedrawPending(Session& s, bool interruptible);
// Draws one text row now: the cursor row from the line buffer, the others
// from the text.
void DrawWindowRow(Session& s, int row);
// The start of the line shown on a text row, or -1 when the text ends above.
int LineOnRow(const Session& s, int row);
void DrawTextRow(Session& s, int row, int line);
void DrawCursorLine(Session& s, int fromColumn);
void ScrollRowsUp(Session& s, int fromRow, int count);
void ScrollRowsDown(Session& s, int fromRow);
void UpdateStatusLine(Session& s);
void PutCursor(Session& s);

// The status line as a message area.
void ClearStatusLine(Session& s);
void WriteStatus(Session& s, std::string_view text, ColourState colour);
void SetColourState(Session& s, ColourState colour);
// Error with wait: draws the waiting rows, shows text and ". Press <ESC>" in
// colour 4 and waits for Escape straight from the keyboard.
void ShowError(Session& s, std::string_view text);
// Shows text and ". Press <ESC>" after what the status line holds, then
// waits for Escape.
void WaitEscape(Session& s);
// Question: text and " (Y/N)? " in colour 2; true for Y.
bool ConfirmYesNo(Session& s, std::string_view text);
// Notice: text in colour (after the waiting rows are drawn); stays until the
// next key.
void ShowNotice(Session& s, std::string_view text, ColourState colour);
// "*** INTERRUPTED", Escape wait, command abandoned.
[[noreturn]] void Interrupt(Session& s);
// Reads a text into field on the status line; gives the field's new text.
std::string_view Prompt(Session& s, std::string_view label, PromptField& field);

// Where a tracked position goes when change bytes are inserted (> 0) or
// removed (< 0) at position.
std::uint16_t MovedPosition(std::uint16_t tracked, int position, int change);
// Inserts count bytes at position, the ending signals held until they are
// in; a line end (CR LF).
void InsertText(Session& s, int position, const std::uint8_t* bytes, int count);
void InsertLineEnd(Session& s, int position);
// Copies count bytes over the text at position.
void WriteText(Session& s, int position, const std::uint8_t* bytes, int count);
// The bytes that storing the line up to endCell would put into the text.
int StoredLineBytes(const Session& s, int endCell, std::uint8_t* out);

// ---- Undo history (undo.cpp) ------------------------------------------------

void ResetUndoHistory(EditorInstance& instance);
// The text as it stands is the one on disk.
void NoteTextSaved(EditorInstance& instance);
void NoteModified(Session& s);
// Called by ResizeText before it moves the text.
void RecordResize(Session& s, int position, int change);
// Called by WriteText before it writes.
void RecordOverwrite(Session& s, int position, int count);
// The history's view of the cursor line, for StoreLine to hand back to
// RecordLineStore once the line's length bytes are in the text.
int HistoryLineView(const Session& s, std::uint8_t* out);
void RecordLineStore(Session& s, const std::uint8_t* before, int beforeLength, int length);
// Called by LoadLine when it has loaded a line.
void NoteLineLoaded(Session& s);
// The edit loop is about to run a typed character or a command.
void BeginUndoAction(Session& s, UndoAction action);
// Ends the step under way (the end of a run).
void EndUndoStep(Session& s);

// ---- Keys -----------------------------------------------------------------

// The next key byte: PendingKeys first, then the keyboard.
std::uint8_t ReadKey(Session& s);
// A key byte straight from the keyboard, never from PendingKeys.
std::uint8_t ReadKeyboardKey(Session& s);
// Calls the idle procedure first; true when a key byte can be read at once.
bool KeyWaiting(Session& s);
// Waits until KeyWaiting is true, calling the idle procedure meanwhile.
void WaitUntilKeyWaiting(Session& s);

struct CommandResult {
  enum Kind { kInsert, kCommand, kIgnored, kExit } kind;
  int value;  // the character, the command number or the exit record
};
CommandResult ReadCommand(Session& s);
// The edit loop of a run: gives the exit result.
int RunLoop(Session& s);
// Reads the word delimiters from the configuration area.
void LoadDelimiters(Session& s);
// The trampoline that EditorOpen puts in IdleHook.
void CallIdleProcedure(EditorEngine& engine, int changed, int lockBits);

// ---- Editing --------------------------------------------------------------

void TypeChar(Session& s, std::uint8_t ch);

// ---- File names -----------------------------------------------------------

// How much of a name is the file's name. The block file commands keep the
// DOS rule: a blank, a control character or one of " + , / ; < = > [ ] |
// ends it. The file to edit is named the host's way: the whole name, blanks
// and all, with "/" separating like "\", so that the file shown is always
// the file edited and saved.
enum class NameRule { kDos, kHost };

// The full path of a name: drive, current directory, the name by its rule,
// the default extension when the last element has none. usable is false when
// the DOS rule ended the name early. The result is not yet in upper case.
struct FullName {
  std::string name;
  bool usable = true;
};
FullName CompleteFileName(const Session& s, std::string_view name);
FullName CompleteFileName(const platform::PC& pc, std::string_view name, std::string_view defaultExtension,
                          NameRule rule = NameRule::kDos);
std::string UpperCase(std::string_view text);

}  // namespace editcore
