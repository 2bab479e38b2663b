#pragma once
#include <string_view>

namespace platform {

// A printer-state-reasons keyword that CUPS or the printer reports, put in
// words; stops tells whether a printer reporting it prints nothing.
struct CupsReason {
  std::string_view keyword;
  std::string_view words;
  bool stops;
};

// The reason of the keyword (its "-error", "-warning" or "-report" ending
// taken off first); none for a keyword the table does not know.
const CupsReason* FindCupsReason(std::string_view keyword);

}  // namespace platform
