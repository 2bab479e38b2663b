/*
 * Checks how DOS file names become host paths: a drive letter picks a root from the DriveMap,
 * elements match in any case, and ".." stops at the root of a mapped drive. Each test builds real
 * directories in TempDirs, gives DosFiles the map and a host working directory, and compares the
 * path that comes back, or its absence, with the expected one. DosNames maps C to the host root;
 * BoundedDrive puts C three directories down, so a name that climbed out would meet real files.
 */
#include "platform/dos_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>

#include "support/outside_watch.h"
#include "support/test_support.h"

namespace platform {
namespace {

using testing_support::TempDir;

// Members are initialised in the order they stand: Make() reads cwd and driveB, so files must come
// after both.
struct DosNames : ::testing::Test {
  TempDir cwd, driveB;
  DosFiles files = Make();

  DosFiles Make() {
    DriveMap drives;
    // With C at the host root, the temporary working directory lies on drive C, and names without
    // a drive letter start there.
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
  // No slash follows the colon, so the name is relative to B's own directory; the working
  // directory is not on B, and the search starts at B's root.
  EXPECT_EQ(files.Resolve("B:logos\\quodline.ptn"), driveB.File("Logos/QUODLINE.PTN"));
}

TEST_F(DosNames, ANameFoundOnceFollowsTheFileWhenItIsRenamed) {
  EXPECT_EQ(files.Resolve("letter.TXT"), cwd.File("letter.txt"));
  // The same DosFiles is asked again after the rename; an answer remembered from the first call
  // would still say letter.txt.
  std::filesystem::rename(cwd.File("letter.txt"), cwd.File("Letter.Txt"));
  EXPECT_EQ(files.Resolve("letter.TXT"), cwd.File("Letter.Txt"));
  std::filesystem::remove(cwd.File("Letter.Txt"));
  EXPECT_FALSE(files.Resolve("letter.TXT"));
}

TEST_F(DosNames, MissingFilesAndUnmappedDrivesAreNotFound) {
  EXPECT_FALSE(files.Resolve("nothere.txt"));
  EXPECT_FALSE(files.Resolve("A:quodline.ptn"));
  // QUODLINE.PTN does exist on B, under Logos, so it is the missing directory alone that fails the
  // name.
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
  // Only the last element may be new: a missing directory on the way gives no path.
  EXPECT_FALSE(files.ResolveForCreate("missingdir\\New.Txt"));
}

namespace fs = std::filesystem;

// A drive C in top/mid/drive, with files above it that no name on the drive
// may reach, and a directory beside it to work in.
struct BoundedDrive : ::testing::Test {
  // t comes first and each path builds on one before it, so this order must stay.
  TempDir t;
  fs::path top = t.Path() / "top", mid = top / "mid", drive = mid / "drive", sub = drive / "sub",
           elsewhere = top / "elsewhere";
  void SetUp() override {
    fs::create_directories(sub / "deeper");
    fs::create_directories(elsewhere);
    // OLD.PTN lies both one and two levels above the drive, so a refused climb cannot be mistaken
    // for a file that is merely missing.
    t.Write("top/OLD.PTN", "above");
    t.Write("top/mid/OLD.PTN", "above");
    t.Write("top/mid/drive/IN.TXT", "in");
    t.Write("top/elsewhere/HERE.TXT", "here");
  }
  DosFiles On(const fs::path& root, const fs::path& cwd) const {
    DriveMap drives;
    drives.roots['C' - 'A'] = root.string();
    // B's root is a directory inside C, so "B:..\IN.TXT" would find a real file if B's own root
    // did not stop it.
    drives.roots['B' - 'A'] = sub.string();
    return DosFiles(drives, cwd.string());
  }
  static std::optional<std::string> At(const fs::path& p) { return p.string(); }
};

TEST_F(BoundedDrive, DotDotNeverClimbsAboveTheRootOfAMappedDrive) {
  struct Case {
    const char* name;
    fs::path cwd;
    bool create;
    std::optional<std::string> found;
  };
  const Case cases[] = {
      {"..\\IN.TXT", sub, false, At(drive / "IN.TXT")},
      {"deeper\\..\\..\\IN.TXT", sub, false, At(drive / "IN.TXT")},
      {"\\SUB\\.\\..\\IN.TXT", sub, false, At(drive / "IN.TXT")},
      {"..\\..\\OLD.PTN", sub, false, std::nullopt},
      {"..\\..\\OUT1.PTN", sub, true, std::nullopt},
      {"deeper\\..\\..\\..\\OLD.PTN", sub, false, std::nullopt},
      {"C:\\..\\OLD.PTN", sub, false, std::nullopt},
      {"C:\\..\\OUT2.PTN", sub, true, std::nullopt},
      {"\\..\\..\\OLD.PTN", sub, false, std::nullopt},
      {"C:..\\..\\OLD.PTN", sub, false, std::nullopt},
      {"c:/../OLD.PTN", sub, false, std::nullopt},
      {"C:\\..", sub, true, std::nullopt},
      {"B:..\\IN.TXT", sub, false, std::nullopt},
      {"B:\\..\\IN.TXT", drive, false, std::nullopt},
      // Outside the drive the working directory is as far up as one may go.
      {"HERE.TXT", elsewhere, false, At(elsewhere / "HERE.TXT")},
      {"NEW.TXT", elsewhere, true, At(elsewhere / "NEW.TXT")},
      {"\\IN.TXT", elsewhere, false, At(drive / "IN.TXT")},
      {"..\\OLD.PTN", elsewhere, false, std::nullopt},
      {"..\\OUT3.PTN", elsewhere, true, std::nullopt},
      {"..\\elsewhere\\HERE.TXT", elsewhere, false, std::nullopt},
      {"C:..\\OLD.PTN", elsewhere, false, std::nullopt},
      {"C:\\..\\OLD.PTN", elsewhere, false, std::nullopt},
  };
  testing_support::OutsideWatch watch({top, mid}, {"mid", "drive", "elsewhere"});
  for (const Case& c : cases) {
    const DosFiles files = On(drive, c.cwd);
    EXPECT_EQ(c.create ? files.ResolveForCreate(c.name) : files.Resolve(c.name), c.found) << c.name;
    EXPECT_EQ(watch.Seen(), std::vector<std::string>()) << c.name;
  }
}

TEST_F(BoundedDrive, LinksInsideTheDriveAreFollowedAndDotDotIsTakenByName) {
  fs::create_directory_symlink(mid, drive / "LINK");
  fs::create_directory_symlink(drive, t.Path() / "alias");
  const DosFiles files = On(drive, sub);
  EXPECT_EQ(files.Resolve("\\LINK\\OLD.PTN"), At(drive / "LINK" / "OLD.PTN"));
  // Taken by name, ".." cancels "link" and leaves the root; the host would go from the link's
  // target, mid, up to top, which has no IN.TXT.
  EXPECT_EQ(files.Resolve("\\link\\..\\IN.TXT"), At(drive / "IN.TXT"));
  EXPECT_FALSE(files.Resolve("\\LINK\\..\\..\\OLD.PTN"));
  // A root named through a link holds the working directory all the same.
  const DosFiles aliased = On(t.Path() / "alias", fs::canonical(sub));
  EXPECT_EQ(aliased.CurrentDirectory('C'), "sub");
  EXPECT_EQ(aliased.Resolve("..\\IN.TXT"), At(fs::canonical(drive) / "IN.TXT"));
  EXPECT_FALSE(aliased.Resolve("..\\..\\OLD.PTN"));
}

TEST_F(BoundedDrive, WithCAtTheHostRootDotDotGoesWhereTheHostTakesIt) {
  const DosFiles files = On("/", sub);
  EXPECT_EQ(files.Resolve("..\\..\\OLD.PTN"), At(mid / "OLD.PTN"));
  // The prefix already ends in a separator, so substr(1) drops the path's leading slash; ".." at
  // the host root stays there.
  const std::string fromRoot = "C:\\..\\" + (mid / "OLD.PTN").string().substr(1);
  EXPECT_EQ(files.Resolve(fromRoot), At(mid / "OLD.PTN"));
  // The current directory is expected without drive or leading slash and with backslashes: /a/b
  // becomes a\b.
  std::string dos = sub.string().substr(1);
  std::replace(dos.begin(), dos.end(), '/', '\\');
  EXPECT_EQ(files.CurrentDirectory('C'), dos);
}

}  // namespace
}  // namespace platform
