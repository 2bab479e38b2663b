#pragma once
#include <memory>
#include <string>
#include <vector>

namespace platform {

struct CupsLibrary;

// A job in the scheduler: its id and the queue or class it went to.
struct CupsJobRef {
  int id = 0;
  std::string queue;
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

// One reading of the jobs' states, in the order they were asked for; none,
// with why in unreadable, when the CUPS library cannot be used.
struct CupsJobReading {
  std::string unreadable;
  std::vector<CupsJobStatus> statuses;
};

// Reads the states of jobs in the scheduler, the CUPS library loaded at the
// first reading and kept for the others.
class CupsJobWatch {
 public:
  CupsJobWatch();
  ~CupsJobWatch();
  CupsJobWatch(const CupsJobWatch&) = delete;
  CupsJobWatch& operator=(const CupsJobWatch&) = delete;

  // The jobs' states as the scheduler reports them now. Each queue's own
  // state is asked once for all its pending jobs, so that a run of many
  // jobs asks the scheduler little more than a request a job.
  CupsJobReading Read(const std::vector<CupsJobRef>& jobs);

 private:
  std::unique_ptr<CupsLibrary> cups_;
  std::string unusable_;
};

}  // namespace platform
