/*
 * Lists the character devices that look like printers below a directory and turns a listed name
 * back into a path. PrinterDevicePath asks for the directory again, so a name fits only if it was
 * listed from PrinterDeviceDirectory().
 */
#include "platform/printer_devices.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string_view>

#include "platform/environment.h"

namespace platform {
namespace {

// Where the kernel's printer drivers put their devices: USB printers, then
// parallel ports.
constexpr std::string_view kDeviceGroups[] = {"usb/lp", "lp"};

bool IsPrinterNumber(std::string_view rest) {
  // all_of holds for an empty range, so without the first test a bare "lp" would pass.
  return !rest.empty() && std::all_of(rest.begin(), rest.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// lp2 before lp10.
bool ByNumber(const std::string& a, const std::string& b) { return a.size() != b.size() ? a.size() < b.size() : a < b; }

}  // namespace

std::string PrinterDeviceDirectory() {
  return EnvironmentOr("QUODLINE_PRINTER_DEVICES", "/dev");
}

std::vector<std::string> WritablePrinterDevices(const std::string& directory) {
  namespace fs = std::filesystem;
  std::vector<std::string> devices;
  for (std::string_view group : kDeviceGroups) {
    // "usb/lp" splits into usb and lp; "lp" has no parent, so the directory itself is searched.
    const fs::path groupPath = fs::path(directory) / fs::path(group).parent_path();
    const std::string stem = fs::path(group).filename().string();
    std::vector<std::string> found;
    std::error_code error;
    // With the error code, a directory that cannot be opened gives no entries instead of an
    // exception.
    for (const fs::directory_entry& entry : fs::directory_iterator(groupPath, error)) {
      const std::string name = entry.path().filename().string();
      if (!name.starts_with(stem) || !IsPrinterNumber(std::string_view(name).substr(stem.size()))) continue;
      struct stat st {};
      const std::string path = entry.path().string();
      // stat follows links, so a link to a character device counts too.
      if (stat(path.c_str(), &st) != 0 || !S_ISCHR(st.st_mode) || access(path.c_str(), W_OK) != 0) continue;
      found.push_back(name);
    }
    // Directory iteration has no set order; sorting per group keeps USB first.
    std::sort(found.begin(), found.end(), ByNumber);
    const std::string prefix = fs::path(group).parent_path().string();
    for (const std::string& name : found) devices.push_back(prefix.empty() ? name : prefix + "/" + name);
  }
  return devices;
}

std::string PrinterDevicePath(const std::string& name) { return PrinterDeviceDirectory() + "/" + name; }

}  // namespace platform
