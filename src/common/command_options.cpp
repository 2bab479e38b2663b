/*
 * Splits a command line into options and file names by a caller's table of OptionSpec, and reads
 * bounded whole numbers. ParseCommandLine goes through argv once from left to right and appends to
 * the caller's vectors. It does not clear them first, so after a false return they still hold what
 * came before the bad argument.
 */
#include "common/command_options.h"

#include <charconv>

namespace common {
namespace {

const OptionSpec* FindSpec(std::span<const OptionSpec> specs, std::string_view name) {
  for (const OptionSpec& spec : specs) {
    if (spec.name == name) return &spec;
  }
  return nullptr;
}

}  // namespace

bool ParseCommandLine(int argc, char** argv, std::span<const OptionSpec> specs, std::vector<GivenOption>& options,
                      std::vector<std::string>& files, std::string& error) {
  bool onlyFiles = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (onlyFiles || arg == "-" || arg.empty() || arg[0] != '-') {
      files.emplace_back(arg);
      continue;
    }
    if (arg == "--") {
      onlyFiles = true;
      continue;
    }
    const std::size_t equals = arg.find('=');
    // Without a '=' equals is npos, and substr then takes the whole argument as the name.
    const std::string_view name = arg.substr(0, equals);
    const OptionSpec* spec = FindSpec(specs, name);
    if (spec == nullptr) {
      error = "unknown option " + std::string(arg);
      return false;
    }
    // The name is a view of the spec's text, which must outlive the options vector.
    GivenOption given{spec->name, {}};
    if (spec->takesValue) {
      const bool present = equals != std::string_view::npos || i + 1 < argc;
      if (equals != std::string_view::npos) {
        given.value = std::string(arg.substr(equals + 1));
      } else if (i + 1 < argc) {
        // The next argument is taken whatever it looks like: "--width --height" gives --width the
        // value "--height".
        given.value = argv[++i];
      }
      if (!present || (given.value.empty() && !spec->mayBeEmpty)) {
        error = "option " + std::string(name) + " needs a value";
        return false;
      }
    } else if (equals != std::string_view::npos) {
      error = "option " + std::string(name) + " takes no value";
      return false;
    }
    options.push_back(std::move(given));
  }
  return true;
}

bool ParseNumberIn(std::string_view text, long lowest, long highest, long& value) {
  long parsed = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), parsed);
  // Requiring the end of the text refuses "12x"; from_chars itself refuses "+5" and " 5". value is
  // untouched on failure.
  if (ec != std::errc() || end != text.data() + text.size() || parsed < lowest || parsed > highest) return false;
  value = parsed;
  return true;
}

}  // namespace common
