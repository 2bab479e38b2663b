#pragma once

namespace quodlogo {

// The colours of the terminal on fd as terminfo has them; 0 when it cannot
// tell. (term.h defines names such as "lines" and "columns" as macros, so
// it stays in a file of its own.)
int TerminalColours(int fd);

}  // namespace quodlogo
