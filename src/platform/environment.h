#pragma once
#include <cstdlib>
#include <string>

namespace platform {

// An environment variable's value; an empty one counts as not set, so that
// the fallback also stands for "VARIABLE=".
inline std::string EnvironmentOr(const char* name, const std::string& fallback = {}) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? std::string(value) : fallback;
}

}  // namespace platform
