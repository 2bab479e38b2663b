/*
 * Drops repeated warnings through a set of kinds already seen, and spells bytes for messages, a
 * space as 32.
 */
#include "printer/warnings.h"

namespace printer {

void Warnings::Warn(const std::string& kind, std::uint64_t offset, const std::string& text) {
  if (seen_.insert(kind).second && report_) report_(offset, text);
}

std::string ByteName(std::uint8_t byte) {
  if (byte > 32 && byte < 127) return {'\'', static_cast<char>(byte), '\''};
  return std::to_string(byte);
}

}  // namespace printer
