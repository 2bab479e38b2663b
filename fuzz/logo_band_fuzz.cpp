// The logo band builder against a direct conversion of the character art:
// seven lines to a band, 200 columns, the top line on bit 6, every
// character but a blank one dot, and a last band padded with blank lines.
//
// Input: the logo's lines in code page 437, separated by line feeds; the
// source gives them decoded, as the pattern file does.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "common/logo_pattern.h"
#include "common/program_state.h"
#include "fuzz/fuzz_check.h"
#include "platform/text_codec.h"

namespace {

class LinesSource : public common::LogoLineSource {
 public:
  explicit LinesSource(const std::vector<std::string>& lines) : lines_(lines) {}
  bool AtEnd() override { return next_ >= lines_.size(); }
  std::string NextLine() override { return platform::Cp437ToText(lines_.at(next_++)); }

 private:
  const std::vector<std::string>& lines_;
  std::size_t next_ = 0;
};

std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    lines.emplace_back(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
  return lines;
}

std::string DirectBands(const std::vector<std::string>& lines) {
  std::string out;
  for (std::size_t top = 0; top < lines.size(); top += 7) {
    out += std::string("\x1b\x4c\xc8\x00", 4);
    for (std::size_t column = 0; column < 200; ++column) {
      int dots = 0;
      for (std::size_t row = 0; row < 7 && top + row < lines.size(); ++row) {
        const std::string& line = lines[top + row];
        if (column < line.size() && line[column] != ' ') dots |= 64 >> row;
      }
      out += static_cast<char>(dots);
    }
    out += "\r\n";
  }
  return out;
}

std::string ReadWhole(const std::string& path) {
  std::string bytes;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return bytes;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) bytes.append(buffer, n);
  std::fclose(f);
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string> lines = SplitLines(std::string_view(reinterpret_cast<const char*>(data), size));
  const std::string printerFile = fuzz::ScratchDirectory() + "/LPT1.PRN";
  std::remove(printerFile.c_str());
  {
    platform::DriveMap drives;
    drives.roots['C' - 'A'] = "/";
    auto pc = platform::MakeTestPC("", platform::DosFiles(drives, fuzz::ScratchDirectory()), printerFile);
    common::ProgramState state(*pc);
    LinesSource source(lines);
    common::PrintLogoBands(state, source, nullptr);
    state.printer.EndJob();
  }
  FUZZ_CHECK(ReadWhole(printerFile) == DirectBands(lines));
  return 0;
}
