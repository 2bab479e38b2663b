#include "quodlogo/image_loading.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <vector>

#include "quodlogo/png_decoding.h"
#include "quodlogo/raster_decoding.h"
#include "quodlogo/svg_decoding.h"

namespace quodlogo {
namespace {

constexpr std::size_t kReadChunk = 64 * 1024;
constexpr std::string_view kUtf8Mark = "\xef\xbb\xbf";

// The words in which the libraries and the sanitizers say that memory ran
// out, in their errors or before they end the process.
// clang-format off
constexpr std::string_view kOutOfMemoryWords[] = {
    "out of memory", "failed to allocate", "memory allocation of", "allocation-size-too-big",
    "cannot allocate memory", "bad_alloc", "not enough memory", "insufficient memory", "nomemory",
};
// clang-format on

// The bytes of the image, read as they are needed: the first ones kept
// while the format is told, then handed on in pieces, never more than the
// decoding may hold.
class InputReader {
 public:
  InputReader(const ImageInput& input, std::uint64_t mostBytes) : input_(input), mostBytes_(mostBytes) {}

  // Makes the first count bytes not yet handed on available in Head()
  // (fewer at the end of the file).
  bool Peek(std::size_t count, std::string& reason) {
    while (head_.size() - headStart_ < count) {
      char buffer[kReadChunk];
      const long n = ReadMore(buffer, sizeof buffer, reason);
      if (n < 0) return false;
      if (n == 0) break;
      head_.append(buffer, static_cast<std::size_t>(n));
    }
    return true;
  }
  std::string_view Head() const { return std::string_view(head_).substr(headStart_); }
  void Skip(std::size_t count) {
    headStart_ += std::min(count, head_.size() - headStart_);
    if (headStart_ == head_.size()) DropHead();
  }

  // Up to size bytes; 0 at the end, -1 with the reason.
  long Read(char* data, std::size_t size, std::string& reason) {
    if (headStart_ < head_.size()) {
      const std::size_t n = std::min(size, head_.size() - headStart_);
      std::memcpy(data, head_.data() + headStart_, n);
      headStart_ += n;
      if (headStart_ == head_.size()) DropHead();
      return static_cast<long>(n);
    }
    return ReadMore(data, size, reason);
  }

  // The rest of the file in one piece, for the drawing, which needs all of
  // it at once: a regular file is read into a buffer of its size.
  bool ReadAll(std::string& bytes, std::string& reason) {
    if (input_.size > 0) bytes.reserve(static_cast<std::size_t>(input_.size));
    char buffer[kReadChunk];
    for (;;) {
      const long n = Read(buffer, sizeof buffer, reason);
      if (n < 0) return false;
      if (n == 0) return true;
      bytes.append(buffer, static_cast<std::size_t>(n));
    }
  }

  std::uint64_t BytesRead() const { return total_; }

 private:
  long ReadMore(char* data, std::size_t size, std::string& reason) {
    long n = 0;
    if (input_.fd < 0) {
      const std::size_t left = input_.bytes.size() - std::min<std::size_t>(input_.bytes.size(), total_);
      n = static_cast<long>(std::min(size, left));
      std::memcpy(data, input_.bytes.data() + total_, static_cast<std::size_t>(n));
    } else {
      do {
        n = read(input_.fd, data, size);
      } while (n < 0 && errno == EINTR);
      if (n < 0) {
        reason = std::strerror(errno);
        return -1;
      }
    }
    total_ += static_cast<std::uint64_t>(n);
    if (total_ > mostBytes_) {
      reason = "the file is larger than " + MemoryText(mostBytes_) + ", the most an image may take to decode";
      return -1;
    }
    return n;
  }

  void DropHead() {
    head_ = std::string();
    headStart_ = 0;
  }

  ImageInput input_;
  std::uint64_t mostBytes_;
  std::uint64_t total_ = 0;
  std::string head_;
  std::size_t headStart_ = 0;
};

// A sink that keeps the image in memory.
class GreyImageSink : public GreySink {
 public:
  explicit GreyImageSink(GreyImage& image) : image_(image) {}
  bool Begin(int width, int height, double xDpi, double yDpi) override {
    image_ = {width, height, {}, xDpi, yDpi};
    image_.lightness.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    return true;
  }
  bool Row(const std::uint8_t* lightness) override {
    image_.lightness.insert(image_.lightness.end(), lightness, lightness + image_.width);
    return true;
  }

 private:
  GreyImage& image_;
};

}  // namespace

std::string MemoryText(std::uint64_t bytes) {
  constexpr std::uint64_t kMiB = std::uint64_t{1} << 20, kGiB = std::uint64_t{1} << 30;
  if (bytes >= kGiB && bytes % kGiB == 0) return std::to_string(bytes / kGiB) + " GiB";
  return std::to_string((bytes + kMiB - 1) / kMiB) + " MiB";
}

bool SaysOutOfMemory(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return std::any_of(std::begin(kOutOfMemoryWords), std::end(kOutOfMemoryWords),
                     [&](std::string_view words) { return lower.find(words) != std::string::npos; });
}

std::string MemoryRefusal(const DecodeLimits& limits) {
  return "the image needs more than " + MemoryText(limits.memoryBytes) + " to decode";
}

struct ImageDecoder::State {
  State(const ImageInput& input, const DecodeRequest& decodeRequest)
      : request(decodeRequest), reader(input, decodeRequest.limits.memoryBytes) {}
  DecodeRequest request;
  InputReader reader;
  ImageFormat format;
};

ImageDecoder::ImageDecoder(const ImageInput& input, const DecodeRequest& request)
    : state_(std::make_unique<State>(input, request)) {}

ImageDecoder::~ImageDecoder() = default;

bool ImageDecoder::Identify(std::string& reason) {
  InputReader& reader = state_->reader;
  // Blanks and a byte-order mark may stand before XML's first markup, as
  // many as there are.
  for (;;) {
    if (!reader.Peek(kSignatureBytes, reason)) return false;
    const std::string_view head = reader.Head();
    if (head.starts_with(kUtf8Mark)) {
      reader.Skip(kUtf8Mark.size());
    } else if (!head.empty() && IsXmlBlank(head[0])) {
      reader.Skip(std::min(head.size(), head.find_first_not_of(" \t\r\n")));
    } else {
      break;
    }
  }
  if (reader.Head().empty()) {
    reason = reader.BytesRead() == 0 ? "the file is empty" : "Unrecognized image file format";
    return false;
  }
  state_->format = FormatOf(reader.Head());
  return true;
}

ImageKind ImageDecoder::Kind() const { return state_->format.kind; }

bool ImageDecoder::Decode(GreySink& sink, std::string& reason) {
  switch (state_->format.kind) {
    case ImageKind::kRaster: {
      const ReadChunk read = [this](char* data, std::size_t size, std::string& why) {
        return state_->reader.Read(data, size, why);
      };
      if (state_->format.loader != nullptr && std::strcmp(state_->format.loader, "png") == 0)
        return DecodePng(read, state_->request, sink, reason);
      return DecodeRaster(read, state_->format.loader, state_->request, sink, reason);
    }
    case ImageKind::kDrawing: {
      std::string bytes;
      return state_->reader.ReadAll(bytes, reason) && DecodeDrawing(std::move(bytes), state_->request, sink, reason);
    }
    default:
      reason = "Unrecognized image file format";
      return false;
  }
}

bool LoadImage(std::string_view bytes, GreyImage& image, std::string& reason) {
  ImageDecoder decoder(ImageInput{-1, bytes, static_cast<long long>(bytes.size())}, DecodeRequest{});
  GreyImageSink sink(image);
  return decoder.Identify(reason) && decoder.Decode(sink, reason);
}

}  // namespace quodlogo
