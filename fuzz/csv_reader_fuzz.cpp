// The CSV reader against a plain model of RFC 4180, written as the state
// machine of the grammar: fields, quoted fields with doubled quotes and line
// breaks, records ended by CR LF, LF or CR; what the reader takes as it
// stands (a quote inside an unquoted field, text after a closing quote) the
// model takes so too. Records, their first lines and the error must agree.
// What the reader takes as the input's own (a byte-order mark at the start
// dropped, a NUL byte refused as no text) is taken off before the model
// reads.
//
// Input: the first byte picks the separator, the rest is the file.
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "quodmerge/csv_reader.h"

namespace {

struct Model {
  std::vector<quodmerge::CsvRecord> records;
  bool ok = true;
  std::size_t errorLine = 0;
};

Model ModelRead(std::string_view text, char separator) {
  enum class State { FieldStart, Unquoted, Quoted, AfterQuote };
  Model model;
  State state = State::FieldStart;
  quodmerge::CsvRecord record;
  std::string field;
  bool inRecord = false;
  std::size_t line = 1, quoteLine = 0;
  const auto endField = [&] {
    record.fields.push_back(field);
    field.clear();
  };
  const auto endRecord = [&] {
    endField();
    model.records.push_back(record);
    record = {};
    inRecord = false;
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool lineEnd = c == '\r' || c == '\n';
    const bool crlf = c == '\r' && i + 1 < text.size() && text[i + 1] == '\n';
    if (!inRecord) {
      record.line = line;
      inRecord = true;
    }
    if (state == State::Quoted) {
      if (c == '"') {
        state = State::AfterQuote;
      } else {
        field += c;
        if (c == '\n' || (c == '\r' && !crlf)) ++line;
      }
      continue;
    }
    if (state == State::AfterQuote && c == '"') {
      field += '"';
      state = State::Quoted;
      continue;
    }
    if (state == State::FieldStart && c == '"') {
      state = State::Quoted;
      quoteLine = line;
    } else if (c == separator) {
      endField();
      state = State::FieldStart;
    } else if (lineEnd) {
      endRecord();
      if (crlf) ++i;
      ++line;
      state = State::FieldStart;
    } else {
      field += c;
      state = State::Unquoted;
    }
  }
  if (state == State::Quoted) {
    model.ok = false;
    model.errorLine = quoteLine;
  } else if (inRecord) {
    endRecord();
  }
  return model;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::InputReader input(data, size);
  constexpr char kSeparators[] = {',', ';', '\t'};
  const char separator = kSeparators[input.Byte() % 3];
  const std::string_view text = input.Rest();
  std::vector<quodmerge::CsvRecord> records;
  quodmerge::CsvError error;
  const bool ok = quodmerge::ReadCsv(text, separator, records, error);
  if (text.find('\0') != std::string_view::npos) {
    FUZZ_CHECK(!ok);
    return 0;
  }
  std::string_view modelText = text;
  if (modelText.starts_with("\xEF\xBB\xBF")) modelText.remove_prefix(3);
  const Model model = ModelRead(modelText, separator);
  FUZZ_CHECK(ok == model.ok);
  if (!ok) {
    FUZZ_CHECK(error.line == model.errorLine);
    return 0;
  }
  FUZZ_CHECK(records.size() == model.records.size());
  for (std::size_t i = 0; i < records.size(); ++i) {
    FUZZ_CHECK(records[i].fields == model.records[i].fields);
    FUZZ_CHECK(records[i].line == model.records[i].line);
  }
  return 0;
}
