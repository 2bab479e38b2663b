#pragma once
#include <string>
#include <string_view>

namespace quodmerge {

// Countries by the names CLDR knows (through ICU's locale display names):
// their ISO 3166-1 codes, and their names in a language.

// The two-letter code of a country given by its two- or three-letter ISO
// code or by its name in any language ICU has ("Frankreich", "Japon",
// "日本"), compared as ComparableText does; empty when it names none. The
// names are indexed at the first look-up that needs them, which a list of
// codes and the names of the postal formats never does.
std::string CountryCodeOf(std::string_view value);

// The language a letter's sender writes the country line in: the
// locale's language where it is one of the home country's languages, else
// the home country's first language, else English (no home).
std::string SenderLanguage(std::string_view localeLanguage, std::string_view home);

// The country's name in the language, in capitals as that language writes
// them ("FRANKREICH"); empty when ICU has no name for the code.
std::string CountryLine(std::string_view code, std::string_view language);

}  // namespace quodmerge
