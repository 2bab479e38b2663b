// quodlogo: an image becomes a logo pattern, one "#" a dot of the band
// graphics.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "common/command_options.h"
#include "platform/fd_io.h"
#include "quodlogo/image_loading.h"
#include "quodlogo/logo_conversion.h"
#include "quodlogo/logo_preview.h"

namespace {

using quodlogo::ConversionOptions;

constexpr const char* kUsage =
    "Usage: quodlogo [OPTIONS] [IMAGE] > NAME.PTN\n"
    "Turns an image (PNG, JPEG, GIF, BMP, TIFF, netpbm, SVG) into a logo pattern:\n"
    "one \"#\" a printer dot, 120 dots an inch across and 72 down, at most 200\n"
    "across, in bands of seven rows.\n"
    "\n"
    "  --width DOTS      dots across, 1 to 200; the rows keep the image's shape\n"
    "  --bands N         bands of seven rows, 1 to 100; the width keeps the shape\n"
    "  --dots WxH        exactly W dots across and H rows down (pixel for pixel\n"
    "                    for an image of W x H pixels)\n"
    "  --threshold N     a pixel lighter than N (0 to 255) is no dot (default: the\n"
    "                    threshold that best parts the light and dark pixels)\n"
    "  --dither          spread the error (Floyd-Steinberg) for photographs\n"
    "  --invert          dots for the light parts\n"
    "  --dos             end the file with the end-of-file mark (Ctrl-Z)\n"
    "  --preview         show the logo in the terminal instead of writing it\n"
    "  --help            this text\n"
    "\n"
    "Reads standard input without IMAGE or for '-'. The size and the threshold\n"
    "are shown on standard error.\n";

// The flag tells whether an option takes a value. A name added here also needs a branch in
// ApplyOption, whose last branch treats whatever is left as a request for help.
constexpr common::OptionSpec kOptions[] = {
    {"--width", true},   {"--bands", true}, {"--dots", true},     {"--threshold", true}, {"--dither", false},
    {"--invert", false}, {"--dos", false},  {"--preview", false}, {"--help", false},     {"-h", false},
};

// Sizes out of their ranges are refused by the conversion, which names
// the range and the file.
constexpr long kLargestNumber = 99999;

// What the command line asks for; "-" as the file stands for standard input.
struct Options {
  ConversionOptions conversion;
  bool dos = false;
  bool preview = false;
  bool help = false;
  std::string file = "-";
};

// Messages go to standard error because standard output carries the pattern.
void Complain(const std::string& text) { std::fprintf(stderr, "quodlogo: %s\n", text.c_str()); }

// Splits at the first x of either case: 200x35 gives 200 across and 35 down. Zero passes here so
// that PlanGrid can refuse it with the allowed range.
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

// Stores one option in options. For sizes it checks only the form and leaves the real limits to
// PlanGrid; a repeated option overwrites its earlier value.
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
    // ConvertImage uses the threshold as given, so its range is enforced here.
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
  } else {
    options.help = true;
  }
  return true;
}

// Applies all options first and checks how they combine afterwards, so the order in which the
// sizes are given does not matter.
bool ParseOptions(int argc, char** argv, Options& options, std::string& error) {
  std::vector<common::GivenOption> given;
  std::vector<std::string> files;
  if (!common::ParseCommandLine(argc, argv, kOptions, given, files, error)) return false;
  for (const common::GivenOption& option : given) {
    if (!ApplyOption(option, options, error)) return false;
  }
  const quodlogo::SizeRequest& size = options.conversion.size;
  // Each has_value counts as 0 or 1, so the same option given twice still counts once. Without
  // this test PlanGrid would silently prefer dots to width and width to bands.
  if (size.width.has_value() + size.bands.has_value() + size.dots.has_value() > 1) {
    error = "--width, --bands and --dots each choose the size: give one of them";
    return false;
  }
  if (files.size() > 1) {
    error = "one image at a time";
    return false;
  }
  if (!files.empty()) options.file = files.front();
  return true;
}

bool WriteOut(const std::string& bytes) {
  return platform::WriteFully(STDOUT_FILENO, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

// Reads, decodes and converts the image, writes the preview or the pattern, and returns the exit
// status.
int Run(const Options& options) {
  const std::string shown = options.file == "-" ? "standard input" : options.file;
  std::string bytes, reason;
  quodlogo::GreyImage image;
  quodlogo::Logo logo;
  // The chain stops at the first step that fails, so reason holds that step's message and no later
  // step works on incomplete input.
  if (!platform::ReadInputFile(options.file, bytes, reason) || !quodlogo::LoadImage(bytes, image, reason) ||
      !quodlogo::ConvertImage(image, options.conversion, logo, reason)) {
    Complain(shown + ": " + reason);
    return 1;
  }
  const bool toTerminal = isatty(STDOUT_FILENO) != 0;
  // A terminal gets the preview even without --preview, while --preview into a file or pipe still
  // writes the preview bytes. The --dos mark matters only for the pattern.
  const bool ok = options.preview || toTerminal ? WriteOut(quodlogo::PreviewBytes(logo, STDOUT_FILENO))
                                                : WriteOut(quodlogo::PatternText(logo, options.dos));
  if (!ok) {
    Complain("cannot write to standard output");
    return 1;
  }
  // After the preview, which clears the terminal.
  std::fprintf(stderr, "%s\n", quodlogo::DecisionLine(logo).c_str());
  // Without --preview the user probably expected the pattern, so the hint tells how to get it; the
  // exit status is still 0.
  if (!options.preview && toTerminal) {
    Complain("preview only; to write the pattern: quodlogo IMAGE > NAME.PTN");
  }
  return 0;
}

}  // namespace

// Options are parsed in full before help is looked at, so a faulty value next to --help still ends
// in an error. Help goes to standard output with status 0, errors to standard error with status 1.
int main(int argc, char** argv) {
  Options options;
  std::string error;
  if (!ParseOptions(argc, argv, options, error)) {
    Complain(error);
    std::fprintf(stderr, "Try 'quodlogo --help'.\n");
    return 1;
  }
  if (options.help) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  return Run(options);
}
