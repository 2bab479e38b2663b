// The slots of the block, marker, block-file, print and error-list commands:
// each does nothing until the file that builds these commands replaces this
// one.
#include "editcore/commands.h"

namespace editcore {

void CmdPrevError(Session&) {}
void CmdNextError(Session&) {}
void CmdBlockBegin(Session&) {}
void CmdBlockEnd(Session&) {}
void CmdMarkWord(Session&) {}
void CmdHideBlock(Session&) {}
void CmdSetMarker(Session&, int) {}
void CmdCopyBlock(Session&) {}
void CmdMoveBlock(Session&) {}
void CmdDeleteBlock(Session&) {}
void CmdReadBlock(Session&) {}
void CmdWriteBlock(Session&) {}
void CmdPrintBlock(Session&) {}

}  // namespace editcore
