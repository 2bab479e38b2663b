#pragma once
#include <string_view>

namespace quodmerge {

// The words a region's post writes before the number of a post office box
// ("Postfach", "BP", "Apartado"); "PO Box" where none is known. The region
// by its ISO 3166-1 code.
std::string_view PoBoxLabel(std::string_view region);

}  // namespace quodmerge
