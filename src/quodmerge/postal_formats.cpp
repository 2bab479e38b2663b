#include "quodmerge/postal_formats.h"

#include <algorithm>

#include "quodmerge/country_names.h"
#include "quodmerge/merge_text.h"
#include "quodmerge/po_box_labels.h"

namespace quodmerge {
namespace {

// The lines after the street, and where the house number stands, as the
// Universal Postal Union's "Postal addressing systems" (the member
// countries' descriptions, www.upu.int) give them for mail to each country, with the names each country goes by
// in English, its own languages, German, French, Spanish and Italian.
// clang-format off
constexpr PostalFormat kFormats[] = {
    {"AR", "ARG", "Argentina", "Argentine|Argentinien", "{code} {town}|{region}"},
    {"AT", "AUT", "Austria", "Österreich|Autriche", "{code} {town}"},
    {"AU", "AUS", "Australia", "Australien|Australie", "{town} {region} {code}", HouseNumber::kBeforeStreet},
    {"BE", "BEL", "Belgium", "Belgique|België|Belgien|Bélgica|Belgio", "{code} {town}"},
    {"BR", "BRA", "Brazil", "Brasil|Brasilien|Brésil|Brasile", "{town} - {region}|{code}"},
    {"CA", "CAN", "Canada", "Kanada|Canadá", "{town} {region} {code}", HouseNumber::kBeforeStreet},
    {"CH", "CHE", "Switzerland", "Schweiz|Suisse|Svizzera|Suiza", "{code} {town}"},
    {"CZ", "CZE", "Czech Republic", "Czechia|Česko|Česká republika|Tschechien|Tchéquie|Chequia|Cechia", "{code} {town}"},
    {"DE", "DEU", "Germany", "Deutschland|Allemagne|Alemania|Germania|BRD", "{code} {town}"},
    {"DK", "DNK", "Denmark", "Danmark|Dänemark|Danemark|Dinamarca|Danimarca", "{code} {town}"},
    {"ES", "ESP", "Spain", "España|Spanien|Espagne|Spagna", "{code} {town} {region}"},
    {"FI", "FIN", "Finland", "Suomi|Finnland|Finlande|Finlandia", "{code} {town}"},
    {"FR", "FRA", "France", "Frankreich|Francia", "{code} {town}", HouseNumber::kBeforeStreet},
    {"GB", "GBR", "United Kingdom",
     "UK|U.K.|Great Britain|Britain|England|Scotland|Wales|Northern Ireland|Vereinigtes Königreich|Großbritannien|"
     "Royaume-Uni|Reino Unido|Regno Unito", "{town}|{code}", HouseNumber::kBeforeStreet},
    {"GR", "GRC", "Greece", "Ελλάδα|Griechenland|Grèce|Grecia", "{code} {town}"},
    {"HR", "HRV", "Croatia", "Hrvatska|Kroatien|Croatie|Croacia|Croazia", "{code} {town}"},
    {"IE", "IRL", "Ireland", "Éire|Irland|Irlande|Irlanda", "{town}|{region}|{code}", HouseNumber::kBeforeStreet},
    {"IL", "ISR", "Israel", "Israël|Israele", "{town} {code}", HouseNumber::kBeforeStreet},
    {"IN", "IND", "India", "Indien|Inde", "{town} {code}|{region}", HouseNumber::kBeforeStreet},
    {"IS", "ISL", "Iceland", "Ísland|Island|Islande|Islandia|Islanda", "{code} {town}"},
    {"IT", "ITA", "Italy", "Italia|Italien|Italie", "{code} {town} {region}"},
    {"LI", "LIE", "Liechtenstein", "", "{code} {town}"},
    {"LU", "LUX", "Luxembourg", "Luxemburg|Lëtzebuerg|Luxemburgo|Lussemburgo", "{code} {town}", HouseNumber::kBeforeStreet},
    {"MX", "MEX", "Mexico", "México|Mexiko|Mexique|Messico", "{code} {town}, {region}"},
    {"NL", "NLD", "Netherlands", "The Netherlands|Nederland|Holland|Niederlande|Pays-Bas|Países Bajos|Paesi Bassi",
     "{code} {town}"},
    {"NO", "NOR", "Norway", "Norge|Norwegen|Norvège|Noruega|Norvegia", "{code} {town}"},
    {"NZ", "NZL", "New Zealand", "Neuseeland|Nouvelle-Zélande|Nueva Zelanda|Nuova Zelanda", "{town} {code}", HouseNumber::kBeforeStreet},
    {"PL", "POL", "Poland", "Polska|Polen|Pologne|Polonia", "{code} {town}"},
    {"PT", "PRT", "Portugal", "Portogallo", "{code} {town}"},
    {"RO", "ROU", "Romania", "România|Rumänien|Roumanie|Rumania", "{code} {town}"},
    {"RU", "RUS", "Russia", "Россия|Russian Federation|Russland|Russie|Rusia", "{town}|{region}|{code}"},
    {"SE", "SWE", "Sweden", "Sverige|Schweden|Suède|Suecia|Svezia", "{code} {town}"},
    {"SI", "SVN", "Slovenia", "Slovenija|Slowenien|Slovénie|Eslovenia", "{code} {town}"},
    {"SK", "SVK", "Slovakia", "Slovensko|Slowakei|Slovaquie|Eslovaquia|Slovacchia", "{code} {town}"},
    {"TR", "TUR", "Turkey", "Türkiye|Türkei|Turquie|Turquía|Turchia", "{code} {town}/{region}"},
    {"US", "USA", "United States",
     "United States of America|U.S.A.|U.S.|America|Vereinigte Staaten|États-Unis|Estados Unidos|Stati Uniti",
     "{town}, {region} {code}", HouseNumber::kBeforeStreet},
    {"ZA", "ZAF", "South Africa", "Südafrika|Afrique du Sud|Sudáfrica|Sudafrica", "{town}|{code}", HouseNumber::kBeforeStreet},
};
// clang-format on

// Where a country is not in the table: the town, region and code on one
// line, as most address books write them.
constexpr std::string_view kPlainLines = "{town}, {region} {code}";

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

const std::string& FieldValue(const PostalParts& parts, std::string_view name) {
  if (name == "town") return parts.town;
  if (name == "region") return parts.region;
  return parts.code;
}

// One format line filled: a text between fields only between two values.
// Its role: a line with the postcode keeps it whole, a line of the region
// alone is a district's.
std::string FillLine(std::string_view format, const PostalParts& parts, LineRole& role) {
  std::string line, between;
  bool code = false, other = false;
  for (std::size_t pos = 0; pos < format.size();) {
    const std::size_t open = format.find('{', pos);
    const std::size_t close = format.find('}', open);
    between.assign(format.substr(pos, open - pos));
    const std::string_view field = format.substr(open + 1, close - open - 1);
    const std::string& value = FieldValue(parts, field);
    if (HasText(value)) {
      if (!line.empty()) line += between;
      line += CleanLine(value);
      code = code || field == "code";
      other = other || field == "town";
    }
    pos = close + 1;
  }
  role = code ? LineRole::kCode : other ? LineRole::kTown : LineRole::kDistrict;
  return line;
}

// Digits and what numbers are written with, no letter.
bool IsBareNumber(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return (c >= '0' && c <= '9') || c == ' ' || c == '-' || c == '/' || c == '.'; });
}

const PostalFormat* HomeFormat(std::string_view home) {
  for (const PostalFormat& format : kFormats) {
    if (format.code == home) return &format;
  }
  return nullptr;
}

}  // namespace

const PostalFormat* FindCountry(std::string_view value) {
  const CountryName wanted{ComparableText(value), nullptr};
  if (wanted.comparable.empty()) return nullptr;
  const std::vector<CountryName>& names = CountryNames();
  const auto found = std::lower_bound(names.begin(), names.end(), wanted);
  return found != names.end() && found->comparable == wanted.comparable ? found->format : nullptr;
}

const PostalLayout::Country& PostalLayout::LookUp(const std::string& value) {
  for (const Country& country : met_) {
    if (country.value == value) return country;
  }
  // A list of every country there is still stays small.
  if (met_.size() == kRemembered) met_.pop_back();
  Country& country = *met_.insert(met_.begin(), Country{value, nullptr, {}});
  country.format = value.empty() ? HomeFormat(home_) : FindCountry(value);
  if (value.empty()) return country;
  const std::string code = country.format != nullptr ? std::string(country.format->code) : CountryCodeOf(value);
  const bool atHome = !code.empty() ? code == home_ : ComparableText(value) == ComparableText(home_);
  if (atHome) return country;
  // As the sender writes it, the name the sorting office at home reads.
  country.line = code.empty() ? std::string() : CountryLine(code, language_);
  if (country.line.empty()) country.line = UpperCase(value);
  return country;
}

void PostalLayout::Append(const PostalParts& parts, std::vector<std::string>& lines, std::vector<LineRole>& roles) {
  const Country& country = LookUp(CleanLine(parts.country));
  const std::size_t firstStreet = lines.size();
  roles.resize(lines.size(), LineRole::kOther);
  for (const std::string& street : parts.streetLines) lines.push_back(street);
  if (HasText(parts.houseNumber)) {
    const std::string number = CleanLine(parts.houseNumber);
    if (lines.size() == firstStreet) {
      lines.push_back(number);
    } else if (country.format == nullptr || country.format->number == HouseNumber::kBeforeStreet) {
      lines[firstStreet] = number + " " + lines[firstStreet];
    } else {
      lines[firstStreet] += " " + number;
    }
  }
  if (HasText(parts.poBox)) {
    std::string box = CleanLine(parts.poBox);
    // A number alone, without a street, says nothing to the postman.
    if (lines.size() == firstStreet && IsBareNumber(box)) {
      const std::string_view region = country.format != nullptr ? country.format->code
                                      : country.value.empty()   ? std::string_view(home_)
                                                                : std::string_view();
      box = std::string(PoBoxLabel(region)) + " " + box;
    }
    lines.push_back(std::move(box));
  }
  roles.resize(lines.size(), LineRole::kStreet);
  const std::string_view formatLines = country.format != nullptr ? country.format->lines : kPlainLines;
  for (std::size_t start = 0; start <= formatLines.size();) {
    std::size_t end = formatLines.find('|', start);
    if (end == std::string_view::npos) end = formatLines.size();
    LineRole role = LineRole::kTown;
    if (std::string line = FillLine(formatLines.substr(start, end - start), parts, role); !line.empty()) {
      lines.push_back(std::move(line));
      roles.push_back(role);
    }
    start = end + 1;
  }
  if (!country.line.empty()) {
    lines.push_back(country.line);
    roles.push_back(LineRole::kCountry);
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
