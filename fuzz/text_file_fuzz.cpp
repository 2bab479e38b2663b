// The DOS text file reader against a plain model of its line rules: a
// carriage return or a line feed ends a line, a line feed right after a
// carriage return belongs to it, Ctrl-Z or the physical end ends the file,
// and a line keeps at most the limit's characters. The text before Ctrl-Z
// decides the encoding: valid UTF-8 with a multi-byte sequence comes as it is
// (a leading byte-order mark dropped, the limit counting characters), else
// every byte is a code page 437 character. Read with the printer's
// commands, a file is code page 437 as the model has it or valid UTF-8.
//
// Input: the line limit, a layout byte, the number of lines to read before a
// rewind, then the file's bytes. With the layout's top bit the file starts
// with a run of 'x' that ends just short of the reader's 64 KiB buffer, so
// that the rest of the input straddles a refill.
#include <cstdio>
#include <string>

#include "fuzz/fuzz_check.h"
#include "platform/text_codec.h"
#include "platform/text_file.h"
#include "printermodel/command_grammar.h"

namespace {

constexpr std::size_t kReaderBuffer = 64 * 1024;
constexpr char kCtrlZ = 26;

struct LineModel {
  std::string_view data;
  std::size_t pos = 0;
  platform::TextEncoding encoding = platform::TextEncoding::Cp437;
  std::size_t start = 0;

  explicit LineModel(std::string_view bytes) : data(bytes) {
    encoding = platform::DetectEncoding(bytes.substr(0, bytes.find(kCtrlZ)));
    if (encoding == platform::TextEncoding::Utf8 && bytes.starts_with(platform::kByteOrderMark)) start = 3;
    pos = start;
  }
  // The first `limit` characters of a line of raw bytes, decoded.
  std::string Decoded(const std::string& raw, std::size_t limit) const {
    if (encoding == platform::TextEncoding::Cp437) return platform::Cp437ToText(raw.substr(0, limit));
    std::string line;
    std::size_t characters = 0;
    for (const char c : raw) {
      if ((static_cast<unsigned char>(c) & 0xC0) != 0x80 && ++characters > limit) break;
      line += c;
    }
    return line;
  }

  bool Eof() const { return pos >= data.size() || data[pos] == kCtrlZ; }
  std::string ReadLine(std::size_t limit) {
    std::string line;
    while (pos < data.size()) {
      const char c = data[pos];
      if (c == kCtrlZ) break;
      ++pos;
      if (c == '\r' || c == '\n') {
        if (c == '\r' && pos < data.size() && data[pos] == '\n') ++pos;
        break;
      }
      line += c;
    }
    return Decoded(line, limit);
  }
};

void WriteWhole(const std::string& path, const std::string& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  FUZZ_CHECK(f != nullptr);
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  FUZZ_CHECK(std::fclose(f) == 0 && written);
}

// Reads lines from both until the model's end (at most `lines` of them) and
// compares every line and every end test; then both must stay at their end.
void CompareLines(platform::DosTextFile& file, LineModel& model, std::size_t limit, std::size_t lines) {
  for (std::size_t i = 0; i < lines; ++i) {
    FUZZ_CHECK(file.Eof() == model.Eof());
    if (model.Eof()) return;
    FUZZ_CHECK(file.ReadLine(limit) == model.ReadLine(limit));
  }
}

// Read with the printer's commands, a file is code page 437 byte for byte
// as before, or UTF-8 whose lines, commands and all, are valid UTF-8; its
// lines end where the model's do.
void CheckCommandReading(const std::string& path, const std::string& bytes, std::size_t limit) {
  platform::DosTextFile file(printer::FileCommandReading());
  FUZZ_CHECK(file.OpenHost(path));
  LineModel model{bytes};
  if (file.Encoding() == platform::TextEncoding::Cp437) {
    model.encoding = platform::TextEncoding::Cp437;
    model.start = model.pos = 0;
    CompareLines(file, model, limit, bytes.size() + 1);
    FUZZ_CHECK(model.Eof() && file.Eof());
    return;
  }
  while (!model.Eof()) {
    FUZZ_CHECK(!file.Eof());
    model.ReadLine(limit);
    platform::Utf8Check check;
    check.Feed(file.ReadLine(limit));
    FUZZ_CHECK(check.Complete());
  }
  FUZZ_CHECK(file.Eof());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::InputReader input(data, size);
  const std::size_t limit = input.Byte();
  const std::uint8_t layout = input.Byte();
  const std::size_t rewindAfter = input.Byte() % 8;
  std::string bytes;
  if (layout & 0x80) bytes.assign(kReaderBuffer - (layout & 0x7F), 'x');
  bytes += input.Rest();

  const std::string path = fuzz::ScratchDirectory() + "/text";
  WriteWhole(path, bytes);
  platform::DosTextFile file;
  FUZZ_CHECK(file.OpenHost(path));
  const std::size_t allLines = bytes.size() + 1;

  LineModel model{bytes};
  if (rewindAfter > 0) {
    CompareLines(file, model, limit, rewindAfter);
    file.Rewind();
    model.pos = model.start;
  }
  CompareLines(file, model, limit, allLines);
  FUZZ_CHECK(model.Eof() && file.Eof());
  FUZZ_CHECK(file.ReadLine(limit).empty());
  FUZZ_CHECK(file.Eof());
  CheckCommandReading(path, bytes, limit);
  return 0;
}
