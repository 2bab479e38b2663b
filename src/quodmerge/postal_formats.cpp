#include "quodmerge/postal_formats.h"

#include <algorithm>

#include "quodmerge/country_names.h"
#include "quodmerge/merge_text.h"
#include "quodmerge/po_box_labels.h"
#include "quodmerge/region_formats.h"

namespace quodmerge {
namespace {

// Where the house number stands, as the Universal Postal Union's "Postal
// addressing systems" (the member countries' descriptions, www.upu.int)
// give it for mail to each country, with the names each country goes by in
// English, its own languages, German, French, Spanish and Italian.
// clang-format off
constexpr PostalFormat kFormats[] = {
    {"AR", "ARG", "Argentina", "Argentine|Argentinien"},
    {"AT", "AUT", "Austria", "Österreich|Autriche"},
    {"AU", "AUS", "Australia", "Australien|Australie", HouseNumber::kBeforeStreet},
    {"BE", "BEL", "Belgium", "Belgique|België|Belgien|Bélgica|Belgio"},
    {"BR", "BRA", "Brazil", "Brasil|Brasilien|Brésil|Brasile"},
    {"CA", "CAN", "Canada", "Kanada|Canadá", HouseNumber::kBeforeStreet},
    {"CH", "CHE", "Switzerland", "Schweiz|Suisse|Svizzera|Suiza"},
    {"CZ", "CZE", "Czech Republic", "Czechia|Česko|Česká republika|Tschechien|Tchéquie|Chequia|Cechia"},
    {"DE", "DEU", "Germany", "Deutschland|Allemagne|Alemania|Germania|BRD"},
    {"DK", "DNK", "Denmark", "Danmark|Dänemark|Danemark|Dinamarca|Danimarca"},
    {"ES", "ESP", "Spain", "España|Spanien|Espagne|Spagna"},
    {"FI", "FIN", "Finland", "Suomi|Finnland|Finlande|Finlandia"},
    {"FR", "FRA", "France", "Frankreich|Francia", HouseNumber::kBeforeStreet},
    {"GB", "GBR", "United Kingdom",
     "UK|U.K.|Great Britain|Britain|England|Scotland|Wales|Northern Ireland|Vereinigtes Königreich|Großbritannien|"
     "Royaume-Uni|Reino Unido|Regno Unito", HouseNumber::kBeforeStreet},
    {"GR", "GRC", "Greece", "Ελλάδα|Griechenland|Grèce|Grecia"},
    {"HR", "HRV", "Croatia", "Hrvatska|Kroatien|Croatie|Croacia|Croazia"},
    {"IE", "IRL", "Ireland", "Éire|Irland|Irlande|Irlanda", HouseNumber::kBeforeStreet},
    {"IL", "ISR", "Israel", "Israël|Israele", HouseNumber::kBeforeStreet},
    {"IN", "IND", "India", "Indien|Inde", HouseNumber::kBeforeStreet},
    {"IS", "ISL", "Iceland", "Ísland|Island|Islande|Islandia|Islanda"},
    {"IT", "ITA", "Italy", "Italia|Italien|Italie"},
    {"LI", "LIE", "Liechtenstein", ""},
    {"LU", "LUX", "Luxembourg", "Luxemburg|Lëtzebuerg|Luxemburgo|Lussemburgo", HouseNumber::kBeforeStreet},
    {"MX", "MEX", "Mexico", "México|Mexiko|Mexique|Messico"},
    {"NL", "NLD", "Netherlands", "The Netherlands|Nederland|Holland|Niederlande|Pays-Bas|Países Bajos|Paesi Bassi"},
    {"NO", "NOR", "Norway", "Norge|Norwegen|Norvège|Noruega|Norvegia"},
    {"NZ", "NZL", "New Zealand", "Neuseeland|Nouvelle-Zélande|Nueva Zelanda|Nuova Zelanda", HouseNumber::kBeforeStreet},
    {"PL", "POL", "Poland", "Polska|Polen|Pologne|Polonia"},
    {"PT", "PRT", "Portugal", "Portogallo"},
    {"RO", "ROU", "Romania", "România|Rumänien|Roumanie|Rumania"},
    {"RU", "RUS", "Russia", "Россия|Russian Federation|Russland|Russie|Rusia"},
    {"SE", "SWE", "Sweden", "Sverige|Schweden|Suède|Suecia|Svezia"},
    {"SI", "SVN", "Slovenia", "Slovenija|Slowenien|Slovénie|Eslovenia"},
    {"SK", "SVK", "Slovakia", "Slovensko|Slowakei|Slovaquie|Eslovaquia|Slovacchia"},
    {"TR", "TUR", "Turkey", "Türkiye|Türkei|Turquie|Turquía|Turchia"},
    {"US", "USA", "United States",
     "United States of America|U.S.A.|U.S.|America|Vereinigte Staaten|États-Unis|Estados Unidos|Stati Uniti", HouseNumber::kBeforeStreet},
    {"ZA", "ZAF", "South Africa", "Südafrika|Afrique du Sud|Sudáfrica|Sudafrica", HouseNumber::kBeforeStreet},
};
// clang-format on

// Where no region's format is known: the town, region and code on one
// line, as most address books write them.
constexpr std::string_view kPlainFormat = "%N%n%O%n%A%n%C, %S %Z";

// The countries a layout remembers.
constexpr std::size_t kRemembered = 16;

struct CountryName {
  std::string comparable;
  const PostalFormat* format;
  bool operator<(const CountryName& other) const { return comparable < other.comparable; }
};

// Every name and code of the table, comparable and sorted, made once.
const std::vector<CountryName>& CountryNames() {
  static const std::vector<CountryName> names = [] {
    std::vector<CountryName> all;
    for (const PostalFormat& format : kFormats) {
      for (std::string_view name : {format.code, format.alpha3, format.english})
        all.push_back({ComparableText(name), &format});
      for (std::size_t start = 0; start < format.names.size();) {
        std::size_t end = format.names.find('|', start);
        if (end == std::string_view::npos) end = format.names.size();
        all.push_back({ComparableText(format.names.substr(start, end - start)), &format});
        start = end + 1;
      }
    }
    std::sort(all.begin(), all.end());
    return all;
  }();
  return names;
}

const std::string_view* FieldValue(const PostalParts& parts, char field) {
  switch (field) {
    case 'C':
      return &parts.town;
    case 'S':
      return &parts.region;
    case 'Z':
      return &parts.code;
    default:
      return nullptr;  // district, sorting code: no source holds them
  }
}

void AppendStyled(std::string& line, std::string_view value, bool upper) {
  std::string room;
  const std::string_view clean = CleanView(value, room);
  if (upper) {
    AppendUpperCase(line, clean);
  } else {
    line += clean;
  }
}

// Digits and what numbers are written with, no letter.
bool IsBareNumber(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return (c >= '0' && c <= '9') || c == ' ' || c == '-' || c == '/' || c == '.'; });
}

// The name's lines (a c/o line among them) before the organisation's, and
// no other: the head of an address as it is read.
bool IsNameThenOrg(const std::vector<LineRole>& roles) {
  bool org = false;
  for (const LineRole role : roles) {
    if (role == LineRole::kOrg) {
      org = true;
    } else if (org || (role != LineRole::kName && role != LineRole::kOther)) {
      return false;
    }
  }
  return true;
}

}  // namespace

const PostalFormat* FindCountry(std::string_view value) {
  const CountryName wanted{ComparableText(value), nullptr};
  if (wanted.comparable.empty()) return nullptr;
  const std::vector<CountryName>& names = CountryNames();
  const auto found = std::lower_bound(names.begin(), names.end(), wanted);
  return found != names.end() && found->comparable == wanted.comparable ? found->format : nullptr;
}

// A format line's fields (%C, %S, %Z ...), each with the text before it;
// the text of a line without fields. Read once for a country.
PostalLayout::FieldLine PostalLayout::Fields(std::string_view text, const Country& country) {
  const std::string_view upper = country.region != nullptr ? country.region->upper : std::string_view();
  const std::string_view dropPrefix =
      country.line.empty() && country.region != nullptr ? country.region->postprefix : std::string_view();
  FieldLine line;
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t mark = text.find('%', pos);
    std::string_view before = text.substr(pos, mark == std::string_view::npos ? std::string_view::npos : mark - pos);
    if (mark == std::string_view::npos || mark + 1 == text.size()) {
      // Text after the last field, or a line of text alone.
      if (line.marks.empty()) line.text = before;
      break;
    }
    const char field = text[mark + 1];
    pos = mark + 2;
    if (field == 'Z' && !dropPrefix.empty() && before.ends_with(dropPrefix)) before.remove_suffix(dropPrefix.size());
    line.marks.push_back({before, field, upper.find(field) != std::string_view::npos});
  }
  return line;
}

// One format line of fields filled: the text before its first field goes
// with that field's value (a prefix such as "CH-"), a text between two
// fields only between two values. Its role: a line with the postcode keeps
// it whole, a line of the region alone is a district's.
std::string PostalLayout::FillLine(const FieldLine& format, const PostalParts& parts, LineRole& role) {
  std::string line(format.marks.empty() ? format.text : std::string_view());
  bool code = false, town = false;
  for (std::size_t i = 0; i < format.marks.size(); ++i) {
    const FieldMark& mark = format.marks[i];
    const std::string_view* value = FieldValue(parts, mark.field);
    if (value == nullptr || !HasText(*value)) continue;
    if (i == 0 || !line.empty()) line += mark.before;
    AppendStyled(line, *value, mark.upper);
    code = code || mark.field == 'Z';
    town = town || mark.field == 'C';
  }
  role = code ? LineRole::kCode : town ? LineRole::kTown : LineRole::kDistrict;
  return line;
}

// The format's lines, each with what it holds, once for a country whose
// country line is known.
void PostalLayout::SplitFormat(std::string_view format, Country& country) {
  country.townInStreet = format.find("%C") == std::string_view::npos;
  const std::string_view upper = country.region != nullptr ? country.region->upper : std::string_view();
  country.upperName = upper.find('N') != std::string_view::npos;
  country.upperOrg = upper.find('O') != std::string_view::npos;
  country.upperStreet = upper.find('A') != std::string_view::npos;
  for (std::size_t start = 0; start <= format.size();) {
    std::size_t end = format.find("%n", start);
    if (end == std::string_view::npos) end = format.size();
    const std::string_view text = format.substr(start, end - start);
    start = end + 2;
    const std::size_t street = text.find("%A");
    FormatLine line;
    line.kind = text.find("%N") != std::string_view::npos   ? 'N'
                : text.find("%O") != std::string_view::npos ? 'O'
                : street != std::string_view::npos          ? 'A'
                                                            : '\0';
    if (line.kind == 'A') {
      const std::string_view before = text.substr(0, street), after = text.substr(street + 2);
      const std::size_t afterText = std::min(after.find('%'), after.size());
      const std::size_t lastMark = before.rfind('%');
      const std::size_t textAt = lastMark == std::string_view::npos ? 0 : lastMark + 2;
      if (textAt != 0) line.leading = Fields(before.substr(0, textAt), country);
      line.trailing = Fields(after.substr(afterText), country);
      line.beforeStreet = before.substr(std::min(textAt, before.size()));
      line.afterStreet = after.substr(0, afterText);
    } else if (line.kind == '\0') {
      line.fields = Fields(text, country);
    }
    country.lines.push_back(std::move(line));
  }
  const auto kindAt = [&country](std::size_t i) { return country.lines[i].kind; };
  const bool headLater =
      std::any_of(country.lines.begin() + std::min<std::ptrdiff_t>(2, std::ssize(country.lines)), country.lines.end(),
                  [](const FormatLine& line) { return line.kind == 'N' || line.kind == 'O'; });
  if (country.lines.size() >= 2 && !headLater &&
      ((kindAt(0) == 'N' && kindAt(1) == 'O') || (kindAt(0) == 'O' && kindAt(1) == 'N')))
    country.headFirst = kindAt(0);
}

const PostalLayout::Country& PostalLayout::LookUp(std::string_view value) {
  for (const Country& country : met_) {
    if (country.value == value) return country;
  }
  // A list of every country there is still stays small.
  if (met_.size() == kRemembered) met_.pop_back();
  Country& country = *met_.insert(met_.begin(), Country{});
  country.value = value;
  country.format = FindCountry(value.empty() ? home_ : value);
  country.code = country.format != nullptr ? std::string(country.format->code)
                 : value.empty()           ? home_
                                           : CountryCodeOf(value);
  // Codes the post uses that are no ISO country: "AC" Ascension, "TA" Tristan da Cunha.
  if (country.code.empty() && FindRegionFormat(UpperCase(value)) != nullptr) country.code = UpperCase(value);
  country.region = FindRegionFormat(country.code);
  const bool atHome =
      value.empty() || (!country.code.empty() ? country.code == home_ : ComparableText(value) == ComparableText(home_));
  if (!atHome) {
    // As the sender writes it, the name the sorting office at home reads.
    country.line = country.code.empty() ? std::string() : CountryLine(country.code, language_);
    if (country.line.empty()) country.line = UpperCase(value);
  }
  SplitFormat(country.region != nullptr ? LatinFormat(*country.region) : kPlainFormat, country);
  return country;
}

void PostalLayout::Append(const PostalParts& parts, std::vector<std::string>& lines, std::vector<LineRole>& roles) {
  std::string room;
  const Country& country = LookUp(CleanView(parts.country, room));
  roles.resize(lines.size(), LineRole::kOther);
  // What came before: the name (with a c/o line after it) and the
  // organisation, placed where the format puts them: where it begins with
  // them, in place.
  std::size_t first = 0;
  if (country.headFirst != '\0' && IsNameThenOrg(roles)) {
    PlaceHeadInPlace(country, lines, roles);
    first = 2;
  } else {
    // Swapped, not moved: both keep their room from one address to the next.
    head_.swap(lines);
    headRoles_.swap(roles);
    lines.clear();
    roles.clear();
  }
  std::vector<std::string>& head = head_;
  const std::vector<LineRole>& headRoles = headRoles_;
  for (std::size_t i = first; i < country.lines.size(); ++i) {
    const FormatLine& formatLine = country.lines[i];
    if (formatLine.kind == 'N') {
      AppendHead(head, headRoles, {LineRole::kName, LineRole::kOther}, country.upperName, lines, roles);
    } else if (formatLine.kind == 'O') {
      AppendHead(head, headRoles, {LineRole::kOrg}, country.upperOrg, lines, roles);
    } else if (formatLine.kind == 'A') {
      AppendStreet(parts, country, formatLine, lines, roles);
    } else {
      LineRole role = LineRole::kTown;
      if (std::string line = FillLine(formatLine.fields, parts, role); !line.empty()) {
        lines.push_back(std::move(line));
        roles.push_back(role);
      }
    }
  }
  if (!country.line.empty()) {
    lines.push_back(country.line);
    roles.push_back(LineRole::kCountry);
  }
}

void PostalLayout::PlaceHeadInPlace(const Country& country, std::vector<std::string>& lines,
                                    std::vector<LineRole>& roles) {
  if (country.headFirst == 'O') {
    const auto org = static_cast<std::ptrdiff_t>(std::find(roles.begin(), roles.end(), LineRole::kOrg) - roles.begin());
    std::rotate(lines.begin(), lines.begin() + org, lines.end());
    std::rotate(roles.begin(), roles.begin() + org, roles.end());
  }
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if ((roles[i] == LineRole::kName && country.upperName) || (roles[i] == LineRole::kOrg && country.upperOrg))
      lines[i] = UpperCase(lines[i]);
  }
}

void PostalLayout::AppendHead(std::vector<std::string>& head, const std::vector<LineRole>& headRoles,
                              std::initializer_list<LineRole> wanted, bool upper, std::vector<std::string>& lines,
                              std::vector<LineRole>& roles) {
  for (std::size_t i = 0; i < head.size(); ++i) {
    if (std::find(wanted.begin(), wanted.end(), headRoles[i]) == wanted.end()) continue;
    // Moved: the head is this address's own and done with.
    if (upper && headRoles[i] != LineRole::kOther) {
      lines.push_back(UpperCase(head[i]));
    } else {
      lines.push_back(std::move(head[i]));
    }
    roles.push_back(headRoles[i]);
  }
}

void PostalLayout::AppendStreet(const PostalParts& parts, const Country& country, const FormatLine& format,
                                std::vector<std::string>& lines, std::vector<LineRole>& roles) {
  const std::size_t firstStreet = lines.size();
  for (const std::string_view street : parts.streetLines) lines.emplace_back(street);
  std::string room;
  if (HasText(parts.houseNumber)) {
    const std::string_view number = CleanView(parts.houseNumber, room);
    if (lines.size() == firstStreet) {
      lines.emplace_back(number);
    } else if (country.format == nullptr || country.format->number == HouseNumber::kBeforeStreet) {
      lines[firstStreet].insert(0, std::string(number) + " ");
    } else {
      lines[firstStreet].append(" ").append(number);
    }
  }
  // The town is no part of some formats (the ward of a Japanese address
  // belongs to its street part); a town given is never lost.
  if (country.townInStreet && HasText(parts.town)) lines.emplace_back(CleanView(parts.town, room));
  if (HasText(parts.poBox)) {
    std::string box(CleanView(parts.poBox, room));
    // A number alone, without a street, says nothing to the postman.
    if (lines.size() == firstStreet && IsBareNumber(box)) {
      const std::string_view region =
          country.code.empty() && country.value.empty() ? std::string_view(home_) : std::string_view(country.code);
      box.insert(0, std::string(PoBoxLabel(region)) + " ");
    }
    lines.push_back(std::move(box));
  }
  if (country.upperStreet) {
    for (std::size_t i = firstStreet; i < lines.size(); ++i) lines[i] = UpperCase(lines[i]);
  }
  roles.resize(lines.size(), LineRole::kStreet);
  // Fields on the street's line: those before it lead the first street
  // line, those after it end the last, the format's text between. A line
  // of its own takes the role of the last fields filled.
  LineRole role = LineRole::kTown;
  const std::string leading = format.leading ? FillLine(*format.leading, parts, role) : std::string();
  const std::string trailing = FillLine(format.trailing, parts, role);
  if (!leading.empty()) {
    if (lines.size() == firstStreet) {
      lines.push_back(leading);
      roles.push_back(role);
    } else {
      lines[firstStreet].insert(0, leading + std::string(format.beforeStreet));
    }
  }
  if (!trailing.empty()) {
    if (lines.size() == firstStreet) {
      lines.push_back(trailing);
      roles.push_back(role);
    } else {
      lines.back().append(format.afterStreet).append(trailing);
    }
  }
}

std::string LocaleLanguage(std::string_view locale) {
  const std::string_view language = locale.substr(0, std::min(locale.find_first_of("_.@"), locale.size()));
  return language == "C" || language == "POSIX" ? std::string() : LowerCase(language);
}

std::string LocaleTerritory(std::string_view locale) {
  const std::size_t underscore = locale.find('_');
  if (underscore == std::string_view::npos) return {};
  const std::string_view rest = locale.substr(underscore + 1);
  const std::size_t end = std::min(rest.find_first_of(".@"), rest.size());
  return UpperCase(rest.substr(0, end));
}

}  // namespace quodmerge
