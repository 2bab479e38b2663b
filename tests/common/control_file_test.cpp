/*
 * These tests save and load control files in temporary directories and check the bytes left on
 * disk, what the records hold and that no temporary file stays behind. The first group covers a
 * plain save: through links, onto a read-only file and ended by a signal. The next holds loading
 * and the menus to one table of ranges. The last lets two runs share one file, where a save has to
 * merge with what the other run wrote after both had loaded the same bytes.
 */
#include "common/control_file.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "common/program_state.h"
#include "platform/program_exit.h"
#include "support/test_support.h"

namespace common {
namespace {

namespace fs = std::filesystem;
using testing_support::ControlFileBytes;
using testing_support::TempDir;

platform::DosFiles FilesIn(const TempDir& dir) {
  platform::DriveMap drives;
  // Drive C, index 2 of the roots, is the whole file system; the temporary directory is passed
  // beside it as the place to work in.
  drives.roots['C' - 'A'] = "/";
  return platform::DosFiles(drives, dir.Path().string());
}

// The count is narrowed to 16 bits, so callers keep it small; those here stay within 1 to 999.
ControlRecord Saved(int letterheads) {
  ControlRecord record;
  SetDefaults(record);
  record.LetterheadCount = static_cast<std::int16_t>(letterheads);
  return record;
}

// Names of the temporary files a save leaves behind.
std::vector<std::string> Leftovers(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    // rfind from position 0 matches at the start of the name only. Subdirectories are not entered,
    // so a test that saves into one has to ask for it separately.
    if (name.rfind(".quodline.def.", 0) == 0) names.push_back(name);
  }
  return names;
}

TEST(ControlFileSave, WritesThroughSymbolicLinksToTheirTarget) {
  struct Case {
    const char* what;
    // Empty stands for the absolute link, whose path is known only once the temporary directory
    // exists.
    std::string link;  // relative to the data directory
    bool targetExists;
  };
  const Case cases[] = {
      {"a relative link", "settings/Quodline.def", true},
      {"an absolute link", "", true},
      {"a link to a file not yet made", "settings/new.def", false},
  };
  for (const Case& c : cases) {
    TempDir dir;
    fs::create_directory(dir.File("settings"));
    const std::string target = c.link.empty() ? dir.File("settings/Quodline.def") : dir.File(c.link);
    if (c.targetExists) dir.Write("settings/" + fs::path(target).filename().string(), ControlFileBytes());
    // A relative link is resolved from the directory it lies in, so "settings/new.def" leads to
    // the same file as the target path built above.
    fs::create_symlink(c.link.empty() ? target : c.link, dir.File("Quodline.def"));
    ControlFile file;
    std::string error;
    // This ControlFile has loaded nothing, so Save has to work without an earlier Load.
    ASSERT_TRUE(file.Save(FilesIn(dir), Saved(7), error)) << c.what << ": " << error;
    // Renaming a new file over the link's own name would leave a plain file here and the target
    // unchanged.
    EXPECT_TRUE(fs::is_symlink(dir.File("Quodline.def"))) << c.what;
    EXPECT_EQ(testing_support::ReadFile(target), ControlFileBytes([](ControlRecord& r) { r.LetterheadCount = 7; }))
        << c.what;
    // Both directories are searched, as a temporary file could lie beside the link or beside its
    // target.
    EXPECT_TRUE(Leftovers(dir.Path()).empty() && Leftovers(dir.File("settings")).empty()) << c.what;
  }
}

// Renaming over a file needs write permission on its directory only, so a save done that way could
// replace a read-only file unless it looked at the file's own mode.
TEST(ControlFileSave, AFileItsOwnerMadeReadOnlyIsNotReplaced) {
  TempDir dir;
  dir.Write("Quodline.def", ControlFileBytes());
  fs::permissions(dir.File("Quodline.def"), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  ControlFile file;
  std::string error;
  EXPECT_FALSE(file.Save(FilesIn(dir), Saved(7), error));
  EXPECT_EQ(error, "Permission denied");
  EXPECT_EQ(dir.Read("Quodline.def"), ControlFileBytes());
  EXPECT_TRUE(Leftovers(dir.Path()).empty());

  // From the settings: the "File ERROR" box gives the reason.
  auto pc = testing_support::HeadlessPC(dir, "");
  // No keys are supplied, so the box that waits for one ends in ProgramExit. Catching it leaves
  // the screen as the box drew it, ready to be read below.
  ProgramState state(*pc);
  ResetWindowStack(state);
  bool waited = false;
  try {
    SaveControlFile(state);
  } catch (const platform::ProgramExit&) {
    waited = true;
  }
  ASSERT_TRUE(waited);
  const std::string screen = testing_support::ScreenText(*pc);
  EXPECT_NE(screen.find("[ File ERROR ]"), std::string::npos);
  EXPECT_NE(screen.find("File - Quodline.def - cannot be written"), std::string::npos);
  EXPECT_NE(screen.find("Permission denied"), std::string::npos);
}

// A program saving over and over is ended by the signal; whenever it lands,
// no temporary file is left.
TEST(ControlFileSave, EndingSignalsLeaveNoTemporaryFile) {
  for (int sig : {SIGTERM, SIGHUP}) {
    for (int round = 0; round < 5; ++round) {
      TempDir dir;
      const pid_t child = fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        ControlFile file;
        std::string error;
        // The loop has no end, so the child never returns into the test runner, and the signal is
        // what stops it. The count changes with every save and stays in range: n = 998 gives 999,
        // n = 999 gives 1.
        for (int n = 1;; ++n) file.Save(FilesIn(dir), Saved(n % 999 + 1), error);
      }
      // The waits are 20, 27, 34, 41 and 48 ms, so that the signal lands at different points of a
      // save.
      std::this_thread::sleep_for(std::chrono::milliseconds(20 + 7 * round));
      kill(child, sig);
      int status = 0;
      waitpid(child, &status, 0);
      // The child must die of the signal itself; an ordinary exit, whatever its status, fails
      // here.
      ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig);
      EXPECT_TRUE(Leftovers(dir.Path()).empty()) << "signal " << sig << ", round " << round;
      // The signal may come before the first save is done, so a missing file is accepted, but one
      // that exists must have its full size.
      if (dir.Exists("Quodline.def")) {
        EXPECT_EQ(fs::file_size(dir.File("Quodline.def")), kControlRecordSize);
      }
    }
  }
}

namespace counts {

using Field = std::int16_t ControlRecord::*;

// Every count of the record with the range the menus keep it in.
struct Count {
  const char* name;
  // A pointer to member lets one loop set and read each count in turn.
  Field field;
  // Both ends belong to the range.
  std::int16_t lowest, highest;
};
// clang-format off
const Count kCounts[] = {
    {"LetterheadCount", &ControlRecord::LetterheadCount, 1, 999},
    {"LabelCount",      &ControlRecord::LabelCount,      1, 999},
    {"EnvelopeCount",   &ControlRecord::EnvelopeCount,   1, 999},
    {"LineupLabels",    &ControlRecord::LineupLabels,    0, 9},
    {"MailLines",       &ControlRecord::MailLines,       2, 5},
    {"BlankLines",      &ControlRecord::BlankLines,      1, 9},
    {"SkipLines",       &ControlRecord::SkipLines,       0, 25},
    {"MailColumn",      &ControlRecord::MailColumn,      1, 99},
    {"LeftMargin",      &ControlRecord::LeftMargin,      0, 9},
    {"InsertFeeds",     &ControlRecord::InsertFeeds,     0, 99},
    {"EjectFeeds",      &ControlRecord::EjectFeeds,      0, 99},
};
// clang-format on

TEST(ControlFileLoad, CountsOutsideTheirRangeReadAsTheNearestEndAndTheFileStaysAsItWas) {
  for (const Count& c : kCounts) {
    for (const std::int16_t stored : {std::int16_t{0}, std::int16_t{1000}, std::int16_t{32767}, std::int16_t{-3}}) {
      TempDir dir;
      const std::string bytes = ControlFileBytes([&](ControlRecord& r) {
        r.*c.field = stored;
        // Choices stay as stored, even where no menu would keep them.
        r.PrinterType = 0;
        r.TextStyle = 5;
        r.MailSource = 7;
      });
      dir.Write("Quodline.def", bytes);
      ControlFile file;
      ControlRecord record;
      ASSERT_EQ(file.Load(FilesIn(dir), record), ControlFile::LoadResult::kLoaded);
      // MailLines, kept from 2 to 5, reads 0 and -3 as 2, and 1000 and 32767 as 5. For LeftMargin,
      // 0 is already in range and stays.
      EXPECT_EQ(record.*c.field, std::clamp(stored, c.lowest, c.highest)) << c.name << " stored as " << stored;
      EXPECT_EQ(record.TextStyle, 5);
      EXPECT_EQ(record.MailSource, 7);
      EXPECT_EQ(dir.Read("Quodline.def"), bytes) << c.name;
    }
  }
}

TEST(ControlRecordCounts, TheMenusAndTheLoadingKeepTheSameRanges) {
  // The sizes are compared first, since the loop alone would not notice a range that is missing
  // from this table.
  ASSERT_EQ(CountRanges().size(), std::size(kCounts));
  for (const Count& c : kCounts) {
    const CountRange& range = RangeOf(c.field);
    // Several counts share the same ends, LetterheadCount and LabelCount for instance, so the ends
    // alone would not show that the wrong entry was found.
    EXPECT_EQ(range.field, c.field) << c.name;
    EXPECT_EQ(range.lowest, c.lowest) << c.name;
    EXPECT_EQ(range.highest, c.highest) << c.name;
  }
}

}  // namespace counts

// Two runs of the program on one control file: each loads it, changes its
// own settings, and saves while the other has saved in between.
struct TwoRuns : ::testing::Test {
  TempDir dir;
  ControlFile first, second;
  ControlRecord mine, theirs;
  // Both runs load the same bytes, so whatever differs at a later save was changed by one of them
  // since.
  void Load(const std::function<void(ControlRecord&)>& onDisk = {}) {
    dir.Write("Quodline.def", ControlFileBytes(onDisk));
    ASSERT_EQ(first.Load(FilesIn(dir), mine), ControlFile::LoadResult::kLoaded);
    ASSERT_EQ(second.Load(FilesIn(dir), theirs), ControlFile::LoadResult::kLoaded);
  }
  void Save(ControlFile& file, ControlRecord& record) {
    std::string error;
    ASSERT_TRUE(file.SaveChanges(FilesIn(dir), record, error)) << error;
  }
  // Reads the bytes without either ControlFile, so looking at the disk does not disturb what the
  // two runs hold.
  ControlRecord OnDisk() {
    const std::string bytes = dir.Read("Quodline.def");
    RecordBytes raw{};
    EXPECT_EQ(bytes.size(), raw.size());
    // The smaller size bounds the copy: a short file fails the check above, and the rest of the
    // record stays zero.
    std::copy_n(bytes.begin(), std::min(bytes.size(), raw.size()), raw.begin());
    return DeserializeRecord(raw);
  }
};

TEST_F(TwoRuns, EachSaveKeepsWhatTheOtherSaved) {
  Load();
  theirs.MailColumn = 44;
  theirs.TextName.Set("other.txt");
  Save(second, theirs);
  mine.LetterheadCount = 3;
  mine.Directory.Set("\\DATA\\");
  // At this point the first run still holds the MailColumn it loaded, not 44. Writing its whole
  // record would undo the second run's save.
  Save(first, mine);
  ControlRecord disk = OnDisk();
  EXPECT_EQ(disk.MailColumn, 44);
  EXPECT_EQ(disk.TextName.Get(), "other.txt");
  EXPECT_EQ(disk.LetterheadCount, 3);
  EXPECT_EQ(disk.Directory.Get(), "\\DATA\\");
  // The run that saved last now holds the other run's settings too, so that
  // its next save does not take them back.
  EXPECT_EQ(mine.MailColumn, 44);
  mine.LeftMargin = 4;
  Save(first, mine);
  disk = OnDisk();
  EXPECT_EQ(disk.MailColumn, 44);
  EXPECT_EQ(disk.LeftMargin, 4);

  // A setting both changed: the later save's value.
  theirs.LetterheadCount = 8;
  // The second run has not loaded again, so it knows nothing of LeftMargin 4, which must survive
  // its save all the same.
  Save(second, theirs);
  EXPECT_EQ(OnDisk().LetterheadCount, 8);
  EXPECT_EQ(OnDisk().LeftMargin, 4);
}

TEST_F(TwoRuns, TheSpareSettingsMergeOneByOne) {
  Load();
  SpareSettings their = ReadSpareSettings(theirs);
  their.Table = CharacterTable::Germany;
  // The settings were read into a separate value, so they reach the record, and with it the save,
  // only when written back.
  WriteSpareSettings(theirs, their);
  Save(second, theirs);
  SpareSettings our = ReadSpareSettings(mine);
  our.Labels = LabelSource::MergeFile;
  WriteSpareSettings(mine, our);
  // The first run's own set lacks Germany, so copying that set whole would lose it; only Labels
  // may be taken from this run.
  Save(first, mine);
  const SpareSettings disk = ReadSpareSettings(OnDisk());
  EXPECT_EQ(disk.Table, CharacterTable::Germany);
  EXPECT_EQ(disk.Labels, LabelSource::MergeFile);
}

TEST_F(TwoRuns, SpareBytesOfTheDosProgramStayWhenNoSpareSettingChanged) {
  const std::array<std::uint8_t, 5> dosBytes = {0xDE, 0xAD, 0x01, 0x02, 0x03};
  Load([&](ControlRecord& r) { r.Spare = dosBytes; });
  // Another field is changed so that the save has something to write while the spare bytes must
  // come back exactly as they were.
  mine.BlankLines = 6;
  Save(first, mine);
  EXPECT_EQ(OnDisk().Spare, dosBytes);
  EXPECT_EQ(OnDisk().BlankLines, 6);
}

TEST_F(TwoRuns, ACountPutBackIntoItsRangeIsWrittenAtTheSave) {
  Load([](ControlRecord& r) { r.LineupLabels = 32767; });
  // Loading turned 32767 into 9 in memory only. The save below is made for MailLines, yet it must
  // carry the 9 to disk as well.
  EXPECT_EQ(mine.LineupLabels, 9);
  mine.MailLines = 3;
  Save(first, mine);
  EXPECT_EQ(OnDisk().LineupLabels, 9);
  EXPECT_EQ(OnDisk().MailLines, 3);
}

TEST_F(TwoRuns, AFileDamagedOrReplacedMeanwhileIsWrittenWhole) {
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"of another version", ControlFileBytes([](ControlRecord& r) { r.VersionTag.Set("QUOD29"); })},
      {"cut short", ControlFileBytes().substr(0, 100)},
  };
  for (const auto& c : cases) {
    // Each case starts from a fresh file and fresh records, as the case before left a count of 5
    // in both.
    Load();
    dir.Write("Quodline.def", c.bytes);
    mine.LetterheadCount = 5;
    Save(first, mine);
    // The whole file is compared: nothing of the damaged bytes may remain, and the first run's
    // record supplies every field.
    EXPECT_EQ(dir.Read("Quodline.def"), ControlFileBytes([](ControlRecord& r) { r.LetterheadCount = 5; })) << c.what;
  }
  Load();
  // With the file gone there is nothing to merge with, and the save has to create it again.
  std::filesystem::remove(dir.File("Quodline.def"));
  mine.LetterheadCount = 6;
  Save(first, mine);
  EXPECT_EQ(OnDisk().LetterheadCount, 6);
}

}  // namespace
}  // namespace common
