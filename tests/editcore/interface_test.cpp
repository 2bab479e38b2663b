// Opening, loading and saving, the full names, and the emergency copy.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include "editcore/engine.h"
#include "editor_rig.h"

namespace {

using namespace editor_test;
using testing_support::TempDir;
namespace fs = std::filesystem;

// A PC whose drive C is dir with the current directory dir/ART, and drive B
// another directory.
struct DriveRig {
  // The directory ART must exist before the DOS layer takes it as its current directory. Roots are
  // indexed by drive letter counted from A, so B is 1 and C is 2; a letter left out, such as Z,
  // stays unmapped.
  DriveRig() {
    fs::create_directories(c.Path() / "ART");
    platform::DriveMap drives;
    drives.roots['C' - 'A'] = c.Path().string();
    drives.roots['B' - 'A'] = b.Path().string();
    pc = platform::MakeTestPC("", platform::DosFiles(drives, (c.Path() / "ART").string()), c.File("LPT1.PRN"));
  }
  // Declared before pc so that they outlive it: members are destroyed in reverse order, so the PC
  // is gone before its directories are removed.
  TempDir c, b;
  std::unique_ptr<platform::PC> pc;
};

// One given name with the two names made from it: full comes from CompleteFileName, which stops at
// a character it does not take, and loaded is what EditorLoad keeps.
struct NameCase {
  const char* name;
  std::string given;
  std::string full;  // by the DOS rule of the block file commands
  bool usable;
  std::string loaded;  // the name EditorLoad keeps: the whole name
};

// Where usable is false, full ends before the first blank, plus or slash, and no extension is
// added: "x+y.txt" gives C:\ART\X. The loaded name goes on past that character and turns a slash
// into a backslash, so "x/y" becomes C:\ART\X\Y.PTN. A dot counts as an extension in the last part
// of the name only, which is why DIR.D\PIC still gets .PTN.
const NameCase kNameCases[] = {
    {"current directory and extension", "logo", "C:\\ART\\LOGO.PTN", true, "C:\\ART\\LOGO.PTN"},
    {"own extension kept", "logo.txt", "C:\\ART\\LOGO.TXT", true, "C:\\ART\\LOGO.TXT"},
    {"from the root", "\\top\\logo", "C:\\TOP\\LOGO.PTN", true, "C:\\TOP\\LOGO.PTN"},
    {"other drive at its root", "b:x.txt", "B:\\X.TXT", true, "B:\\X.TXT"},
    {"subdirectory", "sub\\pic", "C:\\ART\\SUB\\PIC.PTN", true, "C:\\ART\\SUB\\PIC.PTN"},
    {"dot in a directory only", "dir.d\\pic", "C:\\ART\\DIR.D\\PIC.PTN", true, "C:\\ART\\DIR.D\\PIC.PTN"},
    {"blank", "a b", "C:\\ART\\A", false, "C:\\ART\\A B.PTN"},
    {"blanks around a dot", "my logo. old", "C:\\ART\\MY", false, "C:\\ART\\MY LOGO. OLD"},
    {"plus", "x+y.txt", "C:\\ART\\X", false, "C:\\ART\\X+Y.TXT"},
    {"slash", "x/y", "C:\\ART\\X", false, "C:\\ART\\X\\Y.PTN"},
    {"slash from the root", "/top/my logo", "C:\\ART\\", false, "C:\\TOP\\MY LOGO.PTN"},
    {"dot in a directory before a slash", "v1.2/pic", "C:\\ART\\V1.2", false, "C:\\ART\\V1.2\\PIC.PTN"},
    {"unmapped drive has no directory", "z:foo", "Z:FOO.PTN", true, "Z:FOO.PTN"},
};

// GoogleTest finds this overload by the argument type and prints the case's name in a failure
// instead of the raw bytes of the struct.
void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }

class FullNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(FullNameTest, NameIsCompleted) {
  const NameCase& c = GetParam();
  DriveRig rig;
  const editcore::FullName full = editcore::CompleteFileName(*rig.pc, c.given, ".PTN");
  // Compared in upper case, so the letter case that CompleteFileName returns is left open; the
  // name from EditorLoad below is compared exactly.
  EXPECT_EQ(editcore::UpperCase(full.name), c.full);
  EXPECT_EQ(full.usable, c.usable);
  // EditorLoad stores the whole name in upper case.
  editcore::EditorEngine engine(*rig.pc);
  editcore::EditorInstance in;
  ASSERT_EQ(editcore::EditorOpen(engine, in, 65504, 2, 2, 79, 23, true, 3, ".PTN", kExitKeys, {}), 0);
  // None of these files exists, so each load gives 1, yet the name is kept for a later save.
  EXPECT_EQ(editcore::EditorLoad(engine, in, c.given), 1);
  EXPECT_EQ(editcore::EditorFileName(in), c.loaded);
}

INSTANTIATE_TEST_SUITE_P(Names, FullNameTest, ::testing::ValuesIn(kNameCases),
                         [](const auto& param) { return TestName(param.param.name); });

TEST(InterfaceTest, OpenGivesTheWorkAreaAndItsLimits) {
  Rig rig;
  ASSERT_EQ(rig.openResult, 0);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(rig.in.WorkArea) % 16, 0u);
  EXPECT_EQ(rig.in.TextStart, rig.in.WorkArea + 8091);
  // The limit is the buffer size less 8092: 65504 - 8092 = 57412. The text starts at 8091, so one
  // byte stays free behind a full text for its terminator or end mark.
  EXPECT_EQ(rig.in.TextLimit, 57412);
  EXPECT_EQ(rig.in.WinLeft, 1);
  EXPECT_EQ(rig.in.WinBottom, 22);
  EXPECT_EQ(rig.in.PendingKeys[0], 0);
  EXPECT_EQ(rig.in.ErrorList[0], 0);
  EXPECT_EQ(rig.in.ErrorTextHook, nullptr);
  EXPECT_EQ(rig.in.IdleHook, nullptr);
  EXPECT_STREQ(rig.in.Setup->DefaultExtension, ".PTN");
  EXPECT_EQ(rig.in.Setup->DelayFactor, 5);
  EXPECT_EQ(rig.in.Setup->Screen->SnowCheck, 255);
  // A buffer with no room for a text is refused.
  editcore::EditorInstance small;
  // 8093 - 8092 would leave a limit of a single byte, and that is still too little: the open
  // returns 1.
  EXPECT_EQ(editcore::EditorOpen(rig.engine, small, 8093, 2, 2, 79, 23, false, 3, ".PTN", kExitKeys, {}), 1);
}

// The text column is what the editor holds after the load, which for result 2 is the text from
// before it.
struct LoadCase {
  const char* name;
  std::string bytes;
  int result;
  std::string text;
};

// A text of exactly the program's limit, in lines of 100 bytes.
std::string FullText() {
  // 574 lines of 100 bytes make 57400, and the last line without a line end adds the 12 bytes
  // still missing.
  std::string text;
  while (text.size() + 100 <= 57412) text += std::string(98, 'x') + "\r\n";
  return text + std::string(57412 - text.size(), 'x');
}
// Must stand before kLoadCases, which copies it: within one source file such objects are
// initialised in the order they are declared.
const std::string kFull = FullText();

// An end mark cuts the text only within the last 512 bytes of the file: in the 602-byte case it
// stands at offset 1, ahead of them, and stays as text. The literals are split after \x1a because
// a hex escape would swallow a following c as one more digit.
const LoadCase kLoadCases[] = {
    // clang-format off
    {"end mark in the last 512 bytes", "abc\x1a" "junk", 0, "abc"},
    {"only the first end mark counts", "ab\x1a" "c\x1a", 0, "ab"},
    // clang-format on
    {"an earlier end mark is text", "a\x1a" + std::string(600, 'b'), 0, "a\x1a" + std::string(600, 'b')},
    {"exactly the limit", kFull, 0, kFull},
    {"one byte more", kFull + "x", 2, "old"},
    {"one line of 60000 characters", std::string(60000, 'y'), 2, "old"},
    {"binary bytes", std::string("\0\x01\xff\r\r\n\n", 7), 0, std::string("\0\x01\xff\r\r\n\n", 7)},
};

void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.name; }

class LoadTest : public ::testing::TestWithParam<LoadCase> {};

TEST_P(LoadTest, FileBecomesTheText) {
  const LoadCase& c = GetParam();
  Rig rig;
  // A first text is put in so that a refused load can be seen to leave it alone.
  ASSERT_EQ(rig.Load("old", "OLD.PTN"), 0);
  EXPECT_EQ(rig.Load(c.bytes), c.result);
  EXPECT_EQ(rig.Text(), c.text);
  if (c.result == 0) {
    // A load ends the text with a zero byte; a run puts the end mark 26 there instead.
    EXPECT_EQ(rig.in.TextStart[rig.in.TextEnd], 0);
  }
  // Every loaded text survives a run through all its lines unchanged.
  if (c.result == 0 && c.bytes.size() < 200) {
    // The size check above keeps out the long cases: a line of more than 248 cells would be split
    // with a message that waits for Escape.
    rig.Run(kCtrlPgDn + kCtrlPgUp + kF1);
    EXPECT_FALSE(editcore::EditorIsModified(rig.in));
  }
}

INSTANTIATE_TEST_SUITE_P(Load, LoadTest, ::testing::ValuesIn(kLoadCases),
                         [](const auto& param) { return TestName(param.param.name); });

TEST(InterfaceTest, FullTextRunsAndEndsWithItsMark) {
  // No room for the letter: the line cannot be stored, the run goes on
  // until the letter is taken back.
  Rig rig("\x1b" + kBackspace + kF1);
  ASSERT_EQ(rig.Load(kFull), 0);
  // This F1 comes while the z does not fit, so it cannot end the run; the rig's own keys then
  // answer with Escape, take the letter back and press F1 again.
  EXPECT_EQ(rig.Run(kCtrlPgDn + "z" + kF1), 1);
  EXPECT_EQ(rig.Text(), kFull);
  // With the text at its limit the mark takes the very last byte of the buffer: 8091 + 57412 =
  // 65503, counted from zero.
  EXPECT_EQ(rig.in.TextStart[rig.in.TextEnd], 26);
}

TEST(InterfaceTest, MissingFileGivesAnEmptyTextAndSavingCreatesIt) {
  Rig rig;
  EXPECT_EQ(editcore::EditorLoad(rig.engine, rig.in, "new"), 1);
  // A test that calls EditorLoad itself and then runs the editor needs EditorReset in between.
  editcore::EditorReset(rig.engine, rig.in);
  EXPECT_EQ(rig.in.TextEnd, 0);
  EXPECT_EQ(rig.Run("a" + kF1), 1);
  EXPECT_TRUE(editcore::EditorIsModified(rig.in));
  // The last argument asks for a backup. There is no old file here to keep, so the save succeeds
  // without making one.
  EXPECT_EQ(editcore::EditorSave(rig.engine, rig.in, true), 0);
  EXPECT_FALSE(editcore::EditorIsModified(rig.in));
  EXPECT_EQ(rig.dir.Read("NEW.PTN"), "a\x1a");
  EXPECT_FALSE(rig.dir.Exists("NEW.BAK"));
}

TEST(InterfaceTest, LongFullNameIsRefused) {
  Rig rig;
  // The result is the same 1 as for a missing file; the empty name is what tells the two apart.
  EXPECT_EQ(editcore::EditorLoad(rig.engine, rig.in, std::string(300, 'n')), 1);
  EXPECT_EQ(editcore::EditorFileName(rig.in), "");
}

// A text that came with end marks is saved with one; one that came without
// stays without (a new file gets its mark, above).
TEST(InterfaceTest, SavedTextEndsWithOneEndMarkWhenItCameWithOne) {
  const std::pair<std::string, std::string> cases[] = {
      {"ab\r\ncd\r\n\x1a", "ab\r\ncd\r\n\x1a"},
      {"ab\r\ncd\r\n\x1a\x1a", "ab\r\ncd\r\n\x1a"},
      {"ab\r\ncd\r\n", "ab\r\ncd\r\n"},
  };
  for (const auto& [file, saved] : cases) {
    Rig rig;
    rig.Load(file);
    // Moves through the lines without typing, so the run must not set the modified flag.
    rig.Run(kDown + kDown + kF1);
    EXPECT_FALSE(editcore::EditorIsModified(rig.in));
    // An unmodified text is still written: in the second case the file loses its extra end mark
    // although nothing was typed.
    EXPECT_EQ(editcore::EditorSave(rig.engine, rig.in, false), 0);
    EXPECT_EQ(rig.dir.Read("LOGO.PTN"), saved);
  }
}

TEST(InterfaceTest, BackupKeepsTheOldFile) {
  Rig rig;
  rig.dir.Write("logo.bak", "oldest");
  rig.Load("old", "logo.ptn");
  // Compares the last nine characters, the length of "\LOGO.PTN", and leaves the directory in
  // front of them open. The engine's name is in upper case although the file on disk is not.
  EXPECT_EQ(editcore::EditorFileName(rig.in).substr(editcore::EditorFileName(rig.in).size() - 9), "\\LOGO.PTN");
  rig.Run("new " + kF1);
  ASSERT_EQ(editcore::EditorSave(rig.engine, rig.in, true), 0);
  // The file keeps its own name; the backup replaces the old one of any case.
  EXPECT_EQ(rig.dir.Read("logo.ptn"), "new old");
  EXPECT_EQ(rig.dir.Read("logo.bak"), "old");
  EXPECT_FALSE(rig.dir.Exists("LOGO.PTN"));
  EXPECT_FALSE(rig.dir.Exists("LOGO.BAK"));
  // Saving again: the backup holds the text saved before.
  ASSERT_EQ(editcore::EditorSave(rig.engine, rig.in, true), 0);
  // The second save had no edit before it and still renewed the backup, which went from "oldest"
  // to "old" to "new old".
  EXPECT_EQ(rig.dir.Read("logo.bak"), "new old");
}

// A file with a second name is overwritten where it lies, so both names
// show the new text; a backup that was that second name becomes a copy of
// the old text.
TEST(InterfaceTest, AHardLinkedFileKeepsItsLinksAndABackupLinkBecomesACopy) {
  struct Case {
    const char* name;
    const char* link;
    std::string linkAfter;
  };
  const Case cases[] = {
      {"another name", "other.ptn", "new old"},
      {"the backup's name", "logo.bak", "old"},
  };
  for (const Case& c : cases) {
    Rig rig;
    rig.Load("old", "logo.ptn");
    // The link is made after the load, so the save has to look at the file as it is then.
    ASSERT_EQ(link(rig.dir.File("logo.ptn").c_str(), rig.dir.File(c.link).c_str()), 0);
    rig.Run("new " + kF1);
    ASSERT_EQ(editcore::EditorSave(rig.engine, rig.in, true), 0) << c.name;
    EXPECT_EQ(rig.dir.Read("logo.ptn"), "new old") << c.name;
    // In the second case both names are one file at first. Overwriting it in place would change
    // the backup too, so the old text must get a file of its own under logo.bak.
    EXPECT_EQ(rig.dir.Read(c.link), c.linkAfter) << c.name;
    // Without an earlier backup the letter case of the new one is left open, so either spelling is
    // accepted.
    EXPECT_EQ(rig.dir.Read(rig.dir.Exists("logo.bak") ? "logo.bak" : "LOGO.BAK"), "old") << c.name;
    EXPECT_TRUE(rig.engine.keptCopy.empty()) << c.name;
  }
}

// The file on disk against the one loaded or last saved: a save of
// another program over it shows, the engine's own save does not.
TEST(InterfaceTest, AFileChangedOnDiskIsNoticed) {
  struct Case {
    const char* name;
    std::function<void(Rig&)> change;
    bool changed;
  };
  const Case cases[] = {
      {"nothing", [](Rig&) {}, false},
      {"rewritten by another program", [](Rig& rig) { rig.dir.Write("LOGO.PTN", "theirs"); }, true},
      {"replaced by a file of the same size and time",
       [](Rig& rig) {
         // The times are read before the rename takes the old file away. The new file has the same
         // three bytes and the same access and modification times, so comparing size and time, or
         // even the content, would not show the change; it is a different file under the same
         // name.
         struct stat st {};
         stat(rig.dir.File("LOGO.PTN").c_str(), &st);
         rig.dir.Write("other", "old");
         const timespec times[2] = {st.st_atim, st.st_mtim};
         utimensat(AT_FDCWD, rig.dir.File("other").c_str(), times, 0);
         fs::rename(rig.dir.File("other"), rig.dir.File("LOGO.PTN"));
       },
       true},
      {"removed", [](Rig& rig) { fs::remove(rig.dir.File("LOGO.PTN")); }, true},
      {"saved by the engine",
       [](Rig& rig) {
         rig.Run("x" + kF1);
         // The save must also renew what the engine remembers of the file, or its own write would
         // count as a change.
         editcore::EditorSave(rig.engine, rig.in, true);
       },
       false},
  };
  for (const Case& c : cases) {
    Rig rig;
    rig.Load("old");
    c.change(rig);
    EXPECT_EQ(editcore::EditorFileChangedOnDisk(rig.engine, rig.in), c.changed) << c.name;
  }
  Rig fresh;
  EXPECT_EQ(editcore::EditorLoad(fresh.engine, fresh.in, "NEW.PTN"), 1);
  // A file that was missing at the load and is still missing counts as unchanged; once another
  // program makes it, it counts as changed.
  EXPECT_FALSE(editcore::EditorFileChangedOnDisk(fresh.engine, fresh.in));
  fresh.dir.Write("NEW.PTN", "made meanwhile");
  EXPECT_TRUE(editcore::EditorFileChangedOnDisk(fresh.engine, fresh.in));
}

TEST(InterfaceTest, BackupOfANameWithoutExtension) {
  testing_support::TempDir dir;
  auto pc = testing_support::HeadlessPC(dir, "");
  editcore::EditorEngine engine(*pc);
  editcore::EditorInstance in;
  ASSERT_EQ(editcore::EditorOpen(engine, in, 65504, 2, 2, 79, 23, true, 3, "", kExitKeys, {}), 0);
  dir.Write("LOGO", "old");
  ASSERT_EQ(editcore::EditorLoad(engine, in, "logo"), 0);
  editcore::EditorReset(engine, in);
  editcore::EditorRun(engine, in, "x" + kF1);
  ASSERT_EQ(editcore::EditorSave(engine, in, true), 0);
  EXPECT_EQ(dir.Read("LOGO"), "xold");
  // LOGO has no extension to replace, so .BAK is added to the whole name.
  EXPECT_EQ(dir.Read("LOGO.BAK"), "old");
}

// A file named X.BAK is its own backup's name; with a second name it is
// overwritten where it lies, and the save keeps no backup rather than fail.
TEST(InterfaceTest, AFileNamedAsItsOwnBackupIsSavedWithASecondName) {
  testing_support::TempDir dir;
  auto pc = testing_support::HeadlessPC(dir, "");
  editcore::EditorEngine engine(*pc);
  editcore::EditorInstance in;
  ASSERT_EQ(editcore::EditorOpen(engine, in, 65504, 2, 2, 79, 23, true, 3, "", kExitKeys, {}), 0);
  dir.Write("LOGO.BAK", "old");
  fs::create_hard_link(dir.Path() / "LOGO.BAK", dir.Path() / "OTHER.PTN");
  ASSERT_EQ(editcore::EditorLoad(engine, in, "logo.bak"), 0);
  editcore::EditorReset(engine, in);
  editcore::EditorRun(engine, in, "x" + kF1);
  ASSERT_EQ(editcore::EditorSave(engine, in, true), 0);
  EXPECT_EQ(dir.Read("LOGO.BAK"), "xold");
  // Both names must show the new text: putting a new file in place of LOGO.BAK would leave "old"
  // under this one.
  EXPECT_EQ(dir.Read("OTHER.PTN"), "xold");
}

TEST(InterfaceTest, SaveKeepsPermissionsAndWritesThroughALink) {
  Rig rig;
  fs::create_directories(rig.dir.Path() / "real");
  rig.dir.Write("real/target.ptn", "old");
  // A mode unlike the usual 0644 of a new file, so that a save which forgets to carry it over
  // shows up.
  chmod(rig.dir.File("real/target.ptn").c_str(), 0640);
  fs::create_symlink("real/target.ptn", rig.dir.Path() / "LOGO.PTN");
  ASSERT_EQ(editcore::EditorLoad(rig.engine, rig.in, "LOGO.PTN"), 0);
  editcore::EditorReset(rig.engine, rig.in);
  rig.Run("x" + kF1);
  ASSERT_EQ(editcore::EditorSave(rig.engine, rig.in, false), 0);
  // Renaming a new file onto LOGO.PTN would have replaced the link itself and left the target with
  // the old text.
  EXPECT_TRUE(fs::is_symlink(rig.dir.Path() / "LOGO.PTN"));
  EXPECT_EQ(rig.dir.Read("real/target.ptn"), "xold");
  struct stat info {};
  ASSERT_EQ(stat(rig.dir.File("real/target.ptn").c_str(), &info), 0);
  // The mask drops the file type bits and keeps the permission bits with set-id and sticky.
  EXPECT_EQ(info.st_mode & 07777, 0640u);
}

TEST(InterfaceTest, SaveThroughALinkToAFileNotYetMadeOrInALoop) {
  struct Case {
    const char* what;
    std::string linkTarget;
    int result;
  };
  const Case cases[] = {
      {"a link to a file not yet made", "real/new.ptn", 0},
      {"a loop of links", "LOOP.PTN", 1},
  };
  for (const Case& c : cases) {
    Rig rig;
    fs::create_directories(rig.dir.Path() / "real");
    fs::create_symlink(c.linkTarget, rig.dir.Path() / "LOGO.PTN");
    // Closes the loop in the second case, where LOGO.PTN points to LOOP.PTN and back. In the first
    // case it is just one more link and plays no part.
    fs::create_symlink("LOGO.PTN", rig.dir.Path() / "LOOP.PTN");
    // Both links load as a missing file; the difference comes out at the save, which can create
    // the target of the first but never reaches a file through the loop.
    EXPECT_EQ(editcore::EditorLoad(rig.engine, rig.in, "LOGO.PTN"), 1) << c.what;
    editcore::EditorReset(rig.engine, rig.in);
    rig.Run("x" + kF1);
    EXPECT_EQ(editcore::EditorSave(rig.engine, rig.in, true), c.result) << c.what;
    EXPECT_TRUE(fs::is_symlink(rig.dir.Path() / "LOGO.PTN")) << c.what;
    EXPECT_EQ(rig.dir.Exists("real/new.ptn"), c.result == 0) << c.what;
    if (c.result == 0) {
      EXPECT_EQ(rig.dir.Read("real/new.ptn"), "x\x1a") << c.what;
    }
  }
}

// What is left after a failed save: the old file, the modified flag, and no
// temporary file.
void ExpectNothingChanged(const Rig& rig, const std::string& name, const std::string& old) {
  EXPECT_EQ(rig.dir.Read(name), old);
  EXPECT_TRUE(editcore::EditorIsModified(rig.in));
  for (const auto& entry : fs::directory_iterator(rig.dir.Path())) {
    EXPECT_EQ(entry.path().filename().string().find(".LOGO.PTN."), std::string::npos) << entry.path();
  }
}

TEST(InterfaceTest, ReadOnlyDirectoryGivesResult1) {
  Rig rig;
  rig.Load("old");
  rig.Run("x" + kF1);
  // Permission bits do not stop root; the immutable flag does.
  const bool root = geteuid() == 0;
  const std::string dir = rig.dir.Path().string();
  chmod(dir.c_str(), 0555);
  if (root) {
    ASSERT_EQ(std::system(("chattr +i '" + dir + "'").c_str()), 0);
  }
  // The result is kept and checked after the flag and the mode are put back, because the temporary
  // directory could not be cleared while it is locked.
  const int result = editcore::EditorSave(rig.engine, rig.in, true);
  if (root) {
    EXPECT_EQ(std::system(("chattr -i '" + dir + "'").c_str()), 0);
  }
  chmod(dir.c_str(), 0755);
  EXPECT_EQ(result, 1);
  ExpectNothingChanged(rig, "LOGO.PTN", "old");
  EXPECT_FALSE(rig.dir.Exists("LOGO.BAK"));
}

// What is no regular file is never replaced by a save, nor is a file whose
// owner made it read-only; such a name loads as a text that cannot be read.
TEST(InterfaceTest, SavingOntoADeviceFifoSocketOrReadOnlyFileGivesResult1) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to make a device node";
  struct Case {
    const char* name;
    const char* backup;
    // The file type bits of st_mode, as FileType gives them back below.
    unsigned type;
  };
  const Case cases[] = {{"DEV.PTN", "DEV.BAK", S_IFCHR},
                        {"FIFO.PTN", "FIFO.BAK", S_IFIFO},
                        {"SOCKET.PTN", "SOCKET.BAK", S_IFSOCK},
                        {"MINE.PTN", "MINE.BAK", S_IFREG}};
  for (const Case& c : cases) {
    Rig rig;
    const std::string path = rig.dir.File(c.name);
    if (c.type == S_IFREG) {
      rig.dir.Write(c.name, "old");
      // The test runs as root, whom permission bits do not stop, so the refusal has to come from
      // the save looking at the mode itself.
      chmod(path.c_str(), 0444);
    } else {
      ASSERT_TRUE(testing_support::MakeSpecialFile(path, c.type)) << c.name;
    }
    // For the FIFO the load must also return at all: a plain blocking open for reading waits until
    // some program opens the other end for writing.
    const int loaded = editcore::EditorLoad(rig.engine, rig.in, c.name);
    editcore::EditorReset(rig.engine, rig.in);
    EXPECT_EQ(loaded, c.type == S_IFREG ? 0 : 1) << c.name;
    rig.Run("x" + kF1);
    EXPECT_EQ(editcore::EditorSave(rig.engine, rig.in, true), 1) << c.name;
    EXPECT_TRUE(editcore::EditorIsModified(rig.in)) << c.name;
    EXPECT_EQ(testing_support::FileType(path), c.type) << c.name;
    if (c.type == S_IFREG) {
      EXPECT_EQ(rig.dir.Read(c.name), "old");
    }
    EXPECT_FALSE(rig.dir.Exists(c.backup)) << c.name;
  }
}

TEST(InterfaceTest, WriteFailureGivesResult2) {
  Rig rig;
  rig.Load("old");
  // 200 letters and "old" make 203 bytes, well over the limit of 100 set below.
  rig.Run(Repeat("x", 200) + kF1);
  // A file size limit makes the write fail as a full disk would.
  struct rlimit old {};
  getrlimit(RLIMIT_FSIZE, &old);
  struct rlimit limit = old;
  // Lowers the soft limit alone, so that it can be raised again without privileges.
  limit.rlim_cur = 100;
  // By default the signal for passing the file size limit ends the process; ignored, it lets the
  // write return an error that the save can report.
  const auto previous = signal(SIGXFSZ, SIG_IGN);
  setrlimit(RLIMIT_FSIZE, &limit);
  const int result = editcore::EditorSave(rig.engine, rig.in, true);
  // The limit and the signal handling belong to the whole test process, so both are restored
  // before anything is checked.
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, previous);
  EXPECT_EQ(result, 2);
  ExpectNothingChanged(rig, "LOGO.PTN", "old");
}

TEST(InterfaceTest, ADirectoryInTheWayGivesResult1) {
  Rig rig;
  rig.Load("old");
  rig.Run("x" + kF1);
  // The name now stands for a directory that is not empty.
  fs::remove(rig.dir.Path() / "LOGO.PTN");
  // The subdirectory keeps the directory from being removed as an empty one to make way for the
  // file.
  fs::create_directories(rig.dir.Path() / "LOGO.PTN" / "inside");
  EXPECT_EQ(editcore::EditorSave(rig.engine, rig.in, false), 1);
  EXPECT_TRUE(fs::is_directory(rig.dir.Path() / "LOGO.PTN" / "inside"));
  EXPECT_TRUE(editcore::EditorIsModified(rig.in));
}

TEST(InterfaceTest, BackupThatCannotBeMadeGivesResult1) {
  Rig rig;
  rig.Load("old");
  rig.Run("x" + kF1);
  fs::create_directories(rig.dir.Path() / "LOGO.BAK" / "inside");
  // The failure must come before the file is replaced: LOGO.PTN still holds "old" afterwards and
  // the text still counts as modified.
  EXPECT_EQ(editcore::EditorSave(rig.engine, rig.in, true), 1);
  ExpectNothingChanged(rig, "LOGO.PTN", "old");
}

// The emergency copy as it would be written at a moment of the run.
std::string EmergencyCopy(const editcore::EditorInstance& in, const TempDir& dir) {
  const std::string path = dir.File("emergency");
  // Truncated at each call, since the test calls this at several waits and a shorter copy must not
  // end in the rest of a longer one.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // EXPECT and not ASSERT, which returns without a value and so does not compile in a function
  // that returns one.
  EXPECT_TRUE(editcore::EditorWriteEmergencyCopy(in, fd));
  close(fd);
  return testing_support::ReadFile(path);
}

struct EmergencyCase {
  const char* name;
  std::string file;
  std::string keys;
  std::string copy;
};

// Blanks are dropped at the end of a line only: "xy  " typed before cd stays, while three blanks
// typed after cd go. A lone line feed ends a line as well, and the edited line is written with CR
// LF, so "ab\ncd" with an x typed gives "xab\r\ncd".
const EmergencyCase kEmergencyCases[] = {
    {"line in the middle with trailing blanks", "ab\r\ncd\r\nef", kDown + "xy  ", "ab\r\nxy  cd\r\nef"},
    {"typed blanks at the end go", "ab\r\ncd", kDown + kEnd + "   ", "ab\r\ncd"},
    {"the last line", "ab\r\ncd", kDown + kEnd + "z", "ab\r\ncdz"},
    {"a new line", "ab", kEnd + kEnter + "q", "ab\r\nq"},
    {"a lone line feed", "ab\ncd", "x", "xab\r\ncd"},
    {"an empty text", "", "", ""},
};

void PrintTo(const EmergencyCase& c, std::ostream* os) { *os << c.name; }

class EmergencyTest : public ::testing::TestWithParam<EmergencyCase> {};

TEST_P(EmergencyTest, CopyHoldsTheLineBeingEdited) {
  const EmergencyCase& c = GetParam();
  Rig rig;
  rig.Load(c.file);
  ScriptKeyboard& keyboard = rig.UseScriptKeyboard();
  std::string copy;
  // Each wait overwrites the copy. F1 is not typed ahead, so the last wait comes after the case's
  // keys and before the run ends, with the edited line not yet stored by the end of the run.
  keyboard.onWait = [&] { copy = EmergencyCopy(rig.in, rig.dir); };
  keyboard.Add(c.keys);
  keyboard.Add(kF1, false);
  rig.Run("");
  EXPECT_EQ(copy, c.copy);
  // Between runs the copy is the text as saved, without its end mark.
  EXPECT_EQ(EmergencyCopy(rig.in, rig.dir), c.copy);
}

INSTANTIATE_TEST_SUITE_P(Emergency, EmergencyTest, ::testing::ValuesIn(kEmergencyCases),
                         [](const auto& param) { return TestName(param.param.name); });

TEST(InterfaceTest, EmergencyCopyReportsAFailedWrite) {
  Rig rig;
  rig.Load("abc");
  // A write to descriptor -1 fails at once, which must come back as false and not pass for a
  // finished copy.
  EXPECT_FALSE(editcore::EditorWriteEmergencyCopy(rig.in, -1));
}

}  // namespace
