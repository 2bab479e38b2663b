#pragma once
#include <cstddef>
#include <string_view>

namespace printer {

// The Unicode the printer's text needs, from utf8proc: canonical composition
// (NFC) and decomposition.

// Whether the character is a combining mark (general category M), which
// prints only as part of a letter.
bool IsCombiningMark(char32_t cp);

// The character of decoded text (platform/text_codec.h) that starts at
// text[pos] with the combining marks after it, in NFC: a mark that composes
// with it is in it, one that composes with nothing is passed over (a
// printer has no place for it), and a singleton (the Angstrom sign) is the
// letter it stands for. pos moves past the character and all its marks. A
// mark with no character before it comes back as itself.
char32_t NextComposedCharacter(std::string_view text, std::size_t& pos);

// The letter a character is made of: the first character of its full
// canonical decomposition (u for u with diaeresis and macron), or the
// character itself when it has none.
char32_t BaseLetter(char32_t cp);

}  // namespace printer
