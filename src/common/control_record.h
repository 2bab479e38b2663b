#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "printermodel/character_tables.h"
#include "printermodel/stream_encoder.h"

namespace common {

inline constexpr std::size_t kControlRecordSize = 275;
inline constexpr const char* kControlFileName = "Quodline.def";
inline constexpr const char* kVersionTag = "QUOD30";

// A length-prefixed text of at most N characters as stored in the record.
// The bytes after the length are kept as read, so a record written back
// carries them unchanged.
template <std::size_t N>
struct ShortString {
  std::array<std::uint8_t, N + 1> raw{};

  std::string Get() const {
    const std::size_t n = raw[0] <= N ? raw[0] : N;
    return std::string(reinterpret_cast<const char*>(raw.data() + 1), n);
  }
  // A longer value is cut to N characters.
  void Set(std::string_view value) {
    const std::size_t n = value.size() < N ? value.size() : N;
    raw[0] = static_cast<std::uint8_t>(n);
    for (std::size_t i = 0; i < n; ++i) raw[i + 1] = static_cast<std::uint8_t>(value[i]);
  }
  std::size_t Length() const { return raw[0] <= N ? raw[0] : N; }
};

// The 6-byte real of the record.
std::array<std::uint8_t, 6> EncodeReal48(double value);
double DecodeReal48(const std::array<std::uint8_t, 6>& bytes);

// Every setting of the system, in the order and sizes of the control file.
struct ControlRecord {
  ShortString<6> VersionTag;
  ShortString<30> PatternName;
  ShortString<30> EnvelopeName;
  ShortString<30> AddressName;
  std::array<std::uint8_t, 5> Spare{};
  std::int16_t LetterheadCount = 0;
  std::int16_t LabelCount = 0;
  std::int16_t MailLines = 0;
  std::int16_t MailColumn = 0;
  std::uint8_t PrinterType = 0;
  std::int16_t AddressStyle = 0;
  std::int16_t ReturnStyle = 0;
  std::int16_t LabelStyle = 0;
  std::int16_t MailStyle = 0;
  std::int16_t BlankLines = 0;
  std::int16_t EnvelopeCount = 0;
  ShortString<30> LabelName;
  ShortString<30> MergeName;
  double LabelSize = 0;
  std::int16_t LineupLabels = 0;
  double EnvelopeSize = 0;
  bool PauseEach = false;
  bool EnvUnderLogo = false;
  std::int16_t MailSource = 0;
  ShortString<2> Drive;
  ShortString<20> Directory;
  std::uint8_t ResetMode = 0;
  bool PrintText = false;
  std::int16_t SkipLines = 0;
  ShortString<1> DisplayKind;
  std::int16_t TextStyle = 0;
  ShortString<30> TextName;
  std::int16_t LeftMargin = 0;
  std::int16_t EjectFeeds = 0;
  std::int16_t InsertFeeds = 0;
};

using RecordBytes = std::array<std::uint8_t, kControlRecordSize>;

RecordBytes SerializeRecord(const ControlRecord& record);
ControlRecord DeserializeRecord(const RecordBytes& bytes);

// Sets every field that has a default to it; Spare, DisplayKind and the
// bytes after each string's length keep what they held.
void SetDefaults(ControlRecord& record);

// Gives every data file the same base name, the text file with its own
// extension (the command line uses ".DOC", the data file menu ".TXT").
void SetAllDataNames(ControlRecord& record, std::string_view base, std::string_view textExtension);

bool HasCurrentVersion(const ControlRecord& record);

// A count of the record and the range the settings menus let a user store.
struct CountRange {
  std::int16_t ControlRecord::*field;
  std::int16_t lowest;
  std::int16_t highest;
};

// The copies, lineup labels, lines, columns, margin and feeds; the styles and
// the other choices are no counts and have no place here.
std::span<const CountRange> CountRanges();
// The range of one of the counts.
const CountRange& RangeOf(std::int16_t ControlRecord::*field);
// Each count outside its range becomes the nearest end of it: 32767 copies
// in a record is damage, not a wish.
void ClampCounts(ControlRecord& record);

// The record to write when a run saves the settings while the file may have
// changed since it loaded them: the fields the run changed (mine differs
// from base, what it loaded or last saved) from mine, every other field as
// the file holds it now (disk); the settings in Spare one by one alike.
RecordBytes MergeChangedFields(const RecordBytes& mine, const RecordBytes& base, const RecordBytes& disk);

// The printer's character table, as the user chose it.
using CharacterTable = printer::CharacterTable;

// Where the label job takes a label's lines from.
enum class LabelSource : std::uint8_t { LabelFile = 0, MergeFile = 1 };

// The settings this program keeps in the record's Spare bytes, which the DOS
// program neither reads nor changes. A record made on DOS holds whatever
// memory held there, so the bytes carry a marker and a check byte; anything
// without them, or with a value out of range, reads as the defaults.
//
// NationalSetChosen: a national set has been the table at some time, so the
// printer may still hold it. Writing a national table sets it; nothing
// clears it, and a record made on DOS and one never switched to a national
// set do not have it.
struct SpareSettings {
  CharacterTable Table = CharacterTable::Pc437;
  LabelSource Labels = LabelSource::LabelFile;
  bool NationalSetChosen = false;
};

SpareSettings ReadSpareSettings(const ControlRecord& record);
void WriteSpareSettings(ControlRecord& record, const SpareSettings& settings);

// The printer's table that the settings name, for a job.
printer::TableChoice TableChoiceOf(const SpareSettings& settings);

// 'M', 'C' or 'B'; anything else behaves like 'B'.
char DisplayLetter(const ControlRecord& record);

// The full name of a data file: the name itself when it carries a drive,
// else Drive, Directory and the name; at most 80 characters.
std::string DataPath(const ControlRecord& record, std::string_view name);

}  // namespace common
