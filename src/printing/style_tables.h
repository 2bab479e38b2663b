#pragma once
#include <array>
#include <string>

namespace printing {

inline constexpr int kStyleCount = 5;

// The command strings of the five print styles: the general set, and the
// set for the envelope return address, where code 3 is Miniature.
struct StyleTables {
  std::array<std::string, kStyleCount + 1> StyleOn, StyleOff, ReturnStyleOn, ReturnStyleOff;

  // Entries by style code; a code outside 1 to 5 (a damaged control file)
  // sends what the printer menu would turn it into, Compressed.
  const std::string& On(int code) const { return StyleOn[Index(code)]; }
  const std::string& Off(int code) const { return StyleOff[Index(code)]; }
  const std::string& ReturnOn(int code) const { return ReturnStyleOn[Index(code)]; }
  const std::string& ReturnOff(int code) const { return ReturnStyleOff[Index(code)]; }

 private:
  static std::size_t Index(int code) { return code >= 1 && code <= kStyleCount ? static_cast<std::size_t>(code) : 1; }
};

StyleTables BuildStyleTables();

}  // namespace printing
