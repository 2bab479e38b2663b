/*
 * Lists CUPS queues, reads their state and sends jobs to them, with libcups reached through a
 * CupsLibrary that OpenCups fills. The listing and the single reading both end in a
 * CupsQueueState, which CupsStateText shortens for a list and CupsRefusal turns into a sentence
 * or, for a queue that can print, an empty string. CupsJob relies on that empty string: before
 * each piece of a document it reads the queue again and goes on only when there is no refusal. The
 * job streams over its own connection, while state readings and cancelling use the library's
 * default one.
 */
#include "platform/cups_printer.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/cups_library.h"
#include "platform/cups_reasons.h"

namespace platform {
namespace {

constexpr std::string_view kRawModel = "Local Raw Printer";
constexpr int kStopped = IPP_PSTATE_STOPPED;
constexpr int kProcessing = IPP_PSTATE_PROCESSING;
// The document goes in pieces of this size, the queue's state read between.
constexpr std::size_t kPieceSize = 64 * 1024;
constexpr int kConnectTimeoutMs = 30000;
constexpr double kHundredthsOfMmPerInch = 2540;

// A missing option and an empty one both come back as an empty string, so callers need no null
// test.
std::string Option(const CupsLibrary& cups, const cups_dest_t& dest, const char* name) {
  const char* value = cups.cupsGetOption(name, dest.num_options, dest.options);
  return value != nullptr ? std::string(value) : std::string();
}

// Cuts the comma-separated option text, dropping empty pieces and "none":
// "media-low-warning,none,,offline" gives media-low-warning and offline.
std::vector<std::string> SplitReasons(std::string_view text) {
  std::vector<std::string> reasons;
  while (!text.empty()) {
    const std::size_t comma = text.find(',');
    // Without a comma the count is npos, which takes the whole rest; the text is then emptied
    // below and the loop ends.
    const std::string_view reason = text.substr(0, comma);
    if (!reason.empty() && reason != "none") reasons.emplace_back(reason);
    text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
  }
  return reasons;
}

// A reason the table does not know stops printing only when the printer
// calls it an error: CUPS reports many a passing state of its own
// ("cups-waiting-for-job-completed") that is no refusal.
bool Stops(const std::string& keyword) {
  // The ending is tested before the table because FindCupsReason takes it off: media-empty-warning
  // would otherwise be found as media-empty, which stops printing.
  if (keyword.ends_with("-warning") || keyword.ends_with("-report")) return false;
  const CupsReason* reason = FindCupsReason(keyword);
  return reason != nullptr ? reason->stops : keyword.ends_with("-error");
}

// The keyword is kept whole beside the words, its ending included: media-empty-error becomes "out
// of paper (media-empty-error)". An unknown keyword stands alone.
std::string Words(const std::string& keyword) {
  const CupsReason* reason = FindCupsReason(keyword);
  return reason != nullptr ? std::string(reason->words) + " (" + keyword + ")" : keyword;
}

// Builds the state from the options that came with the listing, without a further request. An
// option that is missing leaves the default: idle, and accepting unless the text is exactly
// "false".
CupsQueueState StateFromOptions(const CupsLibrary& cups, const cups_dest_t& dest) {
  CupsQueueState state;
  state.found = true;
  const std::string printerState = Option(cups, dest, "printer-state");
  if (!printerState.empty()) state.state = std::atoi(printerState.c_str());
  state.accepting = Option(cups, dest, "printer-is-accepting-jobs") != "false";
  state.reasons = SplitReasons(Option(cups, dest, "printer-state-reasons"));
  return state;
}

// The library's words for its last failure, which it may not have.
std::string LastErrorText(const CupsLibrary& cups) {
  const char* text = cups.cupsLastErrorString();
  return text != nullptr && *text != '\0' ? text : cups.ippErrorString(cups.cupsLastError());
}

// The library's last failure in words; its own text for a scheduler that
// is not there is the socket's ("Bad file descriptor").
std::string ReadFailure(const CupsLibrary& cups) {
  switch (cups.cupsLastError()) {
    case IPP_STATUS_ERROR_NOT_FOUND:
      return "there is no such queue";
    case IPP_STATUS_ERROR_SERVICE_UNAVAILABLE:
      return "the CUPS scheduler does not answer";
    default:
      return LastErrorText(cups);
  }
}

// The URI only names the queue for the scheduler; the request goes over the default connection, so
// localhost here does not choose the server. HTTP_URI_CODING_ALL percent-encodes characters that a
// URI cannot hold as they are.
std::string QueueUri(const CupsLibrary& cups, const std::string& queue) {
  char uri[HTTP_MAX_URI];
  cups.httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", cups.ippPort(),
                        "/printers/%s", queue.c_str());
  return uri;
}

// The printer-type option is a decimal number of flag bits. A missing option parses as 0 and so
// counts as no class.
bool IsClass(const CupsLibrary& cups, const cups_dest_t& dest) {
  return (std::strtoul(Option(cups, dest, "printer-type").c_str(), nullptr, 10) & CUPS_PRINTER_CLASS) != 0;
}

// A class prints a PDF only when every member has a driver that prints it.
bool MembersHaveDrivers(const CupsQueue& pool, const std::vector<CupsQueue>& queues) {
  // The test for an empty list is needed because all_of is true of nothing, and a class whose
  // members could not be read would then pass as having drivers. A member that is itself a class,
  // or is not in the list, counts as having none.
  return !pool.members.empty() && std::all_of(pool.members.begin(), pool.members.end(), [&](const std::string& name) {
    return std::any_of(queues.begin(), queues.end(),
                       [&](const CupsQueue& queue) { return queue.name == name && !queue.isClass && queue.hasDriver; });
  });
}

}  // namespace

// Without the library there is no scheduler to list.
std::vector<CupsQueue> ListCupsQueues() {
  CupsLibrary cups;
  std::string unusable;
  if (!OpenCups(cups, unusable)) return {};
  cups_dest_t* dests = nullptr;
  const int count = cups.cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
  std::vector<CupsQueue> queues;
  for (int i = 0; i < count; ++i) {
    const cups_dest_t& dest = dests[i];
    // Instances are option sets of a queue, not printers of their own.
    if (dest.instance != nullptr) continue;
    CupsQueue queue;
    queue.name = dest.name;
    queue.description = Option(cups, dest, "printer-info");
    const std::string model = Option(cups, dest, "printer-make-and-model");
    // A queue that names no model is treated like a raw one.
    queue.hasDriver = !model.empty() && model != kRawModel;
    queue.state = StateFromOptions(cups, dest);
    queue.isClass = IsClass(cups, dest);
    // This costs one more request to the scheduler for each class.
    if (queue.isClass) queue.members = CupsClassMembers(cups, queue.name);
    queues.push_back(std::move(queue));
  }
  cups.cupsFreeDests(count, dests);
  // A second pass, since a class may be listed before its members and their hasDriver must be
  // known first. The order among classes does not matter, as MembersHaveDrivers never counts a
  // class as a member with a driver.
  for (CupsQueue& queue : queues) {
    if (queue.isClass) queue.hasDriver = MembersHaveDrivers(queue, queues);
  }
  return queues;
}

std::vector<std::string> CupsClassMembers(const CupsLibrary& cups, const std::string& name) {
  char uri[HTTP_MAX_URI];
  cups.httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", cups.ippPort(),
                        "/classes/%s", name.c_str());
  ipp_t* request = cups.ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
  cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
  cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "member-names");
  // cupsDoRequest frees the request whatever the outcome, so only the response is left to delete.
  // A failed request, or an answer without member-names, gives an empty list.
  ipp_t* response = cups.cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
  std::vector<std::string> members;
  if (ipp_attribute_t* a =
          response != nullptr ? cups.ippFindAttribute(response, "member-names", IPP_TAG_NAME) : nullptr) {
    for (int i = 0; i < cups.ippGetCount(a); ++i) members.emplace_back(cups.ippGetString(a, i, nullptr));
  }
  cups.ippDelete(response);
  return members;
}

std::string CupsStateText(const CupsQueueState& state) {
  std::string text = state.state == kStopped ? "stopped" : state.state == kProcessing ? "printing" : "idle";
  // Only the first stopping reason is shown, by its keyword: a stopped queue with media-low and
  // media-empty reads "stopped: media-empty". The keyword paused is not added, since it says no
  // more than "stopped".
  const auto stopping = std::find_if(state.reasons.begin(), state.reasons.end(), Stops);
  if (stopping != state.reasons.end() && *stopping != "paused") text += ": " + *stopping;
  if (!state.accepting) text += ", not accepting";
  return text;
}

CupsQueueState ReadCupsQueueState(const std::string& queue) {
  static const char* const kAttributes[] = {"printer-state", "printer-state-reasons", "printer-state-message",
                                            "printer-is-accepting-jobs"};
  CupsLibrary cups;
  CupsQueueState state;
  // When the library cannot be loaded, found stays false and error holds the reason, the same
  // shape as a failed request, so CupsRefusal handles both alike.
  if (!OpenCups(cups, state.error)) return state;
  ipp_t* request = cups.ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
  cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, QueueUri(cups, queue).c_str());
  cups.ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                     static_cast<int>(std::size(kAttributes)), nullptr, kAttributes);
  ipp_t* response = cups.cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
  // IPP success codes run up to IPP_STATUS_OK_CONFLICTING; a higher one is a failure even though a
  // response came back.
  if (response == nullptr || cups.ippGetStatusCode(response) > IPP_STATUS_OK_CONFLICTING) {
    state.error = ReadFailure(cups);
    cups.ippDelete(response);
    return state;
  }
  state.found = true;
  // Each attribute is optional in the answer: one that is missing or of another type leaves the
  // field's default.
  if (ipp_attribute_t* a = cups.ippFindAttribute(response, "printer-state", IPP_TAG_ENUM))
    state.state = cups.ippGetInteger(a, 0);
  if (ipp_attribute_t* a = cups.ippFindAttribute(response, "printer-is-accepting-jobs", IPP_TAG_BOOLEAN)) {
    state.accepting = cups.ippGetBoolean(a, 0) != 0;
  }
  if (ipp_attribute_t* a = cups.ippFindAttribute(response, "printer-state-reasons", IPP_TAG_KEYWORD)) {
    for (int i = 0; i < cups.ippGetCount(a); ++i) {
      const std::string reason = cups.ippGetString(a, i, nullptr);
      if (reason != "none") state.reasons.push_back(reason);
    }
  }
  if (ipp_attribute_t* a = cups.ippFindAttribute(response, "printer-state-message", IPP_TAG_TEXT)) {
    state.message = cups.ippGetString(a, 0, nullptr);
  }
  cups.ippDelete(response);
  return state;
}

// Puts the sentence together from the state, the stopping reasons and the printer's message. State
// 5 with reasons paused and media-empty on queue epson gives "CUPS queue epson is stopped: out of
// paper (media-empty)"; a message would follow after "; ". A message or a mere warning on a queue
// that otherwise prints is no refusal.
std::string CupsRefusal(const std::string& queue, const CupsQueueState& state) {
  const std::string lead = "CUPS queue " + queue;
  if (!state.found) return lead + " cannot be reached" + (state.error.empty() ? "" : ": " + state.error);
  std::vector<std::string> stopping;
  for (const std::string& reason : state.reasons) {
    // On a stopped queue paused would only repeat "is stopped"; on one in another state it is
    // kept, as it is then what explains "cannot print".
    if (Stops(reason) && !(reason == "paused" && state.state == kStopped)) stopping.push_back(Words(reason));
  }
  std::string what;
  if (state.state == kStopped) {
    what = "is stopped";
  } else if (!stopping.empty()) {
    what = "cannot print";
  } else if (!state.accepting) {
    what = "does not accept jobs";
  } else {
    // Callers take the empty string as leave to print, so each refusing case must be caught above.
    return {};
  }
  if (state.state == kStopped && !state.accepting) what += " and does not accept jobs";
  std::string text = lead + " " + what;
  for (std::size_t i = 0; i < stopping.size(); ++i) text += (i == 0 ? ": " : ", ") + stopping[i];
  if (!state.message.empty()) text += (stopping.empty() ? ": " : "; ") + state.message;
  return text;
}

// The queue's own "media" option, else its media-default, by its PWG name
// (iso_a4_210x297mm): the library's size lookup takes a borderless variant
// of another size for a queue whose PPD lists only full-page sizes.
bool CupsDefaultMedia(const std::string& queue, double& width, double& height) {
  CupsLibrary cups;
  std::string unusable;
  if (!OpenCups(cups, unusable)) return false;
  cups_dest_t* dest = cups.cupsGetNamedDest(CUPS_HTTP_DEFAULT, queue.c_str(), nullptr);
  if (dest == nullptr) return false;
  cups_dinfo_t* info = cups.cupsCopyDestInfo(CUPS_HTTP_DEFAULT, dest);
  std::string name = Option(cups, *dest, "media");
  if (name.empty() && info != nullptr) {
    if (ipp_attribute_t* media = cups.cupsFindDestDefault(CUPS_HTTP_DEFAULT, dest, info, "media")) {
      // The text belongs to the destination's information, which is freed below, so it is copied
      // into name here.
      if (const char* text = cups.ippGetString(media, 0, nullptr)) name = text;
    }
  }
  const pwg_media_t* size = name.empty() ? nullptr : cups.pwgMediaForPWG(name.c_str());
  // A queue may give an older name such as "A4" instead of the PWG one, so that table is tried
  // second.
  if (size == nullptr && !name.empty()) size = cups.pwgMediaForLegacy(name.c_str());
  const bool found = size != nullptr && size->width > 0 && size->length > 0;
  if (found) {
    // PWG sizes are in hundredths of a millimetre: A4 is 21000 by 29700, which gives about 8.27 by
    // 11.69 inches. Without a size the caller's values stay untouched.
    width = size->width / kHundredthsOfMmPerInch;
    height = size->length / kHundredthsOfMmPerInch;
  }
  cups.cupsFreeDestInfo(info);
  cups.cupsFreeDests(1, dest);
  return found;
}

CupsJob::CupsJob(std::string queue, std::string format, std::string title)
    : queue_(std::move(queue)), format_(std::move(format)), title_(std::move(title)) {}

// The body runs before the members are destroyed, so cups_ is still there for the closing and
// cancelling calls.
CupsJob::~CupsJob() { Cancel(); }

// http_ is set only by Connect, after cups_, so a connection that is not null implies a loaded
// library. Setting it to null makes a second call do nothing.
void CupsJob::Close() {
  if (http_ != nullptr) cups_->httpClose(http_);
  http_ = nullptr;
}

// This writes error in both cases: a queue that prints leaves it empty.
bool CupsJob::Refused(std::string& error) const {
  error = CupsRefusal(queue_, ReadCupsQueueState(queue_));
  return !error.empty();
}

namespace {

// Why the scheduler's local socket takes no connection, asked of the system
// itself; 0 when it does, or for a scheduler on the network.
int LocalSocketFailure(const char* server) {
  sockaddr_un address{};
  address.sun_family = AF_LOCAL;
  // Only a server name that begins with a slash is a socket path. The length test leaves room for
  // the terminating zero that strcpy writes.
  if (server[0] != '/' || std::strlen(server) >= sizeof address.sun_path) return 0;
  std::strcpy(address.sun_path, server);
  const int fd = socket(AF_LOCAL, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return errno;
  // errno is taken before close, which may change it.
  const int failure = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 ? 0 : errno;
  close(fd);
  return failure;
}

}  // namespace

// The job's own connection: the state is read on the default one meanwhile.
// A connection that fails leaves no status of the library's own, and errno
// at the library's closing of its socket, so the cause is asked again.
bool CupsJob::Connect(std::string& error) {
  if (cups_ == nullptr) {
    auto cups = std::make_unique<CupsLibrary>();
    if (!OpenCups(*cups, error)) {
      error = "CUPS queue " + queue_ + " cannot be reached: " + error;
      return false;
    }
    cups_ = std::move(cups);
  }
  // Cleared so that an errno left by some earlier call is not reported as the cause.
  errno = 0;
  http_ = cups_->httpConnect2(cups_->cupsServer(), cups_->ippPort(), nullptr, AF_UNSPEC, cups_->cupsEncryption(), 1,
                              kConnectTimeoutMs, nullptr);
  if (http_ != nullptr) return true;
  // EBADF comes from the library's own closing and tells nothing, so it is dropped; a failure
  // found on the local socket takes precedence over whatever errno held.
  int reason = errno == EBADF ? 0 : errno;
  if (const int local = LocalSocketFailure(cups_->cupsServer())) reason = local;
  error = "CUPS queue " + queue_ + " cannot be reached: the CUPS scheduler does not answer at " + cups_->cupsServer();
  if (reason != 0) error += std::string(" (") + std::strerror(reason) + ")";
  return false;
}

// Makes the job and opens its one document, the 1 marking it as the last. If the document is
// refused, jobId_ keeps the id, so that the Cancel in Send removes the empty job from the
// scheduler.
bool CupsJob::Create(std::string& error) {
  jobId_ = cups_->cupsCreateJob(http_, queue_.c_str(), title_.c_str(), 0, nullptr);
  if (jobId_ <= 0) {
    error = "CUPS queue " + queue_ + " takes no job: " + LastErrorText(*cups_);
    jobId_ = 0;
    return false;
  }
  if (cups_->cupsStartDocument(http_, queue_.c_str(), jobId_, title_.c_str(), format_.c_str(), 1) !=
      HTTP_STATUS_CONTINUE) {
    error = "CUPS queue " + queue_ + " takes no document: " + LastErrorText(*cups_);
    return false;
  }
  return true;
}

// May be called again and again for one document: connection and job stay open between calls. A
// size of 150000 goes as pieces of 65536, 65536 and 18928 bytes, with the queue's state read
// before each. A size of 0 does nothing, not even connect.
bool CupsJob::Send(const std::uint8_t* data, std::size_t size, std::string& error) {
  for (std::size_t sent = 0; sent < size;) {
    // The order matters: the queue is asked before Create, so a queue that already refuses never
    // gets a job. On later pieces only the state reading is done.
    const bool ready = (http_ != nullptr || Connect(error)) && !Refused(error) && (jobId_ > 0 || Create(error));
    if (!ready) {
      Cancel();
      return false;
    }
    const std::size_t piece = std::min(kPieceSize, size - sent);
    if (cups_->cupsWriteRequestData(http_, reinterpret_cast<const char*>(data + sent), piece) != HTTP_STATUS_CONTINUE) {
      error = "CUPS queue " + queue_ + ": " + LastErrorText(*cups_);
      Cancel();
      return false;
    }
    sent += piece;
  }
  return true;
}

bool CupsJob::Finish(std::string& error) {
  // Nothing was sent, or the job was cancelled, so there is no job to complete and finishedId_ is
  // left as it was.
  if (http_ == nullptr) return true;
  const ipp_status_t status = cups_->cupsFinishDocument(http_, queue_.c_str());
  Close();
  if (status <= IPP_STATUS_OK_CONFLICTING) {
    finishedId_ = jobId_;
    // The id is cleared because the destructor calls Cancel, which would otherwise cancel the job
    // just handed over.
    jobId_ = 0;
    return true;
  }
  error = "CUPS queue " + queue_ + " did not take the job: " + LastErrorText(*cups_);
  Cancel();
  return false;
}

// Can be called at any time and more than once. The job's own connection, perhaps in the middle of
// a document, is closed first and the cancelling goes over the default one. An id above 0 exists
// only after Connect, so cups_ is loaded here.
void CupsJob::Cancel() {
  Close();
  if (jobId_ > 0) cups_->cupsCancelJob2(CUPS_HTTP_DEFAULT, queue_.c_str(), jobId_, 0);
  jobId_ = 0;
}

}  // namespace platform
