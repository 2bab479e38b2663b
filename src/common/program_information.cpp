/*
 * Answers --help and --version on standard output: AnswerInformationRequest finds the option and
 * leaves the writing to WriteInformation.
 */
#include "common/program_information.h"

#include <cstdio>

namespace common {

bool WriteInformation(std::string_view program, std::string_view usage, bool help) {
  if (help) {
    std::fwrite(usage.data(), 1, usage.size(), stdout);
  } else {
    std::printf("%.*s %.*s\n", static_cast<int>(program.size()), program.data(), static_cast<int>(kVersion.size()),
                kVersion.data());
  }
  // Output may still sit in the buffer, so a failed write can show only at the flush; ferror also
  // reports errors of earlier writes.
  return std::fflush(stdout) == 0 && !std::ferror(stdout);
}

bool AnswerInformationRequest(const std::vector<std::string>& args, std::string_view program, std::string_view usage,
                              bool& ok) {
  for (const std::string& arg : args) {
    if (arg == "--help" || arg == "--version") {
      ok = WriteInformation(program, usage, arg == "--help");
      return true;
    }
  }
  return false;
}

}  // namespace common
