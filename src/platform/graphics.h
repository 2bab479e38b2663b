#pragma once
#include <array>
#include <cstdint>
#include <vector>

namespace platform {

// The pixels of the graphics screen: one colour number per pixel, and the
// mode's palette as 0xRRGGBB. generation changes whenever the screen does.
struct Framebuffer {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;
  std::array<std::uint32_t, 16> palette{};
  std::uint64_t generation = 0;
};

// The graphics library stand-in.
class Graphics {
 public:
  // True while a graphics mode is on the screen instead of the text screen.
  bool Active() const { return active_; }
  const Framebuffer& Screen() const { return screen_; }

 private:
  bool active_ = false;
  Framebuffer screen_;
};

}  // namespace platform
