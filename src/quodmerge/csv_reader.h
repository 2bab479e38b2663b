#pragma once
#include <cstddef>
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

// The separator a file uses: the one of ",", ";" and tab that its first
// line holds most often outside quotes; "," when it holds none.
char DetectSeparator(std::string_view text);

// Reads CSV as RFC 4180 has it, with any of the three separators: a field
// in double quotes may hold separators, line breaks and doubled quotes; a
// record ends at CR LF, LF or CR outside quotes. A quote inside an unquoted
// field, and anything between a closing quote and the next separator, is
// taken as it stands. A line end at the end of the text starts no record.
// Fails only on a quoted field that the text ends inside.
bool ReadCsv(std::string_view text, char separator, std::vector<CsvRecord>& records, CsvError& error);

}  // namespace quodmerge
