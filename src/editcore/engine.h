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
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "editcore/editor.h"

namespace editcore {

inline constexpr int kLineCells = 250;   // cells of the line buffer
inline constexpr int kTypingCells = 248; // characters go into cells 0 to 247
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
  // the buffer holds its first cutCells cells, and storing it writes at
  // least those and no line end. 0: the line is whole.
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
  bool keyPasted;        // the key read last came from a paste on the keyboard
  std::uint8_t keySequence[4];
  int keySequenceLength;

  // Word delimiters (from the configuration area) and the set in force.
  bool wordDelimiter[256];
  bool blankDelimiter[256];
  const bool* delimiters;

  bool running;  // inside EditorRun: the final line end follows the text
};

static_assert(sizeof(EngineState) <= kTextOffset, "the engine state fits before the text");
static_assert(std::is_trivially_destructible_v<EngineState>);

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

void SetModified(Session& s);
void Beep(Session& s);
// Waits units of the engine's delay unit (DelayFactor milliseconds).
void DelayUnits(Session& s, int units);
// Puts the blank delimiters (tab and indentation) or the word delimiters in force.
void UseBlankDelimiters(Session& s, bool blank);
bool IsDelimiter(const Session& s, std::uint8_t cell);

// ---- Text buffer ----------------------------------------------------------

// Inserts (change > 0) or removes (change < 0) bytes at position, moving the
// rest of the text and every tracked position. Growing beyond TextLimit shows
// "ERROR: Out of space" and abandons the command with the text unchanged.
void ResizeText(Session& s, int position, int change);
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
