/*
 * Turns an address file, vCard or table, into the text of a merge file in two stages.
 * ReadAddresses picks the reader, and ReadCards or ReadTable builds the raw lines of each Address,
 * either from the fields in order or through templates that CompileTemplates prepares and
 * ExpandTemplates fills. MergeFileText then has ShapeAddress bring each address to the same number
 * of lines and writes them one after another. Blank lines may pass through the first stage, since
 * ShapeAddress drops them.
 */
#include "quodmerge/merge_file.h"

#include <algorithm>
#include <cctype>

#include "platform/text_codec.h"
#include "printing/print_jobs.h"
#include "quodmerge/csv_reader.h"
#include "quodmerge/merge_text.h"
#include "quodmerge/vcard_reader.h"

namespace quodmerge {
namespace {

// The names that templates give the parts of a card, in this order.
const std::vector<std::string> kCardFieldNames = {"fn", "org", "street", "locality", "region", "code", "country"};

// Ignores case byte by byte. The casts matter because tolower is undefined for negative char
// values, which bytes beyond ASCII can be.
bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// Looks for a name first and only then reads digits as a 1-based position, so a column headed "2"
// wins over the second column. "3" gives index 2; "0" and unknown names give -1. Of equal names
// the first counts. A position beyond the last column is not refused here; ExpandTemplates treats
// it as blank.
int FieldIndex(std::string_view name, const std::vector<std::string>& names) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (SameName(CleanLine(names[i]), name)) return static_cast<int>(i);
  }
  // At most five digits, so stoi cannot overflow.
  if (!name.empty() && name.size() < 6 &&
      std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    const int number = std::stoi(std::string(name));
    if (number >= 1) return number - 1;
  }
  return -1;
}

// Every line of a text: CR LF, LF and CR all end one.
void AddLinesOf(std::string_view text, std::vector<std::string>& lines) {
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find_first_of("\r\n", start);
    lines.emplace_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return;
    // Steps over CR LF as one: in "a\r\nb" the CR is at 1 and the next line starts at 3. An empty
    // text gives one empty line, and a text that ends in a line end gives an empty last one.
    start = end + 1 + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n');
  }
}

// Puts in separators only between parts that are there: "Springfield", "IL" and "62701" give
// "Springfield, IL 62701", and without the locality "IL 62701".
std::string LocalityLine(const PostalAddress& a) {
  std::string line = a.locality;
  if (!a.region.empty()) line += (line.empty() ? "" : ", ") + a.region;
  if (!a.code.empty()) line += (line.empty() ? "" : " ") + a.code;
  return line;
}

// The street has a single slot among the card's values, so its lines travel as one text;
// ExpandTemplates splits them again after filling the template.
std::string JoinLines(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) {
    if (!out.empty()) out += '\n';
    out += line;
  }
  return out;
}

// A card's values under kCardFieldNames.
std::vector<std::string> CardValues(const Card& card, std::string_view addressType) {
  // The positions must match kCardFieldNames, because compiled templates refer to values by index.
  // Without an address the last five stay empty.
  std::vector<std::string> values = {card.fn, card.org, "", "", "", "", ""};
  if (const PostalAddress* a = ChooseAddress(card, addressType)) {
    values[2] = JoinLines(a->streetLines);
    values[3] = a->locality;
    values[4] = a->region;
    values[5] = a->code;
    values[6] = a->country;
  }
  return values;
}

// Postal order: name, organisation, street lines, locality with region and
// code, country.
std::vector<std::string> CardLines(const Card& card, std::string_view addressType) {
  std::vector<std::string> lines = {card.fn, card.org};
  if (const PostalAddress* a = ChooseAddress(card, addressType)) {
    lines.insert(lines.end(), a->streetLines.begin(), a->streetLines.end());
    lines.push_back(LocalityLine(*a));
    lines.push_back(a->country);
  }
  return lines;
}

// Appends to addresses only after both the cards and the templates have proved readable, so a
// failure adds none.
bool ReadCards(std::string_view text, const MergeOptions& options, std::vector<Address>& addresses, Report& error) {
  std::vector<Card> cards;
  VcardError failure;
  const std::string charset = options.inputEncoding.empty() ? "UTF-8" : options.inputEncoding;
  if (!ReadVcards(text, charset, cards, failure)) {
    error = {"line " + std::to_string(failure.line), failure.reason};
    return false;
  }
  std::vector<Template> templates;
  std::string reason;
  if (!CompileTemplates(options.templates, kCardFieldNames, templates, reason)) {
    // No place is given, since the fault lies in a template and not in a line of the input.
    error = {"", reason};
    return false;
  }
  for (std::size_t i = 0; i < cards.size(); ++i) {
    Address address{"card " + std::to_string(i + 1), {}};
    if (templates.empty()) {
      for (const std::string& line : CardLines(cards[i], options.addressType)) AddLinesOf(line, address.lines);
    } else {
      address.lines = ExpandTemplates(templates, CardValues(cards[i], options.addressType));
    }
    addresses.push_back(std::move(address));
  }
  return true;
}

bool ReadTable(std::string_view text, bool tabSeparated, const MergeOptions& options, std::vector<Address>& addresses,
               Report& error) {
  // A separator set in the options comes first, then the tab for tab-separated input; only
  // otherwise is the text examined.
  const char separator = options.separator != 0 ? options.separator : tabSeparated ? '\t' : DetectSeparator(text);
  std::vector<CsvRecord> records;
  CsvError failure;
  if (!ReadCsv(text, separator, records, failure)) {
    error = {"line " + std::to_string(failure.line), failure.reason};
    return false;
  }
  const bool header = options.header && !records.empty();
  // Without a header there are no names, so templates can refer to columns only by number.
  const std::vector<std::string> names = header ? records.front().fields : std::vector<std::string>{};
  std::vector<Template> templates;
  std::string reason;
  if (!CompileTemplates(options.templates, names, templates, reason)) {
    error = {"", reason};
    return false;
  }
  for (std::size_t i = header ? 1 : 0; i < records.size(); ++i) {
    // The number counts records with the header included, so the first address below a header is
    // row 2. It is not a line number, as quoted fields may span lines.
    Address address{"row " + std::to_string(i + 1), {}};
    if (templates.empty()) {
      for (const std::string& field : records[i].fields) AddLinesOf(field, address.lines);
    } else {
      address.lines = ExpandTemplates(templates, records[i].fields);
    }
    addresses.push_back(std::move(address));
  }
  return true;
}

}  // namespace

// Cuts each template into literal pieces, marked by field -1, and field pieces that hold an index.
// With the card names, "{locality}, {region}" becomes field 3, the text ", " and field 4. Names
// are resolved here once, so an unknown one fails before any address is built. On failure,
// templates may already hold the earlier ones.
bool CompileTemplates(const std::vector<std::string>& texts, const std::vector<std::string>& names,
                      std::vector<Template>& templates, std::string& error) {
  for (const std::string& text : texts) {
    Template compiled;
    std::size_t pos = 0;
    while (pos < text.size()) {
      const std::size_t open = text.find('{', pos);
      const std::size_t close = open == std::string::npos ? std::string::npos : text.find('}', open);
      // An opening brace that is never closed is plain text, together with all that follows it.
      if (close == std::string::npos) {
        compiled.pieces.push_back({text.substr(pos), -1});
        break;
      }
      if (open > pos) compiled.pieces.push_back({text.substr(pos, open - pos), -1});
      const std::string name = text.substr(open + 1, close - open - 1);
      const int field = FieldIndex(name, names);
      if (field < 0) {
        error = "the template \"" + text + "\" names {" + name + "}, which the input does not have";
        return false;
      }
      compiled.pieces.push_back({name, field});
      pos = close + 1;
    }
    templates.push_back(std::move(compiled));
  }
  return true;
}

std::vector<std::string> ExpandTemplates(const std::vector<Template>& templates,
                                         const std::vector<std::string>& values) {
  std::vector<std::string> lines;
  for (const Template& t : templates) {
    std::string line;
    bool hasField = false, anyValue = false;
    for (const Template::Piece& piece : t.pieces) {
      if (piece.field < 0) {
        line += piece.text;
        continue;
      }
      hasField = true;
      const auto index = static_cast<std::size_t>(piece.field);
      // Rows may have fewer fields than the header, so a missing value counts as blank.
      if (index >= values.size() || CleanLine(values[index]).empty()) continue;
      anyValue = true;
      line += values[index];
    }
    // Drops a line whose fields are all blank, so "Attn: {2}" vanishes when column 2 is empty. A
    // template without fields is kept, and one with some value keeps its literal text around the
    // blank ones.
    if (hasField && !anyValue) continue;
    AddLinesOf(line, lines);
  }
  return lines;
}

// The content decides, not tabSeparated, which matters only once the text is taken for a table.
bool ReadAddresses(std::string_view text, bool tabSeparated, const MergeOptions& options,
                   std::vector<Address>& addresses, Report& error) {
  return LooksLikeVcard(text) ? ReadCards(text, options, addresses, error)
                              : ReadTable(text, tabSeparated, options, addresses, error);
}

// Cleans the lines, drops the blank ones and leaves exactly options.lines of them, padded with
// empty lines at the end. When there are too many and join is off, it returns false but still
// stores the cleaned lines, because MergeFileText reports their number. options.lines must be at
// least 1: the join writes to lines[most - 1], and MergeFileText reads the first line.
bool ShapeAddress(Address& address, const MergeOptions& options) {
  std::vector<std::string> lines;
  for (const std::string& line : address.lines) {
    std::string clean = CleanLine(line);
    if (!clean.empty()) lines.push_back(std::move(clean));
  }
  const auto most = static_cast<std::size_t>(options.lines);
  if (lines.size() > most) {
    if (!options.join) {
      address.lines = std::move(lines);
      return false;
    }
    // With room for three lines, A, B, C, D and E become A, B and "C, D, E".
    for (std::size_t i = most; i < lines.size(); ++i) lines[most - 1] += ", " + lines[i];
    lines.resize(most);
  }
  lines.resize(most);
  address.lines = std::move(lines);
  return true;
}

// Shapes the addresses in place and writes those that fit. An address with too many lines goes to
// problems and is left out, while the rest carry on; one with an overlong line is written in full
// and only adds a warning.
std::string MergeFileText(std::vector<Address>& addresses, const MergeOptions& options, std::vector<Report>& problems,
                          std::vector<Report>& warnings) {
  std::string out;
  for (Address& address : addresses) {
    if (!ShapeAddress(address, options)) {
      problems.push_back({address.where, std::to_string(address.lines.size()) + " lines, more than " +
                                             std::to_string(options.lines) +
                                             " (--join puts the rest onto the last line)"});
      continue;
    }
    // Blank lines were dropped and padding comes last, so an empty first line means the whole
    // address is blank. It is skipped without a report.
    if (address.lines.front().empty()) continue;
    for (std::size_t i = 0; i < address.lines.size(); ++i) {
      const std::string line = options.cp437 ? ToCp437(address.lines[i]) : address.lines[i];
      // Code page 437 has one byte for each character, so the size is the count; other text is
      // counted in characters. The length is taken after conversion, from the line as it is
      // written.
      const std::size_t length = options.cp437 ? line.size() : platform::CharacterCount(line);
      if (length > printing::kMergeLineLimit) {
        warnings.push_back({address.where, "line " + std::to_string(i + 1) + " has " + std::to_string(length) +
                                               " characters; the envelope prints the first " +
                                               std::to_string(printing::kMergeLineLimit)});
      }
      out += line;
      out += "\r\n";
    }
  }
  return out;
}

}  // namespace quodmerge
