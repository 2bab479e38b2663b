#pragma once
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "quodmerge/merge_file.h"

namespace quodmerge {

// How a country's post wants the end of an address: the lines after the
// street lines, with {town}, {region} and {code} in them, "|" between two
// lines. The text between two fields is written only when both have a
// value.
enum class HouseNumber { kAfterStreet, kBeforeStreet };

struct PostalFormat {
  std::string_view code;     // ISO 3166-1 alpha-2
  std::string_view alpha3;   // ISO 3166-1 alpha-3
  std::string_view english;  // written for a card that gives only the code
  std::string_view names;    // the other names it goes by, "|" between
  std::string_view lines;
  HouseNumber number = HouseNumber::kAfterStreet;  // where a list's own house number column goes
};

// The country that a card's country value names (a code, or a name in one
// of the languages the table knows), or null.
const PostalFormat* FindCountry(std::string_view value);

// The postal part of an address as a card holds it.
struct PostalParts {
  std::vector<std::string> streetLines;  // street, extended address
  std::string town, region, code, country;
  std::string houseNumber;  // a list's column of its own, joined to the first street line
  std::string poBox;        // a bare number gets its label where the address has no street
};

// The lines of a postal address after the name and organisation: the street
// lines, the town, region and postcode as the country's post orders them,
// and the country in capitals on the last line, unless it is home (an ISO
// code; empty when there is none). An address without a country is laid
// out as one at home; countries the table lacks (and addresses without a
// country when there is no home) keep the order "Town, Region Code" and
// put a house number before the street. The country line is the country's
// name in the sender's language where it is known by a code or a name in
// any language (see country_names.h), else the value as given. The
// countries met are remembered: a list holds few.
class PostalLayout {
 public:
  // The country line is written in the language (see SenderLanguage).
  PostalLayout(std::string home, std::string language) : home_(std::move(home)), language_(std::move(language)) {}
  // Appends the lines, and what each is to roles.
  void Append(const PostalParts& parts, std::vector<std::string>& lines, std::vector<LineRole>& roles);

 private:
  struct Country {
    std::string value;  // as the address gives it, cleaned
    const PostalFormat* format = nullptr;
    std::string line;  // the country line; empty at home
  };
  const Country& LookUp(const std::string& value);

  std::string home_;
  std::string language_;
  std::vector<Country> met_;
};

// The country of a locale name such as "de_DE.UTF-8": "DE"; empty for the
// C and POSIX locales and names without a territory.
std::string LocaleTerritory(std::string_view locale);
// Its language: "de"; empty for the C and POSIX locales.
std::string LocaleLanguage(std::string_view locale);

}  // namespace quodmerge
