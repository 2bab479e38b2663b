#include "quodmerge/input_lines.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/text_codec.h"
#include "quodmerge/merge_text.h"

namespace quodmerge {
namespace {

constexpr std::size_t kBlock = 1 << 16;
const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

}  // namespace

InputLines::InputLines(int fd, const std::string& encoding) : fd_(fd), encoding_(encoding) {}

InputLines::InputLines(std::string_view text, const std::string& encoding) : text_(text), encoding_(encoding) {}

InputLines::~InputLines() {
  if (converter_ != kNoConverter) iconv_close(converter_);
}

InputLines::Result InputLines::Fail(std::size_t line, std::string reason) {
  errorLine_ = line;
  error_ = std::move(reason);
  return Result::kError;
}

// The line number of the first byte not yet handed out, plus the lines
// that the buffer holds beyond it: where a byte now read stands.
std::size_t InputLines::LinesAhead() const {
  return number_ + 1 +
         static_cast<std::size_t>(
             std::count(buffer_.begin() + static_cast<std::ptrdiff_t>(start_), buffer_.end(), '\n'));
}

bool InputLines::Convert(std::string_view bytes, bool last) {
  raw_.append(bytes);
  std::string reason;
  if (ConvertPart(converter_, encoding_, raw_, last, buffer_, reason)) return true;
  Fail(LinesAhead(), std::move(reason));
  return false;
}

bool InputLines::Fill() {
  std::string_view bytes;
  char block[kBlock];
  if (fd_ >= 0) {
    ssize_t n = 0;
    do {
      n = read(fd_, block, sizeof block);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
      Fail(LinesAhead(), std::strerror(errno));
      return false;
    }
    bytes = std::string_view(block, static_cast<std::size_t>(n));
  } else {
    bytes = text_.substr(0, kBlock);
    text_.remove_prefix(bytes.size());
  }
  atEnd_ = bytes.empty();
  const std::size_t before = buffer_.size();
  if (encoding_.empty()) {
    buffer_.append(bytes);
  } else {
    if (converter_ == kNoConverter) converter_ = iconv_open("UTF-8", encoding_.c_str());
    if (converter_ == kNoConverter) {
      Fail(0, "unknown encoding " + encoding_);
      return false;
    }
    if (!Convert(bytes, atEnd_)) return false;
  }
  // Looked for as the bytes come, so that a file of zeros stops at once.
  if (const std::size_t at = std::string_view(buffer_).find('\0', before); at != std::string_view::npos) {
    const std::string_view ahead(buffer_.data() + start_, at - start_);
    Fail(number_ + 1 + static_cast<std::size_t>(std::count(ahead.begin(), ahead.end(), '\n')),
         "a NUL byte, which no CSV, TSV or vCard text holds");
    return false;
  }
  return true;
}

InputLines::Result InputLines::Next(std::string_view& line, std::string_view& end) {
  for (;;) {
    const char* data = buffer_.data() + start_;
    const std::size_t size = buffer_.size() - start_;
    if (!started_ && (size >= platform::kByteOrderMark.size() || atEnd_)) {
      started_ = true;
      if (std::string_view(data, size).starts_with(platform::kByteOrderMark)) {
        start_ += platform::kByteOrderMark.size();
        continue;
      }
    }
    // The line ends at the first LF or the first CR before it.
    const std::string_view rest(data, size);
    std::size_t at = std::min(rest.find('\n'), size);
    at = std::min(rest.substr(0, at).find('\r'), at);
    const bool found = at < size;
    // A CR at the end of what is read may be the first half of CR LF.
    if (started_ && found && (data[at] == '\n' || at + 1 < size || atEnd_)) {
      const std::size_t endSize = data[at] == '\r' && at + 1 < size && data[at + 1] == '\n' ? 2 : 1;
      line = std::string_view(data, at);
      end = std::string_view(data + at, endSize);
      start_ += at + endSize;
      ++number_;
      break;
    }
    if (started_ && !found && atEnd_) {
      if (size == 0) return Result::kEnd;
      line = std::string_view(data, size);
      end = {};
      start_ = buffer_.size();
      ++number_;
      break;
    }
    if (at > kLongestLine) return Fail(number_ + 1, "a line longer than 1 MB");
    buffer_.erase(0, start_);
    start_ = 0;
    if (!Fill()) return Result::kError;
  }
  if (line.size() > kLongestLine) return Fail(number_, "a line longer than 1 MB");
  return Result::kLine;
}

}  // namespace quodmerge
