// The text decoder and the printer encoder. A code page 437 text comes back
// exactly, from its decoded form and through the printer's default table;
// decoding gives valid UTF-8, judged the same however the bytes are split;
// and no character reaches the printer as the byte of another: each is its
// own byte in the table or an ASCII form made of bytes that print
// themselves.
//
// Input: a table byte (code page 437, the thirteen international sets, ASCII
// only), a split point, then the text's bytes.
#include <string>

#include "fuzz/fuzz_check.h"
#include "platform/cp437.h"
#include "platform/printer_charset.h"
#include "platform/text_codec.h"

namespace {

using platform::PrinterCharset;

PrinterCharset CharsetOf(std::uint8_t selector) {
  const int n = selector % (platform::kInternationalSets + 2);
  if (n == 0) return {PrinterCharset::Kind::Pc437, 0};
  if (n == platform::kInternationalSets + 1) return {PrinterCharset::Kind::Ascii, 0};
  return {PrinterCharset::Kind::International, static_cast<std::uint8_t>(n - 1)};
}

void CheckCodePageRoundTrip(std::string_view bytes) {
  const std::string text = platform::Cp437ToText(bytes);
  std::string back;
  FUZZ_CHECK(platform::TextToCp437(text, back));
  FUZZ_CHECK(back == bytes);
  std::string printed;
  platform::AppendForPrinter(printed, text, {});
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

// One character alone: its byte in the table, or an ASCII form.
void CheckCharacter(char32_t cp, const std::string& bytes, PrinterCharset charset) {
  FUZZ_CHECK(!bytes.empty());
  if (cp < 0x20 || cp == 0x7F) {
    FUZZ_CHECK(bytes.size() == 1 && static_cast<std::uint8_t>(bytes[0]) == cp);
    return;
  }
  if (bytes.size() == 1 && platform::PrintedCharacter(charset, static_cast<std::uint8_t>(bytes[0])) == cp) return;
  for (const char b : bytes) {
    const auto byte = static_cast<std::uint8_t>(b);
    FUZZ_CHECK(byte >= 0x20 && byte < 0x7F && platform::PrintedCharacter(charset, byte) == byte);
  }
}

void CheckPrinting(const std::string& text, PrinterCharset charset) {
  std::string whole;
  platform::AppendForPrinter(whole, text, charset);
  // The text printed character by character: the same bytes.
  std::string expected;
  bool afterEsc = false;
  for (std::size_t pos = 0; pos < text.size();) {
    const char32_t cp = platform::NextCharacter(text, pos);
    if (afterEsc && cp < 0x80) {
      expected += static_cast<char>(cp);
      if (cp == '@') expected += platform::CharsetSelection(charset);
    } else {
      std::string one, single;
      platform::AppendUtf8(single, cp);
      platform::AppendForPrinter(one, single, charset);
      CheckCharacter(cp, one, charset);
      expected += one;
    }
    afterEsc = cp == 0x1B;
  }
  FUZZ_CHECK(whole == expected);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::InputReader input(data, size);
  const PrinterCharset charset = CharsetOf(input.Byte());
  const std::uint8_t splitByte = input.Byte();
  const std::string_view bytes = input.Rest();
  const std::size_t split = splitByte % (bytes.size() + 1);
  CheckCodePageRoundTrip(bytes);
  CheckDecoding(bytes, split);
  CheckPrinting(platform::DecodeText(bytes), charset);
  CheckPrinting(platform::Cp437ToText(bytes), charset);
  return 0;
}
