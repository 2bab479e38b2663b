#pragma once
#include <string>
#include <string_view>

namespace platform {

// A file's bytes made safe to repeat in a message on a terminal: valid
// UTF-8 text stays as it is, while control bytes (escape sequences among
// them), DEL and bytes that are not valid UTF-8 are written as \x1b, \xff
// and the like, so nothing a file holds can move the cursor or change
// colours. A backslash stays as it is: DOS names are full of them.
std::string QuotedForMessage(std::string_view bytes);

}  // namespace platform
