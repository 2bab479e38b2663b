#pragma once
// A merge file of numbered mailing addresses, two lines each, and the
// numbers found again in the printer bytes of the labels made of it.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "common/control_record.h"

namespace testing_support {

// Labels of the merge file's two-line addresses, one label an address, no
// lineup labels.
inline void MergeFileLabels(common::ControlRecord& r) {
  common::SpareSettings spare = common::ReadSpareSettings(r);
  spare.Labels = common::LabelSource::MergeFile;
  common::WriteSpareSettings(r, spare);
  r.MailLines = 2;
  r.LineupLabels = 0;
  r.LabelCount = 1;
}

inline constexpr std::string_view kAddressMark = "Addressee#";
inline constexpr std::size_t kAddressDigits = 6;

// "Addressee#000042": the number in six digits, so that no address of a
// list up to 999,999 is the start of another.
inline std::string AddressName(int n) {
  std::string digits = std::to_string(n);
  return std::string(kAddressMark) + std::string(kAddressDigits - std::min(kAddressDigits, digits.size()), '0') +
         digits;
}

// Addresses 1 to count, each its name and a street line, DOS line ends.
inline std::string MailingList(int count) {
  std::string text;
  for (int n = 1; n <= count; ++n) text += AddressName(n) + "\r\n" + std::to_string(n) + " Main Street\r\n";
  return text;
}

// The address numbers the bytes hold, in their order.
inline std::vector<int> AddressesIn(const std::string& bytes) {
  std::vector<int> numbers;
  for (std::size_t at = bytes.find(kAddressMark); at != std::string::npos; at = bytes.find(kAddressMark, at + 1)) {
    numbers.push_back(std::atoi(bytes.substr(at + kAddressMark.size(), kAddressDigits).c_str()));
  }
  return numbers;
}

}  // namespace testing_support
