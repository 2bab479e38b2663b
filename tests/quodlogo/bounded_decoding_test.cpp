// The decoding process as a decoder finds it: what it may hold and what
// it may do there.
#include "quodlogo/bounded_decoding.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using quodlogo::GreySink;
using quodlogo::ImageKind;
using TellKind = std::function<bool(ImageKind)>;

// A decoder's image of two pixels, black and white.
bool SendTwoPixels(const TellKind& tellKind, GreySink& sink) {
  const std::uint8_t row[] = {0, 255};
  return tellKind(ImageKind::kRaster) && sink.Begin(2, 1, 0, 0) && sink.Row(row);
}

bool Decode(const quodlogo::Decoding& decoding, quodlogo::GreyImage& image, std::string& reason) {
  return quodlogo::DecodeBounded(quodlogo::ImageInput{-1, "image", 5}, quodlogo::DecodeRequest{}, image, reason,
                                 decoding);
}

// The descriptors open in this process, but the one that lists them.
std::vector<int> OpenDescriptors() {
  std::vector<int> open;
  DIR* dir = opendir("/proc/self/fd");
  if (dir == nullptr) return open;
  while (const dirent* entry = readdir(dir)) {
    const int fd = std::atoi(entry->d_name);
    if (entry->d_name[0] != '.' && fd != dirfd(dir)) open.push_back(fd);
  }
  closedir(dir);
  return open;
}

bool IsNullDevice(int fd) {
  struct stat st {
  }, null{};
  return fstat(fd, &st) == 0 && stat("/dev/null", &null) == 0 && st.st_rdev == null.st_rdev && S_ISCHR(st.st_mode);
}

TEST(BoundedDecoding, TheDecoderHoldsOnlyItsOwnDescriptors) {
  // A file the program has open, inherited by whatever it starts.
  const int programFile = open("/proc/self/status", O_RDONLY);
  ASSERT_GE(programFile, 0);
  const quodlogo::Decoding look = [](const quodlogo::ImageInput& input, const quodlogo::DecodeRequest&,
                                     const TellKind& tellKind, GreySink& sink, std::string& reason) {
    const std::vector<int> open = OpenDescriptors();
    if (open != std::vector<int>{0, 1, 2, 3} || !IsNullDevice(STDIN_FILENO) || !IsNullDevice(STDOUT_FILENO) ||
        input.fd != -1) {
      for (const int fd : open) reason += std::to_string(fd) + (IsNullDevice(fd) ? " (nothing) " : " ");
      return false;
    }
    return SendTwoPixels(tellKind, sink);
  };
  quodlogo::GreyImage image;
  std::string reason;
  EXPECT_TRUE(Decode(look, image, reason)) << "open: " << reason;
  close(programFile);
}

TEST(BoundedDecoding, ADecoderThatSaysTooMuchOnItsStandardErrorGoesOn) {
  const quodlogo::Decoding chatty = [](const quodlogo::ImageInput&, const quodlogo::DecodeRequest&,
                                       const TellKind& tellKind, GreySink& sink, std::string&) {
    // 1 MB of warnings, far past what is kept of them.
    const std::string line = std::string(999, 'w') + "\n";
    for (int i = 0; i < 1000; ++i) {
      if (write(STDERR_FILENO, line.data(), line.size()) < 0) break;
    }
    return SendTwoPixels(tellKind, sink);
  };
  quodlogo::GreyImage image;
  std::string reason;
  ASSERT_TRUE(Decode(chatty, image, reason)) << reason;
  EXPECT_EQ(image.lightness, (std::vector<std::uint8_t>{0, 255}));
}

}  // namespace
