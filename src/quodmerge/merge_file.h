#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace quodmerge {

inline constexpr int kFewestLines = 2;
inline constexpr int kMostLines = 5;
inline constexpr int kDefaultLines = 5;

struct MergeOptions {
  int lines = kDefaultLines;  // MailLines: the lines of every address
  bool join = false;          // surplus lines go onto the last one
  std::vector<std::string> templates;
  bool header = false;
  char separator = 0;         // 0: found from the first line
  std::string addressType;    // "", "work" or "home"
  std::string inputEncoding;  // "" for UTF-8
  bool cp437 = false;
};

// One address as read, before it is given its shape: where it came from
// ("row 12", "card 3") and its lines.
struct Address {
  std::string where;
  std::vector<std::string> lines;
};

// A message about one address or one line of an input.
struct Report {
  std::string where;
  std::string text;
};

// A --line template: literal text and {name} fields, a field as its index.
struct Template {
  struct Piece {
    std::string text;
    int field = -1;  // -1: text
  };
  std::vector<Piece> pieces;
};

// Compiles the templates against the field names; numbers name fields too
// ("{1}" is the first). Fails on a name that is not there.
bool CompileTemplates(const std::vector<std::string>& texts, const std::vector<std::string>& names,
                      std::vector<Template>& templates, std::string& error);

// The lines that the templates make of one record's values: a line whose
// fields are all empty is dropped, and a line break in a value starts a new
// line.
std::vector<std::string> ExpandTemplates(const std::vector<Template>& templates,
                                         const std::vector<std::string>& values);

// The addresses of one input (UTF-8 text): a vCard file or CSV/TSV. Fails
// with the line and the reason on input that cannot be read, or on a
// template that names a field the input does not have.
bool ReadAddresses(std::string_view text, bool tabSeparated, const MergeOptions& options,
                   std::vector<Address>& addresses, Report& error);

// Gives the address its shape: lines cleaned, empty ones closed up, padded
// with empty lines to the number of lines. False when it has more non-empty
// lines than that and they may not be joined.
bool ShapeAddress(Address& address, const MergeOptions& options);

// The merge file: the shaped addresses, every line ended by CR LF, in
// UTF-8 or code page 437. An address without any line is left out.
// Addresses that do not fit are named in problems (and the text is then
// not to be used); lines the envelope would cut are named in warnings.
std::string MergeFileText(std::vector<Address>& addresses, const MergeOptions& options, std::vector<Report>& problems,
                          std::vector<Report>& warnings);

}  // namespace quodmerge
