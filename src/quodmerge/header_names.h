#pragma once
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quodmerge {

// The parts of a contact that an address is made of, as a card has them.
enum class CardField {
  kName,
  kPrefix,
  kGiven,
  kMiddle,
  kFamily,
  kSuffix,
  kOrg,
  kStreet,
  kHouseNumber,
  kExtended,
  kPoBox,
  kTown,
  kRegion,
  kCode,
  kCountry,
  kAddressType
};

// How a header row's column is read: the card field, and the postal
// address it belongs to when there are several (0 for a column of the
// contact as a whole; "Home Street" and "Business Street" are two).
struct ColumnMeaning {
  CardField field = CardField::kName;
  std::string address;  // "", or the address's name as the header gives it: "home", "business", "address 1"
};

// The meaning of one header name: the names of the web contacts exports
// ("Address 1 - Street"), of the mail clients' exports ("Business Postal
// Code", "Home Country/Region") and the plain names people give their
// columns in English, German, French, Spanish and Italian ("ZIP", "PLZ",
// "Code postal", "Código postal", "CAP"), in any case and spacing.
std::optional<ColumnMeaning> MeaningOfHeader(std::string_view name);

// A header row read as card fields. Columns with no meaning are left out.
struct ColumnMapping {
  struct Column {
    std::size_t index = 0;
    ColumnMeaning meaning;
  };
  std::vector<Column> columns;
  std::vector<std::string> addresses;  // the postal addresses, in the order of their first column
};

// The mapping of a header row; empty when the row names fewer than two
// known fields or none of a street, town or postcode, as a row of
// addresses would.
ColumnMapping MapHeader(std::span<const std::string> names);

// The words the mapping is told with on standard error: "name=Name,
// street=Street, ...", the columns of each address after its name.
std::string DescribeMapping(const ColumnMapping& mapping, std::span<const std::string> names);

// The name of a card field as templates and the mapping line give it.
std::string_view CardFieldName(CardField field);

}  // namespace quodmerge
