#include "platform/cups_job_watch.h"

#include <cups/cups.h>

#include <map>
#include <vector>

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

CupsJobState StateOf(int ippState) {
  for (const IppJobState& entry : kJobStates) {
    if (entry.ipp == ippState) return entry.state;
  }
  return CupsJobState::kUnknown;
}

std::string Text(ipp_t* response, const char* name) {
  ipp_attribute_t* attribute = ippFindAttribute(response, name, IPP_TAG_ZERO);
  const char* text = attribute != nullptr ? ippGetString(attribute, 0, nullptr) : nullptr;
  return text != nullptr ? text : "";
}

// All the values of a keyword or name attribute, "none" left out.
std::vector<std::string> Words(ipp_t* response, const char* name) {
  std::vector<std::string> words;
  ipp_attribute_t* attribute = ippFindAttribute(response, name, IPP_TAG_ZERO);
  for (int i = 0; attribute != nullptr && i < ippGetCount(attribute); ++i) {
    const char* word = ippGetString(attribute, i, nullptr);
    if (word != nullptr && std::string_view(word) != "none") words.emplace_back(word);
  }
  return words;
}

// "ipp://host/printers/left" names the printer "left".
std::string PrinterOfUri(const std::string& uri) {
  const std::size_t slash = uri.rfind('/');
  return slash == std::string::npos ? uri : uri.substr(slash + 1);
}

ipp_t* Ask(ipp_op_t operation, const char* uriName, const std::string& uri) {
  ipp_t* request = ippNewRequest(operation);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, uriName, nullptr, uri.c_str());
  ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
  if (response != nullptr && ippGetStatusCode(response) <= IPP_STATUS_OK_CONFLICTING) return response;
  ippDelete(response);
  return nullptr;
}

std::string LocalUri(const char* kind, const std::string& name) {
  char uri[HTTP_MAX_URI];
  httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(), "/%s/%s", kind,
                   name.c_str());
  return uri;
}

// The members of a class; none for a queue.
std::vector<std::string> ClassMembers(const std::string& queue) {
  ipp_t* response = Ask(IPP_OP_GET_PRINTER_ATTRIBUTES, "printer-uri", LocalUri("classes", queue));
  if (response == nullptr) return {};
  std::vector<std::string> members = Words(response, "member-names");
  ippDelete(response);
  return members;
}

// Why nothing of the queue prints: a queue that is stopped, a class whose
// members all are; empty while something of it can print.
std::string WhyQueueDoesNotPrint(const std::string& queue) {
  const std::vector<std::string> members = ClassMembers(queue);
  if (members.empty()) {
    const CupsQueueState state = ReadCupsQueueState(queue);
    return state.found && state.state == IPP_PSTATE_STOPPED ? CupsRefusal(queue, state) : "";
  }
  std::string why;
  for (const std::string& member : members) {
    const CupsQueueState state = ReadCupsQueueState(member);
    if (!state.found || state.state != IPP_PSTATE_STOPPED) return "";
    why += (why.empty() ? "" : "; ") + CupsRefusal(member, state);
  }
  return why;
}

// What a job in trouble says of itself.
std::string TroubleReason(CupsJobState state, ipp_t* response) {
  const std::string message = Text(response, "job-printer-state-message");
  switch (state) {
    case CupsJobState::kCancelled:
      return "cancelled in CUPS";
    case CupsJobState::kHeld: {
      const std::vector<std::string> reasons = Words(response, "job-state-reasons");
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
CupsJobStatus ReadJobAttributes(const HandedJob& job) {
  CupsJobStatus status;
  ipp_t* response = Ask(IPP_OP_GET_JOB_ATTRIBUTES, "job-uri", LocalUri("jobs", std::to_string(job.id)));
  if (response == nullptr) {
    status.reason = "CUPS does not say how it stands: " + std::string(cupsLastErrorString());
    return status;
  }
  ipp_attribute_t* state = ippFindAttribute(response, "job-state", IPP_TAG_ENUM);
  status.state = state != nullptr ? StateOf(ippGetInteger(state, 0)) : CupsJobState::kUnknown;
  if (status.state == CupsJobState::kUnknown) status.reason = "CUPS no longer knows it";
  status.printer = PrinterOfUri(Text(response, "job-printer-uri-actual"));
  status.reason = status.reason.empty() ? TroubleReason(status.state, response) : status.reason;
  ippDelete(response);
  return status;
}

}  // namespace

std::vector<CupsJobStatus> ReadCupsJobStatuses(const std::vector<HandedJob>& jobs) {
  std::vector<CupsJobStatus> statuses;
  std::map<std::string, std::string> whyNot;  // by queue, asked once
  for (const HandedJob& job : jobs) {
    CupsJobStatus status = ReadJobAttributes(job);
    if (status.state == CupsJobState::kPending) {
      const auto known = whyNot.find(job.queue);
      status.reason = known != whyNot.end() ? known->second
                                            : whyNot.emplace(job.queue, WhyQueueDoesNotPrint(job.queue)).first->second;
      if (!status.reason.empty()) status.state = CupsJobState::kStopped;
    }
    statuses.push_back(std::move(status));
  }
  return statuses;
}

}  // namespace platform
