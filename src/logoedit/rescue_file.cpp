#include "logoedit/rescue_file.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace logoedit {
namespace {

constexpr const char* kRescueSuffix = ".save";
// Numbers tried after the plain name; a directory holding that many rescued
// copies is treated like one that cannot be written.
constexpr int kLastRescueNumber = 999;
constexpr mode_t kOwnerOnly = 0600;

void CopyPath(char (&to)[kRescuePathLimit], const std::string& path) {
  to[0] = '\0';
  const std::string full = path + kRescueSuffix;
  // The room for ".NNN" is kept free.
  if (path.empty() || full.size() + 5 >= kRescuePathLimit) return;
  std::memcpy(to, full.c_str(), full.size() + 1);
}

std::string LastElement(const std::string& name) {
  const std::size_t cut = name.find_last_of("/\\:");
  return cut == std::string::npos ? name : name.substr(cut + 1);
}

// base, or base "." number, into name; no allocation.
void NumberedName(const char* base, int number, char (&name)[kRescuePathLimit]) {
  std::size_t length = std::strlen(base);
  std::memcpy(name, base, length);
  if (number > 0) {
    char digits[8];
    int count = 0;
    for (int n = number; n > 0; n /= 10) digits[count++] = static_cast<char>('0' + n % 10);
    name[length++] = '.';
    while (count > 0) name[length++] = digits[--count];
  }
  name[length] = '\0';
}

// Creates the first free name of base into name: its descriptor, or -1.
int CreateIn(const char* base, char (&name)[kRescuePathLimit]) {
  if (base[0] == '\0') return -1;
  for (int number = 0; number <= kLastRescueNumber; ++number) {
    NumberedName(base, number, name);
    const int fd = open(name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kOwnerOnly);
    if (fd >= 0) {
      // Whatever the umask: the owner only.
      fchmod(fd, kOwnerOnly);
      return fd;
    }
    if (errno != EEXIST) return -1;
  }
  return -1;
}

// A soft file-size limit below the hard one goes up to it: the user's text
// matters more than the limit, which the process may lift itself.
bool LiftFileSizeLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == limit.rlim_max) return false;
  limit.rlim_cur = limit.rlim_max;
  return setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

bool WriteWholeIn(const char* base, RescueWriter write, const void* context, char (&name)[kRescuePathLimit]) {
  for (bool lifted = false;;) {
    const int fd = CreateIn(base, name);
    if (fd < 0) return false;
    bool whole = write(context, fd) && fsync(fd) == 0;
    const int error = errno;
    if (close(fd) != 0) whole = false;
    if (whole) return true;
    unlink(name);
    if (error != EFBIG || lifted || !LiftFileSizeLimit()) return false;
    lifted = true;
  }
}

}  // namespace

void PrepareRescueTargets(RescueTargets& targets, const std::string& hostPath, const std::string& dosName,
                          const std::string& home, const std::string& temp) {
  CopyPath(targets.beside, hostPath);
  const std::string name = LastElement(hostPath.empty() ? dosName : hostPath);
  CopyPath(targets.home, home.empty() || name.empty() ? std::string() : home + "/" + name);
  CopyPath(targets.temp, temp.empty() || name.empty() ? std::string() : temp + "/" + name);
}

bool WriteRescueCopy(const RescueTargets& targets, RescueWriter write, const void* context,
                     char (&where)[kRescuePathLimit]) {
  for (const char* base : {targets.beside, targets.home, targets.temp}) {
    if (WriteWholeIn(base, write, context, where)) return true;
  }
  where[0] = '\0';
  return false;
}

}  // namespace logoedit
