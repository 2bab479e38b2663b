#pragma once
// The engine's commands by number. The key tables map key sequences to these
// numbers; the command entry table (command_table.cpp) maps each number to
// its routine.
//
// Every routine below is defined in exactly one source file: the block,
// marker-setting, block-file, print and error-list commands in
// block_commands.cpp, find, replace and find-next in find_replace.cpp.
#include "editcore/engine.h"

namespace editcore {

enum CommandNumber : int {
  kCmdNewLine = 0,
  kCmdCharLeft = 1,
  kCmdCharRight = 2,
  kCmdWordLeft = 3,
  kCmdWordRight = 4,
  kCmdLineUp = 5,
  kCmdLineDown = 6,
  kCmdScrollUp = 7,
  kCmdScrollDown = 8,
  kCmdPageUp = 9,
  kCmdPageDown = 10,
  kCmdLineStart = 11,
  kCmdLineEnd = 12,
  kCmdWindowTop = 13,
  kCmdWindowBottom = 14,
  kCmdTextStart = 15,
  kCmdTextEnd = 16,
  kCmdUndo = 17,
  kCmdRedo = 18,
  kCmdPrevError = 19,
  kCmdNextError = 20,
  kCmdGoBlockBegin = 21,
  kCmdGoBlockEnd = 22,
  kCmdPrevPosition = 23,
  kCmdGoMarker0 = 24,  // to 27
  kCmdInsertMode = 28,
  kCmdInsertLine = 29,
  kCmdDeleteLine = 30,
  kCmdDeleteToEol = 31,
  kCmdDeleteWord = 32,
  kCmdDeleteChar = 33,
  kCmdBackspace = 34,
  kCmdBlockBegin = 35,
  kCmdBlockEnd = 36,
  kCmdMarkWord = 37,
  kCmdHideBlock = 38,
  kCmdSetMarker0 = 39,  // to 42
  kCmdCopyBlock = 43,
  kCmdMoveBlock = 44,
  kCmdDeleteBlock = 45,
  kCmdReadBlock = 46,
  kCmdWriteBlock = 47,
  kCmdPrintBlock = 49,
  kCmdEndEdit = 50,
  kCmdTab = 51,
  kCmdIndentMode = 52,
  kCmdTabMode = 53,
  kCmdRestoreLine = 58,
  kCmdFind = 59,
  kCmdReplace = 60,
  kCmdFindNext = 61,
  kCmdLiteral = 62,
};
inline constexpr int kCommandCount = 63;

using CommandRoutine = void (*)(Session& s);
extern const CommandRoutine kCommandEntries[kCommandCount];

// Cursor movement (text_buffer.cpp).
void CmdCharLeft(Session& s);
void CmdCharRight(Session& s);
void CmdWordLeft(Session& s);
void CmdWordRight(Session& s);
void CmdLineUp(Session& s);
void CmdLineDown(Session& s);
void CmdScrollUp(Session& s);
void CmdScrollDown(Session& s);
void CmdPageUp(Session& s);
void CmdPageDown(Session& s);
void CmdLineStart(Session& s);
void CmdLineEnd(Session& s);
void CmdWindowTop(Session& s);
void CmdWindowBottom(Session& s);
void CmdTextStart(Session& s);
void CmdTextEnd(Session& s);
void CmdGoBlockBegin(Session& s);
void CmdGoBlockEnd(Session& s);
void CmdPrevPosition(Session& s);
void CmdGoMarker(Session& s, int marker);
void CmdRestoreLine(Session& s);

// Editing (editing.cpp).
void CmdNewLine(Session& s);
void CmdInsertMode(Session& s);
void CmdInsertLine(Session& s);
void CmdDeleteLine(Session& s);
void CmdDeleteToEol(Session& s);
void CmdDeleteWord(Session& s);
void CmdDeleteChar(Session& s);
void CmdBackspace(Session& s);
void CmdTab(Session& s);
void CmdIndentMode(Session& s);
void CmdTabMode(Session& s);
void CmdLiteral(Session& s);

// Blocks, markers, block files, printing and the error list (block_commands.cpp).
void CmdPrevError(Session& s);
void CmdNextError(Session& s);
void CmdBlockBegin(Session& s);
void CmdBlockEnd(Session& s);
void CmdMarkWord(Session& s);
void CmdHideBlock(Session& s);
void CmdSetMarker(Session& s, int marker);
void CmdCopyBlock(Session& s);
void CmdMoveBlock(Session& s);
void CmdDeleteBlock(Session& s);
void CmdReadBlock(Session& s);
void CmdWriteBlock(Session& s);
void CmdPrintBlock(Session& s);

// Find and replace (find_replace.cpp).
void CmdFind(Session& s);
void CmdReplace(Session& s);
void CmdFindNext(Session& s);

// Undo and redo (undo.cpp).
void CmdUndo(Session& s);
void CmdRedo(Session& s);

// Word movement with the delimiter set in force, as the tab command and the
// block commands use it.
void WordRight(Session& s);
void WordLeft(Session& s);

}  // namespace editcore
