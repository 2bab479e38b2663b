#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace common {

// The version that the title screens and every program's --version show.
inline constexpr std::string_view kVersion = "3.0C";

// Writes the usage text (help) or the program's name and version on
// standard output; false when it could not be written whole.
bool WriteInformation(std::string_view program, std::string_view usage, bool help);

// Answers --help with the usage text and --version with the program's name
// and version, on standard output, before anything needs a terminal. The
// programs' own parameters never begin with "--", so neither can be taken
// for one; the first of the two on the command line is answered. False when
// neither is there; otherwise ok tells whether the answer was written.
bool AnswerInformationRequest(const std::vector<std::string>& args, std::string_view program, std::string_view usage,
                              bool& ok);

}  // namespace common
