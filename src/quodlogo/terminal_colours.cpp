/*
 * Loads the terminfo entry that TERM names, reads its colour count and frees the entry again.
 */
#include "quodlogo/terminal_colours.h"

#include <curses.h>
#include <term.h>

namespace quodlogo {

int TerminalColours(int fd) {
  // With a null status pointer setupterm would end the program on failure instead of returning.
  int status = 0;
  if (setupterm(nullptr, fd, &status) != OK) return 0;
  const int colours = tigetnum(const_cast<char*>("colors"));
  del_curterm(cur_term);
  return colours > 0 ? colours : 0;
}

}  // namespace quodlogo
