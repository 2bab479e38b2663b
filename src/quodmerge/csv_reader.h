#pragma once
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quodmerge {

// One record of a CSV or TSV file: its fields, and the 1-based line of the
// file on which it begins.
struct CsvRecord {
  std::vector<std::string> fields;
  std::size_t line = 0;
};

struct CsvError {
  std::size_t line = 0;
  std::string reason;
};

// The separator a line uses: the one of ",", ";" and tab that divides it
// into the most fields, a quote counting only where it opens a quoted field
// (at the start of a field); "," when none divides it.
char DetectSeparator(std::string_view line);

// The separator that a spreadsheet's first line "sep=C" names, or 0 when
// the line is no such line.
char SeparatorLine(std::string_view line);

// Reads CSV as RFC 4180 has it, one physical line at a time, with any of
// the three separators: a field in double quotes may hold separators, line
// breaks and doubled quotes; a record ends at CR LF, LF or CR outside
// quotes. A quote inside an unquoted field, and anything between a closing
// quote and the next separator, is taken as it stands. The fields' storage
// is kept from record to record.
// The most fields a record may have: far more than any list's columns,
// and few enough that a record's fields stay within memory.
inline constexpr std::size_t kMostFields = 1 << 16;

class CsvParser {
 public:
  explicit CsvParser(char separator) : separator_(separator) {}
  // Takes one line with the line end that closed it (empty at the end of
  // the input); true when it completes a record. False with error set when
  // a field grows longer than kLongestLine or a record past kMostFields.
  bool Feed(std::string_view line, std::string_view end, std::size_t number, bool& complete, CsvError& error);
  // At the end of the input: false when a quoted field is still open.
  bool Finish(CsvError& error) const;
  std::span<const std::string> Fields() const { return {fields_.data(), count_}; }
  // The record's fields for a reader that mends them where they lie.
  std::span<std::string> Fields() { return {fields_.data(), count_}; }
  std::size_t Line() const { return line_; }

 private:
  std::string& NewField();

  char separator_;
  std::vector<std::string> fields_;
  std::size_t count_ = 0;
  std::size_t line_ = 0;       // where the record begins
  bool inQuotes_ = false;      // a quoted field goes on in the next line
  std::size_t quoteLine_ = 0;  // where it was opened
};

// A whole text read with CsvParser. Fails on a quoted field that the text
// ends inside, or a field longer than kLongestLine.
bool ReadCsv(std::string_view text, char separator, std::vector<CsvRecord>& records, CsvError& error);

}  // namespace quodmerge
