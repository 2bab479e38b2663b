/*
 * Translates printer state keywords into words and tells whether they stop printing, from a fixed
 * table searched in order.
 */
#include "platform/cups_reasons.h"

#include <iterator>

namespace platform {
namespace {

// The keywords of RFC 8011 and PWG 5100 that a print queue or its printer
// reports most, and CUPS's own; the rest are shown as they are.
constexpr CupsReason kReasons[] = {
    {"media-empty", "out of paper", true},
    {"media-needed", "paper is needed", true},
    {"media-jam", "paper jam", true},
    {"media-low", "paper is low", false},
    {"offline", "off line", true},
    {"door-open", "a door is open", true},
    {"cover-open", "the cover is open", true},
    {"interlock-open", "a cover is open", true},
    {"paused", "stopped", true},
    {"shutdown", "shut down", true},
    {"stopped-partly", "partly stopped", false},
    {"toner-empty", "out of toner", true},
    {"marker-supply-empty", "out of ink or ribbon", true},
    {"marker-supply-low", "ink or ribbon is low", false},
    {"input-tray-missing", "a paper tray is missing", true},
    {"output-area-full", "the output tray is full", true},
    {"output-tray-missing", "the output tray is missing", true},
    {"spool-area-full", "the spool area is full", true},
    {"timed-out", "not answering", true},
    {"connecting-to-device", "connecting to the printer", false},
    {"cups-missing-filter", "a filter is missing", true},
    {"cups-insecure-filter", "a filter is insecure", true},
    {"other", "a fault", true},
};

// Each ending includes its hyphen, so that what is left after the cut is the bare keyword of the
// table.
constexpr std::string_view kSeverities[] = {"-error", "-warning", "-report"};

}  // namespace

// The keyword is a view passed by value, so cutting it leaves the caller's text alone. The result
// points into the constant table: it stays valid for the whole run and is not to be freed.
const CupsReason* FindCupsReason(std::string_view keyword) {
  for (std::string_view severity : kSeverities) {
    if (keyword.ends_with(severity)) {
      keyword.remove_suffix(severity.size());
      // One ending at most is taken off: media-low-warning is looked up as media-low.
      break;
    }
  }
  // The match is exact, case included, so an unlisted keyword gives null and the caller decides
  // what it means.
  for (const CupsReason& reason : kReasons) {
    if (reason.keyword == keyword) return &reason;
  }
  return nullptr;
}

}  // namespace platform
