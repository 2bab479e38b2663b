// quodmerge: addresses from a spreadsheet (CSV, TSV) or an address book
// (vCard) as a merge file, each address in exactly MailLines lines.
#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "common/command_options.h"
#include "common/control_file.h"
#include "common/program_information.h"
#include "platform/ending_signals.h"
#include "platform/fd_io.h"
#include "platform/file_identity.h"
#include "platform/file_replace.h"
#include "printing/print_jobs.h"
#include "quodmerge/address_sort.h"
#include "quodmerge/country_names.h"
#include "quodmerge/merge_file.h"
#include "quodmerge/merge_records.h"
#include "quodmerge/postal_formats.h"
#include "quodmerge/serial_letters.h"

namespace {

using quodmerge::MergeOptions;

// WriteInformation prints this text for --help. The ranges "2 to 5" and "1 to 25" are written out
// here and again in ApplyOption's messages, while the checks use constants, so a changed limit has
// to be changed in each place.
constexpr const char* kUsage =
    "Usage: quodmerge [OPTIONS] [FILE...] -o NAME.MRG\n"
    "       quodmerge --letter TEMPLATE [OPTIONS] [FILE...] -o LETTERS.TXT\n"
    "Writes the addresses of CSV, TSV or vCard files as a merge file: every\n"
    "address in exactly MailLines lines, each line ended by CR LF.\n"
    "\n"
    "  -o, --output FILE       the merge file, replaced only when the run succeeds\n"
    "                          (default: standard output, written at the end)\n"
    "  --lines N               lines an address, 2 to 5 (default: MailLines of the\n"
    "                          Quodline.def in the current directory, else 5)\n"
    "  --join                  an address with more lines gets the rest joined onto\n"
    "                          its last line with \", \" (without it, such an address\n"
    "                          is fitted by joining its street lines, district and\n"
    "                          organisation, else left out and named)\n"
    "  --strict                an address with more lines is named and nothing is\n"
    "                          written\n"
    "  --line TEMPLATE         one line of each address from named fields, such as\n"
    "                          '{City}, {State} {Zip}'; once for every line\n"
    "  --header                the first row of a CSV names its columns (a row of\n"
    "                          known column names is found without it)\n"
    "  --no-header             the first row of a CSV is an address\n"
    "  --separator C           ',' ';' or 'tab' (default: a first line \"sep=C\",\n"
    "                          else found in the first line)\n"
    "  --address work|home     which postal address of a card or row (default: its\n"
    "                          preferred one, else its first)\n"
    "  --home COUNTRY          the country whose addresses get no country line, a\n"
    "                          code or a name (default: the locale's, none for C)\n"
    "  --keep-empty            keep the addresses without street, town and postcode\n"
    "  --input-encoding NAME   the input's encoding, any that iconv knows\n"
    "                          (default UTF-8)\n"
    "  --cp437                 write code page 437 for the DOS program, with ASCII\n"
    "                          forms for what it lacks (default UTF-8)\n"
    "  --letter TEMPLATE       write serial letters instead: the template once for\n"
    "                          every address, {address} (a paragraph of its own)\n"
    "                          its lines, other fields as in --line; a letter file\n"
    "                          for the letterhead and envelope jobs\n"
    "  --skip-lines N          the letterhead job's lines to skip, 1 to 25, that\n"
    "                          the letters are laid out for (default: SkipLines of\n"
    "                          the Quodline.def in the current directory, else 5)\n"
    "  --sort postcode|name    the addresses in postal order (the home country\n"
    "                          first, then the others by their country line, each\n"
    "                          by postcode) or by family and given name; the\n"
    "                          letters of --letter too\n"
    "  --unique                the same person at the same address once, case,\n"
    "                          blanks and the country's name or code aside; the\n"
    "                          count removed goes to standard error\n"
    "  --help                  this text\n"
    "  --version               the version\n"
    "\n"
    "Reads standard input without FILE or for '-'. Fields for templates, of a\n"
    "card and of a row whose header is known alike: {name} {prefix} {given}\n"
    "{family} {suffix} {org} {street} {locality} {region} {code} {country};\n"
    "a header's own names; {1}, {2} ... name the columns of a CSV by number.\n";

// The first flag is true for the options whose value ApplyOption reads. A new option needs an
// entry here and a branch in ApplyOption, which returns true for a name it has no branch for, so
// an entry alone would be accepted and do nothing.
constexpr common::OptionSpec kOptions[] = {
    {"-o", true},
    {"--output", true},
    {"--lines", true},
    {"--join", false},
    {"--strict", false},
    {"--line", true, true},
    {"--header", false},
    {"--no-header", false},
    {"--separator", true},
    {"--address", true},
    {"--home", true},
    {"--keep-empty", false},
    {"--input-encoding", true},
    {"--cp437", false},
    {"--help", false},
    {"-h", false},
    {"--version", false},
    {"--letter", true},
    {"--skip-lines", true},
    {"--sort", true},
    {"--unique", false},
};

// What the command line asks beyond the conversion itself.
struct Request {
  MergeOptions options;
  std::vector<std::string> files;
  std::string output;  // "" for standard output
  // Set by --lines, so that ParseRequest can tell a number typed by the user from the default in
  // options and takes MailLines from the control record only without it.
  bool linesGiven = false;
  bool homeGiven = false;
  std::string letterTemplate;  // "" for a merge file
  // A long because ParseNumberIn writes one; Run narrows it to int for SerialLetters::Load.
  long skipLines = 0;
  bool skipGiven = false;
  // Filled in three steps: ApplyOption sets the order and unique, ParseRequest the home country,
  // language and memory when there is something to sort, and Run the directory in a copy of its
  // own.
  quodmerge::SortSettings sort;
};

// Also handed to RunMessages as its way to speak. It writes to standard error because standard
// output may be carrying the merge file.
void Complain(const std::string& text) { std::fprintf(stderr, "quodmerge: %s\n", text.c_str()); }

// The record of the control file in the current directory, when there is
// one of this system; else the defaults.
common::ControlRecord ControlFileRecord() {
  common::ControlRecord record;
  common::ControlFile file;
  // The version is looked at only after a successful load, since before that the record holds
  // nothing to judge. Either failure is silent: a directory without a control file is a normal
  // place to run in.
  if (file.Load(platform::DosFiles::FromEnvironment(), record) != common::ControlFile::LoadResult::kLoaded ||
      !common::HasCurrentVersion(record)) {
    common::SetDefaults(record);
  }
  return record;
}

// The locale that addresses are written in: LC_ALL, else LC_ADDRESS, else
// LANG, as the C library takes them.
std::string AddressLocale() {
  for (const char* name : {"LC_ALL", "LC_ADDRESS", "LANG"}) {
    const char* value = std::getenv(name);
    // A variable set to nothing counts as unset: with LC_ALL="" and LANG=de_DE.UTF-8 the result is
    // de_DE.UTF-8.
    if (value != nullptr && *value != '\0') return value;
  }
  return {};
}

// Turns a code or a name into the country's two-letter code. The postal table is asked first and
// CountryCodeOf after it; when neither knows the value, home is left empty and the caller refuses
// the option.
bool ParseHome(const std::string& value, std::string& home) {
  if (const quodmerge::PostalFormat* format = quodmerge::FindCountry(value)) {
    home = format->code;
    return true;
  }
  home = quodmerge::CountryCodeOf(value);
  return !home.empty();
}

bool ParseSeparator(const std::string& value, char& separator) {
  if (value == "," || value == ";") {
    separator = value[0];
  } else if (value == "tab" || value == "\t" || value == "\\t") {
    // A shell passes \t on as a backslash and a letter, so those two characters are taken as well
    // as the word and a real tab.
    separator = '\t';
  } else {
    return false;
  }
  return true;
}

// Applies one option; false with a message for a value out of range.
bool ApplyOption(const common::GivenOption& option, Request& request, std::string& error) {
  const std::string_view name = option.name;
  MergeOptions& options = request.options;
  if (name == "-o" || name == "--output") {
    request.output = option.value;
  } else if (name == "--lines") {
    long n = 0;
    if (!common::ParseNumberIn(option.value, quodmerge::kFewestLines, quodmerge::kMostLines, n)) {
      error = "--lines takes a whole number from 2 to 5, as MailLines does";
      return false;
    }
    options.lines = static_cast<int>(n);
    request.linesGiven = true;
  } else if (name == "--join") {
    options.join = true;
  } else if (name == "--strict") {
    options.strict = true;
  } else if (name == "--line") {
    // Templates gather in the order given, one for each --line, where the other options overwrite
    // an earlier value.
    options.templates.push_back(option.value);
  } else if (name == "--header") {
    // --header and --no-header write the same field, so the later one on the command line holds.
    options.header = quodmerge::HeaderRow::kGiven;
  } else if (name == "--no-header") {
    options.header = quodmerge::HeaderRow::kNone;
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
  } else if (name == "--home") {
    if (!ParseHome(option.value, options.home)) {
      error = "--home takes a country's code or name, such as DE or Germany";
      return false;
    }
    request.homeGiven = true;
  } else if (name == "--keep-empty") {
    options.keepEmpty = true;
  } else if (name == "--input-encoding") {
    options.inputEncoding = option.value;
  } else if (name == "--cp437") {
    options.cp437 = true;
  } else if (name == "--letter") {
    request.letterTemplate = option.value;
  } else if (name == "--skip-lines") {
    // Zero passes this check; SerialLetters::Load refuses it with an explanation of its own, and
    // that is reached only when letters are written.
    if (!common::ParseNumberIn(option.value, 0, quodmerge::kMostSkipLines, request.skipLines)) {
      error = "--skip-lines takes a whole number from 1 to 25, as SkipLines does";
      return false;
    }
    request.skipGiven = true;
  } else if (name == "--sort") {
    if (option.value != "postcode" && option.value != "name") {
      error = "--sort takes postcode or name";
      return false;
    }
    // The value was checked just above, so whatever is not "name" is "postcode" here.
    request.sort.order = option.value == "name" ? quodmerge::SortOrder::kName : quodmerge::SortOrder::kPostcode;
  } else if (name == "--unique") {
    request.sort.unique = true;
  }
  return true;
}

// Where the merge file grows while the inputs are read: a file without a
// name in the temporary directory, so that a run that fails late has
// written nothing, and a long list needs no memory.
// The merge file's bytes on their way to the scratch file.
class ScratchWriter {
 public:
  // The descriptor is borrowed: Run opens it, reads it back after the last Flush and closes it.
  explicit ScratchWriter(int fd) : fd_(fd) {}
  // Callers append a whole record here and then call FlushIfFull, so the buffer can pass kBlock by
  // the length of that record. With 65,500 bytes held, a record of 200 makes 65,700, which go out
  // in one write.
  std::string& Buffer() { return buffer_; }
  void FlushIfFull() {
    if (buffer_.size() >= kBlock) Flush();
  }
  // After a failed write nothing more is written, but the buffer is still emptied, so a long list
  // does not pile up in memory. errno is saved at once, before a later call can change it, and the
  // first failure is the one reported.
  void Flush() {
    if (ok_ && !platform::WriteFully(fd_, reinterpret_cast<const std::uint8_t*>(buffer_.data()), buffer_.size())) {
      ok_ = false;
      error_ = errno;
    }
    buffer_.clear();
  }
  // Tells of the bytes flushed so far, so the answer for the whole output comes after the last
  // Flush.
  bool Ok() const { return ok_; }
  int ErrorNumber() const { return error_; }

 private:
  static constexpr std::size_t kBlock = 1 << 16;
  int fd_;
  std::string buffer_;
  bool ok_ = true;
  int error_ = 0;
};

// Writing has left the file offset at the end, so without going back to the start nothing would be
// copied. On failure errno is left for the caller's message.
bool CopyToStandardOutput(int fd) { return lseek(fd, 0, SEEK_SET) == 0 && platform::CopyToEnd(fd, STDOUT_FILENO); }

// The finished merge file in the named file's place, through the shared
// file replacing: the old file stays as it was when anything fails.
bool ReplaceOutput(int fd, const std::string& output) {
  const auto target = platform::FinalLinkTarget(output);
  if (!target) {
    // ELOOP is chosen here as the reason for a missing target; errno is not consulted.
    Complain(output + ": " + std::strerror(ELOOP));
    return false;
  }
  // ReplaceFileFrom gets the descriptor, so the offset goes back to the first byte before it
  // reads.
  if (lseek(fd, 0, SEEK_SET) != 0) {
    Complain(output + ": " + std::strerror(errno));
    return false;
  }
  platform::ReplaceOptions options;
  options.newFileMode = platform::UmaskedFileMode();
  // Copied a block at a time: a list of any length takes no memory here.
  const platform::ReplaceResult result = platform::ReplaceFileFrom(*target, fd, options);
  if (result.Done()) return true;
  // A target that is not a regular file is a refusal rather than a failed system call, so it gets
  // words of its own; other steps are explained by the error number in the result.
  Complain(output + ": " +
           (result.step == platform::ReplaceStep::kNotRegular ? std::string("not a regular file")
                                                              : std::strerror(result.error)) +
           "; the file is left as it was");
  return false;
}

// Serial letters in the making; a refusal is told once however many
// records it holds for.
struct LetterRun {
  quodmerge::SerialLetters letters;
  // Compared with the error just before only: the errors A, A, B, A are told as A, B, A. An error
  // that begins with the template's name repeats from record to record, while one that begins with
  // the record's place differs.
  std::string lastError;
  // Remembered rather than acted on at once, so that one run names the other refused records too
  // before Run fails.
  bool refused = false;

  void Take(const quodmerge::MergeRecord& record, const MergeOptions& options, std::string& out) {
    std::string error;
    // A refused letter leaves out as it was, so the buffer holds whole letters and the next record
    // can follow directly.
    if (!letters.Append(record, options, out, error)) {
      if (error != lastError) Complain(error);
      lastError = error;
      refused = true;
    }
  }
};

// What the output would replace when it is one of the files the run reads
// (by device and inode, so also through a link or a redirected standard
// input): the input's words for a message, else empty. A pipe is no file.
std::string InputTheOutputReplaces(const Request& request) {
  if (request.output.empty()) return {};
  const platform::FileIdentity output = platform::IdentityOfPath(request.output);
  // An output that does not exist yet has no identity and so can replace none of the inputs.
  if (!output.known) return {};
  if (!request.letterTemplate.empty() && platform::SameFile(output, platform::IdentityOfPath(request.letterTemplate))) {
    return "the template " + request.letterTemplate;
  }
  for (const std::string& file : request.files) {
    // Standard input is identified by its descriptor, so "quodmerge -o list.csv < list.csv" is
    // caught although the input has no name here.
    const platform::FileIdentity input =
        file == "-" ? platform::IdentityOfDescriptor(STDIN_FILENO) : platform::IdentityOfPath(file);
    if (platform::SameFile(output, input)) return file == "-" ? "standard input" : "the input " + file;
  }
  return {};
}

// Records flow from ReadRecords into write, or into hold and from the sort into write, then
// through the buffer to the scratch file. The output is touched only at the end, when no step has
// cleared ok, and the exit status is 1 otherwise.
int Run(const Request& request) {
  if (const std::string input = InputTheOutputReplaces(request); !input.empty()) {
    Complain(request.output + ": the output is " + input + ", which it would replace; give -o another file");
    return 1;
  }
  const std::string directory = platform::TemporaryDirectory();
  const int scratch = platform::OpenUnnamedTemporary(directory);
  if (scratch < 0) {
    Complain("cannot make a temporary file in " + directory + ": " + std::strerror(errno));
    return 1;
  }
  quodmerge::RunMessages messages(Complain, request.options.lines);
  ScratchWriter writer(scratch);
  std::vector<quodmerge::CutLine> cut;
  LetterRun letters;
  const bool writesLetters = !request.letterTemplate.empty();
  std::string letterError;
  // Loaded before any input is read, so an unusable template ends the run at once. Without
  // --letter the test stops at writesLetters and nothing is loaded.
  if (writesLetters &&
      !letters.letters.Load(request.letterTemplate, static_cast<int>(request.skipLines), letterError)) {
    Complain(letterError);
    close(scratch);
    return 1;
  }
  // Takes one finished record into the buffer. It and hold capture Run's locals by reference, so
  // neither may outlive this call.
  const auto write = [&](const quodmerge::MergeRecord& record) {
    if (writesLetters) {
      letters.Take(record, request.options, writer.Buffer());
      writer.FlushIfFull();
      return;
    }
    // One vector serves every record; without the clearing, an earlier address's cut lines would
    // be noted again under this record's name.
    cut.clear();
    quodmerge::AppendMergeLines(record.lines, request.options, writer.Buffer(), cut);
    for (const quodmerge::CutLine& line : cut) {
      // A cut line is noted but does not fail the run; the check near the end counts kTooManyLines
      // alone.
      messages.Note(quodmerge::RunMessages::kCutLine,
                    record.where + ": line " + std::to_string(line.line) + " has " + std::to_string(line.length) +
                        " characters; the envelope prints the first " + std::to_string(printing::kMergeLineLimit));
    }
    writer.FlushIfFull();
  };
  // The same test as in ParseRequest, which fills the sort's home, language and memory under it;
  // the two must change together. --unique alone goes through the sort as well, with the order
  // left at kInput.
  const bool sorted = request.sort.order != quodmerge::SortOrder::kInput || request.sort.unique;
  quodmerge::SortSettings sortSettings = request.sort;
  sortSettings.directory = directory;
  quodmerge::AddressSort sort(sortSettings);
  int sortError = 0;
  const auto hold = [&](const quodmerge::MergeRecord& record) {
    // After the first failure later records are passed over. EIO stands in when errno is 0,
    // because a sortError of 0 would read as success.
    if (sortError == 0 && !sort.Add(record)) sortError = errno != 0 ? errno : EIO;
  };
  // The two lambdas have different types, so one is wrapped in std::function by hand to give both
  // arms of the choice a common type.
  const std::function<void(const quodmerge::MergeRecord&)> take =
      sorted ? std::function<void(const quodmerge::MergeRecord&)>(hold) : write;
  bool ok = true;
  for (const std::string& file : request.files) {
    // The first input that cannot be read ends the loop; the files after it are not opened, and
    // the output stays untouched.
    if (!quodmerge::ReadRecords(file, request.options, messages, take)) {
      ok = false;
      break;
    }
  }
  if (ok && sorted) {
    // Finish hands the records to write in their final order, so nothing reaches the buffer before
    // this point in a sorted run. It is skipped when adding a record has already failed.
    if (sortError == 0 && !sort.Finish(write)) sortError = errno != 0 ? errno : EIO;
    if (sortError != 0) {
      Complain("cannot sort the addresses in temporary files in " + directory + ": " + std::strerror(sortError));
      ok = false;
    } else if (request.sort.unique) {
      // Told with --unique even when nothing was removed, as "0 duplicates removed".
      Complain(std::to_string(sort.Removed()) + (sort.Removed() == 1 ? " duplicate" : " duplicates") +
               " removed (the same person at the same address)");
    }
  }
  // Writes what is left below a full block; it has to come before writer.Ok() is asked and before
  // the scratch file is read back.
  writer.Flush();
  if (ok) messages.Finish();
  // One address with too many lines or one refused letter is enough to fail the run, so a list is
  // not delivered with addresses silently lacking.
  ok = ok && messages.Count(quodmerge::RunMessages::kTooManyLines) == 0 && !letters.refused;
  if (ok && !writer.Ok()) {
    Complain("cannot write the merge file to a temporary file in " + directory + ": " +
             std::strerror(writer.ErrorNumber()));
    ok = false;
  }
  if (ok && request.output.empty() && !CopyToStandardOutput(scratch)) {
    Complain(std::string("standard output: ") + std::strerror(errno));
    ok = false;
  }
  if (ok && !request.output.empty()) ok = ReplaceOutput(scratch, request.output);
  // Closed after the copy or the replacement, since both read from this descriptor and the file
  // has no name to open it by again.
  close(scratch);
  return ok ? 0 : 1;
}

// The sort's memory: QUODMERGE_SORT_MEMORY bytes where it is set (for
// tests of the runs it spills), else its own bound.
std::size_t SortMemory() {
  const char* value = std::getenv("QUODMERGE_SORT_MEMORY");
  long bytes = 0;
  // The variable can only lower the bound: a value that is not a number, is below 1 or is above
  // kSortMemory is passed over without a message.
  if (value != nullptr && common::ParseNumberIn(value, 1, static_cast<long>(quodmerge::kSortMemory), bytes)) {
    return static_cast<std::size_t>(bytes);
  }
  return quodmerge::kSortMemory;
}

// Reads the options first and fills the defaults afterwards, because several depend on what was
// given. False comes with a message in error; with help or version set it returns true early, and
// the request is then not complete enough for Run.
bool ParseRequest(int argc, char** argv, Request& request, bool& help, bool& version, std::string& error) {
  std::vector<common::GivenOption> given;
  if (!common::ParseCommandLine(argc, argv, kOptions, given, request.files, error)) return false;
  for (const common::GivenOption& option : given) {
    if (option.name == "--help" || option.name == "-h") help = true;
    if (option.name == "--version") version = true;
    if (help || version) return true;
    if (!ApplyOption(option, request, error)) return false;
  }
  // Checked after the loop, so the order in which the two were given does not matter.
  if (request.options.join && request.options.strict) {
    error = "--join and --strict: give one of them";
    return false;
  }
  const common::ControlRecord record = ControlFileRecord();
  if (!request.linesGiven) request.options.lines = record.MailLines;
  // A SkipLines of 0 from the control record is kept as it is; it matters for letters alone, where
  // Load refuses it and names the setting to change.
  if (!request.skipGiven) request.skipLines = record.SkipLines;
  const bool sorted = request.sort.order != quodmerge::SortOrder::kInput || request.sort.unique;
  // A sort reads the names and postcodes of the fields every template knows.
  request.options.fieldsNamed = !request.letterTemplate.empty() || sorted;
  const std::string locale = AddressLocale();
  if (!request.homeGiven) request.options.home = quodmerge::LocaleTerritory(locale);
  // The language comes from the locale even when --home names the country: with LANG=de_DE.UTF-8
  // and --home FR, home is FR and the language de.
  request.options.language = quodmerge::LocaleLanguage(locale);
  if (request.files.empty()) request.files.emplace_back("-");
  if (sorted) {
    // Copied after home is settled, whether by --home or by the locale; SenderLanguage needs it
    // too.
    request.sort.home = request.options.home;
    request.sort.language = quodmerge::SenderLanguage(request.options.language, request.options.home);
    request.sort.memory = SortMemory();
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // Comes before any file is written: with the signal ignored, a write past the file size limit
  // fails with an error that the run can report, instead of ending the process.
  platform::IgnoreFileSizeSignal();
  Request request;
  std::string error;
  bool help = false, version = false;
  if (!ParseRequest(argc, argv, request, help, version, error)) {
    Complain(error);
    std::fprintf(stderr, "Try 'quodmerge --help'.\n");
    return 1;
  }
  if (help || version) {
    // ParseRequest stops at the first of the two options, so just one flag is set and help alone
    // tells which text is wanted. A failed write of the text gives status 1.
    return common::WriteInformation("quodmerge", kUsage, help) ? 0 : 1;
  }
  return Run(request);
}
