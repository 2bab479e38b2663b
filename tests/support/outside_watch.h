#pragma once
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace testing_support {

// Watches directories for anything done to what they hold: a file opened,
// read, created, changed, renamed or removed, a directory listed. Entries
// that a run may use (the way down to the folder it is allowed to use) are
// left out by name.
class OutsideWatch {
 public:
  OutsideWatch(const std::vector<std::filesystem::path>& dirs, std::set<std::string> allowed);
  ~OutsideWatch();
  OutsideWatch(const OutsideWatch&) = delete;
  OutsideWatch& operator=(const OutsideWatch&) = delete;

  // What was done since the last call, one line each ("open mid/OLD.PTN").
  std::vector<std::string> Seen();

 private:
  int fd_ = -1;
  std::vector<std::pair<int, std::string>> watches_;
  std::set<std::string> allowed_;
};

}  // namespace testing_support
