#include "platform/printer_charset.h"

#include <algorithm>
#include <array>
#include <optional>

#include "platform/cp437.h"
#include "platform/text_codec.h"

namespace platform {
namespace {

constexpr std::uint8_t kEsc = 0x1B;
constexpr std::uint8_t kSelectSet = 'R';
constexpr std::uint8_t kResetPrinter = '@';

// The characters of the twelve national codes (23h 24h 40h 5Bh 5Ch 5Dh 5Eh
// 60h 7Bh 7Ch 7Dh 7Eh), from the table of international character sets in
// Epson's ESC/P Reference Manual (ESC R, Seiko Epson 1997), the same table
// as B-2 of the FX-286e User's Manual. Row n is the set ESC R n selects.
constexpr std::array<std::array<char32_t, 12>, kInternationalSets> kNationalCharacters = {{
    // 0 USA
    {U'#', U'$', U'@', U'[', U'\\', U']', U'^', U'`', U'{', U'|', U'}', U'~'},
    // 1 France
    {U'#', U'$', U'\u00E0', U'\u00B0', U'\u00E7', U'\u00A7', U'^', U'`', U'\u00E9', U'\u00F9', U'\u00E8', U'\u00A8'},
    // 2 Germany
    {U'#', U'$', U'\u00A7', U'\u00C4', U'\u00D6', U'\u00DC', U'^', U'`', U'\u00E4', U'\u00F6', U'\u00FC', U'\u00DF'},
    // 3 UK
    {U'\u00A3', U'$', U'@', U'[', U'\\', U']', U'^', U'`', U'{', U'|', U'}', U'~'},
    // 4 Denmark I
    {U'#', U'$', U'@', U'\u00C6', U'\u00D8', U'\u00C5', U'^', U'`', U'\u00E6', U'\u00F8', U'\u00E5', U'~'},
    // 5 Sweden
    {U'#', U'\u00A4', U'\u00C9', U'\u00C4', U'\u00D6', U'\u00C5', U'\u00DC', U'\u00E9', U'\u00E4', U'\u00F6', U'\u00E5',
     U'\u00FC'},
    // 6 Italy
    {U'#', U'$', U'@', U'\u00B0', U'\\', U'\u00E9', U'^', U'\u00F9', U'\u00E0', U'\u00F2', U'\u00E8', U'\u00EC'},
    // 7 Spain I
    {U'\u20A7', U'$', U'@', U'\u00A1', U'\u00D1', U'\u00BF', U'^', U'`', U'\u00A8', U'\u00F1', U'}', U'~'},
    // 8 Japan
    {U'#', U'$', U'@', U'[', U'\u00A5', U']', U'^', U'`', U'{', U'|', U'}', U'~'},
    // 9 Norway
    {U'#', U'\u00A4', U'\u00C9', U'\u00C6', U'\u00D8', U'\u00C5', U'\u00DC', U'\u00E9', U'\u00E6', U'\u00F8', U'\u00E5',
     U'\u00FC'},
    // 10 Denmark II
    {U'#', U'$', U'\u00C9', U'\u00C6', U'\u00D8', U'\u00C5', U'\u00DC', U'\u00E9', U'\u00E6', U'\u00F8', U'\u00E5',
     U'\u00FC'},
    // 11 Spain II
    {U'#', U'$', U'\u00E1', U'\u00A1', U'\u00D1', U'\u00BF', U'\u00E9', U'`', U'\u00ED', U'\u00F1', U'\u00F3',
     U'\u00FA'},
    // 12 Latin America
    {U'#', U'$', U'\u00E1', U'\u00A1', U'\u00D1', U'\u00BF', U'\u00E9', U'\u00FC', U'\u00ED', U'\u00F1', U'\u00F3',
     U'\u00FA'},
}};

struct AsciiForm {
  char32_t cp;
  std::string_view ascii;
};

// The closest ASCII form of characters that a table may lack. The letters
// with accents are the Latin letters whose canonical decomposition in the
// Unicode Character Database is an ASCII letter and combining marks (the
// accents are dropped); the rest are letters and signs without such a
// decomposition. Sorted by character.
constexpr AsciiForm kAsciiForms[] = {
    {U'\u00A0', " "},    // no-break space
    {U'\u00AB', "\""},   // left-pointing double angle quotation mark
    {U'\u00BB', "\""},   // right-pointing double angle quotation mark
    {U'\u00C0', "A"},    // latin capital letter a with grave
    {U'\u00C1', "A"},    // latin capital letter a with acute
    {U'\u00C2', "A"},    // latin capital letter a with circumflex
    {U'\u00C3', "A"},    // latin capital letter a with tilde
    {U'\u00C4', "A"},    // latin capital letter a with diaeresis
    {U'\u00C5', "A"},    // latin capital letter a with ring above
    {U'\u00C6', "AE"},   // latin capital letter ae
    {U'\u00C7', "C"},    // latin capital letter c with cedilla
    {U'\u00C8', "E"},    // latin capital letter e with grave
    {U'\u00C9', "E"},    // latin capital letter e with acute
    {U'\u00CA', "E"},    // latin capital letter e with circumflex
    {U'\u00CB', "E"},    // latin capital letter e with diaeresis
    {U'\u00CC', "I"},    // latin capital letter i with grave
    {U'\u00CD', "I"},    // latin capital letter i with acute
    {U'\u00CE', "I"},    // latin capital letter i with circumflex
    {U'\u00CF', "I"},    // latin capital letter i with diaeresis
    {U'\u00D0', "D"},    // latin capital letter eth
    {U'\u00D1', "N"},    // latin capital letter n with tilde
    {U'\u00D2', "O"},    // latin capital letter o with grave
    {U'\u00D3', "O"},    // latin capital letter o with acute
    {U'\u00D4', "O"},    // latin capital letter o with circumflex
    {U'\u00D5', "O"},    // latin capital letter o with tilde
    {U'\u00D6', "O"},    // latin capital letter o with diaeresis
    {U'\u00D8', "O"},    // latin capital letter o with stroke
    {U'\u00D9', "U"},    // latin capital letter u with grave
    {U'\u00DA', "U"},    // latin capital letter u with acute
    {U'\u00DB', "U"},    // latin capital letter u with circumflex
    {U'\u00DC', "U"},    // latin capital letter u with diaeresis
    {U'\u00DD', "Y"},    // latin capital letter y with acute
    {U'\u00DF', "ss"},   // latin small letter sharp s
    {U'\u00E0', "a"},    // latin small letter a with grave
    {U'\u00E1', "a"},    // latin small letter a with acute
    {U'\u00E2', "a"},    // latin small letter a with circumflex
    {U'\u00E3', "a"},    // latin small letter a with tilde
    {U'\u00E4', "a"},    // latin small letter a with diaeresis
    {U'\u00E5', "a"},    // latin small letter a with ring above
    {U'\u00E6', "ae"},   // latin small letter ae
    {U'\u00E7', "c"},    // latin small letter c with cedilla
    {U'\u00E8', "e"},    // latin small letter e with grave
    {U'\u00E9', "e"},    // latin small letter e with acute
    {U'\u00EA', "e"},    // latin small letter e with circumflex
    {U'\u00EB', "e"},    // latin small letter e with diaeresis
    {U'\u00EC', "i"},    // latin small letter i with grave
    {U'\u00ED', "i"},    // latin small letter i with acute
    {U'\u00EE', "i"},    // latin small letter i with circumflex
    {U'\u00EF', "i"},    // latin small letter i with diaeresis
    {U'\u00F0', "d"},    // latin small letter eth
    {U'\u00F1', "n"},    // latin small letter n with tilde
    {U'\u00F2', "o"},    // latin small letter o with grave
    {U'\u00F3', "o"},    // latin small letter o with acute
    {U'\u00F4', "o"},    // latin small letter o with circumflex
    {U'\u00F5', "o"},    // latin small letter o with tilde
    {U'\u00F6', "o"},    // latin small letter o with diaeresis
    {U'\u00F8', "o"},    // latin small letter o with stroke
    {U'\u00F9', "u"},    // latin small letter u with grave
    {U'\u00FA', "u"},    // latin small letter u with acute
    {U'\u00FB', "u"},    // latin small letter u with circumflex
    {U'\u00FC', "u"},    // latin small letter u with diaeresis
    {U'\u00FD', "y"},    // latin small letter y with acute
    {U'\u00FF', "y"},    // latin small letter y with diaeresis
    {U'\u0100', "A"},    // latin capital letter a with macron
    {U'\u0101', "a"},    // latin small letter a with macron
    {U'\u0102', "A"},    // latin capital letter a with breve
    {U'\u0103', "a"},    // latin small letter a with breve
    {U'\u0104', "A"},    // latin capital letter a with ogonek
    {U'\u0105', "a"},    // latin small letter a with ogonek
    {U'\u0106', "C"},    // latin capital letter c with acute
    {U'\u0107', "c"},    // latin small letter c with acute
    {U'\u0108', "C"},    // latin capital letter c with circumflex
    {U'\u0109', "c"},    // latin small letter c with circumflex
    {U'\u010A', "C"},    // latin capital letter c with dot above
    {U'\u010B', "c"},    // latin small letter c with dot above
    {U'\u010C', "C"},    // latin capital letter c with caron
    {U'\u010D', "c"},    // latin small letter c with caron
    {U'\u010E', "D"},    // latin capital letter d with caron
    {U'\u010F', "d"},    // latin small letter d with caron
    {U'\u0110', "D"},    // latin capital letter d with stroke
    {U'\u0111', "d"},    // latin small letter d with stroke
    {U'\u0112', "E"},    // latin capital letter e with macron
    {U'\u0113', "e"},    // latin small letter e with macron
    {U'\u0114', "E"},    // latin capital letter e with breve
    {U'\u0115', "e"},    // latin small letter e with breve
    {U'\u0116', "E"},    // latin capital letter e with dot above
    {U'\u0117', "e"},    // latin small letter e with dot above
    {U'\u0118', "E"},    // latin capital letter e with ogonek
    {U'\u0119', "e"},    // latin small letter e with ogonek
    {U'\u011A', "E"},    // latin capital letter e with caron
    {U'\u011B', "e"},    // latin small letter e with caron
    {U'\u011C', "G"},    // latin capital letter g with circumflex
    {U'\u011D', "g"},    // latin small letter g with circumflex
    {U'\u011E', "G"},    // latin capital letter g with breve
    {U'\u011F', "g"},    // latin small letter g with breve
    {U'\u0120', "G"},    // latin capital letter g with dot above
    {U'\u0121', "g"},    // latin small letter g with dot above
    {U'\u0122', "G"},    // latin capital letter g with cedilla
    {U'\u0123', "g"},    // latin small letter g with cedilla
    {U'\u0124', "H"},    // latin capital letter h with circumflex
    {U'\u0125', "h"},    // latin small letter h with circumflex
    {U'\u0126', "H"},    // latin capital letter h with stroke
    {U'\u0127', "h"},    // latin small letter h with stroke
    {U'\u0128', "I"},    // latin capital letter i with tilde
    {U'\u0129', "i"},    // latin small letter i with tilde
    {U'\u012A', "I"},    // latin capital letter i with macron
    {U'\u012B', "i"},    // latin small letter i with macron
    {U'\u012C', "I"},    // latin capital letter i with breve
    {U'\u012D', "i"},    // latin small letter i with breve
    {U'\u012E', "I"},    // latin capital letter i with ogonek
    {U'\u012F', "i"},    // latin small letter i with ogonek
    {U'\u0130', "I"},    // latin capital letter i with dot above
    {U'\u0131', "i"},    // latin small letter dotless i
    {U'\u0134', "J"},    // latin capital letter j with circumflex
    {U'\u0135', "j"},    // latin small letter j with circumflex
    {U'\u0136', "K"},    // latin capital letter k with cedilla
    {U'\u0137', "k"},    // latin small letter k with cedilla
    {U'\u0139', "L"},    // latin capital letter l with acute
    {U'\u013A', "l"},    // latin small letter l with acute
    {U'\u013B', "L"},    // latin capital letter l with cedilla
    {U'\u013C', "l"},    // latin small letter l with cedilla
    {U'\u013D', "L"},    // latin capital letter l with caron
    {U'\u013E', "l"},    // latin small letter l with caron
    {U'\u013F', "L"},    // latin capital letter l with middle dot
    {U'\u0140', "l"},    // latin small letter l with middle dot
    {U'\u0141', "L"},    // latin capital letter l with stroke
    {U'\u0142', "l"},    // latin small letter l with stroke
    {U'\u0143', "N"},    // latin capital letter n with acute
    {U'\u0144', "n"},    // latin small letter n with acute
    {U'\u0145', "N"},    // latin capital letter n with cedilla
    {U'\u0146', "n"},    // latin small letter n with cedilla
    {U'\u0147', "N"},    // latin capital letter n with caron
    {U'\u0148', "n"},    // latin small letter n with caron
    {U'\u014C', "O"},    // latin capital letter o with macron
    {U'\u014D', "o"},    // latin small letter o with macron
    {U'\u014E', "O"},    // latin capital letter o with breve
    {U'\u014F', "o"},    // latin small letter o with breve
    {U'\u0150', "O"},    // latin capital letter o with double acute
    {U'\u0151', "o"},    // latin small letter o with double acute
    {U'\u0152', "OE"},   // latin capital ligature oe
    {U'\u0153', "oe"},   // latin small ligature oe
    {U'\u0154', "R"},    // latin capital letter r with acute
    {U'\u0155', "r"},    // latin small letter r with acute
    {U'\u0156', "R"},    // latin capital letter r with cedilla
    {U'\u0157', "r"},    // latin small letter r with cedilla
    {U'\u0158', "R"},    // latin capital letter r with caron
    {U'\u0159', "r"},    // latin small letter r with caron
    {U'\u015A', "S"},    // latin capital letter s with acute
    {U'\u015B', "s"},    // latin small letter s with acute
    {U'\u015C', "S"},    // latin capital letter s with circumflex
    {U'\u015D', "s"},    // latin small letter s with circumflex
    {U'\u015E', "S"},    // latin capital letter s with cedilla
    {U'\u015F', "s"},    // latin small letter s with cedilla
    {U'\u0160', "S"},    // latin capital letter s with caron
    {U'\u0161', "s"},    // latin small letter s with caron
    {U'\u0162', "T"},    // latin capital letter t with cedilla
    {U'\u0163', "t"},    // latin small letter t with cedilla
    {U'\u0164', "T"},    // latin capital letter t with caron
    {U'\u0165', "t"},    // latin small letter t with caron
    {U'\u0166', "T"},    // latin capital letter t with stroke
    {U'\u0167', "t"},    // latin small letter t with stroke
    {U'\u0168', "U"},    // latin capital letter u with tilde
    {U'\u0169', "u"},    // latin small letter u with tilde
    {U'\u016A', "U"},    // latin capital letter u with macron
    {U'\u016B', "u"},    // latin small letter u with macron
    {U'\u016C', "U"},    // latin capital letter u with breve
    {U'\u016D', "u"},    // latin small letter u with breve
    {U'\u016E', "U"},    // latin capital letter u with ring above
    {U'\u016F', "u"},    // latin small letter u with ring above
    {U'\u0170', "U"},    // latin capital letter u with double acute
    {U'\u0171', "u"},    // latin small letter u with double acute
    {U'\u0172', "U"},    // latin capital letter u with ogonek
    {U'\u0173', "u"},    // latin small letter u with ogonek
    {U'\u0174', "W"},    // latin capital letter w with circumflex
    {U'\u0175', "w"},    // latin small letter w with circumflex
    {U'\u0176', "Y"},    // latin capital letter y with circumflex
    {U'\u0177', "y"},    // latin small letter y with circumflex
    {U'\u0178', "Y"},    // latin capital letter y with diaeresis
    {U'\u0179', "Z"},    // latin capital letter z with acute
    {U'\u017A', "z"},    // latin small letter z with acute
    {U'\u017B', "Z"},    // latin capital letter z with dot above
    {U'\u017C', "z"},    // latin small letter z with dot above
    {U'\u017D', "Z"},    // latin capital letter z with caron
    {U'\u017E', "z"},    // latin small letter z with caron
    {U'\u01A0', "O"},    // latin capital letter o with horn
    {U'\u01A1', "o"},    // latin small letter o with horn
    {U'\u01AF', "U"},    // latin capital letter u with horn
    {U'\u01B0', "u"},    // latin small letter u with horn
    {U'\u01CD', "A"},    // latin capital letter a with caron
    {U'\u01CE', "a"},    // latin small letter a with caron
    {U'\u01CF', "I"},    // latin capital letter i with caron
    {U'\u01D0', "i"},    // latin small letter i with caron
    {U'\u01D1', "O"},    // latin capital letter o with caron
    {U'\u01D2', "o"},    // latin small letter o with caron
    {U'\u01D3', "U"},    // latin capital letter u with caron
    {U'\u01D4', "u"},    // latin small letter u with caron
    {U'\u01D5', "U"},    // latin capital letter u with diaeresis and macron
    {U'\u01D6', "u"},    // latin small letter u with diaeresis and macron
    {U'\u01D7', "U"},    // latin capital letter u with diaeresis and acute
    {U'\u01D8', "u"},    // latin small letter u with diaeresis and acute
    {U'\u01D9', "U"},    // latin capital letter u with diaeresis and caron
    {U'\u01DA', "u"},    // latin small letter u with diaeresis and caron
    {U'\u01DB', "U"},    // latin capital letter u with diaeresis and grave
    {U'\u01DC', "u"},    // latin small letter u with diaeresis and grave
    {U'\u01DE', "A"},    // latin capital letter a with diaeresis and macron
    {U'\u01DF', "a"},    // latin small letter a with diaeresis and macron
    {U'\u01E0', "A"},    // latin capital letter a with dot above and macron
    {U'\u01E1', "a"},    // latin small letter a with dot above and macron
    {U'\u01E6', "G"},    // latin capital letter g with caron
    {U'\u01E7', "g"},    // latin small letter g with caron
    {U'\u01E8', "K"},    // latin capital letter k with caron
    {U'\u01E9', "k"},    // latin small letter k with caron
    {U'\u01EA', "O"},    // latin capital letter o with ogonek
    {U'\u01EB', "o"},    // latin small letter o with ogonek
    {U'\u01EC', "O"},    // latin capital letter o with ogonek and macron
    {U'\u01ED', "o"},    // latin small letter o with ogonek and macron
    {U'\u01F0', "j"},    // latin small letter j with caron
    {U'\u01F4', "G"},    // latin capital letter g with acute
    {U'\u01F5', "g"},    // latin small letter g with acute
    {U'\u01F8', "N"},    // latin capital letter n with grave
    {U'\u01F9', "n"},    // latin small letter n with grave
    {U'\u01FA', "A"},    // latin capital letter a with ring above and acute
    {U'\u01FB', "a"},    // latin small letter a with ring above and acute
    {U'\u0200', "A"},    // latin capital letter a with double grave
    {U'\u0201', "a"},    // latin small letter a with double grave
    {U'\u0202', "A"},    // latin capital letter a with inverted breve
    {U'\u0203', "a"},    // latin small letter a with inverted breve
    {U'\u0204', "E"},    // latin capital letter e with double grave
    {U'\u0205', "e"},    // latin small letter e with double grave
    {U'\u0206', "E"},    // latin capital letter e with inverted breve
    {U'\u0207', "e"},    // latin small letter e with inverted breve
    {U'\u0208', "I"},    // latin capital letter i with double grave
    {U'\u0209', "i"},    // latin small letter i with double grave
    {U'\u020A', "I"},    // latin capital letter i with inverted breve
    {U'\u020B', "i"},    // latin small letter i with inverted breve
    {U'\u020C', "O"},    // latin capital letter o with double grave
    {U'\u020D', "o"},    // latin small letter o with double grave
    {U'\u020E', "O"},    // latin capital letter o with inverted breve
    {U'\u020F', "o"},    // latin small letter o with inverted breve
    {U'\u0210', "R"},    // latin capital letter r with double grave
    {U'\u0211', "r"},    // latin small letter r with double grave
    {U'\u0212', "R"},    // latin capital letter r with inverted breve
    {U'\u0213', "r"},    // latin small letter r with inverted breve
    {U'\u0214', "U"},    // latin capital letter u with double grave
    {U'\u0215', "u"},    // latin small letter u with double grave
    {U'\u0216', "U"},    // latin capital letter u with inverted breve
    {U'\u0217', "u"},    // latin small letter u with inverted breve
    {U'\u0218', "S"},    // latin capital letter s with comma below
    {U'\u0219', "s"},    // latin small letter s with comma below
    {U'\u021A', "T"},    // latin capital letter t with comma below
    {U'\u021B', "t"},    // latin small letter t with comma below
    {U'\u021E', "H"},    // latin capital letter h with caron
    {U'\u021F', "h"},    // latin small letter h with caron
    {U'\u0226', "A"},    // latin capital letter a with dot above
    {U'\u0227', "a"},    // latin small letter a with dot above
    {U'\u0228', "E"},    // latin capital letter e with cedilla
    {U'\u0229', "e"},    // latin small letter e with cedilla
    {U'\u022A', "O"},    // latin capital letter o with diaeresis and macron
    {U'\u022B', "o"},    // latin small letter o with diaeresis and macron
    {U'\u022C', "O"},    // latin capital letter o with tilde and macron
    {U'\u022D', "o"},    // latin small letter o with tilde and macron
    {U'\u022E', "O"},    // latin capital letter o with dot above
    {U'\u022F', "o"},    // latin small letter o with dot above
    {U'\u0230', "O"},    // latin capital letter o with dot above and macron
    {U'\u0231', "o"},    // latin small letter o with dot above and macron
    {U'\u0232', "Y"},    // latin capital letter y with macron
    {U'\u0233', "y"},    // latin small letter y with macron
    {U'\u1E9E', "SS"},   // latin capital letter sharp s
    {U'\u2010', "-"},    // hyphen
    {U'\u2011', "-"},    // non-breaking hyphen
    {U'\u2012', "-"},    // figure dash
    {U'\u2013', "-"},    // en dash
    {U'\u2014', "-"},    // em dash
    {U'\u2015', "-"},    // horizontal bar
    {U'\u2018', "'"},    // left single quotation mark
    {U'\u2019', "'"},    // right single quotation mark
    {U'\u201A', "'"},    // single low-9 quotation mark
    {U'\u201B', "'"},    // single high-reversed-9 quotation mark
    {U'\u201C', "\""},   // left double quotation mark
    {U'\u201D', "\""},   // right double quotation mark
    {U'\u201E', "\""},   // double low-9 quotation mark
    {U'\u201F', "\""},   // double high-reversed-9 quotation mark
    {U'\u2026', "..."},  // horizontal ellipsis
    {U'\u202F', " "},    // narrow no-break space
    {U'\u2039', "'"},    // single left-pointing angle quotation mark
    {U'\u203A', "'"},    // single right-pointing angle quotation mark
    {U'\u20AC', "EUR"},  // euro sign
    {U'\u2212', "-"},    // minus sign
};
static_assert(std::is_sorted(std::begin(kAsciiForms), std::end(kAsciiForms),
                             [](const AsciiForm& a, const AsciiForm& b) { return a.cp < b.cp; }));

bool IsControl(std::uint8_t byte) { return byte < 0x20 || byte == 0x7F; }

int NationalIndex(std::uint8_t code) {
  const auto* end = std::end(kNationalCodes);
  const auto* it = std::find(std::begin(kNationalCodes), end, code);
  return it == end ? -1 : static_cast<int>(it - std::begin(kNationalCodes));
}

std::optional<std::string_view> AsciiFormOf(char32_t cp) {
  const auto* end = std::end(kAsciiForms);
  const auto* it = std::lower_bound(std::begin(kAsciiForms), end, cp,
                                    [](const AsciiForm& form, char32_t wanted) { return form.cp < wanted; });
  if (it == end || it->cp != cp) return std::nullopt;
  return it->ascii;
}

// The table's byte for a character, if it has one.
std::optional<std::uint8_t> ByteInTable(PrinterCharset charset, char32_t cp) {
  if (cp < 0x80) {
    const auto byte = static_cast<std::uint8_t>(cp);
    if (IsControl(byte) || charset.kind != PrinterCharset::Kind::International) return byte;
    const int national = NationalIndex(byte);
    if (national < 0 || kNationalCharacters[charset.set][static_cast<std::size_t>(national)] == cp) return byte;
    return std::nullopt;
  }
  switch (charset.kind) {
    case PrinterCharset::Kind::Pc437:
      return Cp437UpperByte(cp);
    case PrinterCharset::Kind::International: {
      const auto& row = kNationalCharacters[charset.set];
      const auto* it = std::find(row.begin(), row.end(), cp);
      if (it != row.end()) return kNationalCodes[it - row.begin()];
      return std::nullopt;
    }
    case PrinterCharset::Kind::Ascii:
      break;
  }
  return std::nullopt;
}

void AppendCharacter(std::string& out, char32_t cp, PrinterCharset charset) {
  if (const auto byte = ByteInTable(charset, cp)) {
    out += static_cast<char>(*byte);
  } else if (const auto form = AsciiFormOf(cp)) {
    // The forms use letters, blanks and . - ' " alone, which every table has.
    out += *form;
  } else {
    out += '?';
  }
}

// On the tables without national codes ASCII goes as it is, a run at a
// time, and only the other characters are looked up.
void AppendWithoutNationalCodes(std::string& out, std::string_view text, PrinterCharset charset) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t run = pos;
    while (run < text.size() && static_cast<std::uint8_t>(text[run]) < 0x80) ++run;
    out.append(text.data() + pos, run - pos);
    if (run == text.size()) return;
    pos = run;
    AppendCharacter(out, NextCharacter(text, pos), charset);
  }
}

}  // namespace

std::string CharsetSelection(PrinterCharset charset) {
  if (charset.kind != PrinterCharset::Kind::International) return {};
  return {static_cast<char>(kEsc), static_cast<char>(kSelectSet), static_cast<char>(charset.set)};
}

void AppendForPrinter(std::string& out, std::string_view text, PrinterCharset charset) {
  if (charset.kind != PrinterCharset::Kind::International) {
    AppendWithoutNationalCodes(out, text, charset);
    return;
  }
  const std::string selection = CharsetSelection(charset);
  bool afterEsc = false;
  for (std::size_t pos = 0; pos < text.size();) {
    const char32_t cp = NextCharacter(text, pos);
    // The byte after ESC is a command, not a character of the text.
    if (afterEsc && cp < 0x80) {
      out += static_cast<char>(cp);
      if (cp == kResetPrinter) out += selection;
    } else {
      AppendCharacter(out, cp, charset);
    }
    afterEsc = cp == kEsc;
  }
}

char32_t PrintedCharacter(PrinterCharset charset, std::uint8_t byte) {
  if (IsControl(byte)) return 0;
  if (byte < 0x80) {
    const int national = NationalIndex(byte);
    if (charset.kind != PrinterCharset::Kind::International || national < 0) return byte;
    return kNationalCharacters[charset.set][static_cast<std::size_t>(national)];
  }
  return charset.kind == PrinterCharset::Kind::Pc437 ? Cp437ToUnicode(byte) : 0;
}

}  // namespace platform
