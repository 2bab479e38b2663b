// The printer's memory between runs: whatever a stream leaves the printer
// holding, the state file keeps it and reads it back as it was, and a run
// from that state goes on where the first left off. The input is a switch-on
// table, a cut, and the stream, which runs in two parts with the state saved
// and read back between them.
#include <string>

#include "fuzz/fuzz_check.h"
#include "printer/byte_source.h"
#include "printer/printer.h"
#include "printer/state_file.h"

namespace {

// Paper that takes every dot and keeps none: only the printer's memory is
// looked at.
class NoPaper : public printer::PageSink {
 public:
  void BeginPage(std::int64_t) override {}
  void Dot(std::int64_t, std::int64_t) override {}
  void EndPage(std::int64_t) override {}
};

// Runs a stream, from a saved state when there is one, and returns what the
// printer keeps after it.
printer::PrinterState Run(std::string_view stream, printer::UpperHalfTable table, const printer::PrinterState* from) {
  NoPaper paper;
  printer::Warnings warnings(nullptr);
  printer::Printer printer(paper, warnings, table);
  if (from != nullptr) printer.Restore(*from);
  printer::MemorySource source(stream);
  printer.Print(source);
  printer.Finish();
  return printer.Saved();
}

// The state as the next run reads it from the file; it must be the same.
printer::PrinterState KeptAndReadBack(const printer::PrinterState& saved) {
  const std::string text = printer::FormatState(saved);
  printer::PrinterState read;
  std::string error;
  FUZZ_CHECK(printer::ParseState(text, read, error));
  FUZZ_CHECK(error.empty());
  FUZZ_CHECK(read == saved);
  FUZZ_CHECK(printer::FormatState(read) == text);
  return read;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::InputReader input(data, size);
  const auto table = (input.Byte() & 1) != 0 ? printer::UpperHalfTable::kItalic : printer::UpperHalfTable::kGraphics;
  const std::size_t cut = input.Byte();
  const std::string_view stream = input.Rest();
  const std::size_t first = cut * stream.size() / 256;

  const printer::PrinterState once = KeptAndReadBack(Run(stream.substr(0, first), table, nullptr));
  // A run that prints nothing leaves the printer as it found it.
  FUZZ_CHECK(Run("", table, &once) == once);
  KeptAndReadBack(Run(stream.substr(first), table, &once));
  return 0;
}
