#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

typedef struct _http_s http_t;

namespace platform {

struct CupsLibrary;

// A print queue as the CUPS scheduler (CUPS_SERVER, or the system's) reports
// it when asked.
struct CupsQueueState {
  bool found = false;
  int state = 3;  // printer-state: 3 idle, 4 printing, 5 stopped
  bool accepting = true;
  std::vector<std::string> reasons;  // printer-state-reasons, "none" left out
  std::string message;               // printer-state-message
  std::string error;                 // why the state could not be read
};

struct CupsQueue {
  std::string name;
  // A class is a pool of queues: CUPS gives each of its jobs to the next
  // member that is free.
  bool isClass = false;
  std::vector<std::string> members;
  std::string description;  // printer-info
  // A queue with a driver turns documents into what its printer takes; a
  // raw queue passes the bytes on as they are.
  bool hasDriver = false;
  CupsQueueState state;
};

// Every queue the scheduler knows, in its order; none without a scheduler.
std::vector<CupsQueue> ListCupsQueues();

// The state as the printer list shows it: "idle", "printing",
// "stopped: media-empty", with ", not accepting" when it rejects jobs.
std::string CupsStateText(const CupsQueueState& state);

// Reads the queue's state afresh.
CupsQueueState ReadCupsQueueState(const std::string& queue);
// The queues of a class, by name, as the scheduler reports them; none for
// a queue that is no class.
std::vector<std::string> CupsClassMembers(const CupsLibrary& cups, const std::string& name);
// Empty when the queue takes and prints jobs; else why it does not, in
// words: "CUPS queue epson is stopped: out of paper (media-empty)".
std::string CupsRefusal(const std::string& queue, const CupsQueueState& state);

// The queue's default media size in inches; false when it names none.
bool CupsDefaultMedia(const std::string& queue, double& width, double& height);

// One job on a queue, its document sent in pieces as the part is made:
// created with the first piece, the queue's state read before every piece,
// so that a queue that stopped or cannot print is a refusal and not a job
// that waits unseen. A refusal or a failure cancels the job at once, so that
// nothing half sent stays in the scheduler while the user decides; a retry
// sends the part again from its start. A job not finished when it is
// destroyed is cancelled too.
class CupsJob {
 public:
  // format: "application/vnd.cups-raw" or "application/pdf".
  CupsJob(std::string queue, std::string format, std::string title);
  ~CupsJob();
  CupsJob(const CupsJob&) = delete;
  CupsJob& operator=(const CupsJob&) = delete;

  // The next bytes of the document. False with the reason when the queue
  // refuses them; the job is then cancelled.
  bool Send(const std::uint8_t* data, std::size_t size, std::string& error);
  // The document is whole: the job is complete. False with the reason.
  bool Finish(std::string& error);
  // Gives the job up: a job made in the scheduler is cancelled there.
  void Cancel();
  const std::string& Queue() const { return queue_; }
  // The scheduler's id of the job once Finish took it; 0 before.
  int FinishedId() const { return finishedId_; }

 private:
  bool Refused(std::string& error) const;
  bool Connect(std::string& error);
  bool Create(std::string& error);
  void Close();

  std::string queue_;
  std::string format_;
  std::string title_;
  // Loaded when the job first connects.
  std::unique_ptr<CupsLibrary> cups_;
  http_t* http_ = nullptr;
  int jobId_ = 0;
  int finishedId_ = 0;
};

}  // namespace platform
