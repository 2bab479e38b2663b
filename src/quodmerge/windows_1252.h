#pragma once
#include <string>
#include <string_view>

namespace quodmerge {

// Windows-1252 bytes appended as UTF-8: what Windows programs write by
// default. The five bytes it leaves unassigned (81, 8D, 8F, 90, 9D) are
// appended as they are, so that the value holding one is no UTF-8 and is
// left out as a bad value.
void AppendWindows1252(std::string& utf8, std::string_view bytes);

}  // namespace quodmerge
