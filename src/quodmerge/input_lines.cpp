#include "quodmerge/input_lines.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/text_codec.h"
#include "quodmerge/merge_text.h"
#include "quodmerge/windows_1252.h"

namespace quodmerge {
namespace {

constexpr std::size_t kBlock = 1 << 16;
const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

constexpr std::string_view kUtf16LittleMark = "\xFF\xFE";
constexpr std::string_view kUtf16BigMark = "\xFE\xFF";

// The length of the UTF-8 sequence that starts bytes; 0 when it is none,
// and the bytes' size and over when they end before it does.
std::size_t Utf8SequenceLength(std::string_view bytes) {
  platform::Utf8Check check;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    check.Feed(bytes.substr(i, 1));
    if (!check.StillValid()) return 0;
    if (check.Complete()) return i + 1;
  }
  return bytes.size() + 1;
}

}  // namespace

InputLines::InputLines(int fd, const std::string& encoding)
    : fd_(fd), encoding_(encoding), found_(encoding.empty() ? Found::kUndecided : Found::kConverted) {}

InputLines::InputLines(std::string_view text, const std::string& encoding)
    : text_(text), encoding_(encoding), found_(encoding.empty() ? Found::kUndecided : Found::kConverted) {}

void InputLines::KeepBytes() {
  if (found_ == Found::kConverted) return;
  found_ = Found::kAsIs;
  notice_.clear();
}

std::string InputLines::TakeNotice() { return std::exchange(notice_, {}); }

// Looks at the buffer from `from` on while the encoding is not known.
void InputLines::Decide(std::size_t from) {
  const std::string_view bytes = std::string_view(buffer_).substr(from);
  const auto high = static_cast<std::size_t>(
      std::find_if(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }) -
      bytes.begin());
  if (high == bytes.size()) return;
  // The sequence is judged when it is whole, or when the input ends inside it.
  const std::size_t length = Utf8SequenceLength(bytes.substr(high));
  const bool whole = length <= bytes.size() - high;
  if (!whole && !atEnd_) return;
  if (length > 0 && whole) {
    found_ = Found::kAsIs;
    return;
  }
  found_ = Found::kWindows1252;
  const auto ahead = std::string_view(buffer_).substr(start_, from + high - start_);
  notice_ = "line " +
            std::to_string(number_ + 1 + static_cast<std::size_t>(std::count(ahead.begin(), ahead.end(), '\n'))) +
            " is not UTF-8: the input is read as Windows-1252 (--input-encoding CP437 or CP850 reads a DOS export)";
}

// A line of the buffer as UTF-8.
std::string_view InputLines::Decoded(std::string_view line) {
  if (found_ != Found::kWindows1252) return line;
  decoded_.clear();
  AppendWindows1252(decoded_, line);
  return decoded_;
}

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
  if (found_ == Found::kUndecided && !started_ &&
      (bytes.starts_with(kUtf16LittleMark) || bytes.starts_with(kUtf16BigMark))) {
    // iconv's UTF-16 reads the mark for the byte order and drops it.
    found_ = Found::kConverted;
    encoding_ = "UTF-16";
  }
  if (found_ != Found::kConverted) {
    buffer_.append(bytes);
    // A sequence cut off by the last block is judged with these bytes: it
    // began in its last three.
    if (found_ == Found::kUndecided) Decide(std::max(start_, before >= 3 ? before - 3 : 0));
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
      line = Decoded(std::string_view(data, at));
      end = std::string_view(data + at, endSize);
      start_ += at + endSize;
      ++number_;
      break;
    }
    if (started_ && !found && atEnd_) {
      if (size == 0) return Result::kEnd;
      line = Decoded(std::string_view(data, size));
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
