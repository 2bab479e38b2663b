/*
 * Reports how a list of CUPS jobs stands and, for those in trouble, why. Read loads the CUPS
 * library on first use and asks the local server for each job's attributes through Ask, and
 * ReadJobAttributes turns the answer into a state, a printer and a reason. A pending job says
 * nothing about why it waits, so its queue is examined instead, and the job counts as stopped if
 * nothing of that queue can print. Responses from Ask belong to the caller, and texts are copied
 * out of them before they are deleted.
 */
#include "platform/cups_job_watch.h"

#include <map>
#include <vector>

#include "platform/cups_library.h"
#include "platform/cups_printer.h"

namespace platform {
namespace {

struct IppJobState {
  ipp_jstate_t ipp;
  CupsJobState state;
};

constexpr IppJobState kJobStates[] = {
    {IPP_JSTATE_PENDING, CupsJobState::kPending},       {IPP_JSTATE_HELD, CupsJobState::kHeld},
    {IPP_JSTATE_PROCESSING, CupsJobState::kProcessing}, {IPP_JSTATE_STOPPED, CupsJobState::kStopped},
    {IPP_JSTATE_CANCELED, CupsJobState::kCancelled},    {IPP_JSTATE_ABORTED, CupsJobState::kAborted},
    {IPP_JSTATE_COMPLETED, CupsJobState::kCompleted},
};

// A number that is not in the table, such as one a newer server might send, becomes kUnknown.
CupsJobState StateOf(int ippState) {
  for (const IppJobState& entry : kJobStates) {
    if (entry.ipp == ippState) return entry.state;
  }
  return CupsJobState::kUnknown;
}

// IPP_TAG_ZERO accepts an attribute of any type. The text CUPS returns belongs to the response, so
// it is copied; a missing attribute gives an empty string.
std::string Text(const CupsLibrary& cups, ipp_t* response, const char* name) {
  ipp_attribute_t* attribute = cups.ippFindAttribute(response, name, IPP_TAG_ZERO);
  const char* text = attribute != nullptr ? cups.ippGetString(attribute, 0, nullptr) : nullptr;
  return text != nullptr ? text : "";
}

// All the values of a keyword or name attribute, "none" left out.
std::vector<std::string> Words(const CupsLibrary& cups, ipp_t* response, const char* name) {
  std::vector<std::string> words;
  ipp_attribute_t* attribute = cups.ippFindAttribute(response, name, IPP_TAG_ZERO);
  for (int i = 0; attribute != nullptr && i < cups.ippGetCount(attribute); ++i) {
    const char* word = cups.ippGetString(attribute, i, nullptr);
    if (word != nullptr && std::string_view(word) != "none") words.emplace_back(word);
  }
  return words;
}

// "ipp://host/printers/left" names the printer "left".
std::string PrinterOfUri(const std::string& uri) {
  const std::size_t slash = uri.rfind('/');
  return slash == std::string::npos ? uri : uri.substr(slash + 1);
}

// Returns a response the caller must delete, or null on failure. The request is not deleted here
// because cupsDoRequest frees it in either case.
ipp_t* Ask(const CupsLibrary& cups, ipp_op_t operation, const char* uriName, const std::string& uri) {
  ipp_t* request = cups.ippNewRequest(operation);
  cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, uriName, nullptr, uri.c_str());
  ipp_t* response = cups.cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
  // Status codes up to this one are the successful ones. A response with a higher code is deleted,
  // and ippDelete accepts null when there was no response.
  if (response != nullptr && cups.ippGetStatusCode(response) <= IPP_STATUS_OK_CONFLICTING) return response;
  cups.ippDelete(response);
  return nullptr;
}

std::string LocalUri(const CupsLibrary& cups, const char* kind, const std::string& name) {
  char uri[HTTP_MAX_URI];
  cups.httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", cups.ippPort(), "/%s/%s",
                        kind, name.c_str());
  return uri;
}

// Why nothing of the queue prints: a queue that is stopped, a class whose
// members all are; empty while something of it can print.
std::string WhyQueueDoesNotPrint(const CupsLibrary& cups, const std::string& queue) {
  const std::vector<std::string> members = CupsClassMembers(cups, queue);
  // Without members the name is treated as a plain queue and judged by its own state.
  if (members.empty()) {
    const CupsQueueState state = ReadCupsQueueState(queue);
    return state.found && state.state == IPP_PSTATE_STOPPED ? CupsRefusal(queue, state) : "";
  }
  std::string why;
  for (const std::string& member : members) {
    const CupsQueueState state = ReadCupsQueueState(member);
    // One member that is not stopped, or whose state cannot be found, is enough to return no
    // reason. Only when all are stopped are their refusals joined with "; ".
    if (!state.found || state.state != IPP_PSTATE_STOPPED) return "";
    why += (why.empty() ? "" : "; ") + CupsRefusal(member, state);
  }
  return why;
}

// What a job in trouble says of itself.
std::string TroubleReason(const CupsLibrary& cups, CupsJobState state, ipp_t* response) {
  const std::string message = Text(cups, response, "job-printer-state-message");
  switch (state) {
    case CupsJobState::kCancelled:
      return "cancelled in CUPS";
    case CupsJobState::kHeld: {
      const std::vector<std::string> reasons = Words(cups, response, "job-state-reasons");
      // Only the first reason is shown, as in "held in CUPS (job-hold-until-specified)".
      return "held in CUPS" + (reasons.empty() ? "" : " (" + reasons.front() + ")");
    }
    case CupsJobState::kStopped:
    case CupsJobState::kAborted:
      return std::string(state == CupsJobState::kStopped ? "stopped" : "aborted") + " in CUPS" +
             (message.empty() ? "" : ": " + message);
    default:
      return "";
  }
}

// The job's own state; a pending one is left to its queue's.
CupsJobStatus ReadJobAttributes(const CupsLibrary& cups, const CupsJobRef& job) {
  CupsJobStatus status;
  ipp_t* response = Ask(cups, IPP_OP_GET_JOB_ATTRIBUTES, "job-uri", LocalUri(cups, "jobs", std::to_string(job.id)));
  // No usable response: the state and printer keep their defaults, and the last CUPS error goes
  // into the reason.
  if (response == nullptr) {
    status.reason = "CUPS does not say how it stands: " + std::string(cups.cupsLastErrorString());
    return status;
  }
  ipp_attribute_t* state = cups.ippFindAttribute(response, "job-state", IPP_TAG_ENUM);
  status.state = state != nullptr ? StateOf(cups.ippGetInteger(state, 0)) : CupsJobState::kUnknown;
  if (status.state == CupsJobState::kUnknown) status.reason = "CUPS no longer knows it";
  status.printer = PrinterOfUri(Text(cups, response, "job-printer-uri-actual"));
  // The reason set for an unknown state is kept. TroubleReason reads the response, so it has to
  // run before the delete below.
  status.reason = status.reason.empty() ? TroubleReason(cups, status.state, response) : status.reason;
  cups.ippDelete(response);
  return status;
}

}  // namespace

CupsJobWatch::CupsJobWatch() = default;
CupsJobWatch::~CupsJobWatch() = default;

CupsJobReading CupsJobWatch::Read(const std::vector<CupsJobRef>& jobs) {
  // Loading is tried once per object: a failure leaves its text in unusable_, and later calls
  // return that text without another try.
  if (cups_ == nullptr && unusable_.empty()) {
    auto cups = std::make_unique<CupsLibrary>();
    if (OpenCups(*cups, unusable_)) {
      cups_ = std::move(cups);
    } else if (unusable_.empty()) {
      // A text is needed even if OpenCups gave none, since an empty one would mean that loading
      // has not been tried.
      unusable_ = "the CUPS library cannot be loaded";
    }
  }
  if (cups_ == nullptr) return {unusable_, {}};
  CupsJobReading reading;
  // The cache lasts for one call, so ten pending jobs on one queue examine it once, and the next
  // Read sees its new state.
  std::map<std::string, std::string> whyNot;  // by queue, asked once
  for (const CupsJobRef& job : jobs) {
    CupsJobStatus status = ReadJobAttributes(*cups_, job);
    if (status.state == CupsJobState::kPending) {
      const auto known = whyNot.find(job.queue);
      status.reason = known != whyNot.end()
                          ? known->second
                          : whyNot.emplace(job.queue, WhyQueueDoesNotPrint(*cups_, job.queue)).first->second;
      // An empty reason means the queue can still print, and the job stays pending.
      if (!status.reason.empty()) status.state = CupsJobState::kStopped;
    }
    // One status per job, in the order of jobs, so the two lists can be matched by index.
    reading.statuses.push_back(std::move(status));
  }
  return reading;
}

}  // namespace platform
