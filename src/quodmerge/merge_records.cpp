/*
 * Reads vCards, CSV and TSV into address records and hands them one at a time to a callback.
 * ReadInput looks at the first line that is not blank and passes the rest of the input to
 * ReadCards or ReadTable, which build each record in EmitCard or EmitRow; both end in Emit, where
 * the address is fitted or shaped, or dropped with a message. One Context per input carries the
 * options, the messages, the callback and the buffers that records reuse, so a record's spans hold
 * only during the callback. A read, parse or template error stops the input with false, though
 * earlier records have already been handed on.
 */
#include "quodmerge/merge_records.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>

#include "platform/fd_io.h"
#include "platform/quoted_text.h"
#include "quodmerge/country_names.h"
#include "quodmerge/csv_reader.h"
#include "quodmerge/header_names.h"
#include "quodmerge/input_lines.h"
#include "quodmerge/merge_text.h"
#include "quodmerge/postal_formats.h"
#include "quodmerge/vcard_reader.h"

namespace quodmerge {
namespace {

// Notes of a kind are counted past this limit but not written. After 23 of them, 20 have been
// shown and Finish adds one line for the other 3.
constexpr std::size_t kShownPerKind = 20;
// How many names are kept for each reason of omission. The count goes on beyond it, and Finish
// then ends the list with ", ...".
constexpr std::size_t kLeftOutNamed = 5;

// The fields every template may name, for a card and for a row whose
// header is read by its names alike; a card's {fn} is its {name}.
enum Vocabulary { kName, kPrefix, kGiven, kFamily, kSuffix, kOrg, kStreet, kLocality, kRegion, kCode, kCountry };
// The order must match Vocabulary: EmitCard stores values by the enumerators, and AddVocabulary
// appends its values in this same order. A name moved here alone would give templates the wrong
// field.
const std::vector<std::string> kVocabulary = {"name",   "prefix",   "given",  "family", "suffix", "org",
                                              "street", "locality", "region", "code",   "country"};
// Built from kVocabulary, which must stay defined above it in this file so that it is initialised
// first. "fn" comes last, which EmitCard relies on when it fills values.back().
const std::vector<std::string> kCardFieldNames = [] {
  std::vector<std::string> names = kVocabulary;
  names.emplace_back("fn");
  return names;
}();

// Sizes the array that is indexed by CardField, so kAddressType has to stay the highest enumerator
// used as an index.
constexpr std::size_t kCardFields = static_cast<std::size_t>(CardField::kAddressType) + 1;

// What every record of one input is handed on through.
struct Context {
  // The three references are not owned and must outlive the Context. Both entry points initialise
  // the members by position, so a member added or moved here changes their brace lists too.
  const MergeOptions& options;
  RunMessages& messages;
  const std::function<void(const MergeRecord&)>& take;
  std::string shown;  // the input as messages name it
  PostalLayout layout;
  MergeRecord record;
  // The record's values may be a span over this, so it must not change until the callback has
  // returned.
  std::vector<std::string> fields;        // a mapped row's values and then its vocabulary's
  // Views into the strings of the current card or row, refilled for each address; they must not be
  // used once the next record is read.
  std::vector<std::string_view> streets;  // the street lines of the address being laid out

  std::string Where(const std::string& place) const { return shown + ": " + place; }
  // The vocabulary costs copies for every row, so it is made only when templates or a serial
  // letter can ask for it. StartTable and EmitRow must both decide by this same test.
  bool FieldsNamed() const { return options.fieldsNamed || !options.templates.empty(); }
  // "list.csv: row 12" made where it lies: one is made for every record.
  void SetWhere(std::string_view kind, std::size_t number) {
    // Each record starts with this call, so the roles of the one before are dropped here; the
    // lines are cleared by the caller. The 24 characters hold any 64-bit number, which has at most
    // 20 digits, so the conversion cannot run out of room.
    record.roles.clear();
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    record.where.assign(shown).append(std::string_view(": ")).append(kind).push_back(' ');
    record.where.append(digits, end);
  }
  void Error(const std::string& place, const std::string& reason) const {
    messages.Say(place.empty() ? shown + ": " + reason : Where(place) + ": " + reason);
  }
};

// Shapes the record's lines and hands it on; an address of nothing but
// empty lines is no address.
void Emit(Context& context, bool hasPostal) {
  // Decides what becomes of a built record. hasPostal is the caller's judgement; a record without
  // it is counted and named as left out unless keepEmpty is set. None of the drops here is an
  // error to the reader, which goes on with the next record.
  MergeRecord& record = context.record;
  if (!hasPostal && !context.options.keepEmpty) {
    context.messages.LeftOut(RunMessages::kNoPostal, record.name.empty() ? record.where : record.name);
    return;
  }
  // Without join and strict the roles are used to join lines that belong together. With either
  // option the roles play no part and ShapeAddress joins the surplus or refuses.
  if (!context.options.join && !context.options.strict) {
    std::size_t given = 0;
    std::vector<std::string> joined;
    const bool fits =
        FitAddress(record.lines, record.roles, static_cast<std::size_t>(context.options.lines), joined, given);
    if (!fits) {
      context.messages.LeftOut(RunMessages::kTooLong, record.where);
      return;
    }
    if (!joined.empty()) {
      std::string how;
      // Several joining steps are listed with "; " between them, as in "6 lines fitted into 5,
      // joining the street lines" for a single step.
      for (const std::string& step : joined) how += (how.empty() ? "" : "; ") + step;
      context.messages.Note(RunMessages::kFitted, record.where + ": " + std::to_string(given) + " lines fitted into " +
                                                      std::to_string(context.options.lines) + ", joining " + how);
    }
  } else if (!ShapeAddress(record.lines, context.options)) {
    // On failure ShapeAddress leaves all the lines in place, so their number can be told here.
    // Only the count of kTooManyLines shows the caller that strict was violated, as reading itself
    // still succeeds.
    context.messages.Note(RunMessages::kTooManyLines, record.where + ": " + std::to_string(record.lines.size()) +
                                                          " lines, more than " + std::to_string(context.options.lines) +
                                                          " (--join puts the rest onto the last line)");
    return;
  }
  // Empty lines have been closed up to the end, so an empty first line means that all are empty.
  // The padding also makes front() valid, provided that options.lines is at least 1.
  if (record.lines.front().empty()) return;
  context.take(record);
}

// --- vCards -----------------------------------------------------------

bool HasPostal(const PostalAddress* a) {
  // A street, PO box, town or postcode makes an address postal; a region, a country or a care-of
  // line alone does not. Lines are cleaned before the test, so one of only blanks does not count.
  if (a == nullptr) return false;
  const bool street = std::any_of(a->streetLines.begin(), a->streetLines.end(),
                                  [](const std::string& line) { return !CleanLine(line).empty(); });
  return street || HasText(a->poBox) || !CleanLine(a->locality).empty() || !CleanLine(a->code).empty();
}

// The line breaks let a template's {street} expand to one line per street line. Empty lines at the
// start vanish, as no break is added while the result is empty: "", "A", "B" gives "A\nB".
std::string JoinLines(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += (out.empty() ? "" : "\n") + line;
  return out;
}

// Fills the caller's buffer with the card's fields and points the record at it, then makes the
// lines from the templates or, without any, in the order name, care-of, organisation, address.
void EmitCard(Context& context, const Card& card, std::size_t number, const std::vector<Template>& templates,
              std::vector<std::string>& values) {
  MergeRecord& record = context.record;
  context.SetWhere("card", number);
  record.name = CleanLine(card.fn);
  const PostalAddress* a = ChooseAddress(card, context.options.addressType);
  // Resetting every value matters because the buffer is reused: a card without an address would
  // otherwise keep the street and town of the card before.
  values.assign(kCardFieldNames.size(), std::string());
  values[kName] = card.fn;
  values[kPrefix] = card.prefix;
  values[kGiven] = card.given;
  values[kFamily] = card.family;
  values[kSuffix] = card.suffix;
  values[kOrg] = card.org;
  values.back() = card.fn;
  if (a != nullptr) {
    values[kStreet] = JoinLines(a->streetLines);
    values[kLocality] = a->locality;
    values[kRegion] = a->region;
    values[kCode] = a->code;
    values[kCountry] = a->country;
  }
  record.names = kCardFieldNames;
  record.values = values;
  // All twelve card fields can be named by number, unlike a mapped row, where numbers stop at the
  // input's own columns.
  record.columns = values.size();
  record.lines.clear();
  if (!templates.empty()) {
    ExpandTemplates(templates, values, record.lines);
  } else {
    AddLinesOf(card.fn, record.lines);
    // Each resize gives its role only to the lines added since the last one. One name line, a
    // care-of and two organisation lines become kName, kOther, kOrg, kOrg.
    record.roles.resize(record.lines.size(), LineRole::kName);
    // Added even when it is empty; the shaping in Emit closes the gap.
    if (a != nullptr) record.lines.push_back(a->careOf);
    record.roles.resize(record.lines.size(), LineRole::kOther);
    AddLinesOf(card.org, record.lines);
    record.roles.resize(record.lines.size(), LineRole::kOrg);
    if (a != nullptr) {
      context.streets.assign(a->streetLines.begin(), a->streetLines.end());
      context.layout.Append({context.streets, a->locality, a->region, a->code, a->country, {}, a->poBox}, record.lines,
                            record.roles);
    }
  }
  Emit(context, HasPostal(a));
}

// Takes over from ReadInput, whose first line has already been read and so is fed before any call
// of Next. Templates are compiled once, against the fixed card names, before any card is handed
// on.
bool ReadCards(Context& context, InputLines& input, std::string_view firstLine) {
  input.KeepBytes();
  std::vector<Template> templates;
  std::string reason;
  if (!CompileTemplates(context.options.templates, kCardFieldNames, kCardFieldNames.size(), templates, reason)) {
    context.Error("", reason);
    return false;
  }
  const bool converted = !context.options.inputEncoding.empty();
  VcardReader reader(converted ? context.options.inputEncoding : "UTF-8", converted);
  std::vector<std::string> values;
  std::size_t cards = 0;
  std::string_view line = firstLine, end;
  InputLines::Result result = InputLines::Result::kLine;
  for (;;) {
    bool complete = false;
    VcardMessage error;
    // The end of the input goes through the same steps as a line, because Finish too can report
    // warnings, an error or a completed card. The loop returns only after that card has been
    // emitted.
    const bool ok = result == InputLines::Result::kEnd ? reader.Finish(complete, error)
                                                       : reader.Feed(line, input.Number(), complete, error);
    // Warnings are taken before the result is checked, so those from a failing step are still
    // told. The card being read is cards + 1, since the count rises only when a card is complete.
    for (const VcardMessage& warning : reader.TakeWarnings()) {
      context.messages.Note(RunMessages::kValueLeftOut,
                            context.Where("card " + std::to_string(cards + 1) + ": line " +
                                          std::to_string(warning.line) + ": " + warning.text));
    }
    if (!ok) {
      // A card left open is named by where it begins, a value by its card.
      const std::string card = result == InputLines::Result::kEnd ? "" : "card " + std::to_string(cards + 1) + ": ";
      context.Error(card + "line " + std::to_string(error.line), error.text);
      return false;
    }
    if (complete) EmitCard(context, reader.CurrentCard(), ++cards, templates, values);
    if (result == InputLines::Result::kEnd) return true;
    result = input.Next(line, end);
    if (result == InputLines::Result::kError) {
      context.Error("card " + std::to_string(cards + 1) + ": line " + std::to_string(input.ErrorLine()), input.Error());
      return false;
    }
  }
}

// --- CSV and TSV --------------------------------------------------------

// The columns of one postal address of a mapped header, by card field.
struct AddressColumns {
  std::string name;  // "" for the columns without an address's name
  std::array<std::vector<std::size_t>, kCardFields> columns;
  const std::vector<std::size_t>& Of(CardField field) const { return columns[static_cast<std::size_t>(field)]; }
};

// The unnamed group is always there and comes first, so groups.front() is valid and holds the
// contact's columns, such as name and organisation, besides any address without a name. Columns
// keep the mapping's order, which decides the order of street lines and which value FirstValue
// meets first.
std::vector<AddressColumns> GroupColumns(const ColumnMapping& mapping) {
  std::vector<AddressColumns> groups(1);
  for (const std::string& name : mapping.addresses) groups.push_back({name, {}});
  for (const ColumnMapping::Column& c : mapping.columns) {
    for (AddressColumns& group : groups) {
      if (group.name == c.meaning.address) group.columns[static_cast<std::size_t>(c.meaning.field)].push_back(c.index);
    }
  }
  return groups;
}

// The first of the columns' values that holds more than blanks, as it is.
std::string_view FirstValue(std::span<const std::string> values, const std::vector<std::size_t>& columns) {
  // A row may have fewer values than the header has columns, so each index is checked. The result
  // is a view of the row, not yet cleaned, and is empty when no column has text.
  for (std::size_t i : columns) {
    if (i < values.size() && HasText(values[i])) return values[i];
  }
  return {};
}

bool GroupIsPostal(const AddressColumns& group, std::span<const std::string> values) {
  return !FirstValue(values, group.Of(CardField::kStreet)).empty() ||
         !FirstValue(values, group.Of(CardField::kExtended)).empty() ||
         !FirstValue(values, group.Of(CardField::kTown)).empty() ||
         !FirstValue(values, group.Of(CardField::kCode)).empty();
}

// "work" or "home" for an address: by its name, else by its type column.
std::string GroupType(const AddressColumns& group, std::span<const std::string> values) {
  // A group without a name, or with one like "address 2", says nothing of its type, so the row's
  // type column is asked. Any other group name is the type itself. "Business" from either source
  // counts as "work".
  std::string type = LowerCase(CleanLine(group.name.empty() || group.name.starts_with("address ")
                                             ? FirstValue(values, group.Of(CardField::kAddressType))
                                             : group.name));
  if (type == "business" || type == "work") return "work";
  return type;
}

// The address a row is written with: of the type asked for, else the
// first with a postal value; null when it has none.
const AddressColumns* ChooseGroup(const std::vector<AddressColumns>& groups, std::span<const std::string> values,
                                  const std::string& type) {
  // Groups without postal values are passed over before the type is compared. With "home" asked
  // for and the home columns blank, a filled work address is therefore used. The pointer is into
  // groups, which must stay unchanged while it is in use.
  const AddressColumns* first = nullptr;
  for (const AddressColumns& group : groups) {
    if (!GroupIsPostal(group, values)) continue;
    if (!type.empty() && GroupType(group, values) == type) return &group;
    if (first == nullptr) first = &group;
  }
  return first;
}

// The name as the row writes it: its name column, else its parts; a prefix
// ("Dr.", "Frau") and a suffix join it where the name lacks them. Made in
// name, whose room is kept from row to row.
void ContactName(const AddressColumns& contact, std::span<const std::string> values, std::string& name) {
  // Scratch space shared by the CleanView calls below; each result is copied into name before the
  // next call uses it again.
  std::string room;
  const std::string_view whole = FirstValue(values, contact.Of(CardField::kName));
  name.assign(CleanView(whole, room));
  for (CardField part : {CardField::kGiven, CardField::kMiddle, CardField::kFamily}) {
    // The parts serve only when no name column has text; otherwise they would repeat what the
    // whole name already says.
    if (!whole.empty()) break;
    const std::string_view value = CleanView(FirstValue(values, contact.Of(part)), room);
    if (!value.empty()) name.append(name.empty() ? "" : " ").append(value);
  }
  // A prefix or suffix alone makes no name; EmitRow then falls back on the first line with text.
  if (name.empty()) return;
  const std::string_view prefix = CleanView(FirstValue(values, contact.Of(CardField::kPrefix)), room);
  // The prefix must be followed by a space to count as present. With "Dr", "Dr Hall" stays as it
  // is, while "Drew Hall" becomes "Dr Drew Hall".
  if (!prefix.empty() && !(name.starts_with(prefix) && std::string_view(name).substr(prefix.size()).starts_with(' ')))
    name.insert(0, std::string(prefix) + " ");
  const std::string_view suffix = CleanView(FirstValue(values, contact.Of(CardField::kSuffix)), room);
  if (!suffix.empty() && !name.ends_with(suffix)) name.append(" ").append(suffix);
}

// The template fields of a mapped row, after its own values.
void AddVocabulary(const AddressColumns& contact, const AddressColumns* chosen, std::span<const std::string> values,
                   std::size_t columns, const std::string& name, std::vector<std::string>& fields) {
  // Cut or padded to exactly the header's columns, so that the vocabulary starts at the index
  // where table.names has it. With 4 columns and a row of 3 values, one empty value is added and
  // "name" lies at index 4.
  fields.assign(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(std::min(columns, values.size())));
  fields.resize(columns);
  const auto value = [&](const AddressColumns* group, CardField field) {
    return group == nullptr ? std::string() : std::string(FirstValue(values, group->Of(field)));
  };
  std::string street;
  if (chosen != nullptr) {
    for (std::size_t i : chosen->Of(CardField::kStreet)) {
      if (i < values.size() && HasText(values[i])) street += (street.empty() ? "" : "\n") + values[i];
    }
  }
  // Must list the values in kVocabulary's order. The person's fields come from the contact group
  // and the address fields from the chosen group, which may be another one; without a chosen group
  // those are empty.
  for (std::string text :
       {name, value(&contact, CardField::kPrefix), value(&contact, CardField::kGiven),
        value(&contact, CardField::kFamily), value(&contact, CardField::kSuffix), value(&contact, CardField::kOrg),
        street, value(chosen, CardField::kTown), value(chosen, CardField::kRegion), value(chosen, CardField::kCode),
        value(chosen, CardField::kCountry)}) {
    fields.push_back(std::move(text));
  }
}

// Lays out a mapped row without templates. Lines and roles are appended in step, so both must be
// empty on entry: EmitRow clears the lines and SetWhere the roles.
void AppendMappedLines(const std::vector<AddressColumns>& groups, const AddressColumns* chosen,
                       std::span<const std::string> values, Context& context) {
  std::vector<std::string_view>& streets = context.streets;
  streets.clear();
  std::string_view careOf;
  if (chosen != nullptr) {
    for (CardField field : {CardField::kStreet, CardField::kExtended}) {
      for (std::size_t i : chosen->Of(field)) {
        if (i < values.size()) AddLinesOf(values[i], streets);
      }
    }
    std::erase_if(streets, [](std::string_view line) { return !HasText(line); });
    // The first care-of line found among the street lines is taken out, to stand between the name
    // and the organisation instead of within the street.
    if (const auto found = std::find_if(streets.begin(), streets.end(), IsCareOf); found != streets.end()) {
      careOf = *found;
      streets.erase(found);
    }
  }
  // An empty line is left out here as the shaping would leave it out.
  std::vector<std::string>& lines = context.record.lines;
  std::vector<LineRole>& roles = context.record.roles;
  const std::string_view org = FirstValue(values, groups.front().Of(CardField::kOrg));
  for (const auto& [line, role] : {std::pair<std::string_view, LineRole>{context.record.name, LineRole::kName},
                                   {careOf, LineRole::kOther},
                                   {org, LineRole::kOrg}}) {
    if (line.empty()) continue;
    lines.emplace_back(line);
    roles.push_back(role);
  }
  if (chosen == nullptr) return;
  PostalParts parts;
  parts.streetLines = streets;
  parts.poBox = FirstValue(values, chosen->Of(CardField::kPoBox));
  parts.houseNumber = FirstValue(values, chosen->Of(CardField::kHouseNumber));
  parts.town = FirstValue(values, chosen->Of(CardField::kTown));
  parts.region = FirstValue(values, chosen->Of(CardField::kRegion));
  parts.code = FirstValue(values, chosen->Of(CardField::kCode));
  parts.country = FirstValue(values, chosen->Of(CardField::kCountry));
  context.layout.Append(parts, lines, roles);
}

// Set up once by StartTable from the first record and then read for every row. For a mapped
// header, names may be the header's own followed by the vocabulary; the templates hold indexes
// into that list.
struct Table {
  std::vector<std::string> names;
  std::vector<AddressColumns> groups;  // empty when the header is not mapped
  std::vector<Template> templates;
};

// A value that is not UTF-8 costs that value; so does one with a byte that
// Windows-1252 leaves unassigned.
void CheckValues(Context& context, const InputLines& input, std::span<std::string> values, std::size_t row,
                 std::size_t line) {
  if (!context.options.inputEncoding.empty()) return;
  const char* reason = input.IsWindows1252() ? " holds a byte that Windows-1252 does not assign; left out"
                                             : " is not UTF-8 (--input-encoding names the file's encoding); left out";
  // Only the bad value is emptied; the row and its other values go on. Fields are counted from 1
  // in the message.
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (IsUtf8(values[i])) continue;
    values[i].clear();
    context.messages.Note(RunMessages::kValueLeftOut,
                          context.Where("row " + std::to_string(row) + ": line " + std::to_string(line) + ": field " +
                                        std::to_string(i + 1) + reason));
  }
}

void EmitRow(Context& context, const Table& table, std::span<const std::string> values, std::size_t row) {
  MergeRecord& record = context.record;
  context.SetWhere("row", row);
  record.names = table.names;
  record.values = values;
  record.columns = values.size();
  record.lines.clear();
  // Stays null for a table without a mapped header, and for a mapped row in which no group has
  // postal values. The last line of this function tells the two cases apart.
  const AddressColumns* chosen =
      table.groups.empty() ? nullptr : ChooseGroup(table.groups, values, context.options.addressType);
  if (table.groups.empty()) {
    record.name.clear();
  } else {
    ContactName(table.groups.front(), values, record.name);
  }
  // The fields every template knows, made only for a template to name.
  if (!table.groups.empty() && context.FieldsNamed()) {
    // Undoes the insertion made in StartTable: a header of 4 columns gives 15 names, and 15 - 11
    // is 4 again. Numbers thus reach the input's columns and not the vocabulary behind them.
    record.columns = table.names.size() - kVocabulary.size();
    AddVocabulary(table.groups.front(), chosen, values, record.columns, record.name, context.fields);
    // The values must now match the longer list of names, so they come from the buffer instead of
    // the row.
    record.values = context.fields;
  }
  if (!table.templates.empty()) {
    ExpandTemplates(table.templates, record.values, record.lines);
  } else if (!table.groups.empty()) {
    AppendMappedLines(table.groups, chosen, values, context);
  } else {
    // With no known columns each field simply becomes a line, or several where it holds line
    // breaks, in the order of the row.
    for (const std::string& field : values) AddLinesOf(field, record.lines);
  }
  // Messages need a name even when no name column gave one, so the first line with text stands in.
  if (record.name.empty()) {
    for (const std::string& line : record.lines) {
      if (record.name = CleanLine(line); !record.name.empty()) break;
    }
  }
  // Without mapped columns nothing tells which field is a street or a town, so such a row passes
  // as postal.
  Emit(context, table.groups.empty() || chosen != nullptr);
}

// The first record decides: a header row, or the first row of addresses.
bool StartTable(Context& context, std::span<const std::string> first, Table& table, bool& isHeader) {
  const ColumnMapping mapping = MapHeader(first);
  // kGiven takes the first row as a header even if no column is recognised, kFound only if at
  // least one is, and kNone never. Without a header the names stay empty, so templates can use
  // only numbers.
  isHeader = context.options.header == HeaderRow::kGiven ||
             (context.options.header == HeaderRow::kFound && !mapping.columns.empty());
  if (isHeader) {
    table.names.assign(first.begin(), first.end());
    // GroupColumns returns at least one group, so a header with no known column needs this
    // explicit empty list; EmitRow takes an empty list to mean unmapped.
    table.groups = mapping.columns.empty() ? std::vector<AddressColumns>{} : GroupColumns(mapping);
    // A column's own name wins over the field of the same name.
    if (!table.groups.empty() && context.FieldsNamed())
      table.names.insert(table.names.end(), kVocabulary.begin(), kVocabulary.end());
    // Told only without templates, when the mapping is what decides the lines of the address.
    if (!mapping.columns.empty() && context.options.templates.empty()) {
      context.messages.Say(context.shown + ": columns: " + platform::QuotedForMessage(DescribeMapping(mapping, first)));
    }
  }
  std::string reason;
  if (!CompileTemplates(context.options.templates, table.names, first.size(), table.templates, reason)) {
    context.Error("", reason);
    return false;
  }
  return true;
}

bool IsTsvName(const std::string& name) {
  if (name.size() < 4) return false;
  std::string suffix = name.substr(name.size() - 4);
  // Setting this bit lowers ASCII letters and leaves the dot as it is, so ".TSV" matches as well.
  for (char& c : suffix) c = static_cast<char>(c | 0x20);
  return suffix == ".tsv";
}

bool ReadTable(Context& context, InputLines& input, std::string_view line, std::string_view end, bool tabSeparated) {
  char separator = context.options.separator;
  InputLines::Result result = InputLines::Result::kLine;
  // A line that names the separator is consumed even when the options already give one, since it
  // is not a row.
  if (const char named = SeparatorLine(line); named != 0) {
    if (separator == 0) separator = named;
    result = input.Next(line, end);
  }
  // The order of precedence is the option, the line naming a separator, the tab of a TSV, and last
  // a guess from the first line.
  if (separator == 0) separator = tabSeparated ? '\t' : DetectSeparator(line);
  CsvParser parser(separator);
  Table table;
  std::size_t rows = 0;
  bool linesUtf8 = true;  // every line of the record so far
  for (; result == InputLines::Result::kLine; result = input.Next(line, end)) {
    bool complete = false;
    CsvError error;
    // A quoted value can run over several lines, so the result is gathered until the record is
    // complete and reset after it. One bad line is enough to have all of the record's values
    // checked.
    linesUtf8 = linesUtf8 && IsUtf8(line);
    if (!parser.Feed(line, end, input.Number(), complete, error)) {
      context.Error("row " + std::to_string(rows + 1) + ": line " + std::to_string(error.line), error.reason);
      return false;
    }
    if (const std::string notice = input.TakeNotice(); !notice.empty()) context.messages.Say(context.Where(notice));
    if (!complete) continue;
    // The header counts as a row, so the first address below it is row 2 in messages.
    ++rows;
    // Values cut from UTF-8 at ASCII bytes are UTF-8.
    if (!linesUtf8) CheckValues(context, input, parser.Fields(), rows, parser.Line());
    linesUtf8 = true;
    if (rows == 1) {
      bool isHeader = false;
      if (!StartTable(context, parser.Fields(), table, isHeader)) return false;
      if (isHeader) continue;
    }
    EmitRow(context, table, parser.Fields(), rows);
  }
  if (result == InputLines::Result::kError) {
    context.Error("row " + std::to_string(rows + 1) + ": line " + std::to_string(input.ErrorLine()), input.Error());
    return false;
  }
  CsvError error;
  // Finish can only report a failure and yields no record; every row has been emitted in the loop
  // by now.
  if (!parser.Finish(error)) {
    context.Error("line " + std::to_string(error.line), error.reason);
    return false;
  }
  return true;
}

// The first line with text settles the format for the whole input. An input that is empty or all
// blank succeeds without any records.
bool ReadInput(Context& context, InputLines& input, bool tabSeparated) {
  std::string_view line, end;
  for (;;) {
    const InputLines::Result result = input.Next(line, end);
    if (result == InputLines::Result::kEnd) return true;
    if (result == InputLines::Result::kError) {
      context.Error(input.ErrorLine() == 0 ? "" : "line " + std::to_string(input.ErrorLine()), input.Error());
      return false;
    }
    // Blank lines before the first are no records of either kind.
    if (line.find_first_not_of(" \t") == std::string_view::npos) continue;
    return LooksLikeVcard(line) ? ReadCards(context, input, line) : ReadTable(context, input, line, end, tabSeparated);
  }
}

}  // namespace

std::optional<std::string> MergeRecord::Field(std::string_view fieldName) const {
  const int index = FieldIndex(fieldName, names, columns);
  if (index < 0) return std::nullopt;
  const auto i = static_cast<std::size_t>(index);
  // The index may be valid for the names but not for this row. With a header of Name, Street,
  // Town, Code and a row of three values, "Code" has index 3 and gives an empty string, not
  // nullopt.
  if (i < values.size()) return values[i];
  // A short row still has the header's fields, empty.
  if (i < names.size()) return std::string();
  return std::nullopt;
}

void RunMessages::Note(Kind kind, const std::string& text) {
  // The count rises even when nothing is written, as Finish and Count need the full number.
  if (counts_[kind]++ < kShownPerKind) write_(text);
}

void RunMessages::LeftOut(Omission why, const std::string& name) {
  ++leftOut_[why];
  if (leftOutNames_[why].size() < kLeftOutNamed) leftOutNames_[why].push_back(name);
}

void RunMessages::Finish() {
  // In the order of Kind, whose values index it; a new kind needs its text here.
  static constexpr const char* kRest[kKinds] = {"lines the envelope cuts", "values left out",
                                                "addresses with too many lines", "fitted addresses"};
  for (int kind = 0; kind < kKinds; ++kind) {
    if (counts_[kind] > kShownPerKind) {
      write_(std::to_string(counts_[kind] - kShownPerKind) + " more " + kRest[kind] + " not shown");
    }
  }
  // In the order of Omission. Each text follows the count and the word "address" or "addresses",
  // and ends where the names begin.
  const std::string reasons[kOmissions] = {
      " without a street, town or postcode left out (--keep-empty keeps them): ",
      " of more than " + std::to_string(lines_) +
          " lines however joined left out (--join joins the rest onto the last line, --strict refuses the run): "};
  for (int why = 0; why < kOmissions; ++why) {
    if (leftOut_[why] == 0) continue;
    std::string names;
    for (const std::string& name : leftOutNames_[why]) names += (names.empty() ? "" : ", ") + name;
    // Seven left out for one reason give five names and then ", ...".
    if (leftOut_[why] > leftOutNames_[why].size()) names += ", ...";
    write_(std::to_string(leftOut_[why]) + (leftOut_[why] == 1 ? " address" : " addresses") + reasons[why] + names);
  }
}

bool ReadRecords(const std::string& file, const MergeOptions& options, RunMessages& messages,
                 const std::function<void(const MergeRecord&)>& take) {
  Context context{options,
                  messages,
                  take,
                  file == "-" ? "standard input" : file,
                  PostalLayout(options.home, SenderLanguage(options.language, options.home)),
                  {},
                  {},
                  {}};
  // Standard input is used as descriptor 0 without being opened here, and for that reason is not
  // closed below either.
  const int fd = file == "-" ? 0 : platform::OpenRegularForReading(file);
  if (fd < 0) {
    context.Error("", errno == EINVAL ? "not a regular file" : std::strerror(errno));
    return false;
  }
  InputLines input(fd, options.inputEncoding);
  const bool ok = ReadInput(context, input, IsTsvName(file));
  // Closed whether or not the reading succeeded, since the result is kept until after it.
  if (fd != 0) close(fd);
  return ok;
}

bool ReadRecordsFromText(std::string_view text, const std::string& shownName, bool tabSeparated,
                         const MergeOptions& options, RunMessages& messages,
                         const std::function<void(const MergeRecord&)>& take) {
  Context context{
      options, messages, take, shownName, PostalLayout(options.home, SenderLanguage(options.language, options.home)),
      {},      {},       {}};
  // There is no descriptor to open or close here, and the caller says whether the text is
  // tab-separated because the shown name is not looked at for it.
  InputLines input(text, options.inputEncoding);
  return ReadInput(context, input, tabSeparated);
}

}  // namespace quodmerge
