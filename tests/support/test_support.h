#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/control_record.h"
#include "platform/pc.h"

namespace testing_support {

// A fresh directory under the build tree, removed when the object dies.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& Path() const { return path_; }
  std::string File(const std::string& name) const { return (path_ / name).string(); }
  void Write(const std::string& name, const std::string& bytes) const;
  std::string Read(const std::string& name) const;
  bool Exists(const std::string& name) const;

 private:
  std::filesystem::path path_;
};

// Makes a file that is no regular file at path: S_IFCHR (a device like
// /dev/null; root only), S_IFIFO or S_IFSOCK. False when it could not.
bool MakeSpecialFile(const std::string& path, unsigned type);
// The file type bits of path (S_IFREG, ...), without following a link.
unsigned FileType(const std::string& path);

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);

// A headless PC whose current directory is dir, keys from the given bytes,
// printer output to dir/LPT1.PRN.
std::unique_ptr<platform::PC> HeadlessPC(const TempDir& dir, std::string keys);

// One screen row as text (CP437 bytes), 1-based.
std::string ScreenRow(const platform::PC& pc, int row);
// The whole screen as 25 lines of CP437 bytes.
std::string ScreenText(const platform::PC& pc);

// The result of running a program binary headless.
struct RunResult {
  int exitCode = -1;
  std::string screen;   // QUODLINE_SCREEN dump (UTF-8)
  std::string attrs;    // QUODLINE_SCREEN_ATTRS dump
  std::string printer;  // bytes sent to LPT1.PRN
  std::string stderrText;
};

// A program, its arguments and its environment made ready before a fork:
// the child of a process with threads must not allocate, since another
// thread (a listener just starting, say) may hold the allocator's lock at
// the fork, and the child would wait for it for ever.
class ProgramLaunch {
 public:
  // settings: "NAME=value" over the process's own environment, later ones
  // over earlier ones; "NAME" alone takes the setting away.
  ProgramLaunch(const std::string& binary, const std::vector<std::string>& args,
                const std::vector<std::string>& settings = {});
  // In the forked child: becomes the program, or ends with 127.
  [[noreturn]] void Exec() const;

 private:
  std::vector<std::string> argStrings_;
  std::vector<std::string> envStrings_;
  std::vector<char*> argv_;
  std::vector<char*> envp_;
};
// A waitpid status as a shell reports it: the exit code, or 128 and the
// signal that ended the program.
int ExitCodeOf(int status);

// Runs the quodline binary headless in dir with the keys on standard input.
// Its settings and state directories are dir/.config and dir/.state; an
// empty QUODLINE_PRINTER= among the extra settings leaves the printer to them.
RunResult RunHeadless(const TempDir& dir, const std::vector<std::string>& args, const std::string& keys,
                      const std::vector<std::string>& extraEnv = {}, const std::string& binary = QUODLINE_BIN);

// What a converter or quodprint run left: exit code, standard output and
// standard error.
struct ProgramRun {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// Runs a program in dir with the arguments and the bytes on standard input;
// a fileSizeLimit above 0 is the `ulimit -f` it runs under, in bytes.
ProgramRun RunProgram(const std::string& binary, const TempDir& dir, const std::vector<std::string>& args,
                      const std::string& input = "", std::uint64_t fileSizeLimit = 0);

// The bytes of a control file: the defaults with the given changes.
std::string ControlFileBytes(const std::function<void(common::ControlRecord&)>& edit = {});

// text the given number of times over.
std::string Repeat(const std::string& text, int times);

// Lines of a UTF-8 screen dump.
std::vector<std::string> DumpLines(const std::string& dump);

}  // namespace testing_support
