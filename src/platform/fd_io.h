#pragma once
#include <cstddef>
#include <cstdint>

namespace platform {

// Whole-buffer reads and writes on a file descriptor, going on after
// interrupted or partial transfers. False when the data could not all move.
bool ReadFully(int fd, std::uint8_t* data, std::size_t size);
bool WriteFully(int fd, const std::uint8_t* data, std::size_t size);

}  // namespace platform
