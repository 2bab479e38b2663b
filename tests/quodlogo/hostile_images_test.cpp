// quodlogo against hostile and broken images: files of a few bytes that
// declare a huge size, drawings that would take minutes or gigabytes, and
// files cut short. Each is refused with one line and exit 1, within the
// bounds the manual states, measured by the test itself on the process.
#include <fcntl.h>
#include <glib.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "quodlogo/logo_images.h"
#include "support/test_support.h"

namespace {

using logo_test::Art;
using testing_support::TempDir;

// A literal's bytes, NULs and all.
template <std::size_t N>
std::string Bytes(const char (&literal)[N]) {
  return std::string(literal, N - 1);
}

// A PNG that declares width x height grey pixels and holds one stored row.
std::string DeclaredPng(std::uint32_t width, std::uint32_t height) {
  const std::string header =
      logo_test::BigEndian32(width) + logo_test::BigEndian32(height) + Bytes("\x08\x00\x00\x00\x00");
  // A zlib stream of one stored block: a filter byte and two pixels.
  const std::string stored = Bytes("\x78\x01\x01\x03\x00\xfc\xff\x00\x00\x00\x00\x04\x00\x01");
  return Bytes("\x89PNG\r\n\x1a\n") + logo_test::PngChunk("IHDR", header) + logo_test::PngChunk("IDAT", stored) +
         logo_test::PngChunk("IEND", "");
}

// A GIF of 60000 x 60000 pixels in 29 bytes.
std::string DeclaredGif() {
  return Bytes("GIF89a\x60\xea\x60\xea\x00\x00\x00,\x00\x00\x00\x00\x60\xea\x60\xea\x00\x02\x02\x44\x01\x00;");
}

// A real JPEG whose frame header is made to declare width x height.
std::string DeclaredJpeg(const Art& art, int width, int height) {
  std::string jpeg = logo_test::Saved(art, "jpeg");
  const std::size_t frame = jpeg.find("\xff\xc0");
  if (frame == std::string::npos) return {};
  jpeg[frame + 5] = char(height >> 8), jpeg[frame + 6] = char(height);
  jpeg[frame + 7] = char(width >> 8), jpeg[frame + 8] = char(width);
  return jpeg;
}

std::string DeclaredBmp(const Art& art, int width, int height) {
  std::string bmp = logo_test::Saved(art, "bmp");
  for (int i = 0; i < 4; ++i) {
    bmp[18 + i] = char(width >> (8 * i));
    bmp[22 + i] = char(height >> (8 * i));
  }
  return bmp;
}

std::string Svg(const std::string& body, const std::string& prolog = "") {
  return prolog +
         "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
         "width=\"100\" height=\"100\">" +
         body + "</svg>";
}

std::string FilteredSvg(const std::string& filter) {
  return Svg("<filter id=\"f\">" + filter + "</filter><rect width=\"100\" height=\"100\" filter=\"url(#f)\"/>");
}

std::string SvgWithImage(const std::string& png) {
  gchar* base64 = g_base64_encode(reinterpret_cast<const guchar*>(png.data()), png.size());
  std::string svg =
      Svg(std::string("<image width=\"100\" height=\"100\" xlink:href=\"data:image/png;base64,") + base64 + "\"/>");
  g_free(base64);
  return svg;
}

// A 100 KB entity used 20,000 times: 2 GB of text.
std::string EntitySvg() {
  const std::string prolog = "<?xml version=\"1.0\"?><!DOCTYPE svg [<!ENTITY a \"" + std::string(100000, 'x') + "\">]>";
  return Svg("<text>" + testing_support::Repeat("&a;", 20000) + "</text>", prolog);
}

// What a run took: its exit, its standard error, the most memory the
// program or its decoding process held at once, and the time.
struct MeasuredRun {
  int exitCode = -1;
  std::string err;
  long peakMiB = 0;
  double seconds = 0;
};

// Runs the command in dir under the test's own bound: killed after
// mostSeconds of time. Its peak memory is measured by peak_memory.
MeasuredRun RunMeasured(const TempDir& dir, const std::vector<std::string>& command, int mostSeconds) {
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    setpgid(0, 0);
    if (chdir(dir.Path().c_str()) != 0) _exit(126);
    const int out = open(".out", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(".err", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out, 1);
    dup2(err, 2);
    std::vector<char*> argv{const_cast<char*>(PEAK_MEMORY_BIN), const_cast<char*>(".peak")};
    for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  MeasuredRun run;
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    // The whole group: the measuring process and what it runs.
    if (std::chrono::steady_clock::now() - start > std::chrono::seconds(mostSeconds)) kill(-pid, SIGKILL);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.err = dir.Read(".err");
  EXPECT_EQ(dir.Read(".out"), "");
  run.peakMiB = std::atol(dir.Read(".peak").c_str()) / 1024;
  return run;
}

// Within the stated bounds: the memory limit and the sanitizer's shadow of
// it, and the time limit with room for starting up.
constexpr long kSlackMiB = 256;
constexpr double kSlackSeconds = 5;

TEST(HostileImages, RefusedWithOneLineWithinTheBounds) {
  const Art art(64, std::string(32, '#') + std::string(32, '.'));
  struct Case {
    const char* what;
    std::string image;
    std::vector<std::string> options;
    std::vector<std::string> errors;  // any one of them
    long memoryMiB = 1024;
    int seconds = 20;
  };
  const std::string pixels = "the image is 60000 x 60000 pixels, more than 50 million";
  const Case cases[] = {
      {"a PNG of 60000 x 60000", DeclaredPng(60000, 60000), {}, {pixels}},
      {"a GIF of 60000 x 60000", DeclaredGif(), {}, {pixels}},
      {"a JPEG of 60000 x 60000", DeclaredJpeg(art, 60000, 60000), {}, {pixels}},
      {"a BMP of 60000 x 60000", DeclaredBmp(art, 60000, 60000), {}, {pixels}},
      {"pixels beyond the memory",
       DeclaredPng(7000, 7000),
       {"--max-memory", "64"},
       {"the image needs more than 64 MiB to decode"},
       64},
      {"a data: PNG of 20000 x 20000 in an SVG",
       SvgWithImage(DeclaredPng(20000, 20000)),
       {},
       {"an image inside the drawing is 20000 x 20000 pixels, more than 50 million"}},
      {"filters past the memory",
       "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4000\" height=\"4000\"><filter id=\"f\">"
       "<feGaussianBlur stdDeviation=\"5\"/><feOffset dx=\"3\"/><feGaussianBlur stdDeviation=\"5\"/></filter>"
       "<rect width=\"4000\" height=\"4000\" filter=\"url(#f)\"/></svg>",
       {"--max-memory", "100"},
       {"the image needs more than 100 MiB to decode"},
       100},
      {"feMorphology of radius 1000000",
       FilteredSvg("<feMorphology radius=\"1000000\"/>"),
       {"--max-time", "1"},
       {"the drawing takes more than 1 s"},
       1024,
       1},
      {"feTurbulence of 1000000 octaves",
       FilteredSvg("<feTurbulence baseFrequency=\"0.01\" numOctaves=\"1000000\"/>"),
       {"--max-time", "1"},
       {"the drawing takes more than 1 s"},
       1024,
       1},
      {"2,000 chained blurs",
       FilteredSvg(testing_support::Repeat("<feGaussianBlur stdDeviation=\"50\"/>", 2000)),
       {"--max-time", "1"},
       {"the drawing takes more than 1 s"},
       1024,
       1},
      {"an entity of 100 KB used 20,000 times",
       EntitySvg(),
       {"--max-time", "2", "--max-memory", "256"},
       {"the drawing takes more than 2 s", "the image needs more than 256 MiB to decode"},
       256,
       2},
  };
  for (const Case& c : cases) {
    ASSERT_GT(c.image.size(), 20u) << c.what;
    TempDir dir;
    dir.Write("image", c.image);
    std::vector<std::string> command{QUODLOGO_BIN};
    command.insert(command.end(), c.options.begin(), c.options.end());
    command.push_back("image");
    const MeasuredRun run = RunMeasured(dir, command, 60);
    EXPECT_EQ(run.exitCode, 1) << c.what << ": " << run.err;
    const std::string line = run.err.substr(0, run.err.find('\n'));
    EXPECT_EQ(run.err, line + "\n") << c.what;
    EXPECT_NE(std::find(c.errors.begin(), c.errors.end(), line.substr(std::string("quodlogo: image: ").size())),
              c.errors.end())
        << c.what << ": " << run.err;
    EXPECT_LT(run.peakMiB, c.memoryMiB + kSlackMiB) << c.what;
    EXPECT_LT(run.seconds, c.seconds + kSlackSeconds) << c.what;
  }
}

TEST(HostileImages, TruncatedImagesAreRefusedInEveryFormat) {
  // Stripes, so that no part of the image is like another.
  Art art;
  for (int y = 0; y < 96; ++y) {
    std::string row;
    for (int x = 0; x < 96; ++x) row += (x / 3 + y / 5) % 2 ? '#' : '.';
    art.push_back(row);
  }
  TempDir gifDir;
  const struct {
    const char* format;
    std::string image;
  } images[] = {
      {"PNG", logo_test::Saved(art, "png")},
      {"JPEG", logo_test::Saved(art, "jpeg")},
      {"GIF", logo_test::Gif(gifDir, art)},
      {"BMP", logo_test::Saved(art, "bmp")},
      {"TIFF", logo_test::Saved(art, "tiff")},
      {"netpbm", logo_test::Pbm(art)},
      {"SVG", logo_test::Svg(art)},
  };
  for (const auto& image : images) {
    ASSERT_GT(image.image.size(), 100u) << image.format;
    for (const double kept : {0.5, 0.9}) {
      TempDir dir;
      dir.Write("image", image.image.substr(0, static_cast<std::size_t>(double(image.image.size()) * kept)));
      const MeasuredRun run = RunMeasured(dir, {QUODLOGO_BIN, "image"}, 60);
      EXPECT_EQ(run.exitCode, 1) << image.format << " cut at " << kept << ": " << run.err;
      EXPECT_EQ(run.err.rfind("quodlogo: image: ", 0), 0u) << image.format << ": " << run.err;
      EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << image.format << ": " << run.err;
    }
  }
}

TEST(HostileImages, AnInputLargerThanTheDecodingMayTakeIsRefusedUnread) {
  TempDir dir;
  // A grey map that declares a small size and goes on for 2 MiB.
  dir.Write("long.pgm", "P5\n100 100\n255\n" + std::string(2 << 20, '\x80'));
  const std::string refusal = "the file is larger than 1 MiB, the most an image may take to decode\n";
  const MeasuredRun file = RunMeasured(dir, {QUODLOGO_BIN, "--max-memory", "1", "long.pgm"}, 60);
  EXPECT_EQ(file.exitCode, 1);
  EXPECT_EQ(file.err, "quodlogo: long.pgm: " + refusal);
  const MeasuredRun pipe =
      RunMeasured(dir, {"/bin/sh", "-c", std::string("cat long.pgm | '") + QUODLOGO_BIN + "' --max-memory 1"}, 60);
  EXPECT_EQ(pipe.exitCode, 1);
  EXPECT_EQ(pipe.err, "quodlogo: standard input: " + refusal);
  // A device that would never end is not even opened.
  const MeasuredRun zero = RunMeasured(dir, {QUODLOGO_BIN, "/dev/zero"}, 10);
  EXPECT_EQ(zero.exitCode, 1);
  EXPECT_EQ(zero.err, "quodlogo: /dev/zero: a device, not an image file\n");
  EXPECT_LT(zero.seconds, 5);
}

// The conversion of an ordinary large image stays lean: the decoded image
// and one grey copy of it, a JPEG decoded at a fraction of its size.
TEST(HostileImages, ALargeImageConvertsWithinAHundredMegabytes) {
  Art art;
  for (int y = 0; y < 4000; ++y) art.push_back(std::string(2000, y % 50 < 25 ? '#' : '.') + std::string(2000, '.'));
  for (const char* format : {"png", "jpeg"}) {
    TempDir dir;
    dir.Write("image", logo_test::Saved(art, format));
    const MeasuredRun run = RunMeasured(dir, {QUODLOGO_BIN, "-o", "LOGO.PTN", "image"}, 60);
    EXPECT_EQ(run.exitCode, 0) << format << ": " << run.err;
    EXPECT_EQ(run.err.rfind("logo: 200 x 126 dots, 18 bands", 0), 0u) << format << ": " << run.err;
    EXPECT_LT(run.peakMiB, 100) << format;
  }
}

// The processes a process started that are still there.
std::vector<pid_t> ChildrenOf(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
  std::vector<pid_t> children;
  for (pid_t child = 0; file >> child;) children.push_back(child);
  return children;
}

// The fields of a process's stat line after its name, from its state on;
// none once it is gone.
std::vector<std::string> StatFields(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  std::stringstream text;
  text << file.rdbuf();
  const std::string stat = text.str();
  const std::size_t name = stat.rfind(')');
  std::vector<std::string> fields;
  std::istringstream rest(name == std::string::npos ? "" : stat.substr(name + 1));
  for (std::string field; rest >> field;) fields.push_back(field);
  return fields;
}

// Whether the process still runs: it exists and has not ended (a process
// whose parent died is reaped by whoever takes it over, maybe late).
bool StillRuns(pid_t pid) {
  const std::vector<std::string> fields = StatFields(pid);
  return !fields.empty() && fields[0] != "Z" && fields[0] != "X";
}

// The processor time the process has taken, in clock ticks.
long CpuTicks(pid_t pid) {
  const std::vector<std::string> fields = StatFields(pid);
  // utime and stime, the 14th and 15th fields of the line.
  return fields.size() > 12 ? std::atol(fields[11].c_str()) + std::atol(fields[12].c_str()) : 0;
}

// Killed or told to end while its decoding process draws a drawing that
// would take a minute, quodlogo leaves nothing running that holds its
// standard output: a reader sees the end at once.
TEST(HostileImages, TheDecodingProcessEndsWithTheProgram) {
  const std::string slow = FilteredSvg("<feTurbulence baseFrequency=\"0.01\" numOctaves=\"1000000\"/>");
  for (const int sig : {SIGKILL, SIGTERM, SIGHUP, SIGINT}) {
    TempDir dir;
    dir.Write("slow.svg", slow);
    int out[2];
    ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
    const pid_t pid = fork();
    if (pid == 0) {
      if (chdir(dir.Path().c_str()) != 0) _exit(126);
      const int nothing = open("/dev/null", O_RDWR);
      dup2(nothing, 0);
      dup2(out[1], 1);
      dup2(nothing, 2);
      // As from a terminal, even where the test runs with some ignored.
      for (const int ending : {SIGTERM, SIGHUP, SIGINT}) signal(ending, SIG_DFL);
      execl(QUODLOGO_BIN, QUODLOGO_BIN, "--max-time", "60", "slow.svg", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(out[1]);
    pid_t decoder = 0;
    for (int i = 0; i < 2000 && decoder == 0; ++i) {
      const std::vector<pid_t> children = ChildrenOf(pid);
      if (children.empty()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      } else {
        decoder = children.front();
      }
    }
    ASSERT_NE(decoder, 0) << "no decoding process";
    // Drawing, past its first words to the program.
    const long busy = sysconf(_SC_CLK_TCK) / 2;
    for (int i = 0; i < 2000 && CpuTicks(decoder) < busy; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_GE(CpuTicks(decoder), busy) << "the decoding process does not draw";
    kill(pid, sig);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << strsignal(sig);
    pollfd reader{out[0], POLLIN, 0};
    char byte = 0;
    EXPECT_TRUE(poll(&reader, 1, 1000) == 1 && read(out[0], &byte, 1) == 0)
        << strsignal(sig) << ": standard output is still held open";
    for (int i = 0; i < 100 && StillRuns(decoder); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(StillRuns(decoder)) << strsignal(sig) << ": the decoding process runs on";
    if (StillRuns(decoder)) kill(decoder, SIGKILL);
    close(out[0]);
  }
}

}  // namespace
