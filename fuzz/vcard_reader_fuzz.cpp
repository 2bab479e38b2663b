// The vCard reader on any text: it does not fail but on a card left open
// or a value that does not convert, and what it makes stays bounded: a card
// gives no more lines than the input has separators to make them of, and
// every address of the merge file is exactly its lines, each a clean line.
//
// Input: the first byte picks the address type asked for, the rest is the
// file.
#include <algorithm>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "quodmerge/merge_file.h"
#include "quodmerge/merge_text.h"
#include "quodmerge/vcard_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::InputReader input(data, size);
  constexpr const char* kTypes[] = {"", "work", "home"};
  quodmerge::MergeOptions options;
  options.addressType = kTypes[input.Byte() % 3];
  options.join = true;
  const std::string text(input.Rest());

  std::vector<quodmerge::Card> cards;
  quodmerge::VcardError error;
  if (!quodmerge::ReadVcards(text, "UTF-8", cards, error)) {
    FUZZ_CHECK(error.line >= 1 && !error.reason.empty());
    return 0;
  }
  // Street lines come of values, escaped line breaks and components.
  const auto separators = static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return c == ',' || c == ';' || c == '\\' || c == '\n'; }));
  for (const quodmerge::Card& card : cards) {
    if (const quodmerge::PostalAddress* a = quodmerge::ChooseAddress(card, options.addressType)) {
      FUZZ_CHECK(a->streetLines.size() <= separators + 3);
    }
  }
  if (!quodmerge::LooksLikeVcard(text)) return 0;
  std::vector<quodmerge::Address> addresses;
  quodmerge::Report report;
  FUZZ_CHECK(quodmerge::ReadAddresses(text, false, options, addresses, report));
  FUZZ_CHECK(addresses.size() == cards.size());
  for (quodmerge::Address& address : addresses) {
    FUZZ_CHECK(address.lines.size() <= separators + 7);
    FUZZ_CHECK(quodmerge::ShapeAddress(address, options));
    FUZZ_CHECK(address.lines.size() == static_cast<std::size_t>(options.lines));
    for (const std::string& line : address.lines) {
      FUZZ_CHECK(line == quodmerge::CleanLine(line));
      FUZZ_CHECK(line.size() <= 2 * text.size() + 16);
    }
  }
  return 0;
}
