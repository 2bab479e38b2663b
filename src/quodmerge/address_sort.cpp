#include "quodmerge/address_sort.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <map>

#include "platform/fd_io.h"
#include "quodmerge/country_names.h"
#include "quodmerge/merge_text.h"
#include "quodmerge/postal_formats.h"

namespace quodmerge {
namespace {

// What the heap takes for each block of a string beyond its bytes.
constexpr std::size_t kBlockOverhead = 32;
constexpr std::size_t kRunBuffer = std::size_t{1} << 16;
// Runs merged at once; more are merged into fewer first, so that the
// buffers and descriptors stay few however long the list.
constexpr std::size_t kMergeWidth = 16;
constexpr std::size_t kCountriesKept = 1000;

void AppendNumber(std::string& out, std::uint64_t n, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<char>((n >> (8 * i)) & 0xff));
}

void AppendText(std::string& out, std::string_view text) {
  AppendNumber(out, text.size(), 4);
  out.append(text);
}

// Reads back what AppendNumber and AppendText wrote.
struct Reader {
  std::string_view bytes;
  std::uint64_t Number(int size) {
    std::uint64_t n = 0;
    for (int i = 0; i < size && !bytes.empty(); ++i) {
      n = (n << 8) | static_cast<unsigned char>(bytes.front());
      bytes.remove_prefix(1);
    }
    return n;
  }
  std::string_view Text() {
    const std::size_t size = std::min<std::size_t>(Number(4), bytes.size());
    const std::string_view text = bytes.substr(0, size);
    bytes.remove_prefix(size);
    return text;
  }
};

// A run's entries written a block at a time.
class RunWriter {
 public:
  explicit RunWriter(int fd) : fd_(fd) {}
  bool Put(std::string_view key, std::uint64_t sequence, std::string_view payload) {
    AppendText(buffer_, key);
    AppendNumber(buffer_, sequence, 8);
    AppendText(buffer_, payload);
    return buffer_.size() < kRunBuffer || Flush();
  }
  bool Flush() {
    const bool ok = platform::WriteFully(fd_, reinterpret_cast<const std::uint8_t*>(buffer_.data()), buffer_.size());
    buffer_.clear();
    return ok;
  }

 private:
  int fd_;
  std::string buffer_;
};

// A run's entries read back a block at a time.
class RunReader {
 public:
  explicit RunReader(int fd) : fd_(fd) {}
  // The next entry; false at the end, with failed set when a read failed.
  bool Next(std::string& key, std::uint64_t& sequence, std::string& payload) {
    std::string header;
    if (!Take(4, header)) return false;
    Reader r{header};
    if (!Take(static_cast<std::size_t>(r.Number(4)), key)) return Fail();
    if (!Take(8, header)) return Fail();
    r = Reader{header};
    sequence = r.Number(8);
    if (!Take(4, header)) return Fail();
    r = Reader{header};
    if (!Take(static_cast<std::size_t>(r.Number(4)), payload)) return Fail();
    return true;
  }
  bool Failed() const { return failed_; }

 private:
  bool Fail() {
    failed_ = true;
    return false;
  }
  bool Take(std::size_t size, std::string& out) {
    out.clear();
    while (out.size() < size) {
      if (start_ == buffer_.size()) {
        buffer_.resize(kRunBuffer);
        ssize_t got;
        do {
          got = read(fd_, buffer_.data(), buffer_.size());
        } while (got < 0 && errno == EINTR);
        if (got < 0) failed_ = true;
        buffer_.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
        start_ = 0;
        if (got <= 0) return false;
      }
      const std::size_t n = std::min(size - out.size(), buffer_.size() - start_);
      out.append(buffer_, start_, n);
      start_ += n;
    }
    return true;
  }
  int fd_;
  std::string buffer_;
  std::size_t start_ = 0;
  bool failed_ = false;
};

// Folded for comparing: lower case, blanks closed up to one, none at the ends.
std::string FoldBlanks(std::string_view text) {
  std::string out;
  bool blank = false;
  for (const char c : CleanLine(text)) {
    if (c == ' ') {
      blank = true;
      continue;
    }
    if (blank && !out.empty()) out.push_back(' ');
    blank = false;
    out.push_back(c);
  }
  return out;
}

bool IsAllDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::string FoldedText(std::string_view text) { return LowerCase(FoldBlanks(text)); }

std::string PostcodeKey(std::string_view code) {
  const std::string folded = UpperCase(FoldBlanks(code));
  std::string digits = folded;
  std::erase(digits, ' ');
  std::string key;
  if (IsAllDigits(digits)) {
    digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size()));
    key.push_back('\x01');
    AppendNumber(key, digits.size(), 2);
    key.append(digits);
  } else {
    key.push_back('\x02');
    key.append(folded);
  }
  return key;
}

// --- runs ---------------------------------------------------------------

bool RecordRuns::Before(const Entry& a, const Entry& b) {
  const int order = a.key.compare(b.key);
  return order != 0 ? order < 0 : a.sequence < b.sequence;
}

RecordRuns::~RecordRuns() {
  for (const int fd : runs_) close(fd);
}

bool RecordRuns::Add(std::string key, std::string payload) {
  // Counted as the heap holds them: the strings' blocks as allocated, and
  // the entries as the vector has room for them.
  key.shrink_to_fit();
  payload.shrink_to_fit();
  heldBytes_ += key.capacity() + payload.capacity() + 2 * kBlockOverhead;
  held_.push_back({std::move(key), sequence_++, std::move(payload)});
  return heldBytes_ + held_.capacity() * sizeof(Entry) < memory_ || Spill();
}

bool RecordRuns::Spill() {
  std::sort(held_.begin(), held_.end(), Before);
  const int fd = platform::OpenUnnamedTemporary(directory_);
  if (fd < 0) return false;
  runs_.push_back(fd);
  ++runsWritten_;
  RunWriter writer(fd);
  for (const Entry& entry : held_) {
    if (!writer.Put(entry.key, entry.sequence, entry.payload)) return false;
  }
  held_.clear();
  held_.shrink_to_fit();
  heldBytes_ = 0;
  return writer.Flush() && lseek(fd, 0, SEEK_SET) == 0;
}

bool RecordRuns::MergeRuns(std::vector<int> runs, const std::function<void(const Entry&)>& take) {
  std::vector<RunReader> readers;
  std::vector<Entry> heads(runs.size());
  std::vector<bool> live(runs.size());
  for (std::size_t i = 0; i < runs.size(); ++i) {
    readers.emplace_back(runs[i]);
    live[i] = readers[i].Next(heads[i].key, heads[i].sequence, heads[i].payload);
  }
  for (;;) {
    std::size_t best = runs.size();
    for (std::size_t i = 0; i < runs.size(); ++i) {
      if (!live[i]) continue;
      if (best == runs.size() || Before(heads[i], heads[best])) best = i;
    }
    if (best == runs.size()) break;
    take(heads[best]);
    live[best] = readers[best].Next(heads[best].key, heads[best].sequence, heads[best].payload);
  }
  return std::none_of(readers.begin(), readers.end(), [](const RunReader& r) { return r.Failed(); });
}

bool RecordRuns::Finish(const std::function<void(std::string_view, std::string_view)>& take) {
  if (runs_.empty()) {
    // In place, and stable by the sequence: a stable sort would take room
    // for half the records again.
    std::sort(held_.begin(), held_.end(), Before);
    // Each freed once taken: a second sort that takes them holds no more.
    for (Entry& entry : held_) {
      take(entry.key, entry.payload);
      entry = Entry{};
    }
    held_.clear();
    return true;
  }
  if (!held_.empty() && !Spill()) return false;
  while (runs_.size() > kMergeWidth) {
    std::vector<int> some(runs_.begin(), runs_.begin() + kMergeWidth);
    const int fd = platform::OpenUnnamedTemporary(directory_);
    if (fd < 0) return false;
    RunWriter writer(fd);
    bool written = true;
    const bool read =
        MergeRuns(some, [&](const Entry& e) { written = written && writer.Put(e.key, e.sequence, e.payload); });
    if (!read || !written || !writer.Flush() || lseek(fd, 0, SEEK_SET) != 0) {
      close(fd);
      return false;
    }
    for (const int merged : some) close(merged);
    runs_.erase(runs_.begin(), runs_.begin() + kMergeWidth);
    runs_.push_back(fd);
  }
  return MergeRuns(runs_, [&](const Entry& e) { take(e.key, e.payload); });
}

// --- addresses ------------------------------------------------------------

// The countries met, by the value a record gives: few in any list.
struct AddressSort::Keys {
  struct Country {
    bool home = true;
    std::string line;  // folded; empty at home
    std::string code;  // the ISO code where one is known
  };
  std::map<std::string, Country> countries;

  const Country& CountryOf(const std::string& value, const SortSettings& settings) {
    const auto found = countries.find(value);
    if (found != countries.end()) return found->second;
    // A list of every country there is still stays small; one of made-up
    // ones is looked up again.
    if (countries.size() >= kCountriesKept) countries.clear();
    Country country;
    const std::string cleaned = CleanLine(value);
    if (!cleaned.empty()) {
      const PostalFormat* format = FindCountry(cleaned);
      country.code = format != nullptr ? std::string(format->code) : CountryCodeOf(cleaned);
      country.home = !country.code.empty() ? country.code == settings.home
                                           : ComparableText(cleaned) == ComparableText(settings.home);
      if (!country.home) {
        const std::string line = country.code.empty() ? std::string() : CountryLine(country.code, settings.language);
        country.line = FoldedText(line.empty() ? cleaned : line);
      }
    }
    return countries.emplace(value, std::move(country)).first->second;
  }
};

namespace {

// A field by its name, the last of that name: the fields every template
// knows come after a header's own columns, one of which may be called
// "Code" for something else.
std::string FieldOf(const MergeRecord& record, std::string_view name) {
  for (std::size_t i = record.names.size(); i-- > 0;) {
    const std::string& candidate = record.names[i];
    const bool same = candidate.size() == name.size() &&
                      std::equal(candidate.begin(), candidate.end(), name.begin(),
                                 [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
    if (same) return i < record.values.size() ? record.values[i] : std::string();
  }
  return {};
}

// The family name and the given name: the fields where the input has them,
// else the last word of the name and the words before it.
std::pair<std::string, std::string> NameParts(const MergeRecord& record) {
  std::string family = FoldedText(FieldOf(record, "family"));
  std::string given = FoldedText(FieldOf(record, "given"));
  if (!family.empty()) return {family, given};
  const std::string name = FoldedText(record.name);
  const std::size_t blank = name.rfind(' ');
  if (blank == std::string::npos) return {name, given};
  return {name.substr(blank + 1), name.substr(0, blank)};
}

}  // namespace

AddressSort::AddressSort(SortSettings settings)
    : settings_(std::move(settings)), keys_(std::make_unique<Keys>()), first_(settings_.memory, settings_.directory) {}

AddressSort::~AddressSort() = default;

bool AddressSort::Add(const MergeRecord& record) {
  const Keys::Country& country = keys_->CountryOf(FieldOf(record, "country"), settings_);
  std::string order;
  if (settings_.order == SortOrder::kPostcode) {
    order.push_back(country.home ? '\x01' : '\x02');
    order.append(country.line).push_back('\0');
    order.append(PostcodeKey(FieldOf(record, "code")));
  } else if (settings_.order == SortOrder::kName) {
    const auto [family, given] = NameParts(record);
    order.append(family).push_back('\0');
    order.append(given);
  }
  // Equal keys keep the order the records came in, also after the
  // duplicates were found in an order of their own.
  order.push_back('\0');
  AppendNumber(order, arrivals_++, 8);
  std::string payload;
  AppendText(payload, order);
  AppendText(payload, record.where);
  AppendText(payload, record.name);
  AppendNumber(payload, record.lines.size(), 4);
  for (const std::string& line : record.lines) AppendText(payload, line);
  if (names_.empty() ||
      !std::equal(record.names.begin(), record.names.end(), names_.back().begin(), names_.back().end())) {
    names_.emplace_back(record.names.begin(), record.names.end());
  }
  AppendNumber(payload, names_.size() - 1, 4);
  AppendNumber(payload, record.columns, 8);
  AppendNumber(payload, record.values.size(), 4);
  for (const std::string& value : record.values) AppendText(payload, value);
  if (!settings_.unique) return first_.Add(std::move(order), std::move(payload));
  // The same person at the same address: its lines alike but for case and
  // blanks, and the country line named by the country's code, or by none at
  // home.
  std::string same;
  std::vector<std::string> lines;
  for (const std::string& line : record.lines) {
    if (HasText(line)) lines.push_back(FoldedText(line));
  }
  if (!lines.empty() && (lines.back() == FoldedText(FieldOf(record, "country")) || lines.back() == country.line)) {
    lines.pop_back();
  }
  lines.push_back(country.home ? std::string() : country.code.empty() ? country.line : country.code);
  for (const std::string& line : lines) same.append(line).push_back('\0');
  return first_.Add(std::move(same), std::move(payload));
}

bool AddressSort::Finish(const std::function<void(const MergeRecord&)>& take) {
  MergeRecord record;
  std::vector<std::string> values;
  const auto hand = [&](std::string_view payload) {
    Reader r{payload};
    r.Text();
    record.where.assign(r.Text());
    record.name.assign(r.Text());
    record.lines.resize(r.Number(4));
    for (std::string& line : record.lines) line.assign(r.Text());
    record.roles.clear();
    const std::size_t table = std::min<std::size_t>(r.Number(4), names_.empty() ? 0 : names_.size() - 1);
    record.names = names_.empty() ? std::span<const std::string>() : std::span<const std::string>(names_[table]);
    record.columns = r.Number(8);
    values.resize(r.Number(4));
    for (std::string& value : values) value.assign(r.Text());
    record.values = values;
    take(record);
  };
  if (!settings_.unique) {
    return first_.Finish([&](std::string_view, std::string_view payload) { hand(payload); });
  }
  RecordRuns second(settings_.memory, settings_.directory);
  std::string last;
  bool any = false, written = true;
  const bool read = first_.Finish([&](std::string_view same, std::string_view payload) {
    if (any && same == last) {
      ++removed_;
      return;
    }
    any = true;
    last.assign(same);
    Reader r{payload};
    written = written && second.Add(std::string(r.Text()), std::string(payload));
  });
  return read && written && second.Finish([&](std::string_view, std::string_view payload) { hand(payload); });
}

}  // namespace quodmerge
