// The terminal key decoder: the same keys come out whether the bytes arrive
// at once or in pieces of any size, and after Expire nothing is held.
//
// Input: a count n (0 to 8), n piece sizes, then the bytes a terminal sends.
// A piece size with its top bit set is followed by an Expire in the third
// decoder, which only checks that Expire leaves nothing held.
#include <vector>

#include "fuzz/fuzz_check.h"
#include "platform/key_decoder.h"

namespace {

using platform::Keystroke;

// Sequences as terminfo gives them, some overlapping the built-in ones.
void AddTerminalSequences(platform::KeyDecoder& decoder) {
  decoder.AddSequence("\x1bOP", Keystroke{0, 59});
  decoder.AddSequence("\x1b[[A", Keystroke{0, 59});
  decoder.AddSequence("\x1b[11~", Keystroke{0, 59});
  decoder.AddSequence("\x7f", Keystroke{8, 14});
  decoder.AddSequence("\x1b[Z", Keystroke{0, 15});
  decoder.AddSequence("\x1b[2J", Keystroke{0, 82});
}

void Drain(platform::KeyDecoder& decoder, std::vector<Keystroke>& keys) {
  while (decoder.HasKey()) keys.push_back(decoder.NextKey());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::InputReader input(data, size);
  std::vector<std::uint8_t> pieces(input.Byte() % 9);
  for (std::uint8_t& piece : pieces) piece = input.Byte();
  const std::string_view bytes = input.Rest();

  std::vector<Keystroke> atOnce;
  platform::KeyDecoder whole;
  AddTerminalSequences(whole);
  whole.Feed(bytes);
  Drain(whole, atOnce);
  whole.Expire();
  FUZZ_CHECK(!whole.Waiting());
  Drain(whole, atOnce);

  std::vector<Keystroke> inPieces;
  platform::KeyDecoder split;
  AddTerminalSequences(split);
  platform::KeyDecoder expiring;
  AddTerminalSequences(expiring);
  std::vector<Keystroke> ignored;
  std::string_view rest = bytes;
  for (std::size_t i = 0; !rest.empty(); ++i) {
    const std::uint8_t piece = pieces.empty() ? 1 : pieces[i % pieces.size()];
    const std::string_view chunk = rest.substr(0, (piece & 0x7F) + 1u);
    rest.remove_prefix(chunk.size());
    split.Feed(chunk);
    Drain(split, inPieces);
    expiring.Feed(chunk);
    if (piece & 0x80) {
      expiring.Expire();
      FUZZ_CHECK(!expiring.Waiting());
    }
    Drain(expiring, ignored);
  }
  split.Expire();
  FUZZ_CHECK(!split.Waiting());
  Drain(split, inPieces);
  FUZZ_CHECK(inPieces == atOnce);
  return 0;
}
