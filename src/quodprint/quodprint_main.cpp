// quodprint: a virtual 9-pin printer. Reads printer byte streams and writes
// the pages they print as a PDF or as text, PNG images, or both.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/command_options.h"
#include "common/program_information.h"
#include "platform/ending_signals.h"
#include "platform/fd_io.h"
#include "printer/byte_source.h"
#include "printer/output_file.h"
#include "printer/page_raster.h"
#include "printer/pdf_output.h"
#include "printer/png_output.h"
#include "printer/printer.h"
#include "printer/state_file.h"
#include "printer/text_page.h"
#include "printer/warnings.h"

namespace {

constexpr int kLowestDpi = 60;
constexpr int kHighestDpi = 1440;

constexpr const char* kUsage =
    "Usage: quodprint [-o NAME.pdf] [--png PATTERN] [--dpi N] [--table pc437|italic]\n"
    "                 [--state FILE] [--lock-wait S] [--sheet SIZE] [--max-pages N]\n"
    "                 [--max-blank N] [--max-idle BYTES] [--text] [FILE...]\n"
    "Prints the byte stream meant for an Epson FX-class 9-pin printer on virtual\n"
    "paper and writes the pages, dot for dot.\n"
    "\n"
    "  -o NAME.pdf     one PDF, a page per form. An existing file is kept: the\n"
    "                  first free of NAME-1.pdf, NAME-2.pdf ... is written instead.\n"
    "                  '-' is standard output.\n"
    "  --text          the pages as text in place of the PDF: a row every 1/6 inch,\n"
    "                  a column every 1/10 inch, bit images as block symbols, a\n"
    "                  form feed between pages; into the file -o names, numbered\n"
    "                  as the PDF would be, or to standard output\n"
    "  --png PATTERN   one PNG per page; %d in PATTERN is the page number\n"
    "                  (page-%d.png gives page-1.png, page-2.png ...)\n"
    "  --dpi N         raster resolution, 60 to 1440 (default 360; 720 for close looks)\n"
    "  --table pc437   the character table in force at switch-on for the codes 128\n"
    "                  to 255: pc437, the graphics table of code page 437 (default),\n"
    "                  or italic, the italic table\n"
    "  --state FILE    the printer's memory from one run to the next: read at the\n"
    "                  start (none yet: a printer just switched on), written at the end\n"
    "  --lock-wait S   wait at most S seconds for another run that holds the state\n"
    "                  file, then fail (default 60)\n"
    "  --sheet SIZE    lay the forms one below the other on PDF sheets of SIZE\n"
    "                  (a4, letter, legal, or WxHin, WxHmm), none split across sheets\n"
    "  --max-pages N   stop, write nothing and fail past N pages (default 20000)\n"
    "  --max-blank N   the same past N pages in a row with nothing printed on them\n"
    "                  (default 1000)\n"
    "  --max-idle BYTES  the same past BYTES bytes in a row that neither print nor\n"
    "                  move the head or the paper (default 67108864, 64 MiB)\n"
    "  --help          this text\n"
    "  --version       the version\n"
    "\n"
    "Reads standard input without FILE or for '-'. Several FILEs print one after\n"
    "the other, each on fresh paper from a printer just switched on. Without -o\n"
    "and --png the PDF goes to standard output; with --text the text does, without -o.\n";

struct Options {
  std::string pdf;    // empty: none
  std::string png;    // empty: none
  bool text = false;  // the document is text, not a PDF
  int dpi = 360;
  printer::UpperHalfTable table = printer::UpperHalfTable::kGraphics;
  std::string state;  // empty: none
  std::chrono::seconds lockWait{60};
  std::uint64_t idleBytes = std::uint64_t{64} << 20;
  printer::Sheet sheet;
  printer::PageLimits limits;
  std::vector<std::string> files;
  bool help = false;
  bool version = false;
};

bool ParseDpi(const std::string& text, int& dpi, std::string& error) {
  long value = 0;
  if (!common::ParseNumberIn(text, kLowestDpi, kHighestDpi, value)) {
    error = "--dpi takes a whole number from " + std::to_string(kLowestDpi) + " to " + std::to_string(kHighestDpi);
    return false;
  }
  dpi = static_cast<int>(value);
  return true;
}

bool ParseTable(const std::string& text, printer::UpperHalfTable& table, std::string& error) {
  if (text == "pc437") {
    table = printer::UpperHalfTable::kGraphics;
  } else if (text == "italic") {
    table = printer::UpperHalfTable::kItalic;
  } else {
    error = "--table takes pc437 or italic";
    return false;
  }
  return true;
}

constexpr long kMostLimit = 1000000000;
constexpr long kMostIdle = 1000000000000;
constexpr long kMostLockWait = 1000000;

bool ParseLimit(const std::string& name, const std::string& text, int& limit, std::string& error) {
  long value = 0;
  if (!common::ParseNumberIn(text, 1, kMostLimit, value)) {
    error = name + " takes a whole number from 1 to " + std::to_string(kMostLimit);
    return false;
  }
  limit = static_cast<int>(value);
  return true;
}

bool ParseIdle(const std::string& text, std::uint64_t& bytes, std::string& error) {
  long value = 0;
  if (!common::ParseNumberIn(text, 1, kMostIdle, value)) {
    error = "--max-idle takes a whole number of bytes from 1 to " + std::to_string(kMostIdle);
    return false;
  }
  bytes = static_cast<std::uint64_t>(value);
  return true;
}

bool ParseLockWait(const std::string& text, std::chrono::seconds& wait, std::string& error) {
  long value = 0;
  if (!common::ParseNumberIn(text, 0, kMostLockWait, value)) {
    error = "--lock-wait takes a whole number of seconds from 0 to " + std::to_string(kMostLockWait);
    return false;
  }
  wait = std::chrono::seconds(value);
  return true;
}

struct SheetName {
  std::string_view name;
  printer::Sheet size;
};
constexpr double kMillimetresPerInch = 25.4;
constexpr SheetName kSheets[] = {
    {"a4", {210 / kMillimetresPerInch, 297 / kMillimetresPerInch}},
    {"letter", {8.5, 11}},
    {"legal", {8.5, 14}},
};
constexpr double kSmallestSheet = 1;
constexpr double kLargestSheet = 44;

// A named size, or WIDTHxHEIGHT with "in" or "mm" after it.
std::optional<printer::Sheet> SheetSize(const std::string& text) {
  for (const SheetName& named : kSheets) {
    if (text == named.name) return named.size;
  }
  const std::string_view unit = text.size() > 2 ? std::string_view(text).substr(text.size() - 2) : "";
  if (unit != "in" && unit != "mm") return std::nullopt;
  const std::string size = text.substr(0, text.size() - 2);
  char* end = nullptr;
  const double width = std::strtod(size.c_str(), &end);
  if (end == size.c_str() || *end != 'x') return std::nullopt;
  const char* heightText = end + 1;
  const double height = std::strtod(heightText, &end);
  if (end == heightText || *end != '\0') return std::nullopt;
  const double perInch = unit == "mm" ? kMillimetresPerInch : 1;
  return printer::Sheet{width / perInch, height / perInch};
}

bool ParseSheet(const std::string& text, printer::Sheet& sheet, std::string& error) {
  const auto size = SheetSize(text);
  const auto fits = [](double inches) { return inches >= kSmallestSheet && inches <= kLargestSheet; };
  if (!size || !fits(size->width) || !fits(size->height)) {
    error = "--sheet takes a4, letter, legal or a size such as 8.5x11in or 210x297mm, from 1 to 44 inches";
    return false;
  }
  sheet = *size;
  return true;
}

constexpr common::OptionSpec kOptions[] = {
    {"-o", true},          {"--output", true},    {"--png", true},      {"--dpi", true},       {"--state", true},
    {"--sheet", true},     {"--table", true},     {"--help", false},    {"-h", false},         {"--version", false},
    {"--max-pages", true}, {"--max-blank", true}, {"--max-idle", true}, {"--lock-wait", true}, {"--text", false},
};

bool ApplyOption(const common::GivenOption& option, Options& options, std::string& error) {
  const std::string_view name = option.name;
  const std::string& value = option.value;
  if (name == "-o" || name == "--output") {
    options.pdf = value;
  } else if (name == "--png") {
    options.png = value;
  } else if (name == "--dpi") {
    return ParseDpi(value, options.dpi, error);
  } else if (name == "--state") {
    options.state = value;
  } else if (name == "--sheet") {
    return ParseSheet(value, options.sheet, error);
  } else if (name == "--table") {
    return ParseTable(value, options.table, error);
  } else if (name == "--max-pages") {
    return ParseLimit("--max-pages", value, options.limits.pages, error);
  } else if (name == "--max-blank") {
    return ParseLimit("--max-blank", value, options.limits.blankInARow, error);
  } else if (name == "--max-idle") {
    return ParseIdle(value, options.idleBytes, error);
  } else if (name == "--lock-wait") {
    return ParseLockWait(value, options.lockWait, error);
  } else if (name == "--text") {
    options.text = true;
  } else if (name == "--version") {
    options.version = true;
  } else {
    options.help = true;
  }
  return true;
}

bool ParseOptions(int argc, char** argv, Options& options, std::string& error) {
  std::vector<common::GivenOption> given;
  if (!common::ParseCommandLine(argc, argv, kOptions, given, options.files, error)) return false;
  for (const common::GivenOption& option : given) {
    if (!ApplyOption(option, options, error)) return false;
  }
  if (options.files.empty()) options.files.emplace_back("-");
  return true;
}

// An input file or standard input, read as it arrives.
class FdSource : public printer::ByteSource {
 public:
  explicit FdSource(int fd) : fd_(fd) {}
  int Error() const { return error_; }

 protected:
  std::size_t Read(std::uint8_t* buffer, std::size_t capacity) override {
    for (;;) {
      const ssize_t got = read(fd_, buffer, capacity);
      if (got >= 0) return static_cast<std::size_t>(got);
      if (errno == EINTR) continue;
      error_ = errno;
      return 0;
    }
  }

 private:
  int fd_;
  int error_ = 0;
};

struct Input {
  std::string name;  // as the messages show it
  int fd;
};

void Complain(const std::string& text) { std::fprintf(stderr, "quodprint: %s\n", text.c_str()); }

bool OpenInputs(const std::vector<std::string>& files, std::vector<Input>& inputs) {
  for (const std::string& file : files) {
    if (file == "-") {
      inputs.push_back({"standard input", STDIN_FILENO});
      continue;
    }
    const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      Complain(file + ": " + std::strerror(errno));
      return false;
    }
    inputs.push_back({file, fd});
  }
  return true;
}

// Where a limit stopped the run, and which.
struct Stopped {
  std::string limit;  // what the stream goes on past; empty: not stopped
  std::string input;
  std::uint64_t offset = 0;  // of the last byte read
};

std::string LimitText(printer::PageLimit limit, const Options& options) {
  if (limit == printer::PageLimit::kPages) {
    return std::to_string(options.limits.pages) + " pages (--max-pages)";
  }
  return std::to_string(options.limits.blankInARow) + " pages in a row with nothing printed on them (--max-blank)";
}

// Prints one input on fresh paper; false when it could not be read to its end.
// With a memory the printer starts as the last input or run left it, and
// leaves its state there for the next. A limit stops the input at once.
bool PrintInput(const Input& input, const Options& options, std::optional<printer::PrinterState>* memory,
                printer::PageRaster& raster, Stopped& stopped) {
  FdSource source(input.fd);
  printer::Warnings warnings([&input](std::uint64_t offset, const std::string& text) {
    Complain(input.name + ": offset " + std::to_string(offset) + ": " + text);
  });
  const auto stop = [&](const std::string& limit) {
    stopped = {limit, input.name, source.Offset() > 0 ? source.Offset() - 1 : 0};
    source.Stop();
  };
  raster.OnLimitPassed([&](printer::PageLimit limit) { stop(LimitText(limit, options)); });
  raster.NewPaper();
  printer::Printer printer(raster, warnings, options.table);
  printer.SetIdleLimit(options.idleBytes, [&] {
    stop(std::to_string(options.idleBytes) +
         " bytes in a row that neither print nor move the head or the paper "
         "(--max-idle)");
  });
  if (memory != nullptr && memory->has_value()) printer.Restore(**memory);
  printer.Print(source);
  printer.Finish();
  raster.OnLimitPassed(nullptr);
  if (memory != nullptr) *memory = printer.Saved();
  if (input.fd != STDIN_FILENO) close(input.fd);
  if (source.Error() != 0) {
    Complain(input.name + ": " + std::strerror(source.Error()));
    return false;
  }
  return true;
}

// The exit status of a state file that is some other file: it is refused.
constexpr int kNotAStateFile = 2;

// Opens and locks the state file and reads the state an earlier run left;
// 0, or the exit status. A state file whose settings cannot be read is
// reported and the printer starts as switched on; the end of the run writes
// a good one. Any other file is refused and left as it is.
int OpenState(const std::string& path, std::chrono::seconds wait, printer::StateFile& file,
              std::optional<printer::PrinterState>& memory) {
  std::string error;
  printer::PrinterState state;
  printer::StateFound found = printer::StateFound::kNone;
  if (!file.Open(path, error, wait) || !file.Read(state, found, error)) {
    Complain(error);
    return 1;
  }
  switch (found) {
    case printer::StateFound::kNone:
      break;
    case printer::StateFound::kState:
      memory = state;
      break;
    case printer::StateFound::kDamaged:
      Complain(error + "; the printer starts as just switched on");
      break;
    case printer::StateFound::kNotState:
      Complain(error + "; --state takes only a state file, and this one is left as it is");
      return kNotAStateFile;
  }
  return 0;
}

// Completes the document (the PDF, or the text); 0, or 1 when it could not
// be written or the run was stopped. A document cut short is none: its file
// is removed (left behind, it would also push the next run to the next
// number), and standard output is sent nothing, so a spooler behind it gets
// no half document.
int FinishDocument(bool finished, const std::string& error, bool stopped, bool toStdout, const std::string& pdfFile,
                   int held) {
  if (!finished) {
    // A file that could not be created is named by the error itself.
    if (toStdout) {
      Complain("standard output: " + error);
    } else if (pdfFile.empty()) {
      Complain(error);
    } else {
      Complain(pdfFile + ": " + error + "; the unfinished file is removed");
    }
  }
  if (!finished || stopped) {
    if (!pdfFile.empty()) unlink(pdfFile.c_str());
    if (held >= 0) close(held);
    return 1;
  }
  if (held < 0) return 0;
  const bool copied = printer::CopyHeldFile(held, STDOUT_FILENO);
  const int copyError = errno;
  close(held);
  if (copied) return 0;
  Complain("standard output: " + std::string(std::strerror(copyError)));
  return 1;
}

// The pages as text, each written as it is finished, a form feed between
// two of them.
class TextDocument {
 public:
  explicit TextDocument(printer::PdfOutput::Opener open)
      : open_(std::move(open)), output_([this](const printer::TextPage& page) { return Write(page); }) {}
  printer::PageOutput* Output() { return &output_; }
  bool Finish() {
    if (fd_ >= 0 && close(fd_) != 0 && error_.empty()) error_ = std::strerror(errno);
    fd_ = -1;
    return error_.empty();
  }
  const std::string& Error() const { return error_; }

 private:
  bool Write(const printer::TextPage& page) {
    if (!error_.empty()) return false;
    if (fd_ < 0 && (fd_ = open_(error_)) < 0) return false;
    const std::string text = (pages_++ > 0 ? "\f" : "") + printer::TextLines(page);
    if (platform::WriteFully(fd_, reinterpret_cast<const std::uint8_t*>(text.data()), text.size())) return true;
    error_ = std::strerror(errno);
    return false;
  }

  printer::PdfOutput::Opener open_;
  printer::TextOutput output_;
  int fd_ = -1;
  int pages_ = 0;
  std::string error_;
};

int Run(const Options& options) {
  const bool toStdout = options.pdf == "-" || (options.pdf.empty() && (options.png.empty() || options.text));
  if (toStdout && !options.text && isatty(STDOUT_FILENO)) {
    Complain("will not write a PDF to a terminal; give -o NAME.pdf or --png PATTERN, or redirect standard output");
    return 1;
  }
  // Checked before any file is opened, which could take its number.
  if (toStdout && fcntl(STDOUT_FILENO, F_GETFD) < 0) {
    Complain("standard output: " + std::string(std::strerror(errno)));
    return 1;
  }
  std::vector<Input> inputs;
  if (!OpenInputs(options.files, inputs)) return 1;
  printer::StateFile stateFile;
  std::optional<printer::PrinterState> memory;
  if (!options.state.empty()) {
    const int status = OpenState(options.state, options.lockWait, stateFile, memory);
    if (status != 0) return status;
  }
  std::unique_ptr<printer::PdfOutput> pdf;
  std::unique_ptr<TextDocument> text;
  std::unique_ptr<printer::PngOutput> png;
  std::vector<printer::PageOutput*> outputs;
  std::string pdfFile;  // the file this run created for the PDF or the text
  int held = -1;        // the document for standard output until the run ends well
  const auto openDocument = [&options, &pdfFile, &held, toStdout](std::string& error) {
    if (toStdout) {
      held = printer::CreateHeldFile(error);
      return held < 0 ? -1 : dup(held);
    }
    std::string used;
    const int fd = printer::CreateNumberedFile(options.pdf, used, error);
    if (fd >= 0) pdfFile = used;
    return fd;
  };
  if (options.text) {
    text = std::make_unique<TextDocument>(openDocument);
    outputs.push_back(text->Output());
  } else if (toStdout || !options.pdf.empty()) {
    pdf = std::make_unique<printer::PdfOutput>(openDocument, options.sheet);
    outputs.push_back(pdf.get());
  }
  if (!options.png.empty()) {
    png = std::make_unique<printer::PngOutput>(options.png);
    outputs.push_back(png.get());
  }
  // Text needs no pixels of its own: the raster then only counts the pages.
  printer::PageRaster raster(options.text && options.png.empty() ? kLowestDpi : options.dpi, outputs);
  raster.SetLimits(options.limits);
  Stopped stopped;
  int status = 0;
  for (const Input& input : inputs) {
    if (!stopped.limit.empty()) break;
    if (!PrintInput(input, options, options.state.empty() ? nullptr : &memory, raster, stopped)) status = 1;
  }
  const bool limited = !stopped.limit.empty();
  if (limited) {
    Complain(stopped.input + ": offset " + std::to_string(stopped.offset) + ": the stream goes on past " +
             stopped.limit + "; stopped, and nothing is written");
    status = 1;
  }
  std::string error;
  // A stopped run printed nothing, so the printer's memory stays as it was.
  if (memory && !limited && !stateFile.Write(*memory, error)) {
    Complain(error);
    status = 1;
  }
  if (pdf) status = std::max(status, FinishDocument(pdf->Finish(), pdf->Error(), limited, toStdout, pdfFile, held));
  if (text) status = std::max(status, FinishDocument(text->Finish(), text->Error(), limited, toStdout, pdfFile, held));
  // The pages take the place of files of their names only when the run
  // ended well, so a failed run leaves them as they were.
  if (png && !png->Error().empty()) {
    Complain(png->Error());
    status = 1;
  } else if (png && status == 0 && !png->Commit()) {
    Complain(png->Error());
    status = 1;
  }
  if (raster.PagesWritten() == 0 && !limited) Complain("the stream printed nothing; no page written");
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  platform::IgnoreFileSizeSignal();
  Options options;
  std::string error;
  if (!ParseOptions(argc, argv, options, error)) {
    Complain(error);
    std::fprintf(stderr, "Try 'quodprint --help'.\n");
    return 1;
  }
  if (options.help || options.version) {
    return common::WriteInformation("quodprint", kUsage, options.help) ? 0 : 1;
  }
  return Run(options);
}
