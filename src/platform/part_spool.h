#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// The bytes of one part of a print job, kept in an unnamed temporary file
// (in TMPDIR, else /tmp) while the part is sent, so that a part of any
// length takes no memory and a part the printer lost can be sent again from
// its start. The file goes when the spool is destroyed or the program ends.
class PartSpool {
 public:
  PartSpool() = default;
  ~PartSpool();
  PartSpool(const PartSpool&) = delete;
  PartSpool& operator=(const PartSpool&) = delete;

  // Adds the bytes at the end; false with the reason.
  bool Append(const std::uint8_t* data, std::size_t size, std::string& error);
  // Up to capacity bytes from offset into buffer; got is 0 at the end.
  // False with errno set when the file cannot be read.
  bool ReadAt(std::uint64_t offset, std::uint8_t* buffer, std::size_t capacity, std::size_t& got) const;
  std::uint64_t Size() const { return size_; }
  bool Empty() const { return size_ == 0; }
  // The next part begins.
  void Clear();

 private:
  bool Create(std::string& error);

  int fd_ = -1;
  std::uint64_t size_ = 0;
};

}  // namespace platform
