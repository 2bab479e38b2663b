#include "quodmerge/merge_file.h"

#include <algorithm>
#include <cctype>

#include "platform/text_codec.h"
#include "printing/print_jobs.h"
#include "quodmerge/merge_text.h"

namespace quodmerge {
namespace {

bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

std::string FieldList(std::span<const std::string> names, std::size_t fieldCount) {
  if (names.empty()) {
    return fieldCount <= 1 ? "{1}" : "{1} to {" + std::to_string(fieldCount) + "}";
  }
  std::string list;
  for (const std::string& name : names) list += (list.empty() ? "{" : ", {") + CleanLine(name) + "}";
  return list;
}

}  // namespace

int FieldIndex(std::string_view name, std::span<const std::string> names) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (SameName(CleanLine(names[i]), name)) return static_cast<int>(i);
  }
  if (!name.empty() && name.size() < 6 &&
      std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    const int number = std::stoi(std::string(name));
    if (number >= 1) return number - 1;
  }
  return -1;
}

void AddLinesOf(std::string_view text, std::vector<std::string>& lines) {
  if (text.find('\n') == std::string_view::npos && text.find('\r') == std::string_view::npos) {
    lines.emplace_back(text);
    return;
  }
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    lines.emplace_back(text.substr(start, i - start));
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  lines.emplace_back(text.substr(start));
}

bool CompileTemplates(const std::vector<std::string>& texts, std::span<const std::string> names, std::size_t fieldCount,
                      std::vector<Template>& templates, std::string& error) {
  for (const std::string& text : texts) {
    Template compiled;
    std::size_t pos = 0;
    while (pos < text.size()) {
      const std::size_t open = text.find('{', pos);
      const std::size_t close = open == std::string::npos ? std::string::npos : text.find('}', open);
      if (close == std::string::npos) {
        compiled.pieces.push_back({text.substr(pos), -1});
        break;
      }
      if (open > pos) compiled.pieces.push_back({text.substr(pos, open - pos), -1});
      const std::string name = text.substr(open + 1, close - open - 1);
      const int field = FieldIndex(name, names);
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
      if (index >= values.size() || CleanLine(values[index]).empty()) continue;
      anyValue = true;
      line += values[index];
    }
    if (hasField && !anyValue) continue;
    AddLinesOf(line, lines);
  }
}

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
  lines.resize(std::min(kept, most));
  lines.resize(most);
  return true;
}

void AppendMergeLines(const std::vector<std::string>& lines, const MergeOptions& options, std::string& out,
                      std::vector<CutLine>& cut) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::size_t start = out.size();
    if (options.cp437) {
      out += ToCp437(lines[i]);
    } else {
      out += lines[i];
    }
    const std::string_view written(out.data() + start, out.size() - start);
    // A character is at least a byte.
    const std::size_t length = options.cp437 || written.size() <= printing::kMergeLineLimit
                                   ? written.size()
                                   : platform::CharacterCount(written);
    if (length > printing::kMergeLineLimit) cut.push_back({i + 1, length});
    out += "\r\n";
  }
}

}  // namespace quodmerge
