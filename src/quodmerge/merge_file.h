#pragma once
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quodmerge {

inline constexpr int kFewestLines = 2;
inline constexpr int kMostLines = 5;
inline constexpr int kDefaultLines = 5;

// How the header row of a CSV is found.
enum class HeaderRow { kFound, kGiven, kNone };

struct MergeOptions {
  int lines = kDefaultLines;  // MailLines: the lines of every address
  bool join = false;          // surplus lines go onto the last one
  bool strict = false;        // an address with too many lines refuses the run
  std::vector<std::string> templates;
  HeaderRow header = HeaderRow::kFound;
  char separator = 0;         // 0: found from the first line
  std::string addressType;    // "", "work" or "home"
  std::string inputEncoding;  // "" for UTF-8
  std::string home;           // the ISO code of the home country, "" for none
  std::string language;       // the locale's language ("de"), "" for none
  bool keepEmpty = false;     // records without a postal address are kept
  bool cp437 = false;
  bool fieldsNamed = false;  // serial letters name the records' fields, as templates do
};

// A --line template: literal text and {name} fields, a field as its index.
struct Template {
  struct Piece {
    std::string text;
    int field = -1;  // -1: text
  };
  std::vector<Piece> pieces;
};

// The index of a field as a template names it: a name of names (in any
// case), else a number from 1 ("{1}" is the first field); -1 for neither.
// Where there are more names than the input's columns (the fields every
// template knows after a header's own), a number names a column only.
int FieldIndex(std::string_view name, std::span<const std::string> names, std::size_t columns);

// Compiles the templates against the field names of an input of
// fieldCount columns. Fails on a name that is not there, listing those
// that are (the names, else {1} to {fieldCount}).
bool CompileTemplates(const std::vector<std::string>& texts, std::span<const std::string> names, std::size_t fieldCount,
                      std::vector<Template>& templates, std::string& error);

// The lines that the templates make of one record's values: a line whose
// fields are all empty is dropped (an empty template is an empty line),
// and a line break in a value starts a new line.
void ExpandTemplates(const std::vector<Template>& templates, std::span<const std::string> values,
                     std::vector<std::string>& lines);

// Every line of a text, appended: CR LF, LF and CR all end one.
void AddLinesOf(std::string_view text, std::vector<std::string>& lines);
// The same as views of the text.
void AddLinesOf(std::string_view text, std::vector<std::string_view>& lines);

// What a line of an address made by its parts is, so that an address with
// too many lines can be fitted; a template's lines are all kOther.
enum class LineRole { kOther, kName, kOrg, kStreet, kTown, kDistrict, kCode, kCountry };

// Fits an address into `most` lines where its parts allow, in this order
// until it fits: the further street lines joined onto the first street
// line with ", ", a district or county line joined onto the town line
// beside it, the organisation joined onto the name line. The name, the
// postcode and the country keep lines of their own. Lines are cleaned and
// the empty ones closed up first; roles go with the lines (kOther where
// there are fewer). Appends what was joined to `joined` ("the street
// lines") and pads the address with empty lines to `most`; false when it
// still has more lines than that. `given` is its lines before the joining.
bool FitAddress(std::vector<std::string>& lines, std::vector<LineRole>& roles, std::size_t most,
                std::vector<std::string>& joined, std::size_t& given);

// Gives an address its shape: lines cleaned, empty ones closed up, padded
// with empty lines to the number of lines. False when it has more non-empty
// lines than that and they may not be joined (lines then holds them all).
bool ShapeAddress(std::vector<std::string>& lines, const MergeOptions& options);

// A line longer than the envelope prints: its number (from 1) and length.
struct CutLine {
  std::size_t line = 0, length = 0;
};

// One shaped address as the merge file holds it: every line ended by CR
// LF, in UTF-8 or code page 437, appended to out. The lines the envelope
// would cut are appended to cut.
void AppendMergeLines(const std::vector<std::string>& lines, const MergeOptions& options, std::string& out,
                      std::vector<CutLine>& cut);

}  // namespace quodmerge
