/*
 * Answers the first argument that is exactly --help or --version; ok is left untouched when
 * neither is found.
 */
#include "common/program_information.h"

#include <iostream>

namespace common {

bool AnswerInformationRequest(const std::vector<std::string>& args, std::string_view program, std::string_view usage,
                              bool& ok) {
  for (const std::string& arg : args) {
    if (arg == "--help") {
      std::cout << usage;
    } else if (arg == "--version") {
      std::cout << program << ' ' << kVersion << '\n';
    } else {
      continue;
    }
    // Flushing first makes a failed write show in the stream state.
    ok = static_cast<bool>(std::cout.flush());
    return true;
  }
  return false;
}

}  // namespace common
