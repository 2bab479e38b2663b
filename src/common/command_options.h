#pragma once
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace common {

// The command lines of the converters, in the manner of the netpbm tools:
// options "--name", "--name VALUE" or "--name=VALUE", then file names; "-"
// is standard input and "--" ends the options.
struct OptionSpec {
  std::string_view name;  // with its dashes: "--width", "-o"
  bool takesValue = false;
  bool mayBeEmpty = false;  // an empty value is a value ("--line ''")
};

struct GivenOption {
  std::string_view name;  // as its OptionSpec names it
  std::string value;
};

// The options in the order given and the file names. False with a message
// on an unknown option or a value that is missing (or empty where it
// may not be).
bool ParseCommandLine(int argc, char** argv, std::span<const OptionSpec> specs, std::vector<GivenOption>& options,
                      std::vector<std::string>& files, std::string& error);

// A whole decimal number in [lowest, highest]; false on anything else.
bool ParseNumberIn(std::string_view text, long lowest, long highest, long& value);

}  // namespace common
