/*
 * Builds the table of editor commands, in which a command is known by its place in the list. The
 * entries take only a Session, so commands that need a marker number are wrapped once for each
 * marker.
 */
#include "editcore/commands.h"

namespace editcore {
namespace {

// Fills places 48 and 54 to 57, which keeps the later commands at their numbers.
void NoOperation(Session&) {}
// Leaves by exception, so nothing after the call in the command's caller runs.
void CmdEndEdit(Session&) { throw RunEnded{-1}; }

template <int k>
void GoMarker(Session& s) {
  CmdGoMarker(s, k);
}
template <int k>
void SetMarker(Session& s) {
  CmdSetMarker(s, k);
}

}  // namespace

// Counted from 0, GoMarker<0> is 24 and SetMarker<0> is 39. Inserting an entry shifts all those
// after it.
const CommandRoutine kCommandEntries[kCommandCount] = {
    CmdNewLine,      CmdCharLeft,   CmdCharRight,    CmdWordLeft,    CmdWordRight,  CmdLineUp,     CmdLineDown,
    CmdScrollUp,     CmdScrollDown, CmdPageUp,       CmdPageDown,    CmdLineStart,  CmdLineEnd,    CmdWindowTop,
    CmdWindowBottom, CmdTextStart,  CmdTextEnd,      CmdUndo,        CmdRedo,       CmdPrevError,  CmdNextError,
    CmdGoBlockBegin, CmdGoBlockEnd, CmdPrevPosition, GoMarker<0>,    GoMarker<1>,   GoMarker<2>,   GoMarker<3>,
    CmdInsertMode,   CmdInsertLine, CmdDeleteLine,   CmdDeleteToEol, CmdDeleteWord, CmdDeleteChar, CmdBackspace,
    CmdBlockBegin,   CmdBlockEnd,   CmdMarkWord,     CmdHideBlock,   SetMarker<0>,  SetMarker<1>,  SetMarker<2>,
    SetMarker<3>,    CmdCopyBlock,  CmdMoveBlock,    CmdDeleteBlock, CmdReadBlock,  CmdWriteBlock, NoOperation,
    CmdPrintBlock,   CmdEndEdit,    CmdTab,          CmdIndentMode,  CmdTabMode,    NoOperation,   NoOperation,
    NoOperation,     NoOperation,   CmdRestoreLine,  CmdFind,        CmdReplace,    CmdFindNext,   CmdLiteral,
};

}  // namespace editcore
