// quodmerge: addresses from a spreadsheet (CSV, TSV) or an address book
// (vCard) as a merge file, each address in exactly MailLines lines.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "common/command_options.h"
#include "common/control_file.h"
#include "platform/fd_io.h"
#include "quodmerge/merge_file.h"
#include "quodmerge/merge_text.h"

namespace {

using quodmerge::MergeOptions;

// The range 2 to 5 and the default 5 are written out here and in the --lines message, so they have
// to change together with kFewestLines, kMostLines and kDefaultLines.
constexpr const char* kUsage =
    "Usage: quodmerge [OPTIONS] [FILE...] > NAME.MRG\n"
    "Writes the addresses of CSV, TSV or vCard files as a merge file: every\n"
    "address in exactly MailLines lines, each line ended by CR LF.\n"
    "\n"
    "  --lines N               lines an address, 2 to 5 (default: MailLines of the\n"
    "                          Quodline.def in the current directory, else 5)\n"
    "  --join                  an address with more lines gets the rest joined onto\n"
    "                          its last line with \", \" (without it, such an address\n"
    "                          is named and nothing is written)\n"
    "  --line TEMPLATE         one line of each address from named fields, such as\n"
    "                          '{City}, {State} {Zip}'; once for every line\n"
    "  --header                the first row of a CSV names its columns\n"
    "  --separator C           ',' ';' or 'tab' (default: found in the first line)\n"
    "  --address work|home     which postal address of a card (default: its\n"
    "                          preferred one, else its first)\n"
    "  --input-encoding NAME   the input's encoding, any that iconv knows\n"
    "                          (default UTF-8)\n"
    "  --cp437                 write code page 437 for the DOS program, with ASCII\n"
    "                          forms for what it lacks (default UTF-8)\n"
    "  --help                  this text\n"
    "\n"
    "Reads standard input without FILE or for '-'. Card fields for templates:\n"
    "{fn} {org} {street} {locality} {region} {code} {country}; {1}, {2} ... name\n"
    "the columns of a CSV by number.\n";

// true marks an option that takes a value. ApplyOption and main compare the names again, so a new
// option needs an entry here and a branch there; ApplyOption lets a name it does not know pass
// without a message.
constexpr common::OptionSpec kOptions[] = {
    {"--lines", true},   {"--join", false},          {"--line", true},   {"--header", false}, {"--separator", true},
    {"--address", true}, {"--input-encoding", true}, {"--cp437", false}, {"--help", false},   {"-h", false},
};

// Messages go to standard error, since standard output carries the merge file.
void Complain(const std::string& text) { std::fprintf(stderr, "quodmerge: %s\n", text.c_str()); }

// MailLines of the control file in the current directory, when there is
// one of this system that holds a number the envelope job can be set to.
int ControlFileLines() {
  common::ControlRecord record;
  common::ControlFile file;
  // The order of the tests matters: record is looked at only once Load has succeeded, and its
  // MailLines only when the version is current. A failed load, another version or a value such as
  // 6 gives the default without a message.
  if (file.Load(platform::DosFiles::FromEnvironment(), record) != common::ControlFile::LoadResult::kLoaded ||
      !common::HasCurrentVersion(record) || record.MailLines < quodmerge::kFewestLines ||
      record.MailLines > quodmerge::kMostLines) {
    return quodmerge::kDefaultLines;
  }
  return record.MailLines;
}

// The whole value has to match, so ",;" is refused. A tab may come as the word, as the character
// itself or as a backslash and a t, which is what a shell hands over for a quoted '\t'.
bool ParseSeparator(const std::string& value, char& separator) {
  if (value == "," || value == ";") {
    separator = value[0];
  } else if (value == "tab" || value == "\t" || value == "\\t") {
    separator = '\t';
  } else {
    return false;
  }
  return true;
}

// Applies one option; false with a message for a value out of range.
bool ApplyOption(const common::GivenOption& option, MergeOptions& options, bool& linesGiven, std::string& error) {
  const std::string_view name = option.name;
  if (name == "--lines") {
    long n = 0;
    if (!common::ParseNumberIn(option.value, quodmerge::kFewestLines, quodmerge::kMostLines, n)) {
      error = "--lines takes a whole number from 2 to 5, as MailLines does";
      return false;
    }
    options.lines = static_cast<int>(n);
    linesGiven = true;
  } else if (name == "--join") {
    options.join = true;
  } else if (name == "--line") {
    // Templates add up in the order given; the other options that take a value keep the last one.
    options.templates.push_back(option.value);
  } else if (name == "--header") {
    options.header = true;
  } else if (name == "--separator") {
    if (!ParseSeparator(option.value, options.separator)) {
      error = "--separator takes ',', ';' or 'tab'";
      return false;
    }
  } else if (name == "--address") {
    if (option.value != "work" && option.value != "home") {
      error = "--address takes work or home";
      return false;
    }
    options.addressType = option.value;
  } else if (name == "--input-encoding") {
    options.inputEncoding = option.value;
  } else if (name == "--cp437") {
    options.cp437 = true;
  }
  return true;
}

// suffix has to be in lower case. Setting bit 0x20 turns 'T' (0x54) into 't' (0x74) and leaves '.'
// (0x2E) as it is, so "A.TSV" matches ".tsv".
bool EndsWith(const std::string& name, std::string_view suffix) {
  if (name.size() < suffix.size()) return false;
  for (std::size_t i = 0; i < suffix.size(); ++i) {
    const char c = name[name.size() - suffix.size() + i];
    if ((c | 0x20) != suffix[i]) return false;
  }
  return true;
}

std::string Shown(const std::string& file) { return file == "-" ? "standard input" : file; }

std::string Where(const std::string& file, const quodmerge::Report& report) {
  return Shown(file) + (report.where.empty() ? "" : ": " + report.where) + ": " + report.text;
}

// The addresses of one input; false after its message.
bool ReadInput(const std::string& file, const MergeOptions& options, std::vector<quodmerge::Address>& addresses) {
  std::string bytes, reason;
  if (!platform::ReadInputFile(file, bytes, reason)) {
    Complain(Shown(file) + ": " + reason);
    return false;
  }
  std::string text;
  quodmerge::TextError textError;
  if (!quodmerge::DecodeInput(bytes, options.inputEncoding, text, textError)) {
    Complain(Shown(file) + ": " + (textError.line != 0 ? "line " + std::to_string(textError.line) + ": " : "") +
             textError.reason);
    return false;
  }
  std::vector<quodmerge::Address> read;
  quodmerge::Report error;
  if (!quodmerge::ReadAddresses(text, EndsWith(file, ".tsv"), options, read, error)) {
    Complain(Where(file, error));
    return false;
  }
  // With several inputs "row 12" alone would not say which file is meant, so it becomes "b.csv:
  // row 12" before the addresses are put together.
  for (quodmerge::Address& address : read) address.where = Shown(file) + ": " + address.where;
  addresses.insert(addresses.end(), std::make_move_iterator(read.begin()), std::make_move_iterator(read.end()));
  return true;
}

// Every input is read and shaped before the first byte goes out, so an input that fails or an
// address that does not fit ends the run with nothing written. Warnings are shown in either case
// and do not stop the writing; all problems are listed, not just the first.
int Run(const MergeOptions& options, const std::vector<std::string>& files) {
  std::vector<quodmerge::Address> addresses;
  for (const std::string& file : files) {
    if (!ReadInput(file, options, addresses)) return 1;
  }
  std::vector<quodmerge::Report> problems, warnings;
  const std::string text = quodmerge::MergeFileText(addresses, options, problems, warnings);
  for (const quodmerge::Report& w : warnings) Complain(w.where + ": " + w.text);
  for (const quodmerge::Report& p : problems) Complain(p.where + ": " + p.text);
  if (!problems.empty()) return 1;
  if (!platform::WriteFully(STDOUT_FILENO, reinterpret_cast<const std::uint8_t*>(text.data()), text.size())) {
    Complain("cannot write the merge file to standard output");
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<common::GivenOption> given;
  std::vector<std::string> files;
  std::string error;
  MergeOptions options;
  bool linesGiven = false;
  bool ok = common::ParseCommandLine(argc, argv, kOptions, given, files, error);
  for (std::size_t i = 0; ok && i < given.size(); ++i) {
    if (given[i].name == "--help" || given[i].name == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    ok = ApplyOption(given[i], options, linesGiven, error);
  }
  if (!ok) {
    Complain(error);
    std::fprintf(stderr, "Try 'quodmerge --help'.\n");
    return 1;
  }
  // The control file is asked only without --lines, so a number on the command line wins over it.
  if (!linesGiven) options.lines = ControlFileLines();
  if (files.empty()) files.emplace_back("-");
  return Run(options, files);
}
