#pragma once
#include <string>
#include <vector>

#include "quodmerge/merge_file.h"
#include "quodmerge/merge_records.h"

namespace quodmerge {

// The fewest and most lines the letterhead job skips for the logo that a
// letter file can be laid out for.
inline constexpr int kFewestSkipLines = 1;
inline constexpr int kMostSkipLines = 25;

// Serial letters: one letter per address, laid out so that the letterhead
// job prints each on a page of its own with its text at the same height,
// and the envelope job's "Search Text File" finds each one's address:
//
// - the first letter begins with SkipLines empty lines, which the job skips,
//   and one empty line;
// - each later one begins with the page marker and SkipLines - 1 empty
//   lines: after a marker the job reads SkipLines lines, prints a blank line
//   and then the last of them, the letter's first line;
// - each ends with a form feed at the end of its last line, as a page
//   marker feeds no paper.
class SerialLetters {
 public:
  // Reads the template (UTF-8 or code page 437) and checks its layout;
  // false with the reason.
  bool Load(const std::string& templateFile, int skipLines, std::string& error);

  // Appends the record's letter to out, in UTF-8 or code page 437 as the
  // options say; false with the reason when the template names a field the
  // input lacks (naming the fields there are), or, naming the record, when
  // the envelope job's search would not find its address (one of fewer than
  // two lines, say) or a line is longer than the letterhead job reads.
  bool Append(const MergeRecord& record, const MergeOptions& options, std::string& out, std::string& error);

 private:
  std::string templateFile_;
  std::vector<std::string> lines_;
  std::size_t addressLine_ = 0;
  int skipLines_ = 0;
  bool first_ = true;
};

}  // namespace quodmerge
