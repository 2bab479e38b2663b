/*
 * Gives tests a scratch directory, file helpers, a PC inside the test process and ways to run a
 * program in a child process. Both kinds of run take one path: the input goes into a file in the
 * directory, ProgramLaunch lays out arguments and environment, and the forked child redirects its
 * descriptors and executes the program. The parent waits for the end before it reads the files
 * back, so the results are complete.
 */
#include "support/test_support.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace testing_support {
namespace {
// Tells apart the directories of one process; the pid in the name does so for test processes
// running side by side.
std::atomic<int> counter{0};
}

TempDir::TempDir() {
  const auto base = std::filesystem::path(QUODLINE_BUILD_DIR) / "test-tmp";
  std::filesystem::create_directories(base);
  std::string name(1, 't');
  name += std::to_string(getpid());
  name += '-';
  name += std::to_string(counter++);
  path_ = base / name;
  // Pids come round again, so a directory left by an earlier process could otherwise bring its
  // files into this test.
  std::filesystem::remove_all(path_);
  std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
  // With an error code a failed removal is dropped instead of thrown, as an exception leaving a
  // destructor would end the test process.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

void TempDir::Write(const std::string& name, const std::string& bytes) const { WriteFile(File(name), bytes); }
std::string TempDir::Read(const std::string& name) const { return ReadFile(File(name)); }
bool TempDir::Exists(const std::string& name) const { return std::filesystem::exists(path_ / name); }

std::string ReadFile(const std::string& path) {
  // A file that cannot be opened reads as an empty string, just like an empty file. RunHeadless
  // leans on this for a dump that the program never wrote.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

bool MakeSpecialFile(const std::string& path, unsigned type) {
  if (type == S_IFCHR) return mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
  if (type == S_IFIFO) return mkfifo(path.c_str(), 0666) == 0;
  if (type != S_IFSOCK) return false;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The closing null has to fit into the fixed array as well, so a path exactly as long as the
  // array is refused too.
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  // Binding is what creates the file, and it stays in the directory after the socket is closed.
  const bool bound = sock >= 0 && bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  if (sock >= 0) close(sock);
  return bound;
}

unsigned FileType(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 ? st.st_mode & S_IFMT : 0;
}

std::unique_ptr<platform::PC> HeadlessPC(const TempDir& dir, std::string keys) {
  platform::DriveMap drives;
  // 'C' - 'A' is 2, the third root: drive C is the whole file tree of the host, so the absolute
  // path of dir lies on it.
  drives.roots['C' - 'A'] = "/";
  return platform::MakeTestPC(std::move(keys), platform::DosFiles(drives, dir.Path().string()), dir.File("LPT1.PRN"));
}

std::string ScreenRow(const platform::PC& pc, int row) {
  std::string text;
  for (int column = 1; column <= platform::kScreenColumns; ++column) {
    text += static_cast<char>(pc.screen.Char(column, row));
  }
  return text;
}

std::string ScreenText(const platform::PC& pc) {
  std::string text;
  for (int row = 1; row <= platform::kScreenRows; ++row) text += ScreenRow(pc, row) + "\n";
  return text;
}

namespace {

std::string SettingName(const std::string& setting) { return setting.substr(0, setting.find('=')); }

// The pointers lead into the strings themselves, so the vector must outlive them and stay
// unchanged while they are in use. The null at the end is how execve finds the end of the list.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

ProgramLaunch::ProgramLaunch(const std::string& binary, const std::vector<std::string>& args,
                             const std::vector<std::string>& settings) {
  argStrings_.push_back(binary);
  argStrings_.insert(argStrings_.end(), args.begin(), args.end());
  for (char** e = environ; *e != nullptr; ++e) envStrings_.emplace_back(*e);
  for (const std::string& setting : settings) {
    const std::string name = SettingName(setting);
    // Dropping the name first is what lets the later setting win: with A=1 in the environment and
    // the settings A=2 and A=3, only A=3 remains. The whole name is compared, so AB=1 is left
    // alone.
    std::erase_if(envStrings_, [&](const std::string& e) { return SettingName(e) == name; });
    if (setting.find('=') != std::string::npos) envStrings_.push_back(setting);
  }
  // Taken only when both lists are complete, since a vector that grows may move its strings and
  // leave the pointers behind.
  argv_ = Pointers(argStrings_);
  envp_ = Pointers(envStrings_);
}

void ProgramLaunch::Exec() const {
  // execve does not search PATH, and the callers change directory first, so a relative binary is
  // looked up from the new directory. It returns only on failure; _exit then skips the exit
  // handlers and buffered output inherited from the test process.
  execve(argv_[0], argv_.data(), envp_.data());
  _exit(127);
}

// An exit with 3 gives 3, an end by SIGKILL (9) gives 137.
int ExitCodeOf(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status); }

RunResult RunHeadless(const TempDir& dir, const std::vector<std::string>& args, const std::string& keys,
                      const std::vector<std::string>& extraEnv, const std::string& binary) {
  const std::string keysPath = dir.File(".keys");
  const std::string errPath = dir.File(".stderr");
  const std::string screenPath = dir.File(".screen");
  const std::string attrsPath = dir.File(".attrs");
  WriteFile(keysPath, keys);
  // Dumps of an earlier run in the same directory would otherwise pass for this one's if the
  // program wrote none.
  std::filesystem::remove(screenPath);
  std::filesystem::remove(attrsPath);
  // The user's own settings and printer memory stay out of the run.
  std::vector<std::string> settings = {"QUODLINE_CONSOLE=headless",
                                       "QUODLINE_SCREEN=" + screenPath,
                                       "QUODLINE_SCREEN_ATTRS=" + attrsPath,
                                       "QUODLINE_PRINTER=" + dir.File("LPT1.PRN"),
                                       "XDG_CONFIG_HOME=" + dir.File(".config"),
                                       "XDG_STATE_HOME=" + dir.File(".state")};
  // The extra settings come last so that they override the ones above.
  settings.insert(settings.end(), extraEnv.begin(), extraEnv.end());
  const ProgramLaunch launch(binary, args, settings);
  const std::string workDir = dir.Path().string();
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(workDir.c_str()) != 0) _exit(126);
    const int in = open(keysPath.c_str(), O_RDONLY);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(in, 0);
    dup2(err, 2);
    launch.Exec();
  }
  int status = 0;
  waitpid(pid, &status, 0);
  RunResult result;
  result.exitCode = ExitCodeOf(status);
  result.screen = ReadFile(screenPath);
  result.attrs = ReadFile(attrsPath);
  result.printer = ReadFile(dir.File("LPT1.PRN"));
  result.stderrText = ReadFile(errPath);
  return result;
}

ProgramRun RunProgram(const std::string& binary, const TempDir& dir, const std::vector<std::string>& args,
                      const std::string& input, std::uint64_t fileSizeLimit) {
  dir.Write(".in", input);
  const ProgramLaunch launch(binary, args);
  const std::string workDir = dir.Path().string();
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(workDir.c_str()) != 0) _exit(126);
    const rlimit limit{fileSizeLimit, fileSizeLimit};
    // Set in the child, so that the test process keeps its own limit; 0 leaves the inherited one.
    // The limit holds for .out and .err too, as they are regular files. The code 125 tells this
    // failure from a failed chdir (126) or execve (127).
    if (fileSizeLimit > 0 && setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(125);
    const int in = open(".in", O_RDONLY);
    const int out = open(".out", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(".err", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    launch.Exec();
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return {ExitCodeOf(status), dir.Read(".out"), dir.Read(".err")};
}

std::string ControlFileBytes(const std::function<void(common::ControlRecord&)>& edit) {
  common::ControlRecord record;
  common::SetDefaults(record);
  // Calling an empty function would throw; without an edit the defaults are written as they are.
  if (edit) edit(record);
  const auto bytes = common::SerializeRecord(record);
  return std::string(bytes.begin(), bytes.end());
}

std::vector<std::string> DumpLines(const std::string& dump) {
  std::vector<std::string> lines;
  std::istringstream in(dump);
  // A newline at the end starts no further line: "a\n\nb\n" gives three lines, the second one
  // empty.
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string Repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

}  // namespace testing_support
