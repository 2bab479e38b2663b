#pragma once
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "quodmerge/merge_file.h"
#include "quodmerge/region_formats.h"

namespace quodmerge {

// Where a country's post wants a list's own house number column.
enum class HouseNumber { kAfterStreet, kBeforeStreet };

struct PostalFormat {
  std::string_view code;                           // ISO 3166-1 alpha-2
  std::string_view alpha3;                         // ISO 3166-1 alpha-3
  std::string_view english;                        // written for a card that gives only the code
  std::string_view names;                          // the other names it goes by, "|" between
  HouseNumber number = HouseNumber::kAfterStreet;  // where a list's own house number column goes
};

// The country that a card's country value names (a code, or a name in one
// of the languages the table knows), or null.
const PostalFormat* FindCountry(std::string_view value);

// The postal part of an address as a card holds it, seen where the card
// or row holds it for as long as the address is laid out.
struct PostalParts {
  std::span<const std::string_view> streetLines;  // street, extended address
  std::string_view town, region, code, country;
  std::string_view houseNumber;  // a list's column of its own, joined to the first street line
  std::string_view poBox;        // a bare number gets its label where the address has no street
};

// A postal address laid out in its region's format (see region_formats.h;
// the Latin-script one where there are two): the name and organisation
// lines already appended (roles kName, kOther for a c/o line after the
// name, kOrg) are put in the format's order, then the street lines, the
// town, region and postcode, the fields the format wants in capitals so,
// and the country in capitals on the last line, unless it is home (an ISO
// code; empty when there is none). The postcode's prefix for mail from
// abroad ("CH-") is left out at home. An address without a country is laid
// out as one at home; a country the data does not name (and an address
// without a country when there is no home) keeps the order "Town, Region
// Code" and puts a house number before the street. The country line is
// the country's name in the sender's language where it is known by a code
// or a name in any language (see country_names.h), else the value as
// given. The countries met are remembered: a list holds few.
class PostalLayout {
 public:
  // The country line is written in the language (see SenderLanguage).
  PostalLayout(std::string home, std::string language) : home_(std::move(home)), language_(std::move(language)) {}
  // Appends the lines, and what each is to roles.
  void Append(const PostalParts& parts, std::vector<std::string>& lines, std::vector<LineRole>& roles);

 private:
  // A field of a format line (%C, %S, %Z ...) with the text before it,
  // as the country writes it: a postcode's prefix for mail from abroad
  // ("CH-") left out at home, the field in capitals where it wants it.
  struct FieldMark {
    std::string_view before;
    char field = '\0';
    bool upper = false;
  };
  // The fields of a format line, or the text of one without fields.
  struct FieldLine {
    std::vector<FieldMark> marks;
    std::string_view text;  // a line without fields, as it stands
  };
  // A line of a format: kind 'N' the name's, 'O' the organisation's, 'A'
  // the street's (the fields before "%A" lead the first street line, those
  // after it end the last, with the text between), 0 one of fields.
  struct FormatLine {
    char kind = '\0';
    FieldLine fields;
    std::optional<FieldLine> leading;  // none where no field comes before "%A"
    FieldLine trailing;
    std::string_view beforeStreet;  // the text between the leading fields and the street
    std::string_view afterStreet;   // the text between the street and the trailing fields
  };
  struct Country {
    std::string value;  // as the address gives it, cleaned
    const PostalFormat* format = nullptr;
    std::string code;                      // ISO 3166-1 alpha-2; empty when unknown
    const RegionFormat* region = nullptr;  // its address format, where the data has one
    std::string line;                      // the country line; empty at home
    std::vector<FormatLine> lines;
    bool townInStreet = false;  // the format has no place for the town
    bool upperName = false, upperOrg = false, upperStreet = false;
    // 'N' or 'O' where the format begins with the name's and the
    // organisation's lines (that one first) and has no other; else 0.
    char headFirst = '\0';
  };
  static void SplitFormat(std::string_view format, Country& country);
  static FieldLine Fields(std::string_view text, const Country& country);
  static std::string FillLine(const FieldLine& format, const PostalParts& parts, LineRole& role);
  const Country& LookUp(std::string_view value);
  static void PlaceHeadInPlace(const Country& country, std::vector<std::string>& lines, std::vector<LineRole>& roles);
  static void AppendHead(std::vector<std::string>& head, const std::vector<LineRole>& headRoles,
                         std::initializer_list<LineRole> wanted, bool upper, std::vector<std::string>& lines,
                         std::vector<LineRole>& roles);
  void AppendStreet(const PostalParts& parts, const Country& country, const FormatLine& format,
                    std::vector<std::string>& lines, std::vector<LineRole>& roles);

  std::string home_;
  std::string language_;
  std::vector<Country> met_;
  std::vector<std::string> head_;  // the name and organisation lines while an address is laid out
  std::vector<LineRole> headRoles_;
};

// The country of a locale name such as "de_DE.UTF-8": "DE"; empty for the
// C and POSIX locales and names without a territory.
std::string LocaleTerritory(std::string_view locale);
// Its language: "de"; empty for the C and POSIX locales.
std::string LocaleLanguage(std::string_view locale);

}  // namespace quodmerge
