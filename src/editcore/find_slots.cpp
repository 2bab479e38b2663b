// The slots of find, replace and find-next: each does nothing until the file
// that builds these commands replaces this one.
#include "editcore/commands.h"

namespace editcore {

void CmdFind(Session&) {}
void CmdReplace(Session&) {}
void CmdFindNext(Session&) {}

}  // namespace editcore
