#include "logoedit/rescue_file.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>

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

int CreateIn(const char* base) {
  if (base[0] == '\0') return -1;
  char name[kRescuePathLimit];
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

}  // namespace

void PrepareRescueTargets(RescueTargets& targets, const std::string& hostPath, const std::string& dosName,
                          const std::string& home) {
  CopyPath(targets.beside, hostPath);
  const std::string name = LastElement(hostPath.empty() ? dosName : hostPath);
  CopyPath(targets.home, home.empty() || name.empty() ? std::string() : home + "/" + name);
}

int CreateRescueFile(const RescueTargets& targets) {
  const int fd = CreateIn(targets.beside);
  return fd >= 0 ? fd : CreateIn(targets.home);
}

}  // namespace logoedit
