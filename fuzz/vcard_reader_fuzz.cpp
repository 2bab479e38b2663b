// The vCard reader on any text: it does not fail but on a card left open,
// a NUL byte or an overlong line, and what it makes stays bounded: a card
// gives no more lines than the input has separators to make them of, and
// every address handed on is exactly its lines, each a clean line.
//
// Input: the first byte picks the address type asked for, the rest is the
// file.
#include <algorithm>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "quodmerge/merge_records.h"
#include "quodmerge/merge_text.h"
#include "quodmerge/vcard_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::InputReader input(data, size);
  constexpr const char* kTypes[] = {"", "work", "home"};
  quodmerge::MergeOptions options;
  options.addressType = kTypes[input.Byte() % 3];
  options.join = true;
  options.keepEmpty = true;
  const std::string text(input.Rest());

  std::vector<quodmerge::Card> cards;
  std::vector<quodmerge::VcardMessage> warnings;
  quodmerge::VcardMessage error;
  if (!quodmerge::ReadVcards(text, "UTF-8", cards, warnings, error)) {
    FUZZ_CHECK(error.line >= 1 && !error.text.empty());
    return 0;
  }
  // Street lines come of values, escaped line breaks and components.
  const auto separators = static_cast<std::size_t>(std::count_if(
      text.begin(), text.end(), [](char c) { return c == ',' || c == ';' || c == '\\' || c == '\n' || c == '\r'; }));
  for (const quodmerge::Card& card : cards) {
    if (const quodmerge::PostalAddress* a = quodmerge::ChooseAddress(card, options.addressType)) {
      FUZZ_CHECK(a->streetLines.size() <= separators + 3);
    }
  }
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos ||
      !quodmerge::LooksLikeVcard(text.substr(first, text.find_first_of("\r\n", first) - first))) {
    return 0;
  }
  std::size_t records = 0;
  quodmerge::RunMessages messages([](const std::string&) {});
  const bool ok =
      quodmerge::ReadRecordsFromText(text, "fuzz", false, options, messages, [&](const quodmerge::MergeRecord& record) {
        ++records;
        FUZZ_CHECK(record.lines.size() == static_cast<std::size_t>(options.lines));
        for (const std::string& line : record.lines) {
          FUZZ_CHECK(line == quodmerge::CleanLine(line));
          FUZZ_CHECK(line.size() <= 2 * text.size() + 16);
        }
      });
  FUZZ_CHECK(ok);
  FUZZ_CHECK(records <= cards.size());
  return 0;
}
