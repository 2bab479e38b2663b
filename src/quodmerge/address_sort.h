#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "quodmerge/merge_records.h"

namespace quodmerge {

// The memory a sort holds its records in before it writes them out as
// sorted runs to temporary files and merges those.
inline constexpr std::size_t kSortMemory = std::size_t{64} << 20;

enum class SortOrder { kInput, kPostcode, kName };

struct SortSettings {
  SortOrder order = SortOrder::kInput;
  bool unique = false;   // the same person at the same address once
  std::string home;      // the ISO code of the home country, "" for none
  std::string language;  // the country lines' language (see SenderLanguage)
  std::size_t memory = kSortMemory;
  std::string directory;  // where the runs are written
};

// Records sorted in bounded memory: held as bytes, written out as sorted
// runs (temporary files without names) when they pass the memory, merged at
// the end. Stable: records of equal keys keep the order they came in.
class RecordRuns {
 public:
  RecordRuns(std::size_t memory, std::string directory) : memory_(memory), directory_(std::move(directory)) {}
  ~RecordRuns();
  RecordRuns(const RecordRuns&) = delete;
  RecordRuns& operator=(const RecordRuns&) = delete;

  // False (errno set) when a run could not be written.
  bool Add(std::string key, std::string payload);
  // Every payload in the order of its key, then of its coming; false
  // (errno set) when a run could not be written or read back.
  bool Finish(const std::function<void(std::string_view key, std::string_view payload)>& take);
  // The runs the records were written out in.
  std::size_t RunsWritten() const { return runsWritten_; }

 private:
  struct Entry {
    std::string key;
    std::uint64_t sequence = 0;
    std::string payload;
  };
  static bool Before(const Entry& a, const Entry& b);
  bool Spill();
  bool MergeRuns(std::vector<int> runs, const std::function<void(const Entry&)>& take);

  std::size_t memory_;
  std::string directory_;
  std::vector<Entry> held_;
  std::size_t heldBytes_ = 0;
  std::uint64_t sequence_ = 0;
  std::vector<int> runs_;
  std::size_t runsWritten_ = 0;
};

// The records of a run in the order asked for, and with the duplicates
// taken out when asked: handed on at the end, to the same take as an
// unsorted run hands them to as they are read.
class AddressSort {
 public:
  explicit AddressSort(SortSettings settings);
  ~AddressSort();
  AddressSort(const AddressSort&) = delete;
  AddressSort& operator=(const AddressSort&) = delete;

  // False (errno set) when the temporary files could not be written.
  bool Add(const MergeRecord& record);
  bool Finish(const std::function<void(const MergeRecord&)>& take);
  // The duplicates taken out.
  std::size_t Removed() const { return removed_; }

 private:
  struct Keys;
  SortSettings settings_;
  std::unique_ptr<Keys> keys_;
  RecordRuns first_;
  std::vector<std::vector<std::string>> names_;  // the inputs' field names, each kept once
  std::size_t removed_ = 0;
  std::uint64_t arrivals_ = 0;
};

// The keys records are ordered by, as bytes compared as they stand.
// A postcode's: all digits (blanks aside, as in "114 55") as a number,
// before every other postcode; else its characters in capitals.
std::string PostcodeKey(std::string_view code);
// A name's: lower case, blanks closed up.
std::string FoldedText(std::string_view text);

}  // namespace quodmerge
