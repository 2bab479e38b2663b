/*
 * Splits CSV text into records, one physical line at a time, carrying a quoted field left open
 * over to the next line. ReadCsv drives the parser: it feeds it each line with its line end,
 * copies the fields out when Feed reports a complete record, and lets Finish reject a quote still
 * open at the end. DetectSeparator and SeparatorLine look at a single line and keep no state.
 */
#include "quodmerge/csv_reader.h"

#include <algorithm>
#include <array>
#include <string>

#include "quodmerge/input_lines.h"

namespace quodmerge {
namespace {

constexpr char kQuote = '"';
constexpr std::array<char, 3> kSeparators = {',', ';', '\t'};

// The fields a line makes with the separator; a quoted field that the line
// leaves open ends the count.
std::size_t FieldsOfLine(std::string_view line, char separator) {
  std::size_t fields = 1;
  std::size_t pos = 0;
  while (pos < line.size()) {
    if (line[pos] == kQuote) {
      // A doubled quote inside is two closings and openings in a row.
      do {
        // With ';' the line "a"";b";c closes at 2, reopens at 3 and closes at 6, so the separator
        // inside is passed over and the count is 2.
        const std::size_t close = line.find(kQuote, pos + 1);
        if (close == std::string_view::npos) return fields;
        pos = close + 1;
      } while (pos < line.size() && line[pos] == kQuote);
    }
    const std::size_t next = line.find(separator, pos);
    if (next == std::string_view::npos) break;
    ++fields;
    pos = next + 1;
  }
  return fields;
}

}  // namespace

char DetectSeparator(std::string_view line) {
  char best = ',';
  std::size_t most = 1;
  for (char separator : kSeparators) {
    const std::size_t fields = FieldsOfLine(line, separator);
    // Strictly more, so a tie goes to the earlier of kSeparators: a,b;c makes two fields either
    // way and gives ','.
    if (fields > most) {
      most = fields;
      best = separator;
    }
  }
  return best;
}

char SeparatorLine(std::string_view line) {
  if (line.size() != 5 || (line[0] | 0x20) != 's' || (line[1] | 0x20) != 'e' || (line[2] | 0x20) != 'p' ||
      line[3] != '=') {
    return '\0';
  }
  return line[4] == kQuote ? '\0' : line[4];
}

std::string& CsvParser::NewField() {
  // Growing may move the strings, so a pointer to an earlier field must not be used after this
  // call.
  if (count_ == fields_.size()) fields_.emplace_back();
  std::string& field = fields_[count_++];
  field.clear();
  return field;
}

bool CsvParser::Feed(std::string_view line, std::string_view end, std::size_t number, bool& complete, CsvError& error) {
  complete = false;
  std::size_t pos = 0;
  std::string* field = nullptr;
  if (inQuotes_) {
    // At least one field exists here, since inQuotes_ is set only after NewField; line_ stays at
    // the record's first line.
    field = &fields_[count_ - 1];
  } else {
    count_ = 0;
    line_ = number;
    field = &NewField();
    if (!line.empty() && line[0] == kQuote) {
      inQuotes_ = true;
      quoteLine_ = number;
      pos = 1;
    }
  }
  for (;;) {
    if (inQuotes_) {
      const std::size_t quote = line.find(kQuote, pos);
      if (quote == std::string_view::npos) {
        field->append(line.substr(pos));
        // The line break belongs to the field. The size is checked at each line, so an unclosed
        // quote cannot gather the whole input.
        field->append(end);
        if (field->size() > kLongestLine) {
          error = {line_, "a field longer than 1 MB"};
          return false;
        }
        // The end of the input inside quotes is for Finish to find.
        return true;
      }
      field->append(line.substr(pos, quote - pos));
      pos = quote + 1;
      if (pos < line.size() && line[pos] == kQuote) {
        *field += kQuote;
        ++pos;
        continue;
      }
      inQuotes_ = false;
    }
    // Text after a closing quote joins the same field: "a"b,c gives ab and c.
    const std::size_t next = std::min(line.find(separator_, pos), line.size());
    field->append(line.substr(pos, next - pos));
    if (field->size() > kLongestLine) {
      error = {line_, "a field longer than 1 MB"};
      return false;
    }
    if (next == line.size()) break;
    if (count_ == kMostFields) {
      error = {line_, "more than " + std::to_string(kMostFields) + " fields"};
      return false;
    }
    pos = next + 1;
    // A separator at the line's end still opens a field, so "a," gives two, the second empty.
    field = &NewField();
    if (pos < line.size() && line[pos] == kQuote) {
      inQuotes_ = true;
      quoteLine_ = number;
      ++pos;
    }
  }
  complete = true;
  return true;
}

bool CsvParser::Finish(CsvError& error) const {
  if (!inQuotes_) return true;
  // Names the line where the quote opened, which may come after the record's first.
  error = {quoteLine_, "a quoted field is not closed before the end of the file"};
  return false;
}

bool ReadCsv(std::string_view text, char separator, std::vector<CsvRecord>& records, CsvError& error) {
  InputLines input(text, "");
  CsvParser parser(separator);
  std::string_view line, end;
  for (;;) {
    const InputLines::Result result = input.Next(line, end);
    if (result == InputLines::Result::kError) {
      error = {input.ErrorLine(), input.Error()};
      return false;
    }
    if (result == InputLines::Result::kEnd) return parser.Finish(error);
    bool complete = false;
    if (!parser.Feed(line, end, input.Number(), complete, error)) return false;
    if (complete) records.push_back({{parser.Fields().begin(), parser.Fields().end()}, parser.Line()});
  }
}

}  // namespace quodmerge
