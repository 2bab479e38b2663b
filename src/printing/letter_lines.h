#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "printer/stream_encoder.h"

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

}  // namespace printing
