#include "printermodel/fallback_forms.h"

#include <algorithm>
#include <iterator>

#include "printermodel/character_tables.h"

namespace printer {
namespace {

// Where a row's form comes from.
//
// A letter that is only a letter with marks is no row: the printer prints
// its base letter, which utf8proc finds (printermodel/composition.h).
enum class FormSource {
  // The compatibility decomposition in the Unicode Character Database (the
  // typographic spaces are a blank, a fraction its digits with '/').
  kCompatibility,
  // A letter or sign without a decomposition, as ASCII writes it (CLDR's
  // Latin-ASCII transliteration: æ as ae, ß as ss, © as (C), quotes and
  // dashes as ' " -).
  kTransliteration,
  // DIN 5007-2: names are written without umlauts as ae, oe, ue.
  kDin5007,
  // A sign as a typewriter writes it: the multiplication sign as x, the
  // middle dot as a full stop.
  kTypewriter,
  // A format character (a soft hyphen, a zero-width space, the byte-order
  // mark) that shows nothing where a line is not broken at it.
  kPrintsNothing,
};

using enum FormSource;

struct FallbackRow {
  char32_t cp;
  std::string_view form;
  FormSource source;
};

// One row a character, sorted by character.
constexpr FallbackRow kFallbacks[] = {
    {U'\u00A0', " ", kCompatibility},      // no-break space
    {U'\u00A9', "(C)", kTransliteration},  // copyright sign
    {U'\u00AB', "\"", kTransliteration},   // left-pointing double angle quotation mark
    {U'\u00AD', "", kPrintsNothing},       // soft hyphen
    {U'\u00AE', "(R)", kTransliteration},  // registered sign
    {U'\u00B7', ".", kTypewriter},         // middle dot
    {U'\u00BB', "\"", kTransliteration},   // right-pointing double angle quotation mark
    {U'\u00BC', "1/4", kCompatibility},    // vulgar fraction one quarter
    {U'\u00BD', "1/2", kCompatibility},    // vulgar fraction one half
    {U'\u00BE', "3/4", kCompatibility},    // vulgar fraction three quarters
    {U'\u00C4', "Ae", kDin5007},           // latin capital letter a with diaeresis
    {U'\u00C6', "AE", kTransliteration},   // latin capital letter ae
    {U'\u00D0', "D", kTransliteration},    // latin capital letter eth
    {U'\u00D6', "Oe", kDin5007},           // latin capital letter o with diaeresis
    {U'\u00D7', "x", kTypewriter},         // multiplication sign
    {U'\u00D8', "O", kTransliteration},    // latin capital letter o with stroke
    {U'\u00DC', "Ue", kDin5007},           // latin capital letter u with diaeresis
    {U'\u00DF', "ss", kTransliteration},   // latin small letter sharp s
    {U'\u00E4', "ae", kDin5007},           // latin small letter a with diaeresis
    {U'\u00E6', "ae", kTransliteration},   // latin small letter ae
    {U'\u00F0', "d", kTransliteration},    // latin small letter eth
    {U'\u00F6', "oe", kDin5007},           // latin small letter o with diaeresis
    {U'\u00F8', "o", kTransliteration},    // latin small letter o with stroke
    {U'\u00FC', "ue", kDin5007},           // latin small letter u with diaeresis
    {U'\u0110', "D", kTransliteration},    // latin capital letter d with stroke
    {U'\u0111', "d", kTransliteration},    // latin small letter d with stroke
    {U'\u0126', "H", kTransliteration},    // latin capital letter h with stroke
    {U'\u0127', "h", kTransliteration},    // latin small letter h with stroke
    {U'\u0131', "i", kTransliteration},    // latin small letter dotless i
    {U'\u013F', "L", kCompatibility},      // latin capital letter l with middle dot
    {U'\u0140', "l", kCompatibility},      // latin small letter l with middle dot
    {U'\u0141', "L", kTransliteration},    // latin capital letter l with stroke
    {U'\u0142', "l", kTransliteration},    // latin small letter l with stroke
    {U'\u0152', "OE", kTransliteration},   // latin capital ligature oe
    {U'\u0153', "oe", kTransliteration},   // latin small ligature oe
    {U'\u0166', "T", kTransliteration},    // latin capital letter t with stroke
    {U'\u0167', "t", kTransliteration},    // latin small letter t with stroke
    {U'\u1E9E', "SS", kTransliteration},   // latin capital letter sharp s
    {U'\u2002', " ", kCompatibility},      // en space
    {U'\u2003', " ", kCompatibility},      // em space
    {U'\u2004', " ", kCompatibility},      // three-per-em space
    {U'\u2005', " ", kCompatibility},      // four-per-em space
    {U'\u2006', " ", kCompatibility},      // six-per-em space
    {U'\u2007', " ", kCompatibility},      // figure space
    {U'\u2008', " ", kCompatibility},      // punctuation space
    {U'\u2009', " ", kCompatibility},      // thin space
    {U'\u200A', " ", kCompatibility},      // hair space
    {U'\u200B', "", kPrintsNothing},       // zero width space
    {U'\u2010', "-", kTransliteration},    // hyphen
    {U'\u2011', "-", kCompatibility},      // non-breaking hyphen
    {U'\u2012', "-", kTransliteration},    // figure dash
    {U'\u2013', "-", kTransliteration},    // en dash
    {U'\u2014', "-", kTransliteration},    // em dash
    {U'\u2015', "-", kTransliteration},    // horizontal bar
    {U'\u2018', "'", kTransliteration},    // left single quotation mark
    {U'\u2019', "'", kTransliteration},    // right single quotation mark
    {U'\u201A', "'", kTransliteration},    // single low-9 quotation mark
    {U'\u201B', "'", kTransliteration},    // single high-reversed-9 quotation mark
    {U'\u201C', "\"", kTransliteration},   // left double quotation mark
    {U'\u201D', "\"", kTransliteration},   // right double quotation mark
    {U'\u201E', "\"", kTransliteration},   // double low-9 quotation mark
    {U'\u201F', "\"", kTransliteration},   // double high-reversed-9 quotation mark
    {U'\u2022', "*", kTransliteration},    // bullet
    {U'\u2026', "...", kCompatibility},    // horizontal ellipsis
    {U'\u202F', " ", kCompatibility},      // narrow no-break space
    {U'\u2039', "'", kTransliteration},    // single left-pointing angle quotation mark
    {U'\u203A', "'", kTransliteration},    // single right-pointing angle quotation mark
    {U'\u20AC', "EUR", kTransliteration},  // euro sign
    {U'\u2122', "TM", kCompatibility},     // trade mark sign
    {U'\u2150', "1/7", kCompatibility},    // vulgar fraction one seventh
    {U'\u2151', "1/9", kCompatibility},    // vulgar fraction one ninth
    {U'\u2152', "1/10", kCompatibility},   // vulgar fraction one tenth
    {U'\u2153', "1/3", kCompatibility},    // vulgar fraction one third
    {U'\u2154', "2/3", kCompatibility},    // vulgar fraction two thirds
    {U'\u2155', "1/5", kCompatibility},    // vulgar fraction one fifth
    {U'\u2156', "2/5", kCompatibility},    // vulgar fraction two fifths
    {U'\u2157', "3/5", kCompatibility},    // vulgar fraction three fifths
    {U'\u2158', "4/5", kCompatibility},    // vulgar fraction four fifths
    {U'\u2159', "1/6", kCompatibility},    // vulgar fraction one sixth
    {U'\u215A', "5/6", kCompatibility},    // vulgar fraction five sixths
    {U'\u215B', "1/8", kCompatibility},    // vulgar fraction one eighth
    {U'\u215C', "3/8", kCompatibility},    // vulgar fraction three eighths
    {U'\u215D', "5/8", kCompatibility},    // vulgar fraction five eighths
    {U'\u215E', "7/8", kCompatibility},    // vulgar fraction seven eighths
    {U'\u2189', "0/3", kCompatibility},    // vulgar fraction zero thirds
    {U'\u2212', "-", kTransliteration},    // minus sign
    {U'\uFEFF', "", kPrintsNothing},       // zero width no-break space (byte-order mark)
};
static_assert(std::is_sorted(std::begin(kFallbacks), std::end(kFallbacks),
                             [](const FallbackRow& a, const FallbackRow& b) { return a.cp < b.cp; }));
// No form uses a national code, so each prints alike under every set.
static_assert([] {
  for (const FallbackRow& row : kFallbacks) {
    for (const char c : row.form) {
      if (std::find(std::begin(kNationalCodes), std::end(kNationalCodes), static_cast<std::uint8_t>(c)) !=
          std::end(kNationalCodes)) {
        return false;
      }
    }
  }
  return true;
}());

}  // namespace

std::optional<std::string_view> FallbackForm(char32_t cp) {
  const auto* end = std::end(kFallbacks);
  const auto* it = std::lower_bound(std::begin(kFallbacks), end, cp,
                                    [](const FallbackRow& row, char32_t wanted) { return row.cp < wanted; });
  if (it == end || it->cp != cp) return std::nullopt;
  return it->form;
}

}  // namespace printer
