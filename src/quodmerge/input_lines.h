#pragma once
#include <iconv.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace quodmerge {

// The longest line, and the longest field or value, that an input may hold:
// an address line is some tens of characters, so anything near this is no
// address list, and reading on would only fill the memory.
inline constexpr std::size_t kLongestLine = 1 << 20;

// The physical lines of one input, read a block at a time, so that memory
// stays the same however long the input is: its bytes as UTF-8, a
// byte-order mark at its start dropped. Each line comes with the line end
// that closed it (CR LF, LF or CR; empty at the end of the input) and its
// 1-based number.
//
// The bytes are converted with iconv from the encoding named. Without one,
// an input with a UTF-16 byte-order mark is UTF-16; else the first
// sequence that is not ASCII decides: valid UTF-8, and the bytes are passed
// as they are (to be checked value by value), else the whole input is
// Windows-1252, which is told once (TakeNotice).
class InputLines {
 public:
  // Reads the open file descriptor (not closed here).
  InputLines(int fd, const std::string& encoding);
  // Reads a text held in memory.
  InputLines(std::string_view text, const std::string& encoding);
  ~InputLines();
  InputLines(const InputLines&) = delete;
  InputLines& operator=(const InputLines&) = delete;

  enum class Result { kLine, kEnd, kError };
  // The next line; the views stay valid until the next call. On kError,
  // Error() says why (an unknown encoding, a read that failed, bytes that
  // are not of the encoding, a NUL byte, a line longer than kLongestLine).
  Result Next(std::string_view& line, std::string_view& end);
  std::size_t Number() const { return number_; }
  // The bytes go as they are, whatever they hold: a vCard names its
  // values' charsets itself.
  void KeepBytes();
  // Once the input is found to be Windows-1252: the line that says so
  // (where, and how a DOS export is read), then empty.
  std::string TakeNotice();
  bool IsWindows1252() const { return found_ == Found::kWindows1252; }
  const std::string& Error() const { return error_; }
  // The line the error is found on.
  std::size_t ErrorLine() const { return errorLine_; }

 private:
  enum class Found { kUndecided, kAsIs, kWindows1252, kConverted };
  bool Fill();
  void Decide(std::size_t from);
  std::string_view Decoded(std::string_view line);
  bool Convert(std::string_view bytes, bool last);
  Result Fail(std::size_t line, std::string reason);
  std::size_t LinesAhead() const;

  int fd_ = -1;
  std::string_view text_;  // the whole input when read from memory
  iconv_t converter_ = reinterpret_cast<iconv_t>(-1);
  std::string encoding_;
  std::string raw_;     // bytes read but not yet converted (a character cut by the block)
  std::string buffer_;  // UTF-8 not yet handed out, from start_
  std::size_t start_ = 0;
  bool atEnd_ = false;    // nothing more to read
  bool started_ = false;  // the byte-order mark has been looked for
  std::size_t number_ = 0;
  Found found_ = Found::kUndecided;
  std::string notice_;
  std::string decoded_;  // a Windows-1252 line as UTF-8
  std::string error_;
  std::size_t errorLine_ = 0;
};

}  // namespace quodmerge
