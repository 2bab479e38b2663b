/*
 * Supplies Next with bytes a block at a time, here from memory.
 */
#include "printer/byte_source.h"

#include <algorithm>
#include <cstring>

namespace printer {

bool ByteSource::Refill() {
  if (stopped_) return false;
  const std::size_t got = Read(buffer_.data(), buffer_.size());
  next_ = buffer_.data();
  end_ = next_ + got;
  return got > 0;
}

std::size_t MemorySource::Read(std::uint8_t* buffer, std::size_t capacity) {
  const std::size_t n = std::min(capacity, bytes_.size());
  // An empty view may hold a null pointer, which memcpy must not get.
  if (n > 0) std::memcpy(buffer, bytes_.data(), n);
  bytes_.remove_prefix(n);
  return n;
}

}  // namespace printer
