#pragma once

namespace printing {

// The forms of a run that are printed, by number from 1 as the job counts
// them: all of them unless the command line asks for fewer, so that a run
// that jammed goes on where the paper stopped.
struct FormRange {
  int first = 1;
  // 0: to the run's end.
  int last = 0;

  bool Holds(int form) const { return form >= first && (last == 0 || form <= last); }
  bool EndsAt(int form) const { return last != 0 && form >= last; }
};

}  // namespace printing
