#include "printer/fallback_forms.h"

#include <algorithm>
#include <iterator>

#include "printer/character_tables.h"

namespace printer {
namespace {

// Where a row's form comes from.
enum class FormSource {
  // The canonical decomposition in the Unicode Character Database: the base
  // letter, the accents dropped.
  kDecomposition,
  // The compatibility decomposition in the Unicode Character Database (the
  // typographic spaces are a blank, a fraction its digits with '/').
  kCompatibility,
  // A letter or sign without a decomposition, as ASCII writes it (CLDR's
  // Latin-ASCII transliteration: æ as ae, ß as ss, © as (C), quotes and
  // dashes as ' " -).
  kTransliteration,
  // DIN 5007-2: names are written without umlauts as ae, oe, ue.
  kDin5007,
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
    {U'\u00BB', "\"", kTransliteration},   // right-pointing double angle quotation mark
    {U'\u00BC', "1/4", kCompatibility},    // vulgar fraction one quarter
    {U'\u00BD', "1/2", kCompatibility},    // vulgar fraction one half
    {U'\u00BE', "3/4", kCompatibility},    // vulgar fraction three quarters
    {U'\u00C0', "A", kDecomposition},      // latin capital letter a with grave
    {U'\u00C1', "A", kDecomposition},      // latin capital letter a with acute
    {U'\u00C2', "A", kDecomposition},      // latin capital letter a with circumflex
    {U'\u00C3', "A", kDecomposition},      // latin capital letter a with tilde
    {U'\u00C4', "Ae", kDin5007},           // latin capital letter a with diaeresis
    {U'\u00C5', "A", kDecomposition},      // latin capital letter a with ring above
    {U'\u00C6', "AE", kTransliteration},   // latin capital letter ae
    {U'\u00C7', "C", kDecomposition},      // latin capital letter c with cedilla
    {U'\u00C8', "E", kDecomposition},      // latin capital letter e with grave
    {U'\u00C9', "E", kDecomposition},      // latin capital letter e with acute
    {U'\u00CA', "E", kDecomposition},      // latin capital letter e with circumflex
    {U'\u00CB', "E", kDecomposition},      // latin capital letter e with diaeresis
    {U'\u00CC', "I", kDecomposition},      // latin capital letter i with grave
    {U'\u00CD', "I", kDecomposition},      // latin capital letter i with acute
    {U'\u00CE', "I", kDecomposition},      // latin capital letter i with circumflex
    {U'\u00CF', "I", kDecomposition},      // latin capital letter i with diaeresis
    {U'\u00D0', "D", kTransliteration},    // latin capital letter eth
    {U'\u00D1', "N", kDecomposition},      // latin capital letter n with tilde
    {U'\u00D2', "O", kDecomposition},      // latin capital letter o with grave
    {U'\u00D3', "O", kDecomposition},      // latin capital letter o with acute
    {U'\u00D4', "O", kDecomposition},      // latin capital letter o with circumflex
    {U'\u00D5', "O", kDecomposition},      // latin capital letter o with tilde
    {U'\u00D6', "Oe", kDin5007},           // latin capital letter o with diaeresis
    {U'\u00D8', "O", kTransliteration},    // latin capital letter o with stroke
    {U'\u00D9', "U", kDecomposition},      // latin capital letter u with grave
    {U'\u00DA', "U", kDecomposition},      // latin capital letter u with acute
    {U'\u00DB', "U", kDecomposition},      // latin capital letter u with circumflex
    {U'\u00DC', "Ue", kDin5007},           // latin capital letter u with diaeresis
    {U'\u00DD', "Y", kDecomposition},      // latin capital letter y with acute
    {U'\u00DF', "ss", kTransliteration},   // latin small letter sharp s
    {U'\u00E0', "a", kDecomposition},      // latin small letter a with grave
    {U'\u00E1', "a", kDecomposition},      // latin small letter a with acute
    {U'\u00E2', "a", kDecomposition},      // latin small letter a with circumflex
    {U'\u00E3', "a", kDecomposition},      // latin small letter a with tilde
    {U'\u00E4', "ae", kDin5007},           // latin small letter a with diaeresis
    {U'\u00E5', "a", kDecomposition},      // latin small letter a with ring above
    {U'\u00E6', "ae", kTransliteration},   // latin small letter ae
    {U'\u00E7', "c", kDecomposition},      // latin small letter c with cedilla
    {U'\u00E8', "e", kDecomposition},      // latin small letter e with grave
    {U'\u00E9', "e", kDecomposition},      // latin small letter e with acute
    {U'\u00EA', "e", kDecomposition},      // latin small letter e with circumflex
    {U'\u00EB', "e", kDecomposition},      // latin small letter e with diaeresis
    {U'\u00EC', "i", kDecomposition},      // latin small letter i with grave
    {U'\u00ED', "i", kDecomposition},      // latin small letter i with acute
    {U'\u00EE', "i", kDecomposition},      // latin small letter i with circumflex
    {U'\u00EF', "i", kDecomposition},      // latin small letter i with diaeresis
    {U'\u00F0', "d", kTransliteration},    // latin small letter eth
    {U'\u00F1', "n", kDecomposition},      // latin small letter n with tilde
    {U'\u00F2', "o", kDecomposition},      // latin small letter o with grave
    {U'\u00F3', "o", kDecomposition},      // latin small letter o with acute
    {U'\u00F4', "o", kDecomposition},      // latin small letter o with circumflex
    {U'\u00F5', "o", kDecomposition},      // latin small letter o with tilde
    {U'\u00F6', "oe", kDin5007},           // latin small letter o with diaeresis
    {U'\u00F8', "o", kTransliteration},    // latin small letter o with stroke
    {U'\u00F9', "u", kDecomposition},      // latin small letter u with grave
    {U'\u00FA', "u", kDecomposition},      // latin small letter u with acute
    {U'\u00FB', "u", kDecomposition},      // latin small letter u with circumflex
    {U'\u00FC', "ue", kDin5007},           // latin small letter u with diaeresis
    {U'\u00FD', "y", kDecomposition},      // latin small letter y with acute
    {U'\u00FF', "y", kDecomposition},      // latin small letter y with diaeresis
    {U'\u0100', "A", kDecomposition},      // latin capital letter a with macron
    {U'\u0101', "a", kDecomposition},      // latin small letter a with macron
    {U'\u0102', "A", kDecomposition},      // latin capital letter a with breve
    {U'\u0103', "a", kDecomposition},      // latin small letter a with breve
    {U'\u0104', "A", kDecomposition},      // latin capital letter a with ogonek
    {U'\u0105', "a", kDecomposition},      // latin small letter a with ogonek
    {U'\u0106', "C", kDecomposition},      // latin capital letter c with acute
    {U'\u0107', "c", kDecomposition},      // latin small letter c with acute
    {U'\u0108', "C", kDecomposition},      // latin capital letter c with circumflex
    {U'\u0109', "c", kDecomposition},      // latin small letter c with circumflex
    {U'\u010A', "C", kDecomposition},      // latin capital letter c with dot above
    {U'\u010B', "c", kDecomposition},      // latin small letter c with dot above
    {U'\u010C', "C", kDecomposition},      // latin capital letter c with caron
    {U'\u010D', "c", kDecomposition},      // latin small letter c with caron
    {U'\u010E', "D", kDecomposition},      // latin capital letter d with caron
    {U'\u010F', "d", kDecomposition},      // latin small letter d with caron
    {U'\u0110', "D", kTransliteration},    // latin capital letter d with stroke
    {U'\u0111', "d", kTransliteration},    // latin small letter d with stroke
    {U'\u0112', "E", kDecomposition},      // latin capital letter e with macron
    {U'\u0113', "e", kDecomposition},      // latin small letter e with macron
    {U'\u0114', "E", kDecomposition},      // latin capital letter e with breve
    {U'\u0115', "e", kDecomposition},      // latin small letter e with breve
    {U'\u0116', "E", kDecomposition},      // latin capital letter e with dot above
    {U'\u0117', "e", kDecomposition},      // latin small letter e with dot above
    {U'\u0118', "E", kDecomposition},      // latin capital letter e with ogonek
    {U'\u0119', "e", kDecomposition},      // latin small letter e with ogonek
    {U'\u011A', "E", kDecomposition},      // latin capital letter e with caron
    {U'\u011B', "e", kDecomposition},      // latin small letter e with caron
    {U'\u011C', "G", kDecomposition},      // latin capital letter g with circumflex
    {U'\u011D', "g", kDecomposition},      // latin small letter g with circumflex
    {U'\u011E', "G", kDecomposition},      // latin capital letter g with breve
    {U'\u011F', "g", kDecomposition},      // latin small letter g with breve
    {U'\u0120', "G", kDecomposition},      // latin capital letter g with dot above
    {U'\u0121', "g", kDecomposition},      // latin small letter g with dot above
    {U'\u0122', "G", kDecomposition},      // latin capital letter g with cedilla
    {U'\u0123', "g", kDecomposition},      // latin small letter g with cedilla
    {U'\u0124', "H", kDecomposition},      // latin capital letter h with circumflex
    {U'\u0125', "h", kDecomposition},      // latin small letter h with circumflex
    {U'\u0126', "H", kTransliteration},    // latin capital letter h with stroke
    {U'\u0127', "h", kTransliteration},    // latin small letter h with stroke
    {U'\u0128', "I", kDecomposition},      // latin capital letter i with tilde
    {U'\u0129', "i", kDecomposition},      // latin small letter i with tilde
    {U'\u012A', "I", kDecomposition},      // latin capital letter i with macron
    {U'\u012B', "i", kDecomposition},      // latin small letter i with macron
    {U'\u012C', "I", kDecomposition},      // latin capital letter i with breve
    {U'\u012D', "i", kDecomposition},      // latin small letter i with breve
    {U'\u012E', "I", kDecomposition},      // latin capital letter i with ogonek
    {U'\u012F', "i", kDecomposition},      // latin small letter i with ogonek
    {U'\u0130', "I", kDecomposition},      // latin capital letter i with dot above
    {U'\u0131', "i", kTransliteration},    // latin small letter dotless i
    {U'\u0134', "J", kDecomposition},      // latin capital letter j with circumflex
    {U'\u0135', "j", kDecomposition},      // latin small letter j with circumflex
    {U'\u0136', "K", kDecomposition},      // latin capital letter k with cedilla
    {U'\u0137', "k", kDecomposition},      // latin small letter k with cedilla
    {U'\u0139', "L", kDecomposition},      // latin capital letter l with acute
    {U'\u013A', "l", kDecomposition},      // latin small letter l with acute
    {U'\u013B', "L", kDecomposition},      // latin capital letter l with cedilla
    {U'\u013C', "l", kDecomposition},      // latin small letter l with cedilla
    {U'\u013D', "L", kDecomposition},      // latin capital letter l with caron
    {U'\u013E', "l", kDecomposition},      // latin small letter l with caron
    {U'\u013F', "L", kCompatibility},      // latin capital letter l with middle dot
    {U'\u0140', "l", kCompatibility},      // latin small letter l with middle dot
    {U'\u0141', "L", kTransliteration},    // latin capital letter l with stroke
    {U'\u0142', "l", kTransliteration},    // latin small letter l with stroke
    {U'\u0143', "N", kDecomposition},      // latin capital letter n with acute
    {U'\u0144', "n", kDecomposition},      // latin small letter n with acute
    {U'\u0145', "N", kDecomposition},      // latin capital letter n with cedilla
    {U'\u0146', "n", kDecomposition},      // latin small letter n with cedilla
    {U'\u0147', "N", kDecomposition},      // latin capital letter n with caron
    {U'\u0148', "n", kDecomposition},      // latin small letter n with caron
    {U'\u014C', "O", kDecomposition},      // latin capital letter o with macron
    {U'\u014D', "o", kDecomposition},      // latin small letter o with macron
    {U'\u014E', "O", kDecomposition},      // latin capital letter o with breve
    {U'\u014F', "o", kDecomposition},      // latin small letter o with breve
    {U'\u0150', "O", kDecomposition},      // latin capital letter o with double acute
    {U'\u0151', "o", kDecomposition},      // latin small letter o with double acute
    {U'\u0152', "OE", kTransliteration},   // latin capital ligature oe
    {U'\u0153', "oe", kTransliteration},   // latin small ligature oe
    {U'\u0154', "R", kDecomposition},      // latin capital letter r with acute
    {U'\u0155', "r", kDecomposition},      // latin small letter r with acute
    {U'\u0156', "R", kDecomposition},      // latin capital letter r with cedilla
    {U'\u0157', "r", kDecomposition},      // latin small letter r with cedilla
    {U'\u0158', "R", kDecomposition},      // latin capital letter r with caron
    {U'\u0159', "r", kDecomposition},      // latin small letter r with caron
    {U'\u015A', "S", kDecomposition},      // latin capital letter s with acute
    {U'\u015B', "s", kDecomposition},      // latin small letter s with acute
    {U'\u015C', "S", kDecomposition},      // latin capital letter s with circumflex
    {U'\u015D', "s", kDecomposition},      // latin small letter s with circumflex
    {U'\u015E', "S", kDecomposition},      // latin capital letter s with cedilla
    {U'\u015F', "s", kDecomposition},      // latin small letter s with cedilla
    {U'\u0160', "S", kDecomposition},      // latin capital letter s with caron
    {U'\u0161', "s", kDecomposition},      // latin small letter s with caron
    {U'\u0162', "T", kDecomposition},      // latin capital letter t with cedilla
    {U'\u0163', "t", kDecomposition},      // latin small letter t with cedilla
    {U'\u0164', "T", kDecomposition},      // latin capital letter t with caron
    {U'\u0165', "t", kDecomposition},      // latin small letter t with caron
    {U'\u0166', "T", kTransliteration},    // latin capital letter t with stroke
    {U'\u0167', "t", kTransliteration},    // latin small letter t with stroke
    {U'\u0168', "U", kDecomposition},      // latin capital letter u with tilde
    {U'\u0169', "u", kDecomposition},      // latin small letter u with tilde
    {U'\u016A', "U", kDecomposition},      // latin capital letter u with macron
    {U'\u016B', "u", kDecomposition},      // latin small letter u with macron
    {U'\u016C', "U", kDecomposition},      // latin capital letter u with breve
    {U'\u016D', "u", kDecomposition},      // latin small letter u with breve
    {U'\u016E', "U", kDecomposition},      // latin capital letter u with ring above
    {U'\u016F', "u", kDecomposition},      // latin small letter u with ring above
    {U'\u0170', "U", kDecomposition},      // latin capital letter u with double acute
    {U'\u0171', "u", kDecomposition},      // latin small letter u with double acute
    {U'\u0172', "U", kDecomposition},      // latin capital letter u with ogonek
    {U'\u0173', "u", kDecomposition},      // latin small letter u with ogonek
    {U'\u0174', "W", kDecomposition},      // latin capital letter w with circumflex
    {U'\u0175', "w", kDecomposition},      // latin small letter w with circumflex
    {U'\u0176', "Y", kDecomposition},      // latin capital letter y with circumflex
    {U'\u0177', "y", kDecomposition},      // latin small letter y with circumflex
    {U'\u0178', "Y", kDecomposition},      // latin capital letter y with diaeresis
    {U'\u0179', "Z", kDecomposition},      // latin capital letter z with acute
    {U'\u017A', "z", kDecomposition},      // latin small letter z with acute
    {U'\u017B', "Z", kDecomposition},      // latin capital letter z with dot above
    {U'\u017C', "z", kDecomposition},      // latin small letter z with dot above
    {U'\u017D', "Z", kDecomposition},      // latin capital letter z with caron
    {U'\u017E', "z", kDecomposition},      // latin small letter z with caron
    {U'\u01A0', "O", kDecomposition},      // latin capital letter o with horn
    {U'\u01A1', "o", kDecomposition},      // latin small letter o with horn
    {U'\u01AF', "U", kDecomposition},      // latin capital letter u with horn
    {U'\u01B0', "u", kDecomposition},      // latin small letter u with horn
    {U'\u01CD', "A", kDecomposition},      // latin capital letter a with caron
    {U'\u01CE', "a", kDecomposition},      // latin small letter a with caron
    {U'\u01CF', "I", kDecomposition},      // latin capital letter i with caron
    {U'\u01D0', "i", kDecomposition},      // latin small letter i with caron
    {U'\u01D1', "O", kDecomposition},      // latin capital letter o with caron
    {U'\u01D2', "o", kDecomposition},      // latin small letter o with caron
    {U'\u01D3', "U", kDecomposition},      // latin capital letter u with caron
    {U'\u01D4', "u", kDecomposition},      // latin small letter u with caron
    {U'\u01D5', "U", kDecomposition},      // latin capital letter u with diaeresis and macron
    {U'\u01D6', "u", kDecomposition},      // latin small letter u with diaeresis and macron
    {U'\u01D7', "U", kDecomposition},      // latin capital letter u with diaeresis and acute
    {U'\u01D8', "u", kDecomposition},      // latin small letter u with diaeresis and acute
    {U'\u01D9', "U", kDecomposition},      // latin capital letter u with diaeresis and caron
    {U'\u01DA', "u", kDecomposition},      // latin small letter u with diaeresis and caron
    {U'\u01DB', "U", kDecomposition},      // latin capital letter u with diaeresis and grave
    {U'\u01DC', "u", kDecomposition},      // latin small letter u with diaeresis and grave
    {U'\u01DE', "A", kDecomposition},      // latin capital letter a with diaeresis and macron
    {U'\u01DF', "a", kDecomposition},      // latin small letter a with diaeresis and macron
    {U'\u01E0', "A", kDecomposition},      // latin capital letter a with dot above and macron
    {U'\u01E1', "a", kDecomposition},      // latin small letter a with dot above and macron
    {U'\u01E6', "G", kDecomposition},      // latin capital letter g with caron
    {U'\u01E7', "g", kDecomposition},      // latin small letter g with caron
    {U'\u01E8', "K", kDecomposition},      // latin capital letter k with caron
    {U'\u01E9', "k", kDecomposition},      // latin small letter k with caron
    {U'\u01EA', "O", kDecomposition},      // latin capital letter o with ogonek
    {U'\u01EB', "o", kDecomposition},      // latin small letter o with ogonek
    {U'\u01EC', "O", kDecomposition},      // latin capital letter o with ogonek and macron
    {U'\u01ED', "o", kDecomposition},      // latin small letter o with ogonek and macron
    {U'\u01F0', "j", kDecomposition},      // latin small letter j with caron
    {U'\u01F4', "G", kDecomposition},      // latin capital letter g with acute
    {U'\u01F5', "g", kDecomposition},      // latin small letter g with acute
    {U'\u01F8', "N", kDecomposition},      // latin capital letter n with grave
    {U'\u01F9', "n", kDecomposition},      // latin small letter n with grave
    {U'\u01FA', "A", kDecomposition},      // latin capital letter a with ring above and acute
    {U'\u01FB', "a", kDecomposition},      // latin small letter a with ring above and acute
    {U'\u0200', "A", kDecomposition},      // latin capital letter a with double grave
    {U'\u0201', "a", kDecomposition},      // latin small letter a with double grave
    {U'\u0202', "A", kDecomposition},      // latin capital letter a with inverted breve
    {U'\u0203', "a", kDecomposition},      // latin small letter a with inverted breve
    {U'\u0204', "E", kDecomposition},      // latin capital letter e with double grave
    {U'\u0205', "e", kDecomposition},      // latin small letter e with double grave
    {U'\u0206', "E", kDecomposition},      // latin capital letter e with inverted breve
    {U'\u0207', "e", kDecomposition},      // latin small letter e with inverted breve
    {U'\u0208', "I", kDecomposition},      // latin capital letter i with double grave
    {U'\u0209', "i", kDecomposition},      // latin small letter i with double grave
    {U'\u020A', "I", kDecomposition},      // latin capital letter i with inverted breve
    {U'\u020B', "i", kDecomposition},      // latin small letter i with inverted breve
    {U'\u020C', "O", kDecomposition},      // latin capital letter o with double grave
    {U'\u020D', "o", kDecomposition},      // latin small letter o with double grave
    {U'\u020E', "O", kDecomposition},      // latin capital letter o with inverted breve
    {U'\u020F', "o", kDecomposition},      // latin small letter o with inverted breve
    {U'\u0210', "R", kDecomposition},      // latin capital letter r with double grave
    {U'\u0211', "r", kDecomposition},      // latin small letter r with double grave
    {U'\u0212', "R", kDecomposition},      // latin capital letter r with inverted breve
    {U'\u0213', "r", kDecomposition},      // latin small letter r with inverted breve
    {U'\u0214', "U", kDecomposition},      // latin capital letter u with double grave
    {U'\u0215', "u", kDecomposition},      // latin small letter u with double grave
    {U'\u0216', "U", kDecomposition},      // latin capital letter u with inverted breve
    {U'\u0217', "u", kDecomposition},      // latin small letter u with inverted breve
    {U'\u0218', "S", kDecomposition},      // latin capital letter s with comma below
    {U'\u0219', "s", kDecomposition},      // latin small letter s with comma below
    {U'\u021A', "T", kDecomposition},      // latin capital letter t with comma below
    {U'\u021B', "t", kDecomposition},      // latin small letter t with comma below
    {U'\u021E', "H", kDecomposition},      // latin capital letter h with caron
    {U'\u021F', "h", kDecomposition},      // latin small letter h with caron
    {U'\u0226', "A", kDecomposition},      // latin capital letter a with dot above
    {U'\u0227', "a", kDecomposition},      // latin small letter a with dot above
    {U'\u0228', "E", kDecomposition},      // latin capital letter e with cedilla
    {U'\u0229', "e", kDecomposition},      // latin small letter e with cedilla
    {U'\u022A', "O", kDecomposition},      // latin capital letter o with diaeresis and macron
    {U'\u022B', "o", kDecomposition},      // latin small letter o with diaeresis and macron
    {U'\u022C', "O", kDecomposition},      // latin capital letter o with tilde and macron
    {U'\u022D', "o", kDecomposition},      // latin small letter o with tilde and macron
    {U'\u022E', "O", kDecomposition},      // latin capital letter o with dot above
    {U'\u022F', "o", kDecomposition},      // latin small letter o with dot above
    {U'\u0230', "O", kDecomposition},      // latin capital letter o with dot above and macron
    {U'\u0231', "o", kDecomposition},      // latin small letter o with dot above and macron
    {U'\u0232', "Y", kDecomposition},      // latin capital letter y with macron
    {U'\u0233', "y", kDecomposition},      // latin small letter y with macron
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
