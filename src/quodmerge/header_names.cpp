/*
 * Turns the column names of a contact list's header row into card fields. MapHeader asks
 * MeaningOfHeader about the names one by one, which folds a name with ComparableText and looks it
 * up in one table, first whole and then without a leading address name such as "home" or "address
 * 1". The result ties column indexes to fields and lists the addresses found, and it is empty when
 * the row does not look like a header. DescribeMapping turns that result back into text and needs
 * the same row of names, since the mapping holds indexes and not the names themselves.
 */
#include "quodmerge/header_names.h"

#include <algorithm>

#include "quodmerge/merge_text.h"

namespace quodmerge {
namespace {

// One accepted spelling and the field it stands for. Many spellings may share a field, but a
// spelling that folds to the same text as an earlier row is not reached, because the lookup stops
// at the first match.
struct HeaderName {
  std::string_view name;
  CardField field;
};

// The names columns are given, written as people write them; they are
// compared in lower case without blanks and punctuation, so "Postal Code",
// "postal_code" and "PostalCode" are one. The mail clients' and web
// contacts' address columns are these names after an address's name
// ("Business Street", "Home Address 2", "Address 1 - City").
// clang-format off
constexpr HeaderName kHeaderNames[] = {
    // English, and the exports' own names
    {"Name", CardField::kName}, {"Full Name", CardField::kName}, {"Display Name", CardField::kName},
    {"Contact Name", CardField::kName},
    {"First Name", CardField::kGiven}, {"Given Name", CardField::kGiven}, {"Forename", CardField::kGiven},
    {"First", CardField::kGiven}, {"Given", CardField::kGiven},
    {"Middle Name", CardField::kMiddle}, {"Additional Name", CardField::kMiddle}, {"Middle", CardField::kMiddle},
    {"Last Name", CardField::kFamily}, {"Family Name", CardField::kFamily}, {"Surname", CardField::kFamily},
    {"Last", CardField::kFamily}, {"Family", CardField::kFamily},
    // Outlook's "Title" is the name's prefix; its job title is "Job Title".
    {"Name Prefix", CardField::kPrefix}, {"Prefix", CardField::kPrefix}, {"Title", CardField::kPrefix},
    {"Name Suffix", CardField::kSuffix}, {"Suffix", CardField::kSuffix},
    {"Company", CardField::kOrg}, {"Org", CardField::kOrg}, {"Organization", CardField::kOrg}, {"Organisation", CardField::kOrg},
    {"Organization Name", CardField::kOrg}, {"Organization 1 - Name", CardField::kOrg},
    {"Street", CardField::kStreet}, {"Street 2", CardField::kStreet}, {"Street 3", CardField::kStreet},
    {"Street Address", CardField::kStreet}, {"Address", CardField::kStreet}, {"Address 1", CardField::kStreet},
    {"Address 2", CardField::kStreet}, {"Address Line 1", CardField::kStreet}, {"Address Line 2", CardField::kStreet},
    {"House Number", CardField::kHouseNumber}, {"Extended Address", CardField::kExtended},
    {"PO Box", CardField::kPoBox}, {"Post Office Box", CardField::kPoBox},
    {"City", CardField::kTown}, {"Town", CardField::kTown}, {"Locality", CardField::kTown},
    {"State", CardField::kRegion}, {"Region", CardField::kRegion}, {"Province", CardField::kRegion},
    {"County", CardField::kRegion}, {"State/Province", CardField::kRegion},
    {"ZIP", CardField::kCode}, {"ZIP Code", CardField::kCode}, {"ZipCode", CardField::kCode},
    {"Postal Code", CardField::kCode}, {"Postcode", CardField::kCode}, {"Post Code", CardField::kCode},
    {"Code", CardField::kCode},
    {"Country", CardField::kCountry}, {"Country/Region", CardField::kCountry},
    {"Type", CardField::kAddressType}, {"Label", CardField::kAddressType},
    // German
    {"Vorname", CardField::kGiven}, {"Nachname", CardField::kFamily}, {"Familienname", CardField::kFamily},
    {"Anrede", CardField::kPrefix}, {"Titel", CardField::kPrefix}, {"Namenszusatz", CardField::kSuffix},
    {"Firma", CardField::kOrg}, {"Unternehmen", CardField::kOrg}, {"Firmenname", CardField::kOrg},
    {"Straße", CardField::kStreet}, {"Strasse", CardField::kStreet}, {"Straße und Hausnummer", CardField::kStreet},
    {"Adresse", CardField::kStreet}, {"Anschrift", CardField::kStreet}, {"Adresszusatz", CardField::kExtended},
    {"Hausnummer", CardField::kHouseNumber}, {"Hausnr", CardField::kHouseNumber}, {"Nr", CardField::kHouseNumber},
    {"Postfach", CardField::kPoBox},
    {"PLZ", CardField::kCode}, {"Postleitzahl", CardField::kCode},
    {"Ort", CardField::kTown}, {"Stadt", CardField::kTown}, {"Wohnort", CardField::kTown},
    {"Bundesland", CardField::kRegion}, {"Kanton", CardField::kRegion},
    {"Land", CardField::kCountry},
    // French
    {"Nom", CardField::kName}, {"Prénom", CardField::kGiven}, {"Nom de famille", CardField::kFamily},
    {"Civilité", CardField::kPrefix}, {"Titre", CardField::kPrefix},
    {"Société", CardField::kOrg}, {"Entreprise", CardField::kOrg},
    {"Rue", CardField::kStreet}, {"Numéro", CardField::kHouseNumber}, {"Complément d'adresse", CardField::kExtended},
    {"Boîte postale", CardField::kPoBox}, {"BP", CardField::kPoBox},
    {"Code postal", CardField::kCode}, {"CP", CardField::kCode},
    {"Ville", CardField::kTown}, {"Localité", CardField::kTown}, {"Commune", CardField::kTown},
    {"Région", CardField::kRegion}, {"Département", CardField::kRegion},
    {"Pays", CardField::kCountry},
    // Spanish
    {"Nombre", CardField::kGiven}, {"Nombre completo", CardField::kName},
    {"Apellido", CardField::kFamily}, {"Apellidos", CardField::kFamily}, {"Tratamiento", CardField::kPrefix},
    {"Empresa", CardField::kOrg}, {"Compañía", CardField::kOrg}, {"Organización", CardField::kOrg},
    {"Dirección", CardField::kStreet}, {"Calle", CardField::kStreet}, {"Domicilio", CardField::kStreet},
    {"Número", CardField::kHouseNumber},
    {"Apartado", CardField::kPoBox}, {"Apartado de correos", CardField::kPoBox},
    {"Código postal", CardField::kCode},
    {"Ciudad", CardField::kTown}, {"Localidad", CardField::kTown}, {"Población", CardField::kTown},
    {"Municipio", CardField::kTown},
    {"Provincia", CardField::kRegion}, {"Estado", CardField::kRegion},
    {"País", CardField::kCountry},
    // Italian
    {"Nome", CardField::kGiven}, {"Cognome", CardField::kFamily}, {"Nome completo", CardField::kName},
    {"Titolo", CardField::kPrefix},
    {"Azienda", CardField::kOrg}, {"Società", CardField::kOrg}, {"Ditta", CardField::kOrg},
    {"Organizzazione", CardField::kOrg},
    {"Indirizzo", CardField::kStreet}, {"Via", CardField::kStreet}, {"Numero civico", CardField::kHouseNumber},
    {"Civico", CardField::kHouseNumber},
    {"Casella postale", CardField::kPoBox},
    {"CAP", CardField::kCode}, {"Codice postale", CardField::kCode},
    {"Città", CardField::kTown}, {"Comune", CardField::kTown}, {"Località", CardField::kTown},
    {"Regione", CardField::kRegion},
    {"Paese", CardField::kCountry}, {"Nazione", CardField::kCountry},
};
// clang-format on

// The names of the addresses of the mail clients' exports, before the
// address's column name.
constexpr std::string_view kAddressNames[] = {"home", "business", "work", "other"};

// Indexed by the numeric value of CardField, so the order here must follow the enum: kStreet is 7
// and finds "street". A field added to the enum needs its name at the same place here, or the
// names after it shift.
constexpr std::string_view kFieldNames[] = {"name",         "name prefix",      "given name",   "middle name",
                                            "family name",  "name suffix",      "organisation", "street",
                                            "house number", "extended address", "PO box",       "town",
                                            "region",       "postcode",         "country",      "address type"};

// The argument must already be folded by ComparableText; the table's names are folded here, on
// each comparison, so that the table can keep them readable. "zipcode" matches the row "ZIP Code"
// and gives kCode.
std::optional<CardField> PlainMeaning(std::string_view comparable) {
  for (const HeaderName& entry : kHeaderNames) {
    if (ComparableText(entry.name) == comparable) return entry.field;
  }
  return std::nullopt;
}

// The fields that can show a row to be an address header. House number, PO box, region and country
// do not count, so "Name" and "Country" alone are not enough for MapHeader.
bool IsPostal(CardField field) {
  return field == CardField::kStreet || field == CardField::kTown || field == CardField::kCode;
}

// A web contacts export's "address N" before the column's own name: its
// length, or 0.
std::size_t NumberedAddress(std::string_view comparable) {
  if (!comparable.starts_with("address")) return 0;
  // 7 is the length of "address", so the scan starts at the first character that may be a digit.
  std::size_t end = 7;
  while (end < comparable.size() && comparable[end] >= '0' && comparable[end] <= '9') ++end;
  // At least one digit and something after the digits are required. "address1city" gives 8, while
  // "addresscity" and "address1" give 0.
  return end > 7 && end < comparable.size() ? end : 0;
}

}  // namespace

// The cast is an unchecked index, so the value must be one of the enumerators.
std::string_view CardFieldName(CardField field) { return kFieldNames[static_cast<std::size_t>(field)]; }

// The whole name is tried before it is split, so "Address 2" is a plain street line and not
// address 2 with its column name left out. "Home Address 2" is not in the table as a whole; it
// splits into "home" and "address2", which gives kStreet in the address "home".
std::optional<ColumnMeaning> MeaningOfHeader(std::string_view name) {
  const std::string comparable = ComparableText(name);
  // A name of nothing but blanks and punctuation folds to nothing and has no meaning.
  if (comparable.empty()) return std::nullopt;
  // An address type says something only about a named address. "Type" or "Label" alone therefore
  // falls through, finds no address name and ends without a meaning, while "Home Type" is kept.
  if (const auto field = PlainMeaning(comparable); field && *field != CardField::kAddressType) {
    return ColumnMeaning{*field, ""};
  }
  std::size_t prefix = NumberedAddress(comparable);
  // The blank that folding removed is put back for display, and the digits are kept as written:
  // "address12city" has the prefix length 9 and gives "address 12".
  std::string address = prefix == 0 ? "" : "address " + comparable.substr(7, prefix - 7);
  for (std::string_view known : kAddressNames) {
    // Something must be left after the address name, so "Home" alone is no column. A numbered
    // address found above is not overridden.
    if (prefix == 0 && comparable.size() > known.size() && comparable.starts_with(known)) {
      prefix = known.size();
      address = known;
    }
  }
  if (prefix == 0) return std::nullopt;
  // The rest is looked up like a plain name, and the test below relies on the enum's order: the
  // values from kStreet on are parts of an address, those before it belong to the contact.
  // "Business Name" is thus dropped, as kName comes before kStreet. A new field must go on the
  // right side of kStreet.
  const auto field = PlainMeaning(comparable.substr(prefix));
  // Only an address's own parts come after its name ("Home Phone" does not).
  if (!field || *field < CardField::kStreet) return std::nullopt;
  return ColumnMeaning{*field, address};
}

ColumnMapping MapHeader(std::span<const std::string> names) {
  ColumnMapping mapping;
  bool postal = false;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const auto meaning = MeaningOfHeader(names[i]);
    if (!meaning) continue;
    postal = postal || IsPostal(meaning->field);
    // The index is the column's place in the full row, not in this list, because columns without a
    // meaning are skipped. Two columns with the same field are both kept.
    mapping.columns.push_back({i, *meaning});
    const auto& addresses = mapping.addresses;
    // The empty address, for columns of the contact itself, is not listed; the others are listed
    // once, where they first appear.
    if (!meaning->address.empty() &&
        std::find(addresses.begin(), addresses.end(), meaning->address) == addresses.end()) {
      mapping.addresses.push_back(meaning->address);
    }
  }
  // One match may be a chance word in a row of data, so a lone "City" gives an empty mapping, as
  // do "Name" and "Country" together.
  if (mapping.columns.size() < 2 || !postal) return {};
  // "Name" beside "Vorname" (or "Nom" beside "Prénom") is the family name.
  const auto has = [&mapping](CardField field) {
    return std::any_of(mapping.columns.begin(), mapping.columns.end(),
                       [field](const ColumnMapping::Column& c) { return c.meaning.field == field; });
  };
  // With a family name column present, "Name" stays the full name: "Name", "First Name", "Last
  // Name" is left alone, but in "Name", "Vorname", "PLZ" the first becomes kFamily. This has to
  // wait until the whole row is read, since the deciding column may come after "Name".
  if (has(CardField::kName) && has(CardField::kGiven) && !has(CardField::kFamily)) {
    for (ColumnMapping::Column& c : mapping.columns) {
      if (c.meaning.field == CardField::kName) c.meaning.field = CardField::kFamily;
    }
  }
  return mapping;
}

// The names must be the row the mapping was made from, as the stored indexes are used on it
// unchecked. "Name", "Home Street", "Home City" gives "name=Name; home address: street=Home
// Street, town=Home City".
std::string DescribeMapping(const ColumnMapping& mapping, std::span<const std::string> names) {
  // Goes through the columns once per address, so the columns of one address come together even
  // when they are mixed in the row.
  const auto columnsOf = [&](const std::string& address) {
    std::string text;
    for (const ColumnMapping::Column& c : mapping.columns) {
      if (c.meaning.address != address) continue;
      text +=
          (text.empty() ? "" : ", ") + std::string(CardFieldName(c.meaning.field)) + "=" + CleanLine(names[c.index]);
    }
    return text;
  };
  std::string out = columnsOf("");
  for (const std::string& address : mapping.addresses) {
    // The separator is left out when the contact has no columns of its own, so the text does not
    // start with "; ".
    out += (out.empty() ? "" : "; ") + address + " address: " + columnsOf(address);
  }
  return out;
}

}  // namespace quodmerge
