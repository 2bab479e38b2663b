/*
 * Checks how DOS file names are turned into paths on the host. The fixture maps drive B to one
 * temporary directory and C to the host's root, and a second temporary directory serves as the
 * current one. Lookups ignore case but give back the spelling found on disk.
 */
#include "platform/dos_files.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/test_support.h"

namespace platform {
namespace {

using testing_support::TempDir;

struct DosNames : ::testing::Test {
  TempDir cwd, driveB;
  // Make uses both directories, and members are initialised in the order of declaration, so files
  // must stay below them.
  DosFiles files = Make();

  DosFiles Make() {
    DriveMap drives;
    // Roots are indexed by drive letter from A = 0, so C is 2 and B is 1. A has no root here,
    // which a later test relies on.
    drives.roots['C' - 'A'] = "/";
    drives.roots['B' - 'A'] = driveB.Path().string();
    std::filesystem::create_directories(driveB.Path() / "Logos");
    driveB.Write("Logos/QUODLINE.PTN", "x");
    cwd.Write("QUODLINE.DEF", "x");
    cwd.Write("letter.txt", "x");
    return DosFiles(drives, cwd.Path().string());
  }
};

TEST_F(DosNames, MatchElementsWithoutRegardToCase) {
  EXPECT_EQ(files.Resolve("Quodline.def"), cwd.File("QUODLINE.DEF"));
  EXPECT_EQ(files.Resolve("LETTER.TXT"), cwd.File("letter.txt"));
  EXPECT_EQ(files.Resolve("B:\\LOGOS\\quodline.ptn"), driveB.File("Logos/QUODLINE.PTN"));
  EXPECT_EQ(files.Resolve("b:/logos/Quodline.PTN"), driveB.File("Logos/QUODLINE.PTN"));
  // Without a slash after the colon the name still starts at the drive's root.
  EXPECT_EQ(files.Resolve("B:logos\\quodline.ptn"), driveB.File("Logos/QUODLINE.PTN"));
}

TEST_F(DosNames, ANameFoundOnceFollowsTheFileWhenItIsRenamed) {
  EXPECT_EQ(files.Resolve("letter.TXT"), cwd.File("letter.txt"));
  // Only the case changes, so the same DOS name must now give the new spelling instead of the path
  // found before.
  std::filesystem::rename(cwd.File("letter.txt"), cwd.File("Letter.Txt"));
  EXPECT_EQ(files.Resolve("letter.TXT"), cwd.File("Letter.Txt"));
  std::filesystem::remove(cwd.File("Letter.Txt"));
  EXPECT_FALSE(files.Resolve("letter.TXT"));
}

TEST_F(DosNames, MissingFilesAndUnmappedDrivesAreNotFound) {
  EXPECT_FALSE(files.Resolve("nothere.txt"));
  EXPECT_FALSE(files.Resolve("A:quodline.ptn"));
  EXPECT_FALSE(files.Resolve("B:\\NOPE\\quodline.ptn"));
  EXPECT_FALSE(files.Resolve(""));
}

TEST_F(DosNames, AbsoluteNamesOnCStartAtItsRoot) {
  const std::string dosName = "C:" + cwd.File("letter.txt");
  EXPECT_EQ(files.Resolve(dosName), cwd.File("letter.txt"));
}

TEST_F(DosNames, CreatingUsesAnExistingNameInAnyCaseOrTheGivenOne) {
  EXPECT_EQ(files.ResolveForCreate("quodline.DEF"), cwd.File("QUODLINE.DEF"));
  EXPECT_EQ(files.ResolveForCreate("New.Txt"), cwd.File("New.Txt"));
  // Only the last element may be missing; its directory has to exist.
  EXPECT_FALSE(files.ResolveForCreate("missingdir\\New.Txt"));
}

}  // namespace
}  // namespace platform
