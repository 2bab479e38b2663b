#include "quodlogo/bounded_decoding.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <new>

#include "platform/fd_io.h"

namespace quodlogo {
namespace {

// The messages of the decoding process, each a tag byte and its data.
constexpr char kKindTag = 'K';   // one byte: the ImageKind
constexpr char kFailTag = 'E';   // a length (4 bytes) and the reason
constexpr char kImageTag = 'I';  // an ImageHeader, then the rows
constexpr std::uint32_t kLongestReason = 4096;
// What the decoding process may write to its standard error, kept for the
// reason when it ends without giving one.
constexpr rlim_t kMostErrorBytes = 64 * 1024;
// What the libraries opened while decoding (gdk-pixbuf, librsvg and those
// behind them) may take to load beyond the memory bound, which is the
// image's.
constexpr rlim_t kLibraryRoom = rlim_t{256} << 20;

struct ImageHeader {
  std::int32_t width = 0;
  std::int32_t height = 0;
  double xDpi = 0;
  double yDpi = 0;
};

bool Send(int fd, const void* data, std::size_t size) {
  return platform::WriteFully(fd, static_cast<const std::uint8_t*>(data), size);
}

class PipeSink : public GreySink {
 public:
  explicit PipeSink(int fd) : fd_(fd) {}
  bool Begin(int width, int height, double xDpi, double yDpi) override {
    width_ = width;
    const ImageHeader header{width, height, xDpi, yDpi};
    return Send(fd_, &kImageTag, 1) && Send(fd_, &header, sizeof header);
  }
  bool Row(const std::uint8_t* lightness) override { return Send(fd_, lightness, static_cast<std::size_t>(width_)); }

 private:
  int fd_;
  int width_ = 0;
};

// The process's data (VmData) in bytes; 0 when it cannot be told.
rlim_t DataInUse() {
  const int fd = open("/proc/self/status", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  std::array<char, 8192> text{};
  const ssize_t n = read(fd, text.data(), text.size() - 1);
  close(fd);
  if (n <= 0) return 0;
  const char* line = std::strstr(text.data(), "\nVmData:");
  unsigned long long kib = 0;
  return line != nullptr && std::sscanf(line, "\nVmData: %llu", &kib) == 1 ? rlim_t(kib) * 1024 : 0;
}

// A limit no higher than the one the process already has.
void Lower(int resource, rlim_t soft, rlim_t hard) {
  rlimit now{};
  if (getrlimit(resource, &now) != 0) return;
  const rlimit limit{std::min(soft, now.rlim_max), std::min(hard, now.rlim_max)};
  setrlimit(resource, &limit);
}

void BoundThisProcess(const DecodeLimits& limits) {
  Lower(RLIMIT_CORE, 0, 0);
  const auto seconds = static_cast<rlim_t>(limits.seconds);
  // SIGXCPU at the limit, SIGKILL a second later should it be caught.
  Lower(RLIMIT_CPU, seconds, seconds + 1);
  const rlim_t data = DataInUse() + static_cast<rlim_t>(limits.memoryBytes);
  Lower(RLIMIT_DATA, data, data + kLibraryRoom);
  Lower(RLIMIT_FSIZE, kMostErrorBytes, kMostErrorBytes);
  signal(SIGXCPU, SIG_DFL);
  // Text past the cap is cut (the write fails), the decoder goes on.
  signal(SIGXFSZ, SIG_IGN);
}

// The decoding process ends with the program: it is killed when its parent
// dies, and ends at once when the parent died before it could ask.
bool FollowParent(pid_t parent) { return prctl(PR_SET_PDEATHSIG, SIGKILL) == 0 && getppid() == parent; }

// The decoding process's descriptors: 0 the image (nothing for one in
// memory), 1 nothing, 2 the error file (nothing without one), 3 the
// channel, and no other, so that it holds neither the program's output nor
// any file the program has open.
constexpr int kChannel = 3;
bool KeepOwnDescriptors(int image, int channel, int errors) {
  const int nothing = open("/dev/null", O_RDWR | O_CLOEXEC);
  if (nothing < 0) return false;
  const int wanted[] = {image >= 0 ? image : nothing, nothing, errors >= 0 ? errors : nothing, channel};
  constexpr int kKept = static_cast<int>(std::size(wanted));
  // Moved above the places first, so that none is closed before it is placed.
  int moved[kKept];
  for (int i = 0; i < kKept; ++i) {
    moved[i] = fcntl(wanted[i], F_DUPFD_CLOEXEC, kKept);
    if (moved[i] < 0) return false;
  }
  for (int i = 0; i < kKept; ++i) {
    if (dup2(moved[i], i) != i) return false;
  }
  return close_range(kKept, ~0U, 0) == 0;
}

void SendFailure(int fd, const std::string& reason) {
  const auto length = static_cast<std::uint32_t>(std::min<std::size_t>(reason.size(), kLongestReason));
  Send(fd, &kFailTag, 1) && Send(fd, &length, sizeof length) && Send(fd, reason.data(), length);
}

// The decoding process: decodes the image, tells the parent, and ends
// without running the program's exit handlers.
[[noreturn]] void RunDecoder(const ImageInput& input, const DecodeRequest& request, const Decoding& decoding,
                             pid_t parent, int channel, int errors) {
  if (!FollowParent(parent) || !KeepOwnDescriptors(input.fd, channel, errors)) _exit(1);
  ImageInput own = input;
  if (own.fd >= 0) own.fd = STDIN_FILENO;
  const int out = kChannel;
  BoundThisProcess(request.limits);
  bool ok = false;
  std::string reason;
  try {
    const auto tellKind = [out](ImageKind kind) {
      const char byte = static_cast<char>(kind);
      return Send(out, &kKindTag, 1) && Send(out, &byte, 1);
    };
    PipeSink sink(out);
    ok = decoding(own, request, tellKind, sink, reason);
  } catch (const std::bad_alloc&) {
    ok = false;
    reason = MemoryRefusal(request.limits);
  }
  if (!ok && !reason.empty()) SendFailure(out, reason);
  _exit(ok ? 0 : 1);
}

// What the decoding process sent before it ended.
struct Outcome {
  ImageKind kind = ImageKind::kUnknown;
  bool failed = false;
  bool imageWhole = false;
  std::string reason;
};

bool Receive(int fd, void* data, std::size_t size) {
  return platform::ReadFully(fd, static_cast<std::uint8_t*>(data), size);
}

bool ReceiveImage(int fd, GreyImage& image) {
  ImageHeader header;
  if (!Receive(fd, &header, sizeof header) || header.width <= 0 || header.height <= 0 ||
      double(header.width) * header.height > kMostPixels) {
    return false;
  }
  image = {header.width, header.height, {}, header.xDpi, header.yDpi};
  image.lightness.resize(static_cast<std::size_t>(header.width) * static_cast<std::size_t>(header.height));
  return Receive(fd, image.lightness.data(), image.lightness.size());
}

Outcome ReceiveOutcome(int fd, GreyImage& image) {
  Outcome outcome;
  char tag = 0;
  while (Receive(fd, &tag, 1)) {
    if (tag == kKindTag) {
      char kind = 0;
      if (!Receive(fd, &kind, 1)) break;
      outcome.kind = static_cast<ImageKind>(kind);
    } else if (tag == kFailTag) {
      std::uint32_t length = 0;
      if (!Receive(fd, &length, sizeof length) || length > kLongestReason) break;
      outcome.reason.resize(length);
      outcome.failed = Receive(fd, outcome.reason.data(), length);
      break;
    } else if (tag == kImageTag) {
      outcome.imageWhole = ReceiveImage(fd, image);
      break;
    } else {
      break;
    }
  }
  return outcome;
}

std::string ErrorText(int errors) {
  std::string text;
  if (errors < 0 || lseek(errors, 0, SEEK_SET) != 0) return text;
  platform::ReadToEnd(errors, text);
  return text;
}

double CpuSeconds(const rusage& usage) {
  const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The reason for a decoding process that ended without giving one.
std::string ReasonForEnd(int status, const rusage& usage, ImageKind kind, const DecodeLimits& limits, int errors) {
  if (WIFSIGNALED(status)) {
    const int sig = WTERMSIG(status);
    if (sig == SIGXCPU || (sig == SIGKILL && CpuSeconds(usage) >= limits.seconds)) return TimeRefusal(kind, limits);
  }
  if (SaysOutOfMemory(ErrorText(errors))) return MemoryRefusal(limits);
  if (WIFSIGNALED(status)) return std::string("the decoder stopped: ") + strsignal(WTERMSIG(status));
  return "the decoder stopped without a result";
}

}  // namespace

bool LoadOutsideTheBound(const std::function<bool()>& load) {
  rlimit bound{};
  if (getrlimit(RLIMIT_DATA, &bound) != 0 || bound.rlim_cur == RLIM_INFINITY) return load();
  const rlim_t before = DataInUse();
  const rlimit widened{bound.rlim_max, bound.rlim_max};
  setrlimit(RLIMIT_DATA, &widened);
  const bool loaded = load();
  const rlim_t after = DataInUse();
  const rlim_t grown = after > before ? after - before : 0;
  const rlimit narrowed{std::min(bound.rlim_cur + grown, bound.rlim_max), bound.rlim_max};
  setrlimit(RLIMIT_DATA, &narrowed);
  return loaded;
}

std::string TimeRefusal(ImageKind kind, const DecodeLimits& limits) {
  return std::string(kind == ImageKind::kDrawing ? "the drawing" : "the decoding") + " takes more than " +
         std::to_string(limits.seconds) + " s";
}

bool DecodeImage(const ImageInput& input, const DecodeRequest& request, const std::function<bool(ImageKind)>& tellKind,
                 GreySink& sink, std::string& reason) {
  ImageDecoder decoder(input, request);
  return decoder.Identify(reason) && tellKind(decoder.Kind()) && decoder.Decode(sink, reason);
}

bool DecodeBounded(const ImageInput& input, const DecodeRequest& request, GreyImage& image, std::string& reason,
                   const Decoding& decoding) {
  int channel[2];
  if (pipe2(channel, O_CLOEXEC) != 0) {
    reason = std::strerror(errno);
    return false;
  }
  const int errors = memfd_create("quodlogo-decoder-errors", MFD_CLOEXEC);
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid == 0) RunDecoder(input, request, decoding, parent, channel[1], errors);
  close(channel[1]);
  if (pid < 0) {
    reason = std::strerror(errno);
    close(channel[0]);
    if (errors >= 0) close(errors);
    return false;
  }
  const Outcome outcome = ReceiveOutcome(channel[0], image);
  // Closed first: a decoder still writing gets no reader and ends.
  close(channel[0]);
  int status = 0;
  rusage usage{};
  while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  const bool ended = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  if (outcome.failed) {
    reason = outcome.reason;
  } else if (!outcome.imageWhole || !ended) {
    reason = ReasonForEnd(status, usage, outcome.kind, request.limits, errors);
  }
  if (errors >= 0) close(errors);
  return !outcome.failed && outcome.imageWhole && ended;
}

}  // namespace quodlogo
