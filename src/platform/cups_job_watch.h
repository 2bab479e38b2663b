#pragma once
#include <string>
#include <vector>

namespace platform {

// A job the program handed to CUPS whole: its id, the queue or class it
// went to, and the forms of the run it holds.
struct HandedJob {
  int id = 0;
  std::string queue;
  int firstForm = 0;
  int lastForm = 0;
  friend bool operator==(const HandedJob&, const HandedJob&) = default;
};

// Where a handed job stands. A pending job whose queue is stopped (or a
// class whose members all are) counts as stopped: CUPS itself leaves it
// pending, and it would wait for ever.
enum class CupsJobState { kPending, kHeld, kProcessing, kStopped, kCancelled, kAborted, kCompleted, kUnknown };

struct CupsJobStatus {
  CupsJobState state = CupsJobState::kUnknown;
  // The printer that has it, the member of a class, once it is processing.
  std::string printer;
  // Why it stopped or cannot be read, in words.
  std::string reason;
};

// The jobs' states as the scheduler reports them now, in their order. Each
// queue's own state is asked once for all its pending jobs, so that a run
// of many jobs asks the scheduler little more than a request a job.
std::vector<CupsJobStatus> ReadCupsJobStatuses(const std::vector<HandedJob>& jobs);

}  // namespace platform
