#include "printing/letter_lines.h"

#include <algorithm>
#include <span>

#include "platform/text_codec.h"
#include "printermodel/command_grammar.h"
#include "printermodel/composition.h"

namespace printing {
namespace {

constexpr int kTabStop = 8;

// clang-format off
// Columns in 8 inches by text style 1 to 5: Compressed (17.1 a inch),
// Normal, Elite (12), Italics and NLQ at pica (10).
constexpr int kStyleColumns[] = {137, 80, 96, 80, 80};
// clang-format on

// One piece of a line: a run of bytes that is a blank, a tab, a command or
// one character as the printer prints it, with the columns it takes.
struct Unit {
  enum Kind { kBlank, kTab, kCommand, kCharacter };
  Kind kind;
  std::string_view bytes;
  int columns = 0;
};

// The columns a character takes as the printer's table prints it: one, or
// none for a character the encoder drops, or several for one it writes in
// an ASCII form (EUR for the euro sign).
int PrintedColumns(std::string_view character, const printer::TableChoice& table) {
  if (character.size() == 1) return 1;
  std::string bytes;
  printer::AppendForPrinter(bytes, character, table);
  int columns = 0;
  for (std::size_t pos = 0; pos < bytes.size();) {
    const auto command = printer::CommandLength(bytes, pos);
    if (!command) ++columns;
    pos += command.value_or(1);
  }
  return columns;
}

std::vector<Unit> SplitUnits(std::string_view line, const printer::TableChoice& table) {
  std::vector<Unit> units;
  for (std::size_t pos = 0; pos < line.size();) {
    const std::size_t start = pos;
    Unit::Kind kind = Unit::kCharacter;
    if (line[pos] == ' ') {
      kind = Unit::kBlank;
      ++pos;
    } else if (line[pos] == '\t') {
      kind = Unit::kTab;
      ++pos;
    } else if (const std::size_t n = LetterCommandLength(line, pos); n > 0) {
      kind = Unit::kCommand;
      pos = std::min(line.size(), pos + n);
    } else {
      printer::NextComposedCharacter(line, pos);
    }
    const std::string_view bytes = line.substr(start, pos - start);
    const int columns = kind == Unit::kCharacter ? PrintedColumns(bytes, table) : kind == Unit::kBlank ? 1 : 0;
    units.push_back({kind, bytes, columns});
  }
  return units;
}

bool IsSeparator(const Unit& unit) { return unit.kind == Unit::kBlank || unit.kind == Unit::kTab; }

int Width(const Unit& unit, int column) {
  return unit.kind == Unit::kTab ? kTabStop - column % kTabStop : unit.columns;
}

// The column after units placed from column on.
int ColumnAfter(std::span<const Unit> units, int column) {
  for (const Unit& unit : units) column += Width(unit, column);
  return column;
}

// Fills printed lines word by word.
class LineFiller {
 public:
  LineFiller(int margin, int columns) : margin_(margin), columns_(columns), column_(margin) {}

  void Separator(const Unit& unit) {
    // A continuation starts at the margin; the first line keeps its
    // indentation as far as it fits.
    if (hasCharacter_ || pieces_.empty()) pending_.push_back(unit);
  }

  void Word(std::span<const Unit> word) {
    const int start = ColumnAfter(pending_, column_);
    const int width = ColumnAfter(word, start) - start;
    const bool fits = start + width <= columns_;
    // A word that does not fit starts the next line, unless the line holds
    // no character yet (it is then broken where the line ends); commands
    // alone stay where they stand, without the blanks before them.
    if (fits || (width > 0 && !hasCharacter_)) {
      Place(pending_);
    } else if (width > 0) {
      Break();
    }
    pending_.clear();
    for (const Unit& unit : word) {
      if (column_ + Width(unit, column_) > columns_ && hasCharacter_) Break();
      Place(std::span(&unit, 1));
    }
  }

  // A line of blanks alone still prints as a line.
  std::vector<std::string> Finish() {
    if (!piece_.empty() || pieces_.empty()) pieces_.push_back(std::move(piece_));
    return std::move(pieces_);
  }

 private:
  void Place(std::span<const Unit> units) {
    for (const Unit& unit : units) {
      const int width = Width(unit, column_);
      // Indentation that alone would pass the right margin is dropped.
      if (IsSeparator(unit) && column_ + width > columns_) continue;
      piece_.append(unit.bytes);
      column_ += width;
      hasCharacter_ = hasCharacter_ || (unit.kind == Unit::kCharacter && width > 0);
    }
  }

  void Break() {
    pieces_.push_back(std::move(piece_));
    piece_.clear();
    column_ = margin_;
    hasCharacter_ = false;
  }

  int margin_, columns_, column_;
  std::string piece_;
  bool hasCharacter_ = false;
  std::vector<Unit> pending_;
  std::vector<std::string> pieces_;
};

}  // namespace

std::size_t LetterCommandLength(std::string_view text, std::size_t pos) {
  if (!printer::IsControlByte(static_cast<std::uint8_t>(text[pos]))) return 0;
  printer::CommandReader reader;
  std::size_t end = pos;
  do {
    reader.Take(printer::DecodedCommandByte(platform::NextCharacter(text, end)));
  } while (reader.Inside() && end < text.size());
  return end - pos;
}

int CarriageColumns(int textStyle) {
  // A code outside 1 to 5 prints as Compressed, as the style tables send it.
  const bool known = textStyle >= 1 && textStyle <= static_cast<int>(std::size(kStyleColumns));
  return kStyleColumns[known ? textStyle - 1 : 0];
}

void LetterLineBytes::Use(const LetterLayout& layout) {
  if (layout == layout_) return;
  ForgetLines();
  layout_ = layout;
}

void LetterLineBytes::ForgetLines() {
  kept_.clear();
  keptBytes_ = 0;
}

void LetterLineBytes::Clear() {
  ForgetLines();
  keep_ = false;
}

const std::string& LetterLineBytes::Of(const std::string& line, const Maker& make) {
  if (!kept_.empty()) {
    if (const auto it = kept_.find(line); it != kept_.end()) return it->second;
  }
  made_.clear();
  make(made_);
  if (!keep_ || keptBytes_ + line.size() + made_.size() > kMostKeptBytes) return made_;
  keptBytes_ += line.size() + made_.size();
  return kept_.emplace(line, made_).first->second;
}

std::vector<std::string> WrapLetterLine(std::string_view line, int margin, int columns,
                                        const printer::TableChoice& table) {
  const std::vector<Unit> units = SplitUnits(line, table);
  if (ColumnAfter(units, margin) <= columns) return {std::string(line)};
  LineFiller filler(margin, columns);
  for (std::size_t i = 0; i < units.size();) {
    if (IsSeparator(units[i])) {
      filler.Separator(units[i++]);
      continue;
    }
    std::size_t end = i;
    while (end < units.size() && !IsSeparator(units[end])) ++end;
    filler.Word(std::span(units).subspan(i, end - i));
    i = end;
  }
  return filler.Finish();
}

}  // namespace printing
