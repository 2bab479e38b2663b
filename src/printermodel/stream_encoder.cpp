#include "printermodel/stream_encoder.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "platform/text_codec.h"
#include "printermodel/command_grammar.h"
#include "printermodel/composition.h"
#include "printermodel/fallback_forms.h"

namespace printer {
namespace {

constexpr std::uint8_t kSelectSet = 'R';
constexpr std::uint8_t kResetPrinter = '@';

using SetMask = std::uint16_t;

// What the table gives the encoder to work with: the set its text is in, the
// sets it may switch to for a character (0 to 8, which every FX-class printer
// has, and its own), and whether code page 437's upper half prints.
struct TableLayout {
  int ownSet = 0;
  SetMask usable = 0;
  bool upperHalf = false;
};

TableLayout LayoutOf(CharacterTable table, bool switching) {
  TableLayout layout;
  layout.ownSet = InternationalSetOf(table).value_or(0);
  const unsigned others = switching ? (1u << kFxInternationalSets) - 1 : 0;
  layout.usable = static_cast<SetMask>(others | (1u << layout.ownSet));
  layout.upperHalf = table == CharacterTable::Pc437;
  return layout;
}

// The characters of the national codes in each set, as the printer prints them.
const std::array<std::array<char32_t, std::size(kNationalCodes)>, kInternationalSets>& NationalCharacters() {
  static const auto characters = [] {
    std::array<std::array<char32_t, std::size(kNationalCodes)>, kInternationalSets> table{};
    for (int set = 0; set < kInternationalSets; ++set) {
      for (std::size_t i = 0; i < std::size(kNationalCodes); ++i) {
        table[set][i] = CharacterFor(kNationalCodes[i], UpperHalfTable::kGraphics, set).character;
      }
    }
    return table;
  }();
  return characters;
}

bool IsNationalCode(char32_t cp) {
  return std::find(std::begin(kNationalCodes), std::end(kNationalCodes), cp) != std::end(kNationalCodes);
}

// The byte that prints the character whatever the set, if there is one: an
// ASCII code no set replaces, or code page 437's upper half.
std::optional<std::uint8_t> ByteInEverySet(char32_t cp, const TableLayout& layout) {
  if (cp < 0x80) {
    if (IsNationalCode(cp)) return std::nullopt;
    return static_cast<std::uint8_t>(cp);
  }
  if (layout.upperHalf) return platform::Cp437UpperByte(cp);
  return std::nullopt;
}

std::optional<std::uint8_t> NationalByte(char32_t cp, int set) {
  const auto& row = NationalCharacters()[set];
  const auto* it = std::find(row.begin(), row.end(), cp);
  if (it == row.end()) return std::nullopt;
  return kNationalCodes[it - row.begin()];
}

SetMask SetsHolding(char32_t cp, const TableLayout& layout) {
  if (ByteInEverySet(cp, layout)) return layout.usable;
  SetMask mask = 0;
  for (int set = 0; set < kInternationalSets; ++set) {
    if ((layout.usable & (1u << set)) != 0 && NationalByte(cp, set)) mask = static_cast<SetMask>(mask | (1u << set));
  }
  return mask;
}

// A piece of the text as the printer is to get it.
struct Piece {
  enum class Kind : std::uint8_t {
    kCommand,  // a byte of a command
    kReset,    // the last byte of ESC "@"
    kText,     // a character some set holds
    kForm,     // a character no set holds, as its form
  };
  Kind kind;
  char32_t value;    // the command byte or the character
  SetMask sets = 0;  // kText: the sets that hold the character
  std::string_view form;
};

// The bytes 0 to 127, each a form of one character.
constexpr auto kAsciiForms = [] {
  std::array<char, 128> bytes{};
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i);
  return bytes;
}();

// A character of the text: where a set holds it, itself; else its form in
// our own table; else the letter it is made of (a letter without its
// marks), as itself or as its form; else '?'. A combining mark alone prints
// nothing.
Piece TextPiece(char32_t character, const TableLayout& layout) {
  if (const SetMask sets = SetsHolding(character, layout); sets != 0) return {Piece::Kind::kText, character, sets, {}};
  if (const auto form = FallbackForm(character)) return {Piece::Kind::kForm, character, 0, *form};
  if (IsCombiningMark(character)) return {Piece::Kind::kForm, character, 0, {}};
  const char32_t base = BaseLetter(character);
  if (base != character) {
    // A letter that every set has goes as a form, in whatever set is in
    // force, as the letters of our own table do.
    if (const auto byte = ByteInEverySet(base, layout); byte && *byte < kAsciiForms.size()) {
      return {Piece::Kind::kForm, character, 0, std::string_view(&kAsciiForms[*byte], 1)};
    }
    if (const SetMask sets = SetsHolding(base, layout); sets != 0) return {Piece::Kind::kText, base, sets, {}};
    if (const auto form = FallbackForm(base)) return {Piece::Kind::kForm, character, 0, *form};
  }
  return {Piece::Kind::kForm, character, 0, "?"};
}

// The pieces of the text; unfinished is where a command that the text
// leaves open at its end begins (the pieces' count when there is none).
std::vector<Piece> Pieces(std::string_view text, const TableLayout& layout, std::size_t& unfinished) {
  std::vector<Piece> pieces;
  pieces.reserve(text.size());
  CommandReader reader;
  std::size_t commandStart = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t start = pos;
    const char32_t cp = platform::NextCharacter(text, pos);
    if (reader.AtCode() && cp >= 0x80 && !platform::Cp437UpperByte(cp)) {
      // No command begins with a character that has no byte: ESC and it go,
      // rather than a stand-in that would begin a command of its own.
      pieces.pop_back();
      reader = CommandReader();
      continue;
    }
    if (reader.Inside() || (cp < 0x80 && IsControlByte(static_cast<std::uint8_t>(cp)))) {
      if (!reader.Inside()) commandStart = pieces.size();
      const std::uint8_t byte = DecodedCommandByte(cp);
      reader.Take(byte);
      const bool reset = reader.Ended() == kResetPrinter;
      pieces.push_back({reset ? Piece::Kind::kReset : Piece::Kind::kCommand, byte, 0, {}});
      continue;
    }
    pos = start;
    pieces.push_back(TextPiece(NextComposedCharacter(text, pos), layout));
  }
  unfinished = reader.Inside() ? commandStart : pieces.size();
  return pieces;
}

// The set each text piece goes in: the fewest switches first, then the fewest
// characters outside the table's own set (so a switch stands right at the
// characters that need it). A reset puts the printer back in its own set.
std::vector<int> ChosenSets(const std::vector<Piece>& pieces, const TableLayout& layout) {
  using Cost = std::int64_t;
  constexpr Cost kSwitch = Cost{1} << 32;
  constexpr Cost kNever = std::numeric_limits<Cost>::max() / 4;
  using Costs = std::array<Cost, kInternationalSets>;
  using From = std::array<std::uint8_t, kInternationalSets>;

  const auto cheapest = [](const Costs& costs) {
    return static_cast<int>(std::min_element(costs.begin(), costs.end()) - costs.begin());
  };
  Costs costs;
  costs.fill(kNever);
  costs[layout.ownSet] = 0;
  std::vector<From> steps;
  for (const Piece& piece : pieces) {
    if (piece.kind != Piece::Kind::kText && piece.kind != Piece::Kind::kReset) continue;
    From from;
    from.fill(static_cast<std::uint8_t>(layout.ownSet));
    const int best = cheapest(costs);
    Costs next;
    next.fill(kNever);
    if (piece.kind == Piece::Kind::kReset) {
      from[layout.ownSet] = static_cast<std::uint8_t>(best);
      next[layout.ownSet] = costs[best];
    } else {
      for (int set = 0; set < kInternationalSets; ++set) {
        if ((piece.sets & (1u << set)) == 0) continue;
        // On a tie the switch comes later, right at the character that needs it.
        const bool stay = costs[set] < costs[best] + kSwitch;
        from[set] = static_cast<std::uint8_t>(stay ? set : best);
        next[set] = (stay ? costs[set] : costs[best] + kSwitch) + (set != layout.ownSet ? 1 : 0);
      }
    }
    costs = next;
    steps.push_back(from);
  }
  // The text ends in the table's own set.
  const auto withReturn = [&](int s) { return costs[s] + (s != layout.ownSet ? kSwitch : 0); };
  int set = layout.ownSet;
  for (int s = 0; s < kInternationalSets; ++s) {
    if (withReturn(s) < withReturn(set)) set = s;
  }
  std::vector<int> chosen(steps.size());
  for (std::size_t i = steps.size(); i-- > 0;) {
    chosen[i] = set;
    set = steps[i][set];
  }
  return chosen;
}

void AppendSelection(std::string& out, int set) {
  out += static_cast<char>(kEsc);
  out += static_cast<char>(kSelectSet);
  out += static_cast<char>(set);
}

void Append(std::string& out, std::string_view text, const TableChoice& choice, bool switching) {
  const TableLayout layout = LayoutOf(choice.table, switching);
  std::size_t unfinished = 0;
  const std::vector<Piece> pieces = Pieces(text, layout, unfinished);
  const std::vector<int> chosen = ChosenSets(pieces, layout);
  const std::string selection = TableSelection(choice);
  int current = layout.ownSet;
  std::size_t step = 0;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    // The own set comes back ahead of a command the text leaves open, which
    // would take the selection for its own bytes.
    if (i == unfinished && current != layout.ownSet) {
      AppendSelection(out, layout.ownSet);
      current = layout.ownSet;
    }
    const Piece& piece = pieces[i];
    switch (piece.kind) {
      case Piece::Kind::kCommand:
        out += static_cast<char>(piece.value);
        break;
      case Piece::Kind::kReset:
        out += static_cast<char>(piece.value);
        out += selection;
        current = layout.ownSet;
        ++step;
        break;
      case Piece::Kind::kForm:
        out += piece.form;
        break;
      case Piece::Kind::kText: {
        const int set = chosen[step++];
        if (set != current) AppendSelection(out, set);
        current = set;
        const auto byte = ByteInEverySet(piece.value, layout);
        out += static_cast<char>(byte ? *byte : *NationalByte(piece.value, set));
        break;
      }
    }
  }
  if (current != layout.ownSet) AppendSelection(out, layout.ownSet);
}

}  // namespace

std::string TableSelection(const TableChoice& choice) {
  const auto set = InternationalSetOf(choice.table);
  if (!set && !choice.nationalSetChosen) return {};
  std::string selection;
  AppendSelection(selection, set.value_or(0));
  return selection;
}

void AppendForPrinter(std::string& out, std::string_view text, const TableChoice& choice) {
  Append(out, text, choice, true);
}

void AppendAsCodePage437(std::string& out, std::string_view text) { Append(out, text, {}, false); }

}  // namespace printer
