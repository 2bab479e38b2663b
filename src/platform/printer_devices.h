#pragma once
#include <string>
#include <vector>

namespace platform {

// The directory the printer devices are looked for in: QUODLINE_PRINTER_DEVICES
// when set (a test's stand-ins), else /dev.
std::string PrinterDeviceDirectory();

// The printer devices in the directory that the user may write: usb/lp0,
// usb/lp1 ... then lp0, lp1 ..., named below the directory, in order.
std::vector<std::string> WritablePrinterDevices(const std::string& directory);

// The full path of a device named below the directory.
std::string PrinterDevicePath(const std::string& name);

}  // namespace platform
