/*
 * Gives a document its output file, either a newly created one under the first free numbered name,
 * or a temporary one that is copied to its destination later.
 */
#include "printer/output_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/fd_io.h"

namespace printer {
namespace {
// Enough for a long afternoon of print jobs; beyond it something is wrong.
constexpr int kMostNumbers = 100000;
}  // namespace

std::string NumberedName(const std::string& name, int n) {
  if (n == 0) return name;
  const std::size_t slash = name.rfind('/');
  const std::size_t dot = name.rfind('.');
  const std::size_t base = slash == std::string::npos ? 0 : slash + 1;
  // Only a dot after the first character of the last path part starts an extension: "out.d/letter"
  // becomes "out.d/letter-1" and ".profile" becomes ".profile-1".
  const bool hasExtension = dot != std::string::npos && dot > base;
  const std::size_t cut = hasExtension ? dot : name.size();
  return name.substr(0, cut) + "-" + std::to_string(n) + name.substr(cut);
}

int CreateNumberedFile(const std::string& name, std::string& used, std::string& error) {
  for (int n = 0; n < kMostNumbers; ++n) {
    used = NumberedName(name, n);
    const int fd = open(used.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) return fd;
    // O_EXCL reports a taken name as EEXIST, which moves on to the next number; any other error
    // would recur, so it ends the search.
    if (errno != EEXIST) {
      error = used + ": " + std::strerror(errno);
      return -1;
    }
  }
  error = name + ": no free numbered name";
  return -1;
}

int CreateHeldFile(std::string& error) {
  const std::string dir = platform::TemporaryDirectory();
  const int fd = platform::OpenUnnamedTemporary(dir);
  if (fd < 0) error = "a temporary file in " + dir + ": " + std::strerror(errno);
  return fd;
}

// Reading starts at the descriptor's offset, so it is set back first.
bool CopyHeldFile(int held, int fd) { return lseek(held, 0, SEEK_SET) == 0 && platform::CopyToEnd(held, fd); }

}  // namespace printer
