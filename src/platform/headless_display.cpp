/*
 * Writes the active graphics screen to a numbered PGM file, skipping a generation that was just
 * dumped.
 */
#include "platform/headless_display.h"

#include <filesystem>
#include <fstream>

#include "platform/pc.h"

namespace platform {

std::string FramebufferPgm(const Framebuffer& screen) {
  std::string pgm = "P5\n" + std::to_string(screen.width) + " " + std::to_string(screen.height) + "\n15\n";
  pgm.append(screen.pixels.begin(), screen.pixels.end());
  return pgm;
}

std::string HeadlessDisplay::NextDumpPath() {
  std::string path;
  do {
    // Counting resumes from lastNumber_; with dumps 1 and 2 on disk, the first call returns number
    // 3.
    path = settings_.graphicsDumpPrefix + "-" + std::to_string(++lastNumber_) + ".pgm";
  } while (std::filesystem::exists(path));
  return path;
}

void HeadlessDisplay::Present() {
  if (settings_.graphicsDumpPrefix.empty() || !graphics_.Active()) return;
  const Framebuffer& screen = graphics_.Screen();
  // dumped_ keeps a first screen of generation 0 from matching the initial dumpedGeneration_ and
  // being skipped.
  if (dumped_ && screen.generation == dumpedGeneration_) return;
  std::ofstream out(NextDumpPath(), std::ios::binary | std::ios::trunc);
  out << FramebufferPgm(screen);
  dumped_ = true;
  dumpedGeneration_ = screen.generation;
}

}  // namespace platform
