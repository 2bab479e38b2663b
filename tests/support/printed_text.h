#pragma once
// A model of what an FX-class printer makes of a stream, character by
// character, for checking the encoder of streams against: the text it
// prints and the commands it is given, with the set changes (ESC R) taken
// out of the commands and carried out on the text.
#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "platform/text_codec.h"
#include "printermodel/character_tables.h"
#include "printermodel/command_grammar.h"
#include "printermodel/composition.h"
#include "printermodel/fallback_forms.h"
#include "printermodel/stream_encoder.h"

namespace printed_text {

struct Printed {
  std::u32string text;
  std::string commands;  // every command but ESC R, in order
  int setAtEnd = 0;
  int setChanges = 0;
};

// A command byte taken by the reader: a command complete in sequence is
// carried out on the set or kept in the commands.
inline void TakeCommandByte(Printed& printed, std::string& sequence, const printer::CommandReader& reader,
                            std::uint8_t byte, int& set) {
  sequence += static_cast<char>(byte);
  if (reader.Inside()) return;
  if (sequence.size() == 3 && sequence[0] == '\x1b' && sequence[1] == 'R') {
    // As the printer does, a number that is no set leaves the set as it is.
    if (const auto n = static_cast<std::uint8_t>(sequence[2]); n < printer::kInternationalSets) set = n;
    ++printed.setChanges;
  } else {
    if (sequence == "\x1b@") set = 0;
    printed.commands += sequence;
  }
  sequence.clear();
}

// The stream printed from a printer in set 0 with the table's upper half.
inline Printed PrintedBy(std::string_view stream, printer::CharacterTable table) {
  const bool upperHalf = table == printer::CharacterTable::Pc437;
  Printed printed;
  printer::CommandReader reader;
  std::string sequence;
  int set = 0;
  for (const char c : stream) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (reader.Take(byte)) {
      TakeCommandByte(printed, sequence, reader, byte, set);
      continue;
    }
    printed.text += byte < 0x80 || upperHalf
                        ? printer::CharacterFor(byte, printer::UpperHalfTable::kGraphics, set).character
                        : printer::kNoCharacter;
  }
  printed.setAtEnd = set;
  return printed;
}

// Whether one of the sets 0 to 8, or the table's own, prints the character.
inline bool PrinterHolds(char32_t cp, printer::CharacterTable table) {
  static const auto held = [] {
    std::array<std::set<char32_t>, static_cast<std::size_t>(printer::CharacterTable::Ascii) + 1> sets;
    for (std::size_t t = 0; t < sets.size(); ++t) {
      const auto choice = printer::CharacterTable{static_cast<std::uint8_t>(t)};
      const int own = printer::InternationalSetOf(choice).value_or(0);
      const int last = choice == printer::CharacterTable::Pc437 ? 0xFF : 0x7E;
      for (int set = 0; set < printer::kInternationalSets; ++set) {
        if (set >= printer::kFxInternationalSets && set != own) continue;
        for (int byte = 0x20; byte <= last; ++byte) {
          if (byte == 0x7F) continue;
          sets[t].insert(printer::CharacterFor(static_cast<std::uint8_t>(byte), printer::UpperHalfTable::kGraphics, set)
                             .character);
        }
      }
    }
    return sets;
  }();
  return held[static_cast<std::size_t>(table)].contains(cp);
}

// What the printer should print of decoded text under the table, and the
// commands it should be given: each character composed, itself where the
// printer holds it, else its fallback form, else its base letter (or that
// letter's form) or '?'; a mark alone prints nothing. setChanges counts the
// text's own ESC R.
inline Printed Expected(std::string_view text, printer::CharacterTable table) {
  Printed expected;
  printer::CommandReader reader;
  std::string sequence;
  int set = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t start = pos;
    char32_t cp = platform::NextCharacter(text, pos);
    if (reader.AtCode() && cp >= 0x80 && !platform::Cp437UpperByte(cp)) {
      // ESC and a character without a byte: neither is sent.
      sequence.clear();
      reader = printer::CommandReader();
      continue;
    }
    if (reader.Inside() || (cp < 0x80 && printer::IsControlByte(static_cast<std::uint8_t>(cp)))) {
      const auto byte = cp < 0x80 ? static_cast<std::uint8_t>(cp) : platform::Cp437UpperByte(cp).value_or('?');
      reader.Take(byte);
      TakeCommandByte(expected, sequence, reader, byte, set);
      continue;
    }
    pos = start;
    cp = printer::NextComposedCharacter(text, pos);
    if (PrinterHolds(cp, table)) {
      expected.text += cp;
      continue;
    }
    if (const auto form = printer::FallbackForm(cp)) {
      for (const char c : *form) expected.text += static_cast<char32_t>(c);
      continue;
    }
    if (printer::IsCombiningMark(cp)) continue;
    const char32_t base = printer::BaseLetter(cp);
    if (base != cp && PrinterHolds(base, table)) {
      expected.text += base;
      continue;
    }
    const auto baseForm = base != cp ? printer::FallbackForm(base) : std::nullopt;
    for (const char c : baseForm.value_or("?")) expected.text += static_cast<char32_t>(c);
  }
  return expected;
}

}  // namespace printed_text
