#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// Whole-buffer reads and writes on a file descriptor, going on after
// interrupted or partial transfers. False when the data could not all move.
bool ReadFully(int fd, std::uint8_t* data, std::size_t size);
bool WriteFully(int fd, const std::uint8_t* data, std::size_t size);

// Opens a regular file for reading, never waiting: a FIFO, device, socket
// or directory is a file that cannot be read (-1, errno EISDIR or EINVAL),
// and a device is not even opened. The descriptor, or -1 with errno.
int OpenRegularForReading(const std::string& path);

// Everything up to the end of the file, appended to bytes; false (errno
// set) when a read fails.
bool ReadToEnd(int fd, std::string& bytes);

// Everything from where `from` stands to its end, written to `to` a block at
// a time, so that a file of any size takes no memory; false (errno set) when
// a read or a write fails.
bool CopyToEnd(int from, int to);

// The directory for temporary files: TMPDIR, else /tmp.
std::string TemporaryDirectory();

// A file in `directory` without a name (or one that loses its name at once,
// where the file system has no unnamed files), so that nothing of it is
// left behind on any way out. The descriptor, or -1 with errno.
int OpenUnnamedTemporary(const std::string& directory);

// A named file's bytes, or standard input's for "-". False with the
// system's reason.
bool ReadInputFile(const std::string& name, std::string& bytes, std::string& reason);

}  // namespace platform
