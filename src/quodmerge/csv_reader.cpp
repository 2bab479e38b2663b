/*
 * Splits CSV text into records of fields in one pass. ReadCsv owns the position and the line
 * number and hands both by reference to ReadQuoted and SkipLineEnd, which move them on together,
 * so that records and errors carry the right line. DetectSeparator is a separate scan, to be run
 * beforehand when the separator is not known.
 */
#include "quodmerge/csv_reader.h"

#include <algorithm>
#include <array>

namespace quodmerge {
namespace {

constexpr char kQuote = '"';
constexpr std::array<char, 3> kSeparators = {',', ';', '\t'};

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

// Moves past one line end (CR LF counts as one) and counts it.
void SkipLineEnd(std::string_view text, std::size_t& pos, std::size_t& line) {
  if (text[pos] == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n') ++pos;
  ++pos;
  ++line;
}

// A quoted field from just after its opening quote; false when the text
// ends inside it.
bool ReadQuoted(std::string_view text, std::size_t& pos, std::size_t& line, std::string& field) {
  for (;;) {
    const std::size_t quote = text.find(kQuote, pos);
    if (quote == std::string_view::npos) return false;
    const std::string_view piece = text.substr(pos, quote - pos);
    line += static_cast<std::size_t>(std::count(piece.begin(), piece.end(), '\n'));
    // A lone CR inside the quotes is a line break too.
    for (std::size_t i = 0; i < piece.size(); ++i) {
      if (piece[i] == '\r' && (i + 1 == piece.size() || piece[i + 1] != '\n')) ++line;
    }
    field.append(piece);
    pos = quote + 1;
    // Two quotes in a row stand for one: "a""b" reads a, adds a quote, and goes round again for b.
    if (pos < text.size() && text[pos] == kQuote) {
      field += kQuote;
      ++pos;
      continue;
    }
    return true;
  }
}

}  // namespace

// A doubled quote flips the state twice and so changes nothing, and a line break inside quotes
// does not end the scan. On a tie the earlier entry of kSeparators wins: one comma and one
// semicolon give the comma.
char DetectSeparator(std::string_view text) {
  std::array<std::size_t, kSeparators.size()> counts{};
  bool quoted = false;
  for (char c : text) {
    if (c == kQuote) quoted = !quoted;
    if (quoted) continue;
    if (IsLineEnd(c)) break;
    for (std::size_t i = 0; i < kSeparators.size(); ++i) counts[i] += c == kSeparators[i];
  }
  const auto most = std::max_element(counts.begin(), counts.end());
  return *most == 0 ? ',' : kSeparators[static_cast<std::size_t>(most - counts.begin())];
}

bool ReadCsv(std::string_view text, char separator, std::vector<CsvRecord>& records, CsvError& error) {
  std::size_t pos = 0;
  std::size_t line = 1;
  while (pos < text.size()) {
    CsvRecord record;
    record.line = line;
    for (;;) {
      std::string field;
      if (pos < text.size() && text[pos] == kQuote) {
        // Kept because ReadQuoted moves line on, while the error names the line where the field
        // opened.
        const std::size_t opened = line;
        ++pos;
        if (!ReadQuoted(text, pos, line, field)) {
          error = {opened, "a quoted field is not closed before the end of the file"};
          return false;
        }
      }
      // After a quoted field this picks up what follows the closing quote: "ab"c becomes abc.
      const std::size_t end = std::min(text.find_first_of(std::string{separator, '\r', '\n'}, pos), text.size());
      field.append(text.substr(pos, end - pos));
      pos = end;
      record.fields.push_back(std::move(field));
      if (pos < text.size() && text[pos] == separator) {
        // A separator that ends the text still goes round once more, so "a," has two fields, the
        // second empty.
        ++pos;
        continue;
      }
      if (pos < text.size()) SkipLineEnd(text, pos, line);
      break;
    }
    records.push_back(std::move(record));
  }
  return true;
}

}  // namespace quodmerge
