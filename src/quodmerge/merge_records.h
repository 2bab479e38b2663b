#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "quodmerge/merge_file.h"

namespace quodmerge {

// One address of an input as the merge file and a serial letter take it,
// handed out one at a time: nothing of it stays once the next is read.
struct MergeRecord {
  std::string where;               // "list.csv: row 12", "standard input: card 3"
  std::vector<std::string> lines;  // the address, exactly MergeOptions::lines lines, the empty ones last
  std::vector<LineRole> roles;     // what each line was before the address took its shape
  std::string name;                // who it is for, for messages

  // The value of a field as a --line template names it ("Name", "2", and
  // for a card "fn", "street" ...); none when the input has no such field.
  std::optional<std::string> Field(std::string_view fieldName) const;

  std::span<const std::string> names;   // the input's field names
  std::span<const std::string> values;  // this record's values under them
  std::size_t columns = 0;              // the fields that {1}, {2} ... name
};

// What a run tells on standard error besides its errors: at most 20
// messages of a kind, then, at the end, one line with the count of the
// rest; and the records left out for want of a postal address.
class RunMessages {
 public:
  enum Kind { kCutLine, kValueLeftOut, kTooManyLines, kFitted, kKinds };
  // Why a record is left out, each told at the end in one line.
  enum Omission { kNoPostal, kTooLong, kOmissions };
  explicit RunMessages(std::function<void(const std::string&)> write, int lines = kDefaultLines)
      : write_(std::move(write)), lines_(lines) {}
  void Note(Kind kind, const std::string& text);
  void Say(const std::string& text) { write_(text); }
  void LeftOut(Omission why, const std::string& name);
  // The counts of what was not shown, and of the records left out.
  void Finish();
  std::size_t Count(Kind kind) const { return counts_[kind]; }

 private:
  std::function<void(const std::string&)> write_;
  std::size_t counts_[kKinds] = {};
  int lines_;  // of an address, for the count of those too long
  std::size_t leftOut_[kOmissions] = {};
  std::vector<std::string> leftOutNames_[kOmissions];
};

// Reads one input (a named file, "-" for standard input) and hands every
// address to take, as it is read: a vCard's cards and a CSV's rows, a row
// mapped to card fields when the header row is one of known names, laid
// out in its country's order (see postal_formats.h), unless templates say
// how. Records without a postal address are left out (and named to
// messages) unless keepEmpty. An address with more lines than
// MergeOptions::lines is fitted (see FitAddress; the fitted ones named as
// kFitted), else left out; with join its surplus joins its last line, and
// with strict it is named to messages as kTooManyLines.
// False after an error message naming the input and the place; what take
// was given then is no good.
bool ReadRecords(const std::string& file, const MergeOptions& options, RunMessages& messages,
                 const std::function<void(const MergeRecord&)>& take);

// The same for text held in memory, named shownName in messages.
bool ReadRecordsFromText(std::string_view text, const std::string& shownName, bool tabSeparated,
                         const MergeOptions& options, RunMessages& messages,
                         const std::function<void(const MergeRecord&)>& take);

}  // namespace quodmerge
