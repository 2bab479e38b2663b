#pragma once
#include <sys/types.h>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "platform/dos_files.h"
#include "platform/text_codec.h"

namespace platform {

// A DOS text file opened for reading. A carriage return ends a line and a
// line feed right after it belongs to the line end; a lone line feed, as
// Linux tools write them, ends a line too. Ctrl-Z (26) or the physical end
// ends the file. A file that is not open counts as being at its end.
//
// The file's encoding is decided when it opens, from all of its text (up to
// Ctrl-Z): lines come as decoded text (platform/text_codec.h), a UTF-8
// byte-order mark is dropped, and line limits count characters.
//
// Where a line's bytes that hold printer commands stand between two runs of
// them: inside a command, which began at this byte of the decoded line, and
// the continuation bytes of a left-out character still to pass over.
struct CommandSplit {
  bool inCommand = false;
  std::size_t commandStart = 0;
  int skip = 0;
};

// A file read with its printer's commands (CommandReading) keeps them byte
// for byte: only the text between them decides the encoding and is decoded,
// a command's bytes come as code page 437 characters, each its own byte
// again; in UTF-8, ESC and a character beyond ASCII, which begin no command,
// are left out.
class DosTextFile {
 public:
  DosTextFile() = default;
  explicit DosTextFile(std::unique_ptr<CommandReading> commands) : commands_(std::move(commands)) {}
  DosTextFile(const DosTextFile&) = delete;
  DosTextFile& operator=(const DosTextFile&) = delete;
  ~DosTextFile() { Close(); }

  bool Open(const DosFiles& files, std::string_view dosName);
  bool OpenHost(const std::string& hostPath);
  bool IsOpen() const { return fd_ >= 0; }
  bool Eof();
  TextEncoding Encoding() const { return encoding_; }
  // The next line, keeping at most limit characters and skipping the rest.
  // At the end of the file the result is empty.
  std::string ReadLine(std::size_t limit);
  // Whether the last ReadLine left characters of its line out.
  bool LastLineCut() const { return lastLineCut_; }
  // How many times an ESC and a character beyond ASCII were left out since
  // the file was opened.
  std::size_t DroppedEscapes() const { return droppedEscapes_; }
  // Back to the first line.
  void Rewind();
  void Close();

 private:
  bool Fill();
  int Peek();
  // Sets the encoding and whether a byte-order mark is skipped.
  void DetectFileEncoding();
  struct LineProgress {
    std::size_t characters = 0;
    bool cut = false;
    CommandSplit split;
  };
  void AppendRun(std::string& line, LineProgress& progress, std::string_view run, std::size_t limit);
  void AppendText(std::string& line, LineProgress& progress, std::string_view run, std::size_t limit) const;
  void ReadRestOfLine(std::string& line, LineProgress& progress, std::size_t limit);

  int fd_ = -1;
  std::unique_ptr<char[]> buffer_;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  // The last read met the physical end; asking again costs no system call.
  bool atPhysicalEnd_ = false;
  // Bytes read from the file so far, and its size when it is a regular file.
  off_t offset_ = 0;
  off_t regularSize_ = -1;
  TextEncoding encoding_ = TextEncoding::Cp437;
  // The file starts with a byte-order mark that is no part of its text.
  bool skipsMark_ = false;
  bool lastLineCut_ = false;
  std::unique_ptr<CommandReading> commands_;
  std::size_t droppedEscapes_ = 0;
};

// Bytes in memory that hold a printer's commands (an editor's block), decoded
// as a DosTextFile with those commands decodes a file's lines: only the text
// between the commands decides whether it is UTF-8 (never unless mayBeUtf8),
// a command's bytes come as the code page 437 characters that give them
// back, and in UTF-8 ESC and a character beyond ASCII are left out. Line
// ends stay as they stand.
std::string DecodeWithCommands(std::string_view bytes, CommandReading& commands, bool mayBeUtf8);

}  // namespace platform
