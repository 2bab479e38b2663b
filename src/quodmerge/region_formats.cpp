/*
 * Looks up a region's address format by binary search in a compile-time table, whose entries must
 * stay in ascending code order or the search can miss them; an unlisted code gives null.
 */
#include "quodmerge/region_formats.h"

#include <algorithm>
#include <iterator>

namespace quodmerge {
namespace {

// Sorted by code.
constexpr RegionFormat kRegionFormats[] = {
#include "quodmerge/region_format_table.inc"
};

}  // namespace

const RegionFormat* FindRegionFormat(std::string_view code) {
  const auto found =
      std::lower_bound(std::begin(kRegionFormats), std::end(kRegionFormats), code,
                       [](const RegionFormat& region, std::string_view wanted) { return region.code < wanted; });
  return found != std::end(kRegionFormats) && found->code == code ? found : nullptr;
}

}  // namespace quodmerge
