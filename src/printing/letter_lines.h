#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "printermodel/stream_encoder.h"

namespace printing {

// A letter line is read whole up to this many characters; a longer one is
// refused, never cut.
inline constexpr std::size_t kLetterLineLimit = std::size_t{1} << 20;

// The length in decoded text of the printer command that starts at
// text[pos] (a control code, or ESC with its parameters and data, by the
// printer's command grammar), or 0 where a character of the text starts.
std::size_t LetterCommandLength(std::string_view text, std::size_t pos);

// The characters a printed line holds, margin included: the carriage's 8
// inches at the text style's pitch, on either printer type.
int CarriageColumns(int textStyle);

// The pieces a letter line prints as, each after `margin` blanks: the line
// itself when it fits `columns`, else broken at blanks, a word longer than
// a whole line broken at the width. A character takes the columns the
// table prints it in; commands take none and go whole with the word they
// stand in; a tab reaches the next multiple of 8. The blanks at a break are
// dropped.
std::vector<std::string> WrapLetterLine(std::string_view line, int margin, int columns,
                                        const printer::TableChoice& table);

// What a letter's lines are printed with: the margin's blanks, the
// characters a line holds, and the table the widths are counted in.
struct LetterLayout {
  int margin = 1;
  int columns = 80;
  printer::TableChoice table;
  friend bool operator==(const LetterLayout&, const LetterLayout&) = default;
};

// The printer's bytes of a letter's lines, made once a job and used for
// every copy: a letter of 999 copies is wrapped and encoded once. A line is
// found by its text, so a letter that changes between two copies still
// prints as it stands; past kMostKeptBytes a line is made anew each time,
// so that a long letter costs no more memory than its lines.
class LetterLineBytes {
 public:
  static constexpr std::size_t kMostKeptBytes = std::size_t{8} << 20;
  using Maker = std::function<void(std::string& bytes)>;

  // Whether lines are kept at all: only a job of several copies needs them.
  void KeepLines(bool keep) { keep_ = keep; }
  // Forgets every line kept for another layout.
  void Use(const LetterLayout& layout);
  // Forgets every line, and keeps none until told to.
  void Clear();
  // The bytes of the line, made by make when it is not kept.
  const std::string& Of(const std::string& line, const Maker& make);

 private:
  void ForgetLines();

  LetterLayout layout_;
  std::unordered_map<std::string, std::string> kept_;
  std::size_t keptBytes_ = 0;
  bool keep_ = false;
  std::string made_;
};

}  // namespace printing
