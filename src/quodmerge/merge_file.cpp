/*
 * Builds the lines of merged addresses and writes them out. CompileTemplates resolves the field
 * names in the templates to value indexes once, and ExpandTemplates then fills them with one
 * record's values. Two functions bring an address to a fixed number of lines: FitAddress joins
 * lines by their roles, while ShapeAddress knows no roles and joins the surplus onto the last
 * line. AppendMergeLines adds finished lines to the output and notes those over the length limit.
 */
#include "quodmerge/merge_file.h"

#include <algorithm>
#include <cctype>

#include "platform/text_codec.h"
#include "printing/print_jobs.h"
#include "quodmerge/merge_text.h"

namespace quodmerge {
namespace {

constexpr std::string_view kLineEnd = "\r\n";

// Compares byte by byte. The casts are needed because std::tolower is undefined for negative
// values, which the bytes of UTF-8 letters have where char is signed.
bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// Lists the fields for an error message: by name when there are names, else by number, such as
// "{1} to {3}" for three fields.
std::string FieldList(std::span<const std::string> names, std::size_t fieldCount) {
  if (names.empty()) {
    return fieldCount <= 1 ? "{1}" : "{1} to {" + std::to_string(fieldCount) + "}";
  }
  std::string list;
  for (const std::string& name : names) list += (list.empty() ? "{" : ", {") + CleanLine(name) + "}";
  return list;
}

}  // namespace

// A name is tried before a number, so a column headed "2" wins over the second column. Of equal
// names the first is taken. Numbers count from 1 and the result from 0: "3" gives 2.
int FieldIndex(std::string_view name, std::span<const std::string> names, std::size_t columns) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (SameName(CleanLine(names[i]), name)) return static_cast<int>(i);
  }
  // At most five digits are let through, so std::stoi cannot overflow.
  if (!name.empty() && name.size() < 6 &&
      std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    const int number = std::stoi(std::string(name));
    // Where there are more names than columns, numbers reach the columns alone: with 3 columns and
    // 5 names, "4" gives -1 and the last two are found by name.
    const bool column = names.size() <= columns || static_cast<std::size_t>(number) <= columns;
    if (number >= 1 && column) return number - 1;
  }
  return -1;
}

namespace {

template <typename Line>
void SplitLines(std::string_view text, std::vector<Line>& lines) {
  if (text.find('\n') == std::string_view::npos && text.find('\r') == std::string_view::npos) {
    lines.emplace_back(text);
    return;
  }
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    lines.emplace_back(text.substr(start, i - start));
    // CR LF is one line end; without this step the LF would add an empty line.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  // What follows the last line end is a line too, even when empty: "a\n" gives "a" and "".
  lines.emplace_back(text.substr(start));
}

}  // namespace

void AddLinesOf(std::string_view text, std::vector<std::string>& lines) { SplitLines(text, lines); }

// The lines are views into the text, which must outlive them.
void AddLinesOf(std::string_view text, std::vector<std::string_view>& lines) { SplitLines(text, lines); }

// A template becomes a list of pieces, where field -1 marks literal text: "{ZIP} {Town}" is a
// field, a blank and a field. On failure, the templates compiled before the bad one stay in the
// list.
bool CompileTemplates(const std::vector<std::string>& texts, std::span<const std::string> names, std::size_t fieldCount,
                      std::vector<Template>& templates, std::string& error) {
  for (const std::string& text : texts) {
    Template compiled;
    std::size_t pos = 0;
    while (pos < text.size()) {
      const std::size_t open = text.find('{', pos);
      const std::size_t close = open == std::string::npos ? std::string::npos : text.find('}', open);
      // A "{" that is not closed is plain text, like the rest of the template after it.
      if (close == std::string::npos) {
        compiled.pieces.push_back({text.substr(pos), -1});
        break;
      }
      if (open > pos) compiled.pieces.push_back({text.substr(pos, open - pos), -1});
      const std::string name = text.substr(open + 1, close - open - 1);
      const int field = FieldIndex(name, names, fieldCount);
      if (field < 0) {
        error = "the template \"" + text + "\" names {" + name + "}, which the input does not have; it has " +
                FieldList(names, fieldCount);
        return false;
      }
      compiled.pieces.push_back({name, field});
      pos = close + 1;
    }
    templates.push_back(std::move(compiled));
  }
  return true;
}

void ExpandTemplates(const std::vector<Template>& templates, std::span<const std::string> values,
                     std::vector<std::string>& lines) {
  std::string line;
  for (const Template& t : templates) {
    line.clear();
    bool hasField = false, anyValue = false;
    for (const Template::Piece& piece : t.pieces) {
      if (piece.field < 0) {
        line += piece.text;
        continue;
      }
      hasField = true;
      const auto index = static_cast<std::size_t>(piece.field);
      // A record may be shorter than the header; a missing value counts as a blank one.
      if (index >= values.size() || CleanLine(values[index]).empty()) continue;
      anyValue = true;
      line += values[index];
    }
    // A template whose fields are all blank gives no line, so "Attn: {Org}" vanishes with its
    // label. One without fields is kept, even when it is empty.
    if (hasField && !anyValue) continue;
    // A value may hold line ends, so one template can give several lines.
    AddLinesOf(line, lines);
  }
}

namespace {

// Drops the blank lines and moves the roles along with the others, so that both lists keep the
// same length and order. The joins below index one with positions found in the other.
void CloseUp(std::vector<std::string>& lines, std::vector<LineRole>& roles) {
  roles.resize(lines.size(), LineRole::kOther);
  std::size_t kept = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    CleanInPlace(lines[i]);
    if (lines[i].empty()) continue;
    // A string must not be moved onto itself, as its content would then be unspecified.
    if (kept != i) {
      lines[kept] = std::move(lines[i]);
      roles[kept] = roles[i];
    }
    ++kept;
  }
  lines.resize(kept);
  roles.resize(kept);
}

// Gives roles.size() when nothing is found. The start is clamped, so callers may pass a position
// past the end.
std::size_t FindRole(const std::vector<LineRole>& roles, LineRole role, std::size_t from = 0) {
  const auto found =
      std::find(roles.begin() + static_cast<std::ptrdiff_t>(std::min(from, roles.size())), roles.end(), role);
  return static_cast<std::size_t>(found - roles.begin());
}

// Line `from` joined onto line `onto` with ", ", in the order they stand.
void JoinLine(std::vector<std::string>& lines, std::vector<LineRole>& roles, std::size_t onto, std::size_t from) {
  // The joined line keeps the role of `onto`. When `from` stands before it, the erase moves the
  // joined line up by one, so positions found earlier no longer hold.
  lines[onto] = onto < from ? lines[onto] + ", " + lines[from] : lines[from] + ", " + lines[onto];
  lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(from));
  roles.erase(roles.begin() + static_cast<std::ptrdiff_t>(from));
}

// Joins one pair per call, always into the first street line, so three lines grow to "A, B" and
// then "A, B, C".
bool JoinStreetLine(std::vector<std::string>& lines, std::vector<LineRole>& roles) {
  const std::size_t first = FindRole(roles, LineRole::kStreet);
  const std::size_t next = FindRole(roles, LineRole::kStreet, first + 1);
  if (next >= roles.size()) return false;
  JoinLine(lines, roles, first, next);
  return true;
}

// A district or county joins the town line before it, else after it.
bool JoinDistrictLine(std::vector<std::string>& lines, std::vector<LineRole>& roles) {
  for (std::size_t at = FindRole(roles, LineRole::kDistrict); at < roles.size();
       at = FindRole(roles, LineRole::kDistrict, at + 1)) {
    // For the first line, at - 1 wraps to the largest std::size_t and fails the range test below.
    // A district beside another district joins it, and the pair can join the town on the next
    // call.
    for (const std::size_t beside : {at - 1, at + 1}) {
      if (beside < roles.size() && (roles[beside] == LineRole::kTown || roles[beside] == LineRole::kDistrict)) {
        JoinLine(lines, roles, beside, at);
        return true;
      }
    }
  }
  return false;
}

// The organisation goes after the name even when it stands above it.
bool JoinOrganisation(std::vector<std::string>& lines, std::vector<LineRole>& roles) {
  const std::size_t name = FindRole(roles, LineRole::kName);
  const std::size_t org = FindRole(roles, LineRole::kOrg);
  if (name >= roles.size() || org >= roles.size()) return false;
  lines[name] += ", " + lines[org];
  lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(org));
  roles.erase(roles.begin() + static_cast<std::ptrdiff_t>(org));
  return true;
}

}  // namespace

// Joins no more than needed, in the order of the steps. With room for 4, a name, an organisation,
// two streets, a district beside the town and the town go from 6 to 5 to 4, and the organisation
// keeps its line. `given` is the count before joining. On false, the lines stay as far joined as
// they could be.
bool FitAddress(std::vector<std::string>& lines, std::vector<LineRole>& roles, std::size_t most,
                std::vector<std::string>& joined, std::size_t& given) {
  CloseUp(lines, roles);
  given = lines.size();
  struct Step {
    bool (*join)(std::vector<std::string>&, std::vector<LineRole>&);
    const char* what;
  };
  static constexpr Step kSteps[] = {{JoinStreetLine, "the street lines"},
                                    {JoinDistrictLine, "the district with the town"},
                                    {JoinOrganisation, "the organisation with the name"}};
  for (const Step& step : kSteps) {
    bool used = false;
    while (lines.size() > most && step.join(lines, roles)) used = true;
    if (used) joined.emplace_back(step.what);
  }
  if (lines.size() > most) return false;
  // Pads with empty lines so that addresses have equal height; the roles are not padded.
  lines.resize(most);
  return true;
}

// options.lines must be at least 1 when joining, as the surplus goes onto line most - 1. With 3
// lines allowed, A to E become "A", "B" and "C, D, E".
bool ShapeAddress(std::vector<std::string>& lines, const MergeOptions& options) {
  std::size_t kept = 0;
  for (std::string& line : lines) {
    CleanInPlace(line);
    if (line.empty()) continue;
    if (&lines[kept] != &line) lines[kept] = std::move(line);
    ++kept;
  }
  const auto most = static_cast<std::size_t>(options.lines);
  if (kept > most && !options.join) {
    lines.resize(kept);
    return false;
  }
  for (std::size_t i = most; i < kept; ++i) lines[most - 1] += ", " + lines[i];
  // Shrinking first drops the moved-from strings behind the kept lines, so the padding is made of
  // new, empty ones.
  lines.resize(std::min(kept, most));
  lines.resize(most);
  return true;
}

// A line over the limit is still written whole; `cut` gets its number, counted from 1, and its
// length.
void AppendMergeLines(const std::vector<std::string>& lines, const MergeOptions& options, std::string& out,
                      std::vector<CutLine>& cut) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::size_t start = out.size();
    if (options.cp437) {
      out += ToCp437(lines[i]);
    } else {
      out += lines[i];
    }
    // This view points into `out`, so it must not be used after the line end is appended, which
    // may move the buffer.
    const std::string_view written(out.data() + start, out.size() - start);
    // A character is at least a byte.
    const std::size_t length = options.cp437 || written.size() <= printing::kMergeLineLimit
                                   ? written.size()
                                   : platform::CharacterCount(written);
    if (length > printing::kMergeLineLimit) cut.push_back({i + 1, length});
    out += kLineEnd;
  }
}

}  // namespace quodmerge
