#pragma once
#include <string>

#include "platform/display.h"
#include "platform/graphics.h"

namespace platform {

struct PlatformSettings;

// The display of a headless run: nobody looks at the text screen, but every
// finished graphics screen is written to PREFIX-N.pgm (binary PGM of the
// mode's size, each pixel its colour number) when the settings name a
// prefix. N continues after the dumps that exist already, so a child
// program's dumps follow its parent's.
class HeadlessDisplay : public Display {
 public:
  HeadlessDisplay(const Graphics& graphics, const PlatformSettings& settings)
      : graphics_(graphics), settings_(settings) {}
  void Present() override;
  void Suspend() override {}
  void Resume() override {}

 private:
  std::string NextDumpPath();

  const Graphics& graphics_;
  const PlatformSettings& settings_;
  bool dumped_ = false;
  std::uint64_t dumpedGeneration_ = 0;
  int lastNumber_ = 0;
};

// The framebuffer as a binary PGM with maxval 15.
std::string FramebufferPgm(const Framebuffer& screen);

}  // namespace platform
