#include "quodmerge/serial_letters.h"

#include <algorithm>

#include "platform/fd_io.h"
#include "platform/text_codec.h"
#include "printing/letter_lines.h"
#include "printing/print_jobs.h"
#include "quodmerge/merge_text.h"

namespace quodmerge {
namespace {

constexpr std::string_view kAddressField = "{address}";
constexpr char kFormFeed = '\x0c';

bool IsAddressLine(std::string_view line) { return CleanLine(line) == kAddressField; }

// A value as a letter line may hold it: control characters (a form feed
// would feed paper, an ESC would be a printer command) become blanks.
std::string LetterValue(std::string_view value) { return CleanLine(value); }

// Where the template's {address} stands, checked to be a paragraph of its
// own; false with the reason.
bool FindAddressLine(const std::vector<std::string>& lines, std::size_t& at, std::string& error) {
  const auto found = std::find_if(lines.begin(), lines.end(), IsAddressLine);
  if (found == lines.end()) {
    error = "the template has no line that holds {address} alone";
    return false;
  }
  if (std::find_if(found + 1, lines.end(), IsAddressLine) != lines.end()) {
    error = "the template holds {address} more than once";
    return false;
  }
  at = static_cast<std::size_t>(found - lines.begin());
  const bool blankBefore = at == 0 || printing::IsBlankLine(lines[at - 1]);
  const bool blankAfter = at + 1 < lines.size() && printing::IsBlankLine(lines[at + 1]);
  if (!blankBefore || !blankAfter) {
    error = "{address} needs a blank line before and after it, so that the envelope job's search finds it";
    return false;
  }
  return true;
}

// A template that ends with a form feed, as a letter for the letterhead job
// does, has it taken off (and the blank lines after it): every letter gets
// its one form feed at its end, and a second would feed a blank sheet.
void DropClosingFormFeed(std::vector<std::string>& lines) {
  std::size_t last = lines.size();
  while (last > 0 && lines[last - 1].find_first_not_of(" \t") == std::string::npos) --last;
  if (last == 0) return;
  std::string& line = lines[last - 1];
  const std::size_t end = line.find_last_not_of(" \t");
  if (line[end] != kFormFeed) return;
  line.erase(end);
  lines.resize(last);
}

// One template line with the record's fields put in.
bool ExpandLine(const std::string& line, const MergeRecord& record, std::string& out, std::string& error) {
  std::vector<Template> compiled;
  if (!CompileTemplates({line}, record.names, record.columns, compiled, error)) return false;
  out.clear();
  for (const Template::Piece& piece : compiled.front().pieces) {
    if (piece.field < 0) {
      out += piece.text;
    } else if (static_cast<std::size_t>(piece.field) < record.values.size()) {
      out += LetterValue(record.values[static_cast<std::size_t>(piece.field)]);
    }
  }
  return true;
}

// The address the envelope job's search takes from a letter whose lines
// after its start (the file's top, or its page marker) are given.
std::vector<std::string> SearchedAddress(const std::vector<std::string>& letter) {
  printing::PrintJobState jobs;
  for (int i = 1; i <= printing::kSearchLineCount && static_cast<std::size_t>(i) <= letter.size(); ++i) {
    const std::string& line = letter[static_cast<std::size_t>(i - 1)];
    jobs.SearchLines[static_cast<std::size_t>(i)] = line;
  }
  printing::ChooseMailingAddress(jobs);
  std::vector<std::string> address;
  for (const std::string& line : jobs.MailAddress) {
    if (!line.empty()) address.push_back(line);
  }
  return address;
}

// The letter's lines as the file holds them, appended to out; false, with
// out as it was, when one is longer than the letterhead job reads a line
// (it would refuse the whole file): its number from the letter's start.
bool AppendLetterLines(const std::vector<std::string>& letter, bool cp437, std::string& out, std::size_t& tooLong) {
  const std::size_t start = out.size();
  for (std::size_t i = 0; i < letter.size(); ++i) {
    const std::size_t lineStart = out.size();
    out.append(cp437 ? ToCp437(letter[i]) : letter[i]);
    const std::string_view written(out.data() + lineStart, out.size() - lineStart);
    // A character is at least a byte.
    if (written.size() > printing::kLetterLineLimit &&
        (cp437 || platform::CharacterCount(written) > printing::kLetterLineLimit)) {
      out.resize(start);
      tooLong = i + 1;
      return false;
    }
    out.append("\r\n");
  }
  return true;
}

}  // namespace

bool SerialLetters::Load(const std::string& templateFile, int skipLines, std::string& error) {
  if (skipLines < kFewestSkipLines || skipLines > kMostSkipLines) {
    error = skipLines == 0 ? "SkipLines is 0: after a page marker the letterhead job would print the marker line "
                             "itself; give --skip-lines 1 to 25, or set the Letterhead menu's lines to skip"
                           : "--skip-lines takes a whole number from 1 to 25";
    return false;
  }
  std::string bytes, reason;
  if (!platform::ReadInputFile(templateFile, bytes, reason)) {
    error = templateFile + ": " + reason;
    return false;
  }
  const std::string text = platform::DecodeText(bytes);
  lines_.clear();
  if (!text.empty()) AddLinesOf(text, lines_);
  // The line end of the last line starts no line of its own.
  if (!lines_.empty() && lines_.back().empty()) lines_.pop_back();
  DropClosingFormFeed(lines_);
  if (std::any_of(lines_.begin(), lines_.end(), printing::ContainsPageMarker)) {
    error = templateFile + ": the template holds the page marker, which would start a page in every letter";
    return false;
  }
  if (!FindAddressLine(lines_, addressLine_, error)) {
    error = templateFile + ": " + error;
    return false;
  }
  templateFile_ = templateFile;
  skipLines_ = skipLines;
  first_ = true;
  return true;
}

bool SerialLetters::Append(const MergeRecord& record, const MergeOptions& options, std::string& out,
                           std::string& error) {
  std::vector<std::string> address;
  for (const std::string& line : record.lines) {
    if (!line.empty()) address.push_back(line);
  }
  if (address.size() < 2) {
    error = record.where + ": an address of " + (address.empty() ? "no line" : "one line") +
            "; the envelope job's search passes over a paragraph of one line, so a letter's address needs two or more";
    return false;
  }
  // The first letter's empty lines: those the letterhead job skips, and one.
  std::vector<std::string> letter(first_ ? static_cast<std::size_t>(skipLines_) + 1 : 0);
  std::string expanded;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    if (i == addressLine_) {
      letter.insert(letter.end(), address.begin(), address.end());
      continue;
    }
    if (!ExpandLine(lines_[i], record, expanded, error)) {
      error = templateFile_ + ": " + error;
      return false;
    }
    letter.push_back(expanded);
  }
  if (std::any_of(letter.begin(), letter.end(), printing::ContainsPageMarker)) {
    error = record.where + ": the letter holds the page marker, which would start a new page";
    return false;
  }
  letter.back() += kFormFeed;
  if (!first_) {
    // After the marker, the empty lines that the letterhead job reads with
    // the letter's first line.
    letter.insert(letter.begin(), static_cast<std::size_t>(skipLines_ - 1), std::string());
  }
  if (SearchedAddress(letter) != address) {
    error = record.where +
            ": the envelope job's search would not find this letter's address; put {address} nearer the top of "
            "the template, after no more than four paragraphs of one line";
    return false;
  }
  const std::size_t start = out.size();
  if (!first_) out.append(printing::kPageMarker).append("\r\n");
  std::size_t tooLong = 0;
  if (!AppendLetterLines(letter, options.cp437, out, tooLong)) {
    out.resize(start);
    error = record.where + ": letter line " + std::to_string(tooLong) +
            " is longer than 1 MB, which the letterhead job refuses";
    return false;
  }
  first_ = false;
  return true;
}

}  // namespace quodmerge
