#pragma once

namespace platform {

// What shows screen memory (or the graphics framebuffer) to the user. The
// console calls Present before every wait, so the user sees the screen as it
// stands whenever the program stops for a key or a pause.
class Display {
 public:
  virtual ~Display() = default;
  virtual void Present() = 0;
  // Hands the terminal to a child program and takes it back afterwards.
  virtual void Suspend() = 0;
  virtual void Resume() = 0;
  // The graphics screen is shown dot for dot: a terminal that takes pixel
  // images, or the framebuffer's dump; not a terminal of symbols.
  virtual bool ShowsPixels() const { return true; }
};

}  // namespace platform
