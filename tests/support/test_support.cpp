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
  std::filesystem::remove_all(path_);
  std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

void TempDir::Write(const std::string& name, const std::string& bytes) const { WriteFile(File(name), bytes); }
std::string TempDir::Read(const std::string& name) const { return ReadFile(File(name)); }
bool TempDir::Exists(const std::string& name) const { return std::filesystem::exists(path_ / name); }

std::string ReadFile(const std::string& path) {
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
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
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

void ExecProgram(const std::string& binary, const std::vector<std::string>& args) {
  std::vector<char*> argv{const_cast<char*>(binary.c_str())};
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  execv(binary.c_str(), argv.data());
  _exit(127);
}

int ExitCodeOf(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status); }

RunResult RunHeadless(const TempDir& dir, const std::vector<std::string>& args, const std::string& keys,
                      const std::vector<std::string>& extraEnv, const std::string& binary) {
  const std::string keysPath = dir.File(".keys");
  const std::string errPath = dir.File(".stderr");
  const std::string screenPath = dir.File(".screen");
  const std::string attrsPath = dir.File(".attrs");
  WriteFile(keysPath, keys);
  std::filesystem::remove(screenPath);
  std::filesystem::remove(attrsPath);
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.Path().c_str()) != 0) _exit(126);
    const int in = open(keysPath.c_str(), O_RDONLY);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(in, 0);
    dup2(err, 2);
    setenv("QUODLINE_CONSOLE", "headless", 1);
    setenv("QUODLINE_SCREEN", screenPath.c_str(), 1);
    setenv("QUODLINE_SCREEN_ATTRS", attrsPath.c_str(), 1);
    setenv("QUODLINE_PRINTER", dir.File("LPT1.PRN").c_str(), 1);
    // The user's own settings and printer memory stay out of the run.
    setenv("XDG_CONFIG_HOME", dir.File(".config").c_str(), 1);
    setenv("XDG_STATE_HOME", dir.File(".state").c_str(), 1);
    for (const std::string& assignment : extraEnv) putenv(const_cast<char*>(assignment.c_str()));
    ExecProgram(binary, args);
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
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.Path().c_str()) != 0) _exit(126);
    const rlimit limit{fileSizeLimit, fileSizeLimit};
    if (fileSizeLimit > 0 && setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(125);
    const int in = open(".in", O_RDONLY);
    const int out = open(".out", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(".err", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    ExecProgram(binary, args);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return {ExitCodeOf(status), dir.Read(".out"), dir.Read(".err")};
}

std::string ControlFileBytes(const std::function<void(common::ControlRecord&)>& edit) {
  common::ControlRecord record;
  common::SetDefaults(record);
  if (edit) edit(record);
  const auto bytes = common::SerializeRecord(record);
  return std::string(bytes.begin(), bytes.end());
}

std::vector<std::string> DumpLines(const std::string& dump) {
  std::vector<std::string> lines;
  std::istringstream in(dump);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string Repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

}  // namespace testing_support
