/*
 * Converts the settings between ControlRecord and the 275 bytes of the control file, merges the
 * changes of two runs and keeps the counts in range. VisitFields is the one list of fields, and
 * the writer, the reader and the layout all walk it, so order and offsets agree among them.
 * MergeChangedFields works on bytes through that layout, except for Spare, which holds several
 * settings of its own under a marker and a check byte and is merged setting by setting.
 */
#include "common/control_record.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace common {
namespace {

constexpr int kReal48Bias = 129;
constexpr int kFractionBits = 39;

// Spare: 'Q' 'L', the table, the label source, and a check byte over the
// four before it. The table's byte keeps in its top bit that a national set
// has been chosen.
constexpr std::uint8_t kNationalSetChosen = 0x80;
constexpr std::uint8_t kSpareMarker0 = 'Q';
constexpr std::uint8_t kSpareMarker1 = 'L';
constexpr std::uint8_t kSpareCheckSeed = 0xA5;

// Rotates the check left by one bit before each XOR, so the order of the bytes matters as well as
// their values. From 0xA5 the rotation gives 0x4B, and 'Q' (0x51) makes it 0x1A; then 0x34 with
// 'L' (0x4C) gives 0x78. The fifth byte holds the result and is left out of the sum.
std::uint8_t SpareCheck(const std::array<std::uint8_t, 5>& spare) {
  std::uint8_t check = kSpareCheckSeed;
  for (int i = 0; i < 4; ++i) check = static_cast<std::uint8_t>(((check << 1) | (check >> 7)) ^ spare[i]);
  return check;
}

// Writes and reads the record field by field, so that the offsets come from
// the order of the fields alone.
class FieldWriter {
 public:
  // Nothing here checks pos_ against the size of the record: the fields in VisitFields must add up
  // to no more than kControlRecordSize.
  explicit FieldWriter(RecordBytes& bytes) : bytes_(bytes) {}
  template <std::size_t N>
  void Bytes(const std::array<std::uint8_t, N>& value) {
    std::memcpy(bytes_.data() + pos_, value.data(), N);
    pos_ += N;
  }
  template <std::size_t N>
  void String(const ShortString<N>& value) {
    Bytes(value.raw);
  }
  void Int16(std::int16_t value) {
    const auto u = static_cast<std::uint16_t>(value);
    // Low byte first: 999 (0x03E7) is stored as E7 03.
    bytes_[pos_++] = static_cast<std::uint8_t>(u & 0xFF);
    bytes_[pos_++] = static_cast<std::uint8_t>(u >> 8);
  }
  void Byte(std::uint8_t value) { bytes_[pos_++] = value; }
  void Boolean(bool value) { Byte(value ? 1 : 0); }
  void Real(double value) { Bytes(EncodeReal48(value)); }
  std::size_t Position() const { return pos_; }

 private:
  RecordBytes& bytes_;
  std::size_t pos_ = 0;
};

class FieldReader {
 public:
  explicit FieldReader(const RecordBytes& bytes) : bytes_(bytes) {}
  template <std::size_t N>
  void Bytes(std::array<std::uint8_t, N>& value) {
    std::memcpy(value.data(), bytes_.data() + pos_, N);
    pos_ += N;
  }
  template <std::size_t N>
  void String(ShortString<N>& value) {
    Bytes(value.raw);
    // A damaged length, say 200 in a field of 30, is lowered to 30; the text bytes stay as read.
    if (value.raw[0] > N) value.raw[0] = N;
  }
  void Int16(std::int16_t& value) {
    const auto u = static_cast<std::uint16_t>(bytes_[pos_] | (bytes_[pos_ + 1] << 8));
    value = static_cast<std::int16_t>(u);
    pos_ += 2;
  }
  void Byte(std::uint8_t& value) { value = bytes_[pos_++]; }
  // Any byte but 0 reads as true and is written back as 1, so a 2 in the file later counts as
  // changed against the baseline.
  void Boolean(bool& value) { value = bytes_[pos_++] != 0; }
  void Real(double& value) {
    std::array<std::uint8_t, 6> raw{};
    Bytes(raw);
    value = DecodeReal48(raw);
  }

 private:
  const RecordBytes& bytes_;
  std::size_t pos_ = 0;
};

// One list of the fields in file order serves both directions.
template <typename Io, typename Record>
void VisitFields(Io& io, Record& r) {
  // The order of these lines is the file format. The four strings take 7 + 3 x 31 = 100 bytes, so
  // Spare lies at 100 and LetterheadCount at 105, and InsertFeeds ends at 275. Moving, adding or
  // resizing a field shifts all that follow it and makes existing files unreadable. Record is
  // const for writing and layout, and plain for reading.
  io.String(r.VersionTag);
  io.String(r.PatternName);
  io.String(r.EnvelopeName);
  io.String(r.AddressName);
  io.Bytes(r.Spare);
  io.Int16(r.LetterheadCount);
  io.Int16(r.LabelCount);
  io.Int16(r.MailLines);
  io.Int16(r.MailColumn);
  io.Byte(r.PrinterType);
  io.Int16(r.AddressStyle);
  io.Int16(r.ReturnStyle);
  io.Int16(r.LabelStyle);
  io.Int16(r.MailStyle);
  io.Int16(r.BlankLines);
  io.Int16(r.EnvelopeCount);
  io.String(r.LabelName);
  io.String(r.MergeName);
  io.Real(r.LabelSize);
  io.Int16(r.LineupLabels);
  io.Real(r.EnvelopeSize);
  io.Boolean(r.PauseEach);
  io.Boolean(r.EnvUnderLogo);
  io.Int16(r.MailSource);
  io.String(r.Drive);
  io.String(r.Directory);
  io.Byte(r.ResetMode);
  io.Boolean(r.PrintText);
  io.Int16(r.SkipLines);
  io.String(r.DisplayKind);
  io.Int16(r.TextStyle);
  io.String(r.TextName);
  io.Int16(r.LeftMargin);
  io.Int16(r.EjectFeeds);
  io.Int16(r.InsertFeeds);
}

// Where each field lies in the record's bytes, found by walking the same
// list of fields that reads and writes them. The only field of plain bytes
// is Spare.
struct FieldSpan {
  std::size_t offset;
  std::size_t size;
  bool spare;
};

// Ignores the values and adds up sizes only. Each size must equal what FieldWriter writes for that
// type, or the merge would cut fields in the wrong places.
class FieldLayout {
 public:
  template <std::size_t N>
  void Bytes(const std::array<std::uint8_t, N>& /*value*/) {
    Add(N, true);
  }
  template <std::size_t N>
  void String(const ShortString<N>& /*value*/) {
    // One more than N for the length byte.
    Add(N + 1);
  }
  void Int16(std::int16_t /*value*/) { Add(2); }
  void Byte(std::uint8_t /*value*/) { Add(1); }
  void Boolean(bool /*value*/) { Add(1); }
  void Real(double /*value*/) { Add(6); }
  std::vector<FieldSpan> spans;

 private:
  void Add(std::size_t size, bool spare = false) {
    spans.push_back({pos_, size, spare});
    pos_ += size;
  }
  std::size_t pos_ = 0;
};

std::vector<FieldSpan> RecordLayout() {
  FieldLayout layout;
  const ControlRecord record;
  VisitFields(layout, record);
  return layout.spans;
}

// clang-format off
constexpr CountRange kCountRanges[] = {
    {&ControlRecord::LetterheadCount, 1, 999},
    {&ControlRecord::LabelCount,      1, 999},
    {&ControlRecord::EnvelopeCount,   1, 999},
    {&ControlRecord::LineupLabels,    0, 9},
    {&ControlRecord::MailLines,       2, 5},
    {&ControlRecord::BlankLines,      1, 9},
    {&ControlRecord::SkipLines,       0, 25},
    {&ControlRecord::MailColumn,      1, 99},
    {&ControlRecord::LeftMargin,      0, 9},
    {&ControlRecord::InsertFeeds,     0, 99},
    {&ControlRecord::EjectFeeds,      0, 99},
};
// clang-format on

template <typename T>
void TakeIfChanged(T& out, const T& mine, const T& base) {
  if (!(mine == base)) out = mine;
}

using SpareBytes = std::array<std::uint8_t, 5>;

SpareSettings SpareSettingsIn(const SpareBytes& bytes) {
  ControlRecord record;
  record.Spare = bytes;
  return ReadSpareSettings(record);
}

// The Spare settings this run changed, over those the file holds now. Bytes
// that hold no settings of ours (a record made on DOS) stay as they are
// unless this run changed a setting.
SpareBytes MergeSpare(const SpareBytes& mine, const SpareBytes& base, const SpareBytes& disk) {
  if (mine == base) return disk;
  const SpareSettings ours = SpareSettingsIn(mine);
  const SpareSettings loaded = SpareSettingsIn(base);
  // Starts from the file's settings, so a table changed by another run and a label source changed
  // by this one both survive. If the file's bytes do not pass the check, the start is the
  // defaults.
  SpareSettings merged = SpareSettingsIn(disk);
  TakeIfChanged(merged.Table, ours.Table, loaded.Table);
  TakeIfChanged(merged.Labels, ours.Labels, loaded.Labels);
  TakeIfChanged(merged.NationalSetChosen, ours.NationalSetChosen, loaded.NationalSetChosen);
  ControlRecord out;
  WriteSpareSettings(out, merged);
  return out.Spare;
}

}  // namespace

std::span<const CountRange> CountRanges() { return kCountRanges; }

const CountRange& RangeOf(std::int16_t ControlRecord::*field) {
  for (const CountRange& range : kCountRanges) {
    if (range.field == field) return range;
  }
  // Only the table's fields are asked for; the first stands for a slip.
  return kCountRanges[0];
}

void ClampCounts(ControlRecord& record) {
  for (const CountRange& range : kCountRanges) {
    std::int16_t& value = record.*range.field;
    // MailLines of 0 becomes 2, and 9 becomes 5.
    value = std::clamp(value, range.lowest, range.highest);
  }
}

RecordBytes MergeChangedFields(const RecordBytes& mine, const RecordBytes& base, const RecordBytes& disk) {
  // Built at the first call and then reused, since it depends on the list of fields alone.
  static const std::vector<FieldSpan> kLayout = RecordLayout();
  // Starting from disk means that a field is kept from the file unless shown to be changed. With a
  // count of 1 in base, 3 in mine and 2 in disk the result is 3; with 1 in mine it is 2.
  RecordBytes out = disk;
  for (const FieldSpan& span : kLayout) {
    const auto field = [&span](const RecordBytes& bytes) {
      return std::span<const std::uint8_t>(bytes).subspan(span.offset, span.size);
    };
    const std::span<std::uint8_t> target = std::span(out).subspan(span.offset, span.size);
    if (span.spare) {
      const auto spare = [&span](const RecordBytes& bytes) {
        SpareBytes value{};
        std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(span.offset), value.size(), value.begin());
        return value;
      };
      const SpareBytes merged = MergeSpare(spare(mine), spare(base), spare(disk));
      std::ranges::copy(merged, target.begin());
    } else if (!std::ranges::equal(field(mine), field(base))) {
      std::ranges::copy(field(mine), target.begin());
    }
  }
  return out;
}

// Byte 0 is the exponent, bytes 1 to 4 are the low 32 bits of the fraction, and byte 5 has its
// upper 7 bits below the sign bit. 1.5 is 0.75 x 2^1 to frexp, so e is 129 (0x81) and the fraction
// 2^38, giving 81 00 00 00 00 40; -1.5 ends in C0.
std::array<std::uint8_t, 6> EncodeReal48(double value) {
  std::array<std::uint8_t, 6> out{};
  // Zero, infinities and NaN all become six zero bytes.
  if (value == 0 || !std::isfinite(value)) return out;
  const bool negative = value < 0;
  int exponent = 0;
  // frexp gives m in [0.5, 1); the real48 form is 1.f x 2^(e - 129).
  const double m = std::frexp(std::fabs(value), &exponent);
  int e = exponent - 1 + kReal48Bias;
  auto fraction = static_cast<std::uint64_t>(std::llround((m * 2 - 1) * std::ldexp(1.0, kFractionBits)));
  if (fraction >> kFractionBits) {  // rounding carried into the next power of two
    fraction = 0;
    ++e;
  }
  // An exponent byte of 0 means zero, so a value too small for the format is stored as zero.
  if (e <= 0) return out;
  // A value too large becomes the largest magnitude the format holds, with its sign kept.
  if (e > 255) {
    e = 255;
    fraction = (std::uint64_t{1} << kFractionBits) - 1;
  }
  out[0] = static_cast<std::uint8_t>(e);
  for (int i = 0; i < 4; ++i) out[1 + i] = static_cast<std::uint8_t>(fraction >> (8 * i));
  out[5] = static_cast<std::uint8_t>(((fraction >> 32) & 0x7F) | (negative ? 0x80 : 0));
  return out;
}

double DecodeReal48(const std::array<std::uint8_t, 6>& b) {
  // The other bytes are ignored here, so such a value is encoded again as six zeros whatever they
  // held.
  if (b[0] == 0) return 0;
  std::uint64_t fraction = static_cast<std::uint64_t>(b[5] & 0x7F) << 32;
  for (int i = 0; i < 4; ++i) fraction |= static_cast<std::uint64_t>(b[1 + i]) << (8 * i);
  // Adds the leading 1 that is not stored. The 40 significant bits fit a double exactly, so a
  // nonzero real that was read and not changed is written back as the same bytes.
  const double mantissa = 1 + std::ldexp(static_cast<double>(fraction), -kFractionBits);
  const double value = std::ldexp(mantissa, b[0] - kReal48Bias);
  return (b[5] & 0x80) ? -value : value;
}

RecordBytes SerializeRecord(const ControlRecord& record) {
  RecordBytes bytes{};
  FieldWriter writer(bytes);
  VisitFields(writer, record);
  return bytes;
}

// Checks neither the version nor the ranges; callers use HasCurrentVersion and ClampCounts for
// that.
ControlRecord DeserializeRecord(const RecordBytes& bytes) {
  ControlRecord record;
  FieldReader reader(bytes);
  VisitFields(reader, record);
  return record;
}

// Each count set here lies within its entry in kCountRanges, so ClampCounts leaves a fresh record
// alone. A new default must do so too.
void SetDefaults(ControlRecord& r) {
  r.VersionTag.Set(kVersionTag);
  r.PatternName.Set("quodline");
  r.EnvelopeName.Set("quodline");
  r.AddressName.Set("quodline");
  r.LetterheadCount = 1;
  r.LabelCount = 1;
  r.MailLines = 5;
  r.MailColumn = 30;
  r.PrinterType = 0;
  r.AddressStyle = 1;
  r.ReturnStyle = 3;
  r.LabelStyle = 1;
  r.MailStyle = 2;
  r.BlankLines = 2;
  r.EnvelopeCount = 1;
  r.LabelName.Set("quodline");
  r.MergeName.Set("quodline");
  r.LabelSize = 1.0;
  r.LineupLabels = 1;
  r.EnvelopeSize = 0.0;
  r.PauseEach = true;
  r.EnvUnderLogo = false;
  r.MailSource = 2;
  r.Drive.Set("");
  r.Directory.Set("");
  r.ResetMode = 0;
  r.PrintText = false;
  r.SkipLines = 5;
  r.TextStyle = 2;
  r.TextName.Set("quodline.txt");
  r.LeftMargin = 0;
  r.EjectFeeds = 10;
  r.InsertFeeds = 9;
}

void SetAllDataNames(ControlRecord& r, std::string_view base, std::string_view textExtension) {
  for (auto* name : {&r.PatternName, &r.AddressName, &r.EnvelopeName, &r.LabelName, &r.MergeName}) name->Set(base);
  // The cut to 30 characters falls on the extension first: a base of 28 characters with ".TXT"
  // ends in ".T".
  r.TextName.Set(std::string(base) + std::string(textExtension));
}

bool HasCurrentVersion(const ControlRecord& record) { return record.VersionTag.Get() == kVersionTag; }

char DisplayLetter(const ControlRecord& record) {
  const std::string kind = record.DisplayKind.Get();
  // Case matters: a lower-case "m" gives 'B'.
  if (kind == "M" || kind == "C") return kind[0];
  return 'B';
}

std::string DataPath(const ControlRecord& record, std::string_view name) {
  std::string path;
  if (name.size() >= 2 && name[1] == ':') {
    path = name;
  } else {
    // No separator is added, so Directory has to bring its own at the end: "C:", "\DATA\" and
    // "quodline" give "C:\DATA\quodline".
    path = record.Drive.Get() + record.Directory.Get() + std::string(name);
  }
  if (path.size() > 80) path.resize(80);
  return path;
}

SpareSettings ReadSpareSettings(const ControlRecord& record) {
  const auto& spare = record.Spare;
  SpareSettings settings;
  if (spare[0] != kSpareMarker0 || spare[1] != kSpareMarker1 || spare[4] != SpareCheck(spare)) return settings;
  const auto table = static_cast<std::uint8_t>(spare[2] & ~kNationalSetChosen);
  // A table or label source out of range leaves just that setting at its default; the others are
  // still read. Ascii serves as the highest table here, so a table with a greater value would read
  // as the default.
  if (table <= static_cast<std::uint8_t>(CharacterTable::Ascii)) settings.Table = CharacterTable{table};
  settings.NationalSetChosen = (spare[2] & kNationalSetChosen) != 0;
  if (spare[3] <= static_cast<std::uint8_t>(LabelSource::MergeFile)) settings.Labels = LabelSource{spare[3]};
  return settings;
}

void WriteSpareSettings(ControlRecord& record, const SpareSettings& settings) {
  auto& spare = record.Spare;
  spare[0] = kSpareMarker0;
  spare[1] = kSpareMarker1;
  // A national table sets the flag even if the caller did not. Callers must pass on the flag they
  // read, or a change back to another table would lose it.
  const bool national = settings.NationalSetChosen || printer::InternationalSetOf(settings.Table).has_value();
  spare[2] = static_cast<std::uint8_t>(static_cast<std::uint8_t>(settings.Table) | (national ? kNationalSetChosen : 0));
  spare[3] = static_cast<std::uint8_t>(settings.Labels);
  // Must come last, as it covers the four bytes written above.
  spare[4] = SpareCheck(spare);
}

printer::TableChoice TableChoiceOf(const SpareSettings& settings) {
  return {settings.Table, settings.NationalSetChosen};
}

}  // namespace common
