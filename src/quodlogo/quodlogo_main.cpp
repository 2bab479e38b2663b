// quodlogo: an image becomes a logo pattern, one "#" a dot of the band
// graphics.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/command_options.h"
#include "common/program_information.h"
#include "platform/ending_signals.h"
#include "platform/fd_io.h"
#include "platform/file_identity.h"
#include "quodlogo/bounded_decoding.h"
#include "quodlogo/logo_conversion.h"
#include "quodlogo/logo_preview.h"
#include "quodlogo/pattern_file.h"

namespace {

using quodlogo::ConversionOptions;

constexpr const char* kUsage =
    "Usage: quodlogo [OPTIONS] [-o NAME.PTN] [IMAGE]\n"
    "Turns an image (PNG, JPEG, GIF, BMP, TIFF, netpbm, SVG) into a logo pattern:\n"
    "one \"#\" a printer dot, 120 dots an inch across and 72 down, at most 200\n"
    "across, in bands of seven rows.\n"
    "\n"
    "  --width DOTS      dots across, 1 to 200; the rows keep the image's shape\n"
    "  --bands N         bands of seven rows, 1 to 100; the width keeps the shape\n"
    "  --dots WxH        exactly W dots across and H rows down (pixel for pixel\n"
    "                    for an image of W x H pixels)\n"
    "  --threshold N     a pixel darker than N (0 to 255) is a dot, one of N or\n"
    "                    lighter none (default: the threshold that best parts the\n"
    "                    light and dark pixels)\n"
    "  --dither          spread the error (Floyd-Steinberg) for photographs\n"
    "  --invert          dots for the light parts\n"
    "  --dos             end the file with the end-of-file mark (Ctrl-Z)\n"
    "  -o FILE           write the pattern to FILE, replacing it only when the\n"
    "                    conversion succeeds and keeping the old one as .BAK\n"
    "  --preview         show the logo in the terminal instead of writing it\n"
    "  --max-memory MIB  the memory decoding may take (default 1024)\n"
    "  --max-time S      the processor seconds decoding may take (default 20)\n"
    "  --help            this text\n"
    "  --version         the version\n"
    "\n"
    "Reads standard input without IMAGE or for '-', writes standard output\n"
    "without -o. The size and the threshold are shown on standard error.\n";

// The flag tells whether the option takes a value. An option added here needs its own branch in
// ApplyOption as well, because the last branch there takes whatever is left for a request for
// help.
constexpr common::OptionSpec kOptions[] = {
    {"--width", true},    {"--bands", true}, {"--dots", true},     {"--threshold", true}, {"--dither", false},
    {"--invert", false},  {"--dos", false},  {"--preview", false}, {"-o", true},          {"--max-memory", true},
    {"--max-time", true}, {"--help", false}, {"-h", false},        {"--version", false},
};

// Sizes out of their ranges are refused by the conversion, which names
// the range and the file.
constexpr long kLargestNumber = 99999;
// The bounds of decoding may be raised this far: a terabyte, a day.
constexpr long kMostMemoryMiB = 1L << 20;
constexpr long kMostSeconds = 86400;

// What the command line asks for, with the values that hold when an option is not given. A file of
// "-" means standard input.
struct Options {
  ConversionOptions conversion;
  quodlogo::DecodeLimits limits;
  bool dos = false;
  bool preview = false;
  bool help = false;
  bool version = false;
  std::string file = "-";
  std::string output = "-";  // "-": standard output
};

// Complaints go to standard error, so that standard output carries nothing but the pattern or the
// preview.
void Complain(const std::string& text) { std::fprintf(stderr, "quodlogo: %s\n", text.c_str()); }

// Splits the value at its first x of either case: "200x35" has it at 3, which leaves "200" and
// "35". Both numbers must parse before size is touched, so a wrong value leaves no half-set size
// behind.
bool ParseDots(const std::string& value, quodlogo::SizeRequest& size) {
  const std::size_t x = value.find_first_of("xX");
  long w = 0, h = 0;
  if (x == std::string::npos || !common::ParseNumberIn(std::string_view(value).substr(0, x), 0, kLargestNumber, w) ||
      !common::ParseNumberIn(std::string_view(value).substr(x + 1), 0, kLargestNumber, h)) {
    return false;
  }
  size.dots = quodlogo::SizeRequest::Dots{int(w), int(h)};
  return true;
}

// Puts one option into options, or returns false with the reason. An option given twice simply
// overwrites its earlier value.
bool ApplyOption(const common::GivenOption& option, Options& options, std::string& error) {
  const std::string_view name = option.name;
  quodlogo::SizeRequest& size = options.conversion.size;
  long n = 0;
  if (name == "--width" || name == "--bands") {
    if (!common::ParseNumberIn(option.value, 0, kLargestNumber, n)) {
      error = std::string(name) + " takes a whole number";
      return false;
    }
    (name == "--width" ? size.width : size.bands) = int(n);
  } else if (name == "--dots") {
    if (!ParseDots(option.value, size)) {
      error = "--dots takes WxH, such as 200x35";
      return false;
    }
  } else if (name == "--threshold") {
    if (!common::ParseNumberIn(option.value, 0, 255, n)) {
      error = "--threshold takes a whole number from 0 to 255";
      return false;
    }
    options.conversion.threshold = int(n);
  } else if (name == "--dither") {
    options.conversion.dither = true;
  } else if (name == "--invert") {
    options.conversion.invert = true;
  } else if (name == "--dos") {
    options.dos = true;
  } else if (name == "--preview") {
    options.preview = true;
  } else if (name == "-o") {
    options.output = option.value;
  } else if (name == "--max-memory") {
    if (!common::ParseNumberIn(option.value, 1, kMostMemoryMiB, n)) {
      error = "--max-memory takes a whole number of MiB from 1 to " + std::to_string(kMostMemoryMiB);
      return false;
    }
    // MiB to bytes: 1024 becomes 1073741824. The number is widened to 64 bits before the shift, as
    // the largest one allowed gives 2^40.
    options.limits.memoryBytes = static_cast<std::uint64_t>(n) << 20;
  } else if (name == "--max-time") {
    if (!common::ParseNumberIn(option.value, 1, kMostSeconds, n)) {
      error = "--max-time takes a whole number of seconds from 1 to " + std::to_string(kMostSeconds);
      return false;
    }
    options.limits.seconds = int(n);
  } else if (name == "--version") {
    options.version = true;
  } else {
    // --help and -h arrive here, having no branch of their own.
    options.help = true;
  }
  return true;
}

// Applies the options first and checks how they go together afterwards, so that their order on the
// command line does not matter to these checks.
bool ParseOptions(int argc, char** argv, Options& options, std::string& error) {
  std::vector<common::GivenOption> given;
  std::vector<std::string> files;
  if (!common::ParseCommandLine(argc, argv, kOptions, given, files, error)) return false;
  for (const common::GivenOption& option : given) {
    if (!ApplyOption(option, options, error)) return false;
  }
  const quodlogo::SizeRequest& size = options.conversion.size;
  // Each has_value() counts as 0 or 1, so --width together with --dots gives 2 and is refused. The
  // same option given twice still counts once.
  if (size.width.has_value() + size.bands.has_value() + size.dots.has_value() > 1) {
    error = "--width, --bands and --dots each choose the size: give one of them";
    return false;
  }
  if (files.size() > 1) {
    error = "one image at a time";
    return false;
  }
  // "-o -" passes here, since it names standard output just as the default does.
  if (options.preview && options.output != "-") {
    error = "--preview shows the logo instead of writing it: give --preview or -o";
    return false;
  }
  if (!files.empty()) options.file = files.front();
  return true;
}

// Callers read errno as soon as this returns false, so nothing that could change it may come in
// between.
bool WriteOut(const std::string& bytes) {
  return platform::WriteFully(STDOUT_FILENO, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

// The image file, open for the decoder: a regular file no larger than the
// decoding may take, or a pipe, read as far as that; a device (such as
// /dev/zero) or a directory is refused unopened.
bool OpenImage(const Options& options, quodlogo::ImageInput& input, std::string& reason) {
  const bool standardInput = options.file == "-";
  struct stat st {};
  // The type is looked up before opening, because opening a device can already act on it or wait
  // for it.
  if (!standardInput && stat(options.file.c_str(), &st) != 0) {
    reason = std::strerror(errno);
    return false;
  }
  if (!standardInput && (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))) {
    reason = "a device, not an image file";
    return false;
  }
  // O_NOCTTY keeps a terminal opened here from becoming the controlling one, and O_CLOEXEC closes
  // the descriptor in any program this process executes.
  input.fd = standardInput ? STDIN_FILENO : open(options.file.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
  // fstat fills st afresh, so the tests below speak of the file that is open and not of what the
  // path named a moment ago.
  if (input.fd < 0 || fstat(input.fd, &st) != 0) {
    reason = std::strerror(errno);
    return false;
  }
  if (S_ISDIR(st.st_mode)) {
    reason = std::strerror(EISDIR);
    return false;
  }
  // Standard input went past the test by path, and a path can name something else by the time it
  // is opened, so the descriptor is tested too.
  if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) {
    reason = isatty(input.fd) != 0 ? "a terminal, not an image file" : "a device, not an image file";
    return false;
  }
  // Only a regular file has a size to check beforehand; for a pipe input.size keeps its initial
  // value.
  if (S_ISREG(st.st_mode)) {
    input.size = st.st_size;
    if (st.st_size == 0) {
      reason = "the file is empty";
      return false;
    }
    if (static_cast<std::uint64_t>(st.st_size) > options.limits.memoryBytes) {
      reason = "the file is larger than " + quodlogo::MemoryText(options.limits.memoryBytes) +
               ", the most an image may take to decode";
      return false;
    }
  }
  return true;
}

bool Decode(const Options& options, quodlogo::GreyImage& image, std::string& reason) {
  quodlogo::ImageInput input;
  if (!OpenImage(options, input, reason)) return false;
  quodlogo::DecodeRequest request;
  request.limits = options.limits;
  // The callback holds its own copy of the size request and so does not depend on how long options
  // lives. It lets the decoder ask, for an image's dimensions, how many pixels the conversion will
  // need.
  const quodlogo::SizeRequest size = options.conversion.size;
  request.needed = [size](int width, int height, int& neededWidth, int& neededHeight) {
    quodlogo::NeededPixels(size, width, height, neededWidth, neededHeight);
  };
  const bool decoded = quodlogo::DecodeBounded(input, request, image, reason);
  // Standard input was not opened here, so it is left open.
  if (input.fd != STDIN_FILENO) close(input.fd);
  return decoded;
}

// The pattern to its file or standard output; false with the error said.
bool WritePattern(const Options& options, const std::string& text) {
  std::string reason;
  if (options.output == "-") {
    if (WriteOut(text)) return true;
    // errno is read before anything else is called that might change it.
    reason = std::string("standard output: ") + std::strerror(errno);
  } else if (quodlogo::ReplacePatternFile(options.output, text, reason)) {
    return true;
  } else {
    reason = options.output + ": " + reason;
  }
  Complain(reason);
  return false;
}

// The image being read, under its name or as the file standard input comes
// from; a pipe has no identity.
platform::FileIdentity ImageIdentity(const Options& options) {
  return options.file == "-" ? platform::IdentityOfDescriptor(STDIN_FILENO) : platform::IdentityOfPath(options.file);
}

// Why -o would destroy the image, under any of its names: the pattern would
// replace it, or the old pattern kept as its .BAK would. Empty when it is
// safe; an output not there yet keeps no backup.
std::string OutputRefusal(const Options& options) {
  if (options.output == "-") return {};
  const platform::FileIdentity image = ImageIdentity(options);
  const platform::FileIdentity output = platform::IdentityOfPath(options.output);
  // Identities are compared instead of names, so "logo.png" and "./logo.png" count as one file.
  if (platform::SameFile(image, output))
    return options.output + ": is the image itself; write the pattern to another file";
  const std::string backup = quodlogo::BackupName(options.output);
  // For example, "-o logo.PTN logo.BAK": the backup of logo.PTN would be named logo.BAK and take
  // the image's place. With no old pattern there is nothing to keep, hence the test of
  // output.known.
  if (output.known && platform::SameFile(image, platform::IdentityOfPath(backup))) {
    return options.output + ": its old pattern would be kept as " + backup +
           ", which is the image; write the pattern to another file";
  }
  return {};
}

// Checks the output, decodes, converts, then shows or writes the logo, and returns the exit
// status. The output is checked first, so that a refused one costs no decoding and leaves every
// file as it was.
int Run(const Options& options) {
  if (const std::string refusal = OutputRefusal(options); !refusal.empty()) {
    Complain(refusal);
    return 1;
  }
  const std::string shown = options.file == "-" ? "standard input" : options.file;
  std::string reason;
  quodlogo::Logo logo;
  {
    // The image lives only in this block: its pixels are freed before the output is made, which
    // needs just the logo's dots.
    quodlogo::GreyImage image;
    // ConvertImage runs only on an image that was decoded, and whichever of the two fails has set
    // the reason.
    if (!Decode(options, image, reason) || !quodlogo::ConvertImage(image, options.conversion, logo, reason)) {
      Complain(shown + ": " + reason);
      return 1;
    }
  }
  // Without -o a terminal gets the picture, while "quodlogo logo.png > logo.ptn" writes the
  // pattern, as standard output is then no terminal.
  const bool preview = options.preview || (options.output == "-" && isatty(STDOUT_FILENO) != 0);
  if (preview) {
    if (!WriteOut(quodlogo::PreviewBytes(logo, STDOUT_FILENO))) {
      Complain(std::string("standard output: ") + std::strerror(errno));
      return 1;
    }
  } else if (!WritePattern(options, quodlogo::PatternText(logo, options.dos))) {
    return 1;
  }
  // After the preview, which clears the terminal.
  std::fprintf(stderr, "%s\n", quodlogo::DecisionLine(logo).c_str());
  // Said only when the preview was not asked for, since the user may have expected a pattern. The
  // status stays 0.
  if (preview && !options.preview) Complain("preview only; to write the pattern: quodlogo -o NAME.PTN IMAGE");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  platform::IgnoreFileSizeSignal();
  Options options;
  std::string error;
  if (!ParseOptions(argc, argv, options, error)) {
    Complain(error);
    std::fprintf(stderr, "Try 'quodlogo --help'.\n");
    return 1;
  }
  // This comes after the parsing, so a faulty command line is refused even with --help in it.
  // Given both options, options.help is true and decides what WriteInformation is asked for.
  if (options.help || options.version) {
    return common::WriteInformation("quodlogo", kUsage, options.help) ? 0 : 1;
  }
  return Run(options);
}
