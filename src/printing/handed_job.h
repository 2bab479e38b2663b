#pragma once
#include <string>

namespace printing {

// A job the program handed to CUPS: the scheduler's id for it, the queue or
// class it went to, and the forms of the run it holds, so that its state can
// be followed and its forms printed again.
struct HandedJob {
  int id = 0;
  std::string queue;
  // The job's name in CUPS: "quodline labels 3001-3500 of 10000".
  std::string name;
  // By number in the run; both 0 for a job that holds no form (the lineup
  // labels before their pause).
  int firstForm = 0;
  int lastForm = 0;
};

}  // namespace printing
