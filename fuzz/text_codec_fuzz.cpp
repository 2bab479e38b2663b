// The text decoder and the printer encoder. A code page 437 text comes back
// exactly, from its decoded form and through the printer's default table;
// decoding gives valid UTF-8, judged the same however the bytes are split;
// and under every table the printer prints each character of the text as
// itself, its fallback form or '?', never as another character, and gets
// the text's commands byte for byte.
//
// Input: a table byte (code page 437, the thirteen international sets, ASCII
// only), a split point, then the text's bytes.
#include <string>

#include "fuzz/fuzz_check.h"
#include "platform/cp437.h"
#include "platform/text_codec.h"
#include "printermodel/stream_encoder.h"
#include "tests/support/printed_text.h"

namespace {

using printer::CharacterTable;

CharacterTable TableOf(std::uint8_t selector) {
  return CharacterTable{static_cast<std::uint8_t>(selector % (static_cast<int>(CharacterTable::Ascii) + 1))};
}

void CheckCodePageRoundTrip(std::string_view bytes) {
  const std::string text = platform::Cp437ToText(bytes);
  std::string back;
  FUZZ_CHECK(platform::TextToCp437(text, back));
  FUZZ_CHECK(back == bytes);
  std::string printed;
  printer::AppendForPrinter(printed, text, {});
  FUZZ_CHECK(printed == bytes);
  FUZZ_CHECK(platform::CharacterCount(text) == bytes.size());
}

void CheckDecoding(std::string_view bytes, std::size_t split) {
  platform::Utf8Check pieces;
  pieces.Feed(bytes.substr(0, split));
  pieces.Feed(bytes.substr(split));
  FUZZ_CHECK(pieces.Verdict() == platform::DetectEncoding(bytes));
  const std::string text = platform::DecodeText(bytes);
  platform::Utf8Check decoded;
  decoded.Feed(text);
  FUZZ_CHECK(decoded.StillValid() && decoded.Verdict() == platform::DetectEncoding(text));
}

void CheckPrinting(const std::string& text, CharacterTable table) {
  const printer::TableChoice choice{table};
  std::string stream = printer::TableSelection(choice);
  printer::AppendForPrinter(stream, text, choice);
  const auto printed = printed_text::PrintedBy(stream, table);
  const auto expected = printed_text::Expected(text, table);
  FUZZ_CHECK(printed.commands == expected.commands);
  // A set the text selects itself is the text's business.
  if (expected.setChanges > 0) return;
  FUZZ_CHECK(printed.text == expected.text);
  FUZZ_CHECK(printed.setAtEnd == printer::InternationalSetOf(table).value_or(0));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::InputReader input(data, size);
  const CharacterTable table = TableOf(input.Byte());
  const std::uint8_t splitByte = input.Byte();
  const std::string_view bytes = input.Rest();
  const std::size_t split = splitByte % (bytes.size() + 1);
  CheckCodePageRoundTrip(bytes);
  CheckDecoding(bytes, split);
  CheckPrinting(platform::DecodeText(bytes), table);
  CheckPrinting(platform::Cp437ToText(bytes), table);
  return 0;
}
