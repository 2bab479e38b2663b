/*
 * Drives quodline headless through its settings menus with scripted keys and checks the control
 * file it leaves, byte for byte. SetUp makes one control file. ExpectSaved puts it back before a
 * case, Walk plays the keys, and Expected applies the same change to the record in memory to get
 * the bytes the file must hold. Exit status 0 means the run reached its normal end, and 3 that the
 * keys ran out while it still waited for one. The later tests read screen rows, run two programs
 * at once, and hold the file's lock from the test process.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/control_record.h"
#include "support/piped_run.h"
#include "support/test_support.h"

namespace {

using common::ControlRecord;
using testing_support::DumpLines;
using testing_support::RunHeadless;
using testing_support::RunResult;
using testing_support::TempDir;

using RecordEdit = std::function<void(ControlRecord&)>;

// Each run starts from the control file that a first run created, with the
// default logo file beside it.
struct SettingsSession : ::testing::Test {
  TempDir dir;
  // Bytes of the fresh control file. Expected builds on them and ExpectSaved writes them back, so
  // nothing may change them after SetUp.
  std::string created;

  void SetUp() override {
    dir.Write("quodline.ptn", "#\r\n");
    // y agrees to create the control file and 0 quits from the main menu. The ASSERTs stop a test
    // here, because Expected copies created into a fixed-size array and needs exactly
    // kControlRecordSize bytes.
    ASSERT_EQ(RunHeadless(dir, {}, "y\r0\r").exitCode, 0);
    created = dir.Read("Quodline.def");
    ASSERT_EQ(created.size(), common::kControlRecordSize);
  }

  // The record as this run loads it, with its display letter, then edited the
  // way the keys should have edited it.
  std::string Expected(const RecordEdit& edit) const {
    common::RecordBytes bytes{};
    std::copy(created.begin(), created.end(), bytes.begin());
    ControlRecord record = common::DeserializeRecord(bytes);
    // A run fills in the display letter when it loads the record, so a save differs from created
    // here even when no setting was touched. Without this line the cases that change nothing would
    // fail.
    record.DisplayKind.Set("C");
    edit(record);
    const auto saved = common::SerializeRecord(record);
    return std::string(saved.begin(), saved.end());
  }

  // Main-menu option 5, the keys inside Program Variables, then leaving it,
  // saving and quitting.
  RunResult Walk(const std::string& keys, const std::vector<std::string>& env = {}) const {
    // keys must end back at the Program Variables menu, so a case that enters a submenu closes it
    // with its own 0. A key too many or too few shifts the rest: the y then misses the save
    // question, and the run ends with the wrong status or the wrong bytes.
    return RunHeadless(dir, {}, "5\r" + keys + "0\ry\r0\r", env);
  }
};

struct WalkCase {
  const char* what;
  // Typed at the Program Variables menu; \r is the Enter key.
  std::string keys;
  RecordEdit edit;
};

void ExpectSaved(SettingsSession& session, const WalkCase& c, const std::vector<std::string>& env = {}) {
  // Undoes the save of the case before, so that cases stay independent and can be put in any
  // order. Other files in dir are left alone.
  session.dir.Write("Quodline.def", session.created);
  const RunResult r = session.Walk(c.keys, env);
  EXPECT_EQ(r.exitCode, 0) << c.what << ": " << r.stderrText;
  EXPECT_EQ(session.dir.Read("Quodline.def"), session.Expected(c.edit)) << c.what;
}

TEST_F(SettingsSession, NumbersAreTakenAtTheirBoundsAndRefusedOnePast) {
  // A refused entry is asked for again, so the wrong value stands right before the good one: in
  // 1\r1000\r999\r item 1 refuses 1000 and takes 999. Items without a number change at each press:
  // item 2 of the letterhead menu pressed once turns PrintText on, and pressed twice leaves it
  // off. Sizes are cut down to eighths of an inch: 11.99 * 8 = 95.92 becomes 95, and 95 / 8 =
  // 11.875; likewise 0.9 * 8 = 7.2 becomes 7, which is 0.875.
  const WalkCase cases[] = {
      {"letterhead upper bounds", "3\r1\r1000\r999\r3\r26\r25\r4\r10\r9\r2\r0\r",
       [](ControlRecord& r) {
         r.LetterheadCount = 999;
         r.SkipLines = 25;
         r.LeftMargin = 9;
         r.PrintText = true;
       }},
      {"letterhead lower bounds and bad text", "3\r1\r0\r\rx\r1x\r12345678\r1\r3\r-1\r0\r4\r-1\r 0\r2\r2\r0\r",
       [](ControlRecord& r) {
         r.LetterheadCount = 1;
         r.SkipLines = 0;
         r.LeftMargin = 0;
         r.PrintText = false;
       }},
      {"envelope upper bounds",
       "4\r1\r100\r99\r2\r10\r9\r3\r12\r11.99\r4\r1000\r999\r5\r6\r5\r6\r7\r8\r100\r99\r9\r100\r99\r0\r",
       [](ControlRecord& r) {
         r.MailColumn = 99;
         r.BlankLines = 9;
         r.EnvelopeSize = 11.875;
         r.EnvelopeCount = 999;
         r.MailLines = 5;
         r.MailSource = 3;
         r.PauseEach = false;
         r.InsertFeeds = 99;
         r.EjectFeeds = 99;
       }},
      {"envelope lower bounds",
       "4\r1\r0\r1\r2\r0\r1\r3\r-0.1\r0\r4\r0\r1\r5\r1\r2\r6\r6\r7\r7\r8\r-1\r0\r9\r-1\r0\r0\r",
       [](ControlRecord& r) {
         r.MailColumn = 1;
         r.BlankLines = 1;
         r.EnvelopeSize = 0;
         r.EnvelopeCount = 1;
         r.MailLines = 2;
         r.MailSource = 1;
         r.PauseEach = true;
         r.InsertFeeds = 0;
         r.EjectFeeds = 0;
       }},
      {"label upper bounds", "5\r1\r1000\r999\r2\r12\r11.9\r3\r4\r10\r9\r0\r",
       [](ControlRecord& r) {
         r.LabelCount = 999;
         r.LabelSize = 11.875;
         r.EnvUnderLogo = true;
         r.LineupLabels = 9;
       }},
      // A label of less than one eighth would be cut to nothing.
      {"label lower bounds", "5\r1\r0\r1\r2\r0\r0.1\r-1\r0.9\r4\r-1\r0\r0\r",
       [](ControlRecord& r) {
         r.LabelCount = 1;
         r.LabelSize = 0.875;
         r.LineupLabels = 0;
       }},
      {"smallest label", "5\r2\r.125\r0\r", [](ControlRecord& r) { r.LabelSize = 0.125; }},
  };
  for (const WalkCase& c : cases) ExpectSaved(*this, c);
}

TEST_F(SettingsSession, AnEnvelopeSizeIsStoredInWholeEighths) {
  // 4.2 * 8 = 33.6 is cut to 33 eighths, which is 4.125 and not the nearer 4.25.
  const RunResult r = Walk("4\r3\r4.2\r0\r");
  EXPECT_EQ(r.exitCode, 0);
  // Looks at the stored bytes themselves, where the other tests rely on SerializeRecord for both
  // sides. As a six-byte real with its exponent first, this is 2^(0x83 - 0x81) * (1 + 4/128) =
  // 4.125. The length 6 is needed because the string would otherwise end at its first zero byte.
  EXPECT_EQ(dir.Read("Quodline.def").substr(196, 6), std::string("\x83\0\0\0\0\x04", 6));
}

TEST_F(SettingsSession, PrinterEntriesCycleWithBothPrinterTypes) {
  // Each press moves an entry one step on, so the count of presses fixes the result: three presses
  // of 2 bring the reset mode to 3, and a fourth wraps it to 0. The steps depend on the printer
  // type, which item 1 switches. Two presses of 4 under type 1 give ReturnStyle 5, but in the last
  // case the switch back turns that into 1, so changing the type can change styles too.
  const WalkCase cases[] = {
      {"IBM/Epson styles and reset mode", "2\r3\r3\r4\r5\r6\r6\r7\r2\r2\r2\r0\r",
       [](ControlRecord& r) {
         r.AddressStyle = 1;
         r.ReturnStyle = 1;
         r.MailStyle = 1;
         r.TextStyle = 2;
         r.LabelStyle = 2;
         r.ResetMode = 3;
       }},
      {"FX-85 styles and a full reset-mode cycle", "2\r1\r3\r3\r3\r3\r4\r4\r5\r5\r5\r5\r6\r6\r6\r7\r7\r2\r2\r2\r2\r0\r",
       [](ControlRecord& r) {
         r.PrinterType = 1;
         r.AddressStyle = 5;
         r.ReturnStyle = 5;
         r.MailStyle = 1;
         r.TextStyle = 5;
         r.LabelStyle = 3;
         r.ResetMode = 0;
       }},
      {"back to IBM/Epson", "2\r1\r5\r4\r4\r1\r0\r",
       [](ControlRecord& r) {
         r.MailStyle = 1;
         r.ReturnStyle = 1;
       }},
  };
  for (const WalkCase& c : cases) ExpectSaved(*this, c);
}

TEST_F(SettingsSession, DrivesAreLettersWithAColonOrNothing) {
  // The letter is stored in upper case with a colon added. In the last case the edit replays both
  // entries, not just the final one, because the whole record is compared and not only the text a
  // field reads back as.
  const WalkCase cases[] = {
      {"b", "1\r1\rb\r0\r", [](ControlRecord& r) { r.Drive.Set("B:"); }},
      {"7 and an empty line asked again", "1\r1\r7\r\r#\rB\r0\r", [](ControlRecord& r) { r.Drive.Set("B:"); }},
      {"a blank takes it away", "1\r1\rb\r1\r \r0\r",
       [](ControlRecord& r) {
         r.Drive.Set("B:");
         r.Drive.Set("");
       }},
  };
  // Maps B: to the test's directory. Leaving Program Variables looks for the logo on the chosen
  // drive, and without the mapping an error box would take keys meant for the save question.
  for (const WalkCase& c : cases) ExpectSaved(*this, c, {"QUODLINE_DRIVE_B=" + dir.Path().string()});
}

TEST_F(SettingsSession, ADriveThatIsNotMappedHasNoLogoOnIt) {
  // q sets the drive, and the two 0s leave the submenu and then Program Variables. The keys end
  // there, so the box is still on the screen when the run stops.
  const RunResult stopped = RunHeadless(dir, {}, "5\r1\r1\rq\r0\r0\r");
  EXPECT_EQ(stopped.exitCode, 3);
  EXPECT_NE(stopped.screen.find("File - Q:quodline.PTN - cannot be found"), std::string::npos);
  // After the box Program Variables is left all the same, and the drive
  // is saved as it was typed.
  dir.Write("Quodline.def", created);
  // The extra \r answers the box; after it y saves and 0 quits as usual.
  const RunResult left = RunHeadless(dir, {}, "5\r1\r1\rq\r0\r0\r\ry\r0\r");
  EXPECT_EQ(left.exitCode, 0) << left.stderrText;
  EXPECT_EQ(dir.Read("Quodline.def"), Expected([](ControlRecord& r) { r.Drive.Set("Q:"); }));
}

TEST_F(SettingsSession, DirectoriesGetTheirBackslashes) {
  std::filesystem::create_directories(dir.Path() / "DATA");
  dir.Write("DATA/quodline.ptn", "#\r\n");
  // With its leading backslash this name is 20 characters long, which fills the field and leaves
  // no room for a closing one.
  const std::string letters19 = "ABCDEFGHIJKLMNOPQRS";
  // The closing backslash did not fit, so the logo's name is glued on.
  dir.Write(letters19 + "quodline.ptn", "#\r\n");
  struct Case {
    std::string typed, stored;
  };
  // clang-format off
  const Case cases[] = {
      {"DATA", "\\DATA\\"}, {"\\DATA", "\\DATA\\"}, {"DATA\\", "\\DATA\\"}, {"\\data\\", "\\data\\"},
      {" ", ""},           {"", ""},               {"\\", ""},              {"\\ \\", ""},
      {letters19, "\\" + letters19},
  };
  // clang-format on
  for (const Case& c : cases) {
    const std::string stored = c.stored;
    ExpectSaved(*this,
                {c.typed.c_str(), "1\r1\rd\r2\r" + c.typed + "\r0\r",
                 [stored](ControlRecord& r) {
                   r.Drive.Set("D:");
                   r.Directory.Set(stored);
                 }},
                {"QUODLINE_DRIVE_D=" + dir.Path().string()});
  }
}

TEST_F(SettingsSession, APatternNameIsTakenOnlyWhenItsLogoExists) {
  dir.Write("LOGO.PTN", "#\r\n");
  const std::string name28 = "abcdefghijklmnopqrstuvwxyz12";
  dir.Write(name28 + ".ptn", "#\r\n");
  // Answering y after a pattern name copies it to the other names as well. The text name is passed
  // separately because it gets an extension, which may be cut.
  auto allNames = [](ControlRecord& r, const std::string& name, const std::string& text) {
    r.AddressName.Set(name);
    r.EnvelopeName.Set(name);
    r.LabelName.Set(name);
    r.MergeName.Set(name);
    r.TextName.Set(text);
  };
  // After nope is refused, one Enter answers the message and the next entry is a new try, so a
  // further Enter alone is an empty name and keeps the old one. The last case shows the limit of
  // the text name: 28 characters plus .TXT would be 32, and the field holds 30, so only .T
  // remains.
  const WalkCase cases[] = {
      {"retries, then all names", "1\r3\rnope\r\rlogo\ry\r0\r",
       [&](ControlRecord& r) {
         r.PatternName.Set("logo");
         allNames(r, "logo", "logo.TXT");
       }},
      {"retries, then an empty name keeps the old one", "1\r3\rnope\r\r\r0\r", [](ControlRecord&) {}},
      {"only the pattern", "1\r3\rlogo\rn\r0\r", [](ControlRecord& r) { r.PatternName.Set("logo"); }},
      {"the text name is cut", "1\r3\r" + name28 + "\rY\r0\r",
       [&](ControlRecord& r) {
         r.PatternName.Set(name28);
         allNames(r, name28, name28 + ".T");
       }},
  };
  for (const WalkCase& c : cases) ExpectSaved(*this, c);
}

TEST_F(SettingsSession, OtherFileNamesAreTakenAsTyped) {
  // None of these files exists in dir, so unlike the pattern name they are stored without a check,
  // with their case kept and no extension added.
  ExpectSaved(*this,
              {"five names", "1\r4\rADDR\r5\renvelope\r6\rLBL\r7\rmerge\r8\rletter.doc\r0\r", [](ControlRecord& r) {
                 r.AddressName.Set("ADDR");
                 r.EnvelopeName.Set("envelope");
                 r.LabelName.Set("LBL");
                 r.MergeName.Set("merge");
                 r.TextName.Set("letter.doc");
               }});
  ExpectSaved(*this, {"an empty name keeps the name", "1\r8\r\r0\r", [](ControlRecord&) {}});
}

TEST_F(SettingsSession, WithoutYesNothingIsWritten) {
  struct Case {
    std::string keys;
    int exitCode;
  };
  // n keeps the file; 0 at the save prompt neither saves nor ends the program.
  for (const Case& c : {Case{"5\r3\r2\r0\r0\rn\r0\r", 0}, Case{"5\r3\r2\r0\r0\r0\r", 3}}) {
    // The keys first switch PrintText on, so that a save made by mistake would show up as changed
    // bytes.
    const RunResult r = RunHeadless(dir, {}, c.keys);
    EXPECT_EQ(r.exitCode, c.exitCode) << testing::PrintToString(c.keys);
    EXPECT_EQ(dir.Read("Quodline.def"), created);
  }
}

TEST_F(SettingsSession, ADeclinedControlFileMeansNoSavePrompt) {
  std::filesystem::remove(dir.File("Quodline.def"));
  // Were the prompt shown, it would take the last 0 and the run would wait.
  const RunResult r = RunHeadless(dir, {}, "n\r5\r3\r2\r0\r0\r0\r");
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  EXPECT_FALSE(dir.Exists("Quodline.def"));
}

TEST_F(SettingsSession, TheMenusStandOverTheMainMenu) {
  struct Case {
    std::string keys;
    int screenRow;
    std::string line;
  };
  const Case cases[] = {
      {"5\r", 3, "│ ╒══════════════════════[ Program Variables ]═════════════════════════════╕   │"},
      {"5\r", 15, "│ │      Select Item Number:                                               │   │"},
      {"5\r", 17, "│ ╘════════════════════════════════════════════════════════════════════════╛   │"},
      {"5\r1\r", 1, "╒═══════════════════════[ Data File Variables ]═══════════════════════════════╕╕"},
      {"5\r1\r", 6, "│ 3.                      quodline.PTN - Contains Letterhead Logo Pattern     ││"},
      {"5\r2\r", 8, "│   4. Envelope Return Address Print Style              -  Miniature          ││"},
      {"5\r3\r", 5, "│   1. Number of Pages of Letterhead to Print           -    1                ││"},
      {"5\r4\r", 7, "│ 3. Size of Envelope/Card in Inches                     -   0.000            ││"},
      {"5\r4\r", 18, "│       Select Item Number:                                                   ││"},
      {"5\r5\r", 7, "│   3. Print Contents of .ENV File under Logo?    -   No                      ││"},
      {"5\r5\r", 20, "╘═════════════════════════════════════════════════════════════════════════════╛│"},
      {"5\r3\r1\r", 13, "│   │Enter Number of Letterhead to Print (1 - 999):             │             ││"},
  };
  for (const Case& c : cases) {
    const RunResult r = RunHeadless(dir, {}, c.keys);
    ASSERT_EQ(r.exitCode, 3) << testing::PrintToString(c.keys);
    const auto lines = DumpLines(r.screen);
    ASSERT_EQ(lines.size(), 25u);
    EXPECT_EQ(lines[c.screenRow - 1], c.line) << testing::PrintToString(c.keys) << " row " << c.screenRow;
  }
}

// quodline headless in dir, its keys through a pipe, so that a test can let
// another run go between two of its keys.
testing_support::PipedStart QuodlineInDir(const TempDir& dir) {
  // The printer is a file in dir, so no real one is touched. What the program writes to stderr
  // goes to .piped-stderr, which the tests print when the exit status is wrong.
  return {QUODLINE_BIN,
          {},
          dir.Path().string(),
          dir.File(".piped-stderr"),
          {{"QUODLINE_PRINTER", dir.File("LPT1.PRN")}},
          {}};
}

TEST_F(SettingsSession, TwoRunsSavingInTurnKeepBothChanges) {
  testing_support::PipedRun first(QuodlineInDir(dir));
  // Three letterheads, then out of Program Variables to the save question.
  first.Keys("5\r3\r1\r3\r0\r0\r");
  // Meanwhile another run sets the mailing column and saves.
  const RunResult second = RunHeadless(dir, {}, "5\r4\r1\r44\r0\r0\ry\r0\r");
  ASSERT_EQ(second.exitCode, 0) << second.stderrText;
  // The first run loaded its record before the second saved. Writing that record back whole would
  // put the old mailing column in place of 44, so the save has to add its own change to the file
  // as it now stands.
  first.Keys("y\r0\r");
  EXPECT_EQ(first.Finish(), 0) << dir.Read(".piped-stderr");
  EXPECT_EQ(dir.Read("Quodline.def"), Expected([](ControlRecord& r) {
              r.LetterheadCount = 3;
              r.MailColumn = 44;
            }));
}

// Another program holding the control file's lock (this test, here): the
// save waits, then asks in the save box; w waits on and asks again, Esc
// gives up and the file stays as it was.
TEST_F(SettingsSession, ASaveWhileAnotherProgramHoldsTheLockAsksAndCanGiveUp) {
  // O_CLOEXEC keeps the descriptor out of the programs started below, so that the lock belongs to
  // this test alone.
  const int held = open(dir.File("Quodline.def").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  const std::string toTheSave = "5\r3\r1\r3\r0\r0\ry\r";
  // No extra key shows the first question; each w waits once more and must bring the same question
  // back.
  for (const std::string& more : {std::string(), std::string("w"), std::string("ww")}) {
    const RunResult asking = RunHeadless(dir, {}, toTheSave + more);
    EXPECT_EQ(asking.exitCode, 3) << testing::PrintToString(more);
    const auto lines = DumpLines(asking.screen);
    ASSERT_EQ(lines.size(), 25u);
    EXPECT_EQ(lines[11], "│ │ │ Quodline.def is in use by another program.                │          │   │")
        << testing::PrintToString(more);
    EXPECT_EQ(lines[12], "│ │ │ Wait (w) or give up (Esc)?                                │          │   │")
        << testing::PrintToString(more);
  }
  // The literal is split after \x1b because a 0 right behind it would be read as another
  // hexadecimal digit. Esc gives up the save, and 0 then quits from the main menu.
  const RunResult givenUp = RunHeadless(dir, {},
                                        toTheSave +
                                            "w\x1b"
                                            "0\r");
  EXPECT_EQ(givenUp.exitCode, 0) << givenUp.stderrText;
  EXPECT_EQ(dir.Read("Quodline.def"), created);
  close(held);
}

// The lock let go while the box asks: w saves.
TEST_F(SettingsSession, ASaveGoesOnOnceTheLockIsLetGo) {
  const int held = open(dir.File("Quodline.def").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  testing_support::PipedRun run(QuodlineInDir(dir));
  // Keys are read one at a time as they are asked for: once the box has read
  // the x, which it passes over, it waits for the next.
  run.Keys("5\r3\r1\r3\r0\r0\ry\rx");
  // Closing the only descriptor releases the flock. Had quodline inherited a copy, the lock would
  // outlast this close and the w below would just ask again.
  close(held);
  run.Keys("w0\r");
  EXPECT_EQ(run.Finish(), 0) << dir.Read(".piped-stderr");
  EXPECT_EQ(dir.Read("Quodline.def"), Expected([](ControlRecord& r) { r.LetterheadCount = 3; }));
}

TEST_F(SettingsSession, ACountOutOfRangeIsUsedInRangeAndWrittenOnlyBySaving) {
  const std::string damaged = testing_support::ControlFileBytes([](ControlRecord& r) {
    r.LetterheadCount = 32767;
    r.LineupLabels = 1000;
    r.MailColumn = 0;
  });
  dir.Write("Quodline.def", damaged);
  const RunResult looked = RunHeadless(dir, {}, "5\r3\r");
  // substr counts bytes, not columns: the frame character takes 3 bytes in UTF-8 and the 61 after
  // it one each, which makes 64.
  EXPECT_EQ(DumpLines(looked.screen)[4].substr(0, 64),
            "│   1. Number of Pages of Letterhead to Print           -  999");
  EXPECT_EQ(dir.Read("Quodline.def"), damaged);
  ASSERT_EQ(RunHeadless(dir, {}, "5\r0\ry\r0\r").exitCode, 0);
  common::RecordBytes bytes{};
  const std::string saved = dir.Read("Quodline.def");
  std::copy(saved.begin(), saved.end(), bytes.begin());
  const ControlRecord record = common::DeserializeRecord(bytes);
  // Each value is moved to the nearest bound of its range: 32767 to 999, 1000 to 9 and 0 to 1. No
  // item was edited, so saving alone wrote them.
  EXPECT_EQ(record.LetterheadCount, 999);
  EXPECT_EQ(record.LineupLabels, 9);
  EXPECT_EQ(record.MailColumn, 1);
}

}  // namespace
