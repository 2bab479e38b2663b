/*
 * Checks the byte layout of the settings record and the meaning of its fields. Most record tests
 * build a ControlRecord with SetDefaults or from raw bytes, pass it through SerializeRecord or
 * DeserializeRecord, and compare single offsets, so a moved field shows up as a wrong byte. The
 * Real48 tests cover the six-byte number format by itself. Later tests cover the settings kept in
 * the spare bytes and the file paths built from Drive and Directory.
 */
#include "common/control_record.h"

#include <gtest/gtest.h>

#include <random>

namespace common {
namespace {

using Bytes6 = std::array<std::uint8_t, 6>;

struct RealCase {
  double value;
  Bytes6 bytes;
};

// Byte 0 is the exponent plus 129, and the top bit of byte 5 is the sign with the highest fraction
// bits below it. So 12.0 = 1.5 * 2^3 gives 0x84 and 0x40, and -2.0 gives 0x82 and 0x80.
TEST(Real48, EncodesAndDecodesExactValues) {
  const RealCase cases[] = {
      {1.0, {0x81, 0, 0, 0, 0, 0}},       {8.0, {0x84, 0, 0, 0, 0, 0}},      {12.0, {0x84, 0, 0, 0, 0, 0x40}},
      {0.0, {0, 0, 0, 0, 0, 0}},          {4.125, {0x83, 0, 0, 0, 0, 0x04}}, {0.875, {0x80, 0, 0, 0, 0, 0x60}},
      {11.875, {0x84, 0, 0, 0, 0, 0x3E}}, {-2.0, {0x82, 0, 0, 0, 0, 0x80}},
  };
  for (const RealCase& c : cases) {
    EXPECT_EQ(EncodeReal48(c.value), c.bytes) << c.value;
    EXPECT_EQ(DecodeReal48(c.bytes), c.value) << c.value;
  }
}

TEST(Real48, EveryBitPatternSurvivesARoundTrip) {
  std::mt19937 random(7);
  for (int i = 0; i < 2000; ++i) {
    Bytes6 bytes;
    for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
    // An exponent byte of 0 means the value zero whatever the other bytes hold, so those patterns
    // cannot come back unchanged.
    if (bytes[0] == 0) continue;
    EXPECT_EQ(EncodeReal48(DecodeReal48(bytes)), bytes);
  }
}

TEST(ControlRecord, DefaultsLayOutAsTheFileFormat) {
  ControlRecord record;
  SetDefaults(record);
  // Gives bytes 234 and 235 a known content: length 1, then the letter.
  record.DisplayKind.Set("C");
  const RecordBytes b = SerializeRecord(record);
  ASSERT_EQ(b.size(), 275u);
  // Strings are stored as a length byte followed by their characters, so the tag's six characters
  // start at offset 1.
  const std::string tag(b.begin() + 1, b.begin() + 7);
  EXPECT_EQ(b[0], 6);
  EXPECT_EQ(tag, "QUOD30");
  EXPECT_EQ(b[7], 8);
  EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 16), "quodline");
  struct Int16At {
    std::size_t offset;
    int value;
  };
  const Int16At fields[] = {{105, 1}, {107, 1}, {109, 5}, {111, 30}, {114, 1}, {116, 3}, {118, 1},  {120, 2}, {122, 2},
                            {124, 1}, {194, 1}, {204, 2}, {232, 5},  {236, 2}, {269, 0}, {271, 10}, {273, 9}};
  for (const Int16At& f : fields) {
    // Integers are stored low byte first. The expected values are all below 256, so the high byte
    // has to be 0.
    EXPECT_EQ(b[f.offset] | (b[f.offset + 1] << 8), f.value) << "offset " << f.offset;
  }
  EXPECT_EQ(Bytes6(std::to_array({b[188], b[189], b[190], b[191], b[192], b[193]})), (Bytes6{0x81, 0, 0, 0, 0, 0}));
  for (std::size_t i = 196; i <= 201; ++i) EXPECT_EQ(b[i], 0) << i;
  EXPECT_EQ(b[113], 0);  // PrinterType
  EXPECT_EQ(b[202], 1);  // PauseEach
  EXPECT_EQ(b[203], 0);  // EnvUnderLogo
  EXPECT_EQ(b[206], 0);  // Drive
  EXPECT_EQ(b[209], 0);  // Directory
  EXPECT_EQ(b[230], 0);  // ResetMode
  EXPECT_EQ(b[231], 0);  // PrintText
  EXPECT_EQ(b[234], 1);
  EXPECT_EQ(b[235], 'C');
  EXPECT_EQ(b[238], 12);
  EXPECT_EQ(std::string(b.begin() + 239, b.begin() + 251), "quodline.txt");
}

TEST(ControlRecord, ReadingKeepsStaleBytesAndClampsLengths) {
  RecordBytes bytes{};
  // Fills the record with varied bytes, so a field that drops or clears something on the way
  // through shows up in the comparison.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
  // These offsets are length bytes of strings. With length 1, the remaining characters of each
  // field are stale bytes that must survive.
  for (std::size_t offset : {0, 38, 69, 126, 157, 206, 209, 234, 238}) bytes[offset] = 1;
  // Booleans are written back as 0 or 1, so any other value here would not return as it was read.
  for (std::size_t offset : {202, 203, 231}) bytes[offset] = 1;
  bytes[7] = 200;  // PatternName longer than its field
  bytes[206] = 1;  // Drive "x" with a stale byte after it
  const ControlRecord record = DeserializeRecord(bytes);
  EXPECT_EQ(record.PatternName.Length(), 30u);
  EXPECT_EQ(record.Drive.Length(), 1u);
  RecordBytes again = SerializeRecord(record);
  // The clamped length is what gets written, the one byte that may differ from the input. The
  // field has room for 30 characters, offsets 8 to 37.
  bytes[7] = 30;
  EXPECT_EQ(again, bytes);

  ControlRecord edited = record;
  // Emptying a string changes its length byte only; the two character bytes behind it stay as they
  // were read.
  edited.Drive.Set("");
  again = SerializeRecord(edited);
  EXPECT_EQ(again[206], 0);
  EXPECT_EQ(again[207], bytes[207]);
  EXPECT_EQ(again[208], bytes[208]);
}

TEST(ControlRecord, AnyNonZeroBooleanReadsTrue) {
  RecordBytes bytes{};
  bytes[202] = 0x7F;
  bytes[231] = 2;
  const ControlRecord record = DeserializeRecord(bytes);
  EXPECT_TRUE(record.PauseEach);
  EXPECT_TRUE(record.PrintText);
  // Writing normalises the value: 0x7F was read and 1 is written.
  EXPECT_EQ(SerializeRecord(record)[202], 1);
}

TEST(ControlRecord, VersionTagMustMatchExactly) {
  ControlRecord record;
  SetDefaults(record);
  EXPECT_TRUE(HasCurrentVersion(record));
  // Covers a difference in case, a tag too short, another digit, an empty tag, and a last
  // character that is the letter O instead of zero.
  for (const char* tag : {"quod30", "QUOD3", "QUOD31", "", "QUOD3O"}) {
    record.VersionTag.Set(tag);
    EXPECT_FALSE(HasCurrentVersion(record)) << tag;
  }
}

TEST(ControlRecord, DisplayLetterTreatsAnythingElseAsB) {
  ControlRecord record;
  struct Case {
    const char* stored;
    char letter;
  };
  for (const Case& c : {Case{"M", 'M'}, {"C", 'C'}, {"B", 'B'}, {"", 'B'}, {"c", 'B'}, {"X", 'B'}}) {
    record.DisplayKind.Set(c.stored);
    EXPECT_EQ(DisplayLetter(record), c.letter) << c.stored;
  }
}

TEST(SpareSettings, RoundTripThroughTheFileAndLeaveOtherFieldsAlone) {
  ControlRecord record;
  SetDefaults(record);
  const RecordBytes before = SerializeRecord(record);
  WriteSpareSettings(record, {CharacterTable::Germany, LabelSource::MergeFile});
  const RecordBytes after = SerializeRecord(record);
  for (std::size_t i = 0; i < kControlRecordSize; ++i) {
    // The spare bytes are offsets 100 to 104; the integer field at 105 follows directly, so a
    // write past the fifth byte would damage it.
    if (i < 100 || i >= 105) {
      EXPECT_EQ(before[i], after[i]) << "offset " << i;
    }
  }
  const SpareSettings read = ReadSpareSettings(DeserializeRecord(after));
  EXPECT_EQ(read.Table, CharacterTable::Germany);
  EXPECT_EQ(read.Labels, LabelSource::MergeFile);
}

TEST(SpareSettings, BytesWithoutTheMarkerReadAsTheDefaults) {
  ControlRecord record;
  SetDefaults(record);
  std::mt19937 random(11);
  int defaults = 0;
  for (int i = 0; i < 5000; ++i) {
    for (auto& b : record.Spare) b = static_cast<std::uint8_t>(random());
    const SpareSettings s = ReadSpareSettings(record);
    defaults += s.Table == CharacterTable::Pc437 && s.Labels == LabelSource::LabelFile;
  }
  // The fixed seed makes the 5000 patterns the same on each run, so the count is exact and not a
  // matter of chance.
  EXPECT_EQ(defaults, 5000);
  record.Spare = {};
  EXPECT_EQ(ReadSpareSettings(record).Table, CharacterTable::Pc437);
  WriteSpareSettings(record, {CharacterTable::Ascii, LabelSource::LabelFile});
  record.Spare[2] = 200;  // out of range, check byte no longer matches
  EXPECT_EQ(ReadSpareSettings(record).Table, CharacterTable::Pc437);
}

// The table's byte keeps that a national set was chosen; a code page 437 or
// ASCII job then puts set 0 back on the printer.
TEST(SpareSettings, ANationalTableOnceWrittenIsRemembered) {
  ControlRecord record;
  SetDefaults(record);
  EXPECT_FALSE(ReadSpareSettings(record).NationalSetChosen);
  WriteSpareSettings(record, {CharacterTable::Pc437, LabelSource::MergeFile});
  EXPECT_FALSE(ReadSpareSettings(record).NationalSetChosen);
  EXPECT_EQ(TableChoiceOf(ReadSpareSettings(record)), printer::TableChoice{});
  // The table alone raises the flag: the settings passed here do not set NationalSetChosen.
  WriteSpareSettings(record, {CharacterTable::Sweden});
  SpareSettings back = ReadSpareSettings(record);
  EXPECT_TRUE(back.NationalSetChosen);
  // Changes the settings that were read back, so that the flag travels with them into the next
  // write.
  back.Table = CharacterTable::Ascii;
  WriteSpareSettings(record, back);
  const SpareSettings read = ReadSpareSettings(DeserializeRecord(SerializeRecord(record)));
  EXPECT_EQ(read.Table, CharacterTable::Ascii);
  EXPECT_TRUE(read.NationalSetChosen);
  EXPECT_EQ(TableChoiceOf(read), (printer::TableChoice{CharacterTable::Ascii, true}));
}

TEST(DataPath, CompletesNamesWithDriveAndDirectory) {
  ControlRecord record;
  SetDefaults(record);
  EXPECT_EQ(DataPath(record, "quodline.PTN"), "quodline.PTN");
  record.Drive.Set("A:");
  record.Directory.Set("\\DATA\\");
  EXPECT_EQ(DataPath(record, "LOGO.PTN"), "A:\\DATA\\LOGO.PTN");
  // A name that has its own drive is used as it stands, without Drive or Directory.
  EXPECT_EQ(DataPath(record, "B:LOGO.PTN"), "B:LOGO.PTN");
  record.Directory.Set("\\ABCDEFGHIJKLMNOPQR\\");
  const std::string name = std::string(30, 'n') + ".PTN" + std::string(40, 'x');
  // Drive and directory take 22 characters and the name has 74, 96 in all; the path is cut to 80
  // at its end, so the prefix stays whole.
  EXPECT_EQ(DataPath(record, name).size(), 80u);
  EXPECT_EQ(DataPath(record, name).substr(0, 22), "A:\\ABCDEFGHIJKLMNOPQR\\");
}

}  // namespace
}  // namespace common
