#include "platform/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>

#include "platform/fd_io.h"

namespace platform {
namespace {
constexpr std::size_t kBufferSize = 64 * 1024;
constexpr int kCtrlZ = 26;
bool IsLineStop(char c) { return c == '\r' || c == '\n' || c == kCtrlZ; }

// The first carriage return, line feed or Ctrl-Z in [p, end), eight bytes at
// a time: all three are below 27, and a word without such a byte is passed
// over whole.
const char* FindLineStop(const char* p, const char* end) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL, kHighs = 0x8080808080808080ULL;
  while (end - p >= 8) {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    if (((word - kOnes * (kCtrlZ + 1)) & ~word & kHighs) != 0) {
      for (int i = 0; i < 8; ++i) {
        if (IsLineStop(p[i])) return p + i;
      }
    }
    p += 8;
  }
  while (p < end && !IsLineStop(*p)) ++p;
  return p;
}

// Takes a run of a UTF-8 line's bytes that hold printer commands: the text
// between commands goes to append as it stands, each byte of a command as
// the code page 437 character that gives it back, so that no parameter is
// ever decoded. The number of commands left out.
template <typename Append, typename CutBack, typename Stopped>
std::size_t SplitCommandRun(std::string_view run, CommandReading& commands, CommandSplit& split,
                            const std::string& line, Append append, CutBack cutBack, Stopped stopped) {
  std::size_t dropped = 0;
  std::size_t pos = 0;
  while (pos < run.size() && !stopped()) {
    if (split.skip > 0) {
      --split.skip;
      ++pos;
      continue;
    }
    if (!split.inCommand && !IsControlByte(run[pos])) {
      const std::size_t start = pos;
      while (pos < run.size() && !IsControlByte(run[pos])) ++pos;
      append(run.substr(start, pos - start));
      continue;
    }
    const char byte = run[pos++];
    if (!split.inCommand) split.commandStart = line.size();
    const ByteRole role = commands.Take(static_cast<std::uint8_t>(byte));
    split.inCommand = role == ByteRole::kCommandGoesOn;
    if (role == ByteRole::kUnknownCode && static_cast<std::uint8_t>(byte) >= 0x80) {
      // ESC and a character beyond ASCII begin no command: both are left out.
      cutBack(split.commandStart);
      split.skip = ContinuationCount(static_cast<std::uint8_t>(byte));
      ++dropped;
      continue;
    }
    // A command's byte as the code page 437 character that gives it back.
    append(Cp437ToText(std::string_view(&byte, 1)));
  }
  return dropped;
}

}  // namespace

bool DosTextFile::Open(const DosFiles& files, std::string_view dosName) {
  Close();
  const auto path = files.Resolve(dosName);
  return path && OpenHost(*path);
}

bool DosTextFile::OpenHost(const std::string& hostPath) {
  Close();
  const int fd = OpenRegularForReading(hostPath);
  if (fd < 0) return false;
  struct stat st {};
  if (fstat(fd, &st) != 0) {
    close(fd);
    return false;
  }
  fd_ = fd;
  // Filled by read(2) before it is looked at, so it needs no clearing.
  if (!buffer_) buffer_.reset(new char[kBufferSize]);
  regularSize_ = S_ISREG(st.st_mode) ? st.st_size : -1;
  pos_ = end_ = 0;
  offset_ = 0;
  atPhysicalEnd_ = false;
  skipsMark_ = false;
  droppedEscapes_ = 0;
  DetectFileEncoding();
  Rewind();
  return true;
}

// Reads the text up to Ctrl-Z, or as far as it can still be UTF-8. A file
// that is not a regular file cannot be read twice, so it is judged by its
// first block.
void DosTextFile::DetectFileEncoding() {
  Utf8Check plain;
  std::optional<CommandTextCheck> withCommands;
  if (commands_) {
    commands_->Restart();
    withCommands.emplace(*commands_);
  }
  const Utf8Check& check = withCommands ? withCommands->Check() : plain;
  bool startsWithMark = false;
  while (Fill()) {
    const std::string_view block(buffer_.get(), end_);
    if (offset_ == static_cast<off_t>(end_)) startsWithMark = block.starts_with(kByteOrderMark);
    const std::size_t stop = std::min(block.find(static_cast<char>(kCtrlZ)), block.size());
    if (withCommands) {
      withCommands->Feed(block.substr(0, stop));
    } else {
      plain.Feed(block.substr(0, stop));
    }
    if (stop != block.size() || !check.StillValid() || regularSize_ < 0) break;
  }
  encoding_ = check.Verdict();
  skipsMark_ = encoding_ == TextEncoding::Utf8 && startsWithMark;
}

void DosTextFile::Close() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  pos_ = end_ = 0;
}

void DosTextFile::Rewind() {
  if (fd_ < 0) return;
  // A file that came in one read is still all in the buffer.
  if (offset_ == static_cast<off_t>(end_)) {
    pos_ = skipsMark_ ? kByteOrderMark.size() : 0;
    return;
  }
  lseek(fd_, 0, SEEK_SET);
  pos_ = end_ = 0;
  offset_ = 0;
  atPhysicalEnd_ = false;
}

bool DosTextFile::Fill() {
  if (fd_ < 0 || atPhysicalEnd_) return false;
  for (;;) {
    const ssize_t n = read(fd_, buffer_.get(), kBufferSize);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      atPhysicalEnd_ = true;
      return false;
    }
    // The byte-order mark comes in the first read of a regular file, which
    // is never shorter than the mark.
    pos_ = skipsMark_ && offset_ == 0 ? kByteOrderMark.size() : 0;
    end_ = static_cast<std::size_t>(n);
    offset_ += n;
    // A regular file read to its size needs no further read to find its end.
    if (regularSize_ >= 0 && offset_ >= regularSize_) atPhysicalEnd_ = true;
    return true;
  }
}

int DosTextFile::Peek() {
  if (pos_ >= end_ && !Fill()) return -1;
  return static_cast<unsigned char>(buffer_[pos_]);
}

bool DosTextFile::Eof() {
  const int c = Peek();
  return c < 0 || c == kCtrlZ;
}

// Appends the part of a run of the line's bytes that the limit leaves room
// for; once a character is left out (cut), so is the rest of the line. A
// UTF-8 character taken whole at the end of a block keeps the continuation
// bytes that the next run begins with.
void DosTextFile::AppendRun(std::string& line, LineProgress& progress, std::string_view run, std::size_t limit) {
  if (!commands_ || encoding_ == TextEncoding::Cp437) {
    AppendText(line, progress, run, limit);
    return;
  }
  droppedEscapes_ += SplitCommandRun(
      run, *commands_, progress.split, line, [&](std::string_view text) { AppendText(line, progress, text, limit); },
      [&](std::size_t start) {
        progress.characters -= CharacterCount(std::string_view(line).substr(start));
        line.resize(start);
      },
      [&] { return progress.cut; });
}

void DosTextFile::AppendText(std::string& line, LineProgress& progress, std::string_view run, std::size_t limit) const {
  if (progress.cut) return;
  const std::size_t room = limit - progress.characters;
  if (encoding_ == TextEncoding::Cp437) {
    const std::string_view taken = run.substr(0, room);
    AppendDecoded(line, taken, TextEncoding::Cp437);
    progress.characters += taken.size();
    progress.cut = taken.size() < run.size();
    return;
  }
  const std::string_view taken = run.size() <= room ? run : run.substr(0, PrefixBytes(run, room));
  line.append(taken);
  progress.characters += CharacterCount(taken);
  progress.cut = taken.size() < run.size();
}

std::string DosTextFile::ReadLine(std::size_t limit) {
  std::string line;
  LineProgress progress;
  if (commands_) commands_->Restart();
  ReadRestOfLine(line, progress, limit);
  lastLineCut_ = progress.cut;
  return line;
}

void DosTextFile::ReadRestOfLine(std::string& line, LineProgress& progress, std::size_t limit) {
  for (;;) {
    if (pos_ >= end_ && !Fill()) return;
    const char* begin = buffer_.get() + pos_;
    const char* last = buffer_.get() + end_;
    const char* stop = FindLineStop(begin, last);
    const auto run = static_cast<std::size_t>(stop - begin);
    AppendRun(line, progress, std::string_view(begin, run), limit);
    pos_ += run;
    if (stop == last) continue;
    if (*stop == kCtrlZ) return;
    ++pos_;
    if (*stop == '\r' && Peek() == '\n') ++pos_;
    return;
  }
}

std::string DecodeWithCommands(std::string_view bytes, CommandReading& commands, bool mayBeUtf8) {
  commands.Restart();
  CommandTextCheck check(commands);
  check.Feed(bytes);
  std::string text;
  if (!mayBeUtf8 || check.Check().Verdict() != TextEncoding::Utf8) {
    AppendDecoded(text, bytes, TextEncoding::Cp437);
    return text;
  }
  const auto never = [] { return false; };
  while (!bytes.empty()) {
    const std::size_t end = std::min(bytes.find_first_of("\r\n"), bytes.size());
    commands.Restart();
    CommandSplit split;
    SplitCommandRun(
        bytes.substr(0, end), commands, split, text, [&](std::string_view piece) { text.append(piece); },
        [&](std::size_t start) { text.resize(start); }, never);
    // A line end stays as it stands.
    const std::size_t next = std::min(bytes.find_first_not_of("\r\n", end), bytes.size());
    text.append(bytes.substr(end, next - end));
    bytes.remove_prefix(next);
  }
  return text;
}

}  // namespace platform
