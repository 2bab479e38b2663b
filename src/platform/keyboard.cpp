/*
 * Pairs bytes from a descriptor or an in-memory script into PC keystrokes and queues them in
 * pending_, from which they are read in order. Once ended_ is set no further byte is fetched, but
 * queued keys can still be read.
 */
#include "platform/keyboard.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "platform/program_exit.h"

namespace platform {

void HeadlessKeyboard::OutOfKeys() { throw ProgramExit{3, "headless: out of keys"}; }

bool HeadlessKeyboard::FetchByte(bool wait, std::uint8_t& byte) {
  if (ended_) return false;
  if (fd_ < 0) {
    if (scriptPos_ >= script_.size()) {
      ended_ = true;
      return false;
    }
    byte = static_cast<std::uint8_t>(script_[scriptPos_++]);
    return true;
  }
  // With a zero timeout poll answers at once, where the read below could block.
  if (!wait) {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, 0) <= 0) return false;
  }
  // Only a read interrupted by a signal is retried; end of file or another error ends the input
  // for good.
  for (;;) {
    ssize_t n = read(fd_, &byte, 1);
    if (n == 1) return true;
    if (n < 0 && errno == EINTR) continue;
    ended_ = true;
    return false;
  }
}

bool HeadlessKeyboard::FetchKey(bool wait) {
  std::uint8_t byte = 0;
  if (!FetchByte(wait, byte)) return false;
  Keystroke key{byte, 0};
  if (byte == 0) {
    // The scan code follows at once; a lone 0 at the very end reads as 0,0.
    std::uint8_t scan = 0;
    if (FetchByte(true, scan)) key.scan = scan;
  }
  pending_.push_back(key);
  return true;
}

bool HeadlessKeyboard::KeyWaiting() { return !pending_.empty() || FetchKey(false); }

Keystroke HeadlessKeyboard::ReadKey() {
  WaitForKey();
  Keystroke key = pending_.front();
  pending_.pop_front();
  return key;
}

void HeadlessKeyboard::WaitForKey() {
  if (pending_.empty() && !FetchKey(true)) OutOfKeys();
}

}  // namespace platform
