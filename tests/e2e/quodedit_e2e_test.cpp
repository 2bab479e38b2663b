// Whole headless runs of quodedit: keys on standard input, then the file,
// its backup, the screen and graphics dumps and the printer bytes.
#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <set>

#include "common/control_record.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using testing_support::DumpLines;
using testing_support::Repeat;
using testing_support::RunHeadless;
using testing_support::RunResult;
using testing_support::TempDir;

// Each key is two bytes, a zero and then a code, so the length 2 is passed in. Built from the bare
// literal, the string would end at the zero and be empty.
const std::string kF1("\0;", 2), kF2("\0<", 2), kF3("\0=", 2), kF9("\0C", 2), kF10("\0D", 2);
constexpr const char* kCtrlK = "\x0b";
constexpr const char* kLegend = " <F1> Help  <F2> Display Logo  <F3> Print Logo  <F9> Abandon  <F10> Save File";
constexpr const char* kQuestion = "File modified. Save it? (Y/N) ";
// The engine's message colour in the colour set: yellow on blue.
const std::string kMessageAttrs = [] {
  // The attribute dump has two hex digits for a cell, so a full row of 80 cells is 160 characters.
  std::string row;
  for (int i = 0; i < 80; ++i) row += "1e";
  return row;
}();

// Counts bytes, so text must be at most 80 bytes of one-column characters. A longer text would
// make the unsigned subtraction wrap round to a huge length, and the string constructor would
// throw.
std::string Padded(const std::string& text) { return text + std::string(80 - text.size(), ' '); }

// The band of the printed logo with the given first column bytes.
std::string Band(const std::vector<std::uint8_t>& columns) {
  // The explicit length 4 keeps the trailing zero in the command. The last two bytes give the
  // number of columns, low byte first: 0xc8 + 0 * 256 = 200.
  std::string band("\x1bL\xc8\0", 4);
  // Columns that the caller does not name stay zero, which is blank paper, so Band({}) is a whole
  // empty band. The caller may name at most 200. A band is 4 + 200 + 2 = 206 bytes.
  std::string bytes(200, '\0');
  for (std::size_t i = 0; i < columns.size(); ++i) bytes[i] = static_cast<char>(columns[i]);
  return band + bytes + "\r\n";
}
// clang-format off
const std::string kPrintPreamble = "\x1b" "1" "\x1bH\x1b" "F\x1bW0";
// clang-format on

// The name of the file in dir that matches name without regard to case.
std::string FoundName(const TempDir& dir, const std::string& name) {
  for (const auto& entry : fs::directory_iterator(dir.Path())) {
    std::string found = entry.path().filename().string();
    // Equal lengths are needed before the loop below may index both names with one counter.
    if (found.size() != name.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < name.size(); ++i) same = same && std::tolower(found[i]) == std::tolower(name[i]);
    if (same) return found;
  }
  // An empty result means that no name matched, which Backup and RemoveBackup test for.
  return "";
}

// The line begins with prefix (both UTF-8).
::testing::AssertionResult StartsWith(const std::string& line, const std::string& prefix) {
  // A line shorter than the prefix compares unequal, so it fails and cannot read past its end.
  if (line.compare(0, prefix.size(), prefix) == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "\n  line: " << line << "\nprefix: " << prefix;
}

// GoogleTest builds a new fixture for each test, so tests do not see one another's files. Runs
// within one test share dir, which is why the loops below put files back before each pass.
struct EditorSession : ::testing::Test {
  TempDir dir;
  void SetUp() override {
    // As quodline saves it on a colour screen.
    dir.Write("Quodline.def",
              testing_support::ControlFileBytes([](common::ControlRecord& r) { r.DisplayKind.Set("C"); }));
    // The usual starting text has no end mark, so an unchanged save has to give back exactly these
    // four bytes.
    dir.Write("logo.ptn", "AB\r\n");
  }
  // Starts the program in dir. Keys are passed as they are, so the caller must also answer the
  // file prompt that comes first, normally with a leading "\r".
  RunResult Run(const std::vector<std::string>& args, const std::string& keys,
                const std::vector<std::string>& env = {}) {
    std::vector<std::string> all = {"QUODLINE_GRAPHICS_DUMP=" + dir.File("shot")};
    all.insert(all.end(), env.begin(), env.end());
    return RunHeadless(dir, args, keys, all, QUODEDIT_BIN);
  }
  // Accepts the offered logo.ptn with the first Enter, so keys begins with what the editor itself
  // reads.
  RunResult Edit(const std::string& keys, const std::vector<std::string>& env = {}) {
    return Run({"logo.ptn"}, "\r" + keys, env);
  }
  // Looks the name up without regard to case, because the program writes its backups in capitals.
  // Having no backup is normal and does nothing.
  void RemoveBackup() {
    const std::string name = FoundName(dir, "logo.bak");
    if (!name.empty()) fs::remove(dir.File(name));
  }
  std::string Backup() {
    const std::string name = FoundName(dir, "logo.bak");
    // The marker keeps a missing backup apart from one that exists but is empty.
    return name.empty() ? "(none)" : dir.Read(name);
  }
  // The files a run left, the dumps and key files aside.
  std::set<std::string> Files() {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.Path())) {
      const std::string name = entry.path().filename().string();
      // Only names with a leading dot and the control file are left out. A graphics dump such as
      // shot-1.pgm would count, so the set suits runs that display no logo.
      if (name[0] != '.' && name != "Quodline.def") names.insert(name);
    }
    return names;
  }
};

// The editing screen around the engine's window: frame on rows 1 and 24
// and columns 1 and 80, the legend on row 25.
void ExpectFrameAndLegend(const RunResult& r, const std::string& what) {
  const auto lines = DumpLines(r.screen);
  // A failed ASSERT leaves only this function, not the test that called it. It keeps the indexing
  // below within the 25 rows.
  ASSERT_EQ(lines.size(), 25u) << what;
  EXPECT_EQ(lines[0], "╒" + Repeat("═", 78) + "╕") << what;
  EXPECT_EQ(lines[23], "╘" + Repeat("═", 78) + "╛") << what;
  for (std::size_t row = 1; row <= 22; ++row) {
    // The frame character takes three bytes in UTF-8, so three bytes are cut from each end of the
    // line to compare one column.
    EXPECT_EQ(lines[row].substr(0, 3), "│") << what << " row " << row + 1;
    EXPECT_EQ(lines[row].substr(lines[row].size() - 3), "│") << what << " row " << row + 1;
  }
  EXPECT_EQ(lines[24], Padded(kLegend)) << what;
  EXPECT_EQ(DumpLines(r.attrs)[24], kMessageAttrs) << what;
}

TEST_F(EditorSession, WithoutAParameterTheTitleAndTheDefaultNameInCapitals) {
  const RunResult prompt = Run({}, "");
  // Exit code 3 marks a run whose keys ran out while the program was still waiting for one. The
  // dump then shows the screen at that moment, and many tests here end a run this way on purpose.
  EXPECT_EQ(prompt.exitCode, 3);
  const auto lines = DumpLines(prompt.screen);
  ASSERT_EQ(lines.size(), 25u);
  EXPECT_NE(lines[0].find("[ QUODLINE Logo Editor Module ]"), std::string::npos) << lines[0];
  // Padded fills to 80 columns and substr cuts to the 78 inside the frame. The frame characters
  // are added afterwards because their three bytes would upset both counts.
  EXPECT_EQ(lines[1], "│" + Padded("                 Vellumate  3.0C").substr(0, 78) + "│");
  EXPECT_EQ(lines[5], "│" + Padded(std::string(9, ' ') + "     Press Enter to edit QUODLINE.PTN").substr(0, 78) + "│");
  EXPECT_TRUE(StartsWith(lines[7], "│" + std::string(9, ' ') + "     or enter another file name: "));

  // Enter edits that file in the current directory.
  dir.Write("QuodLine.ptn", "#\r\n");
  const RunResult saved = Run({}, "\r" + kF10);
  EXPECT_EQ(saved.exitCode, 0) << saved.stderrText;
  // The save goes to the name already on disk in mixed case, although the prompt shows it in
  // capitals. The text is the same either way, so the backup checked next is the proof that a save
  // took place.
  EXPECT_EQ(dir.Read("QuodLine.ptn"), "#\r\n");
  EXPECT_EQ(dir.Read(FoundName(dir, "quodline.bak")), "#\r\n");
}

TEST_F(EditorSession, ALowerCaseParameterIsShownInCapitalsWithoutTheTitle) {
  const RunResult prompt = Run({"logo.ptn"}, "");
  EXPECT_EQ(prompt.exitCode, 3);
  const auto lines = DumpLines(prompt.screen);
  ASSERT_EQ(lines.size(), 25u);
  EXPECT_EQ(lines[0], std::string(80, ' '));
  EXPECT_EQ(lines[4], Padded(std::string(9, ' ') + "     Press Enter to edit LOGO.PTN"));
  EXPECT_EQ(lines[6], Padded(std::string(9, ' ') + "     or enter another file name:"));
}

TEST_F(EditorSession, ATypedNameReplacesTheParameter) {
  dir.Write("other.ptn", "xy\r\n");
  // Uses Run because Edit would press Enter at once and so accept the parameter before a name
  // could be typed.
  const RunResult r = Run({"logo.ptn"}, "other.ptn\r" + kF10);
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  EXPECT_EQ(dir.Read("other.ptn"), "xy\r\n");
  EXPECT_EQ(dir.Read("logo.ptn"), "AB\r\n");
  // An unchanged save would leave logo.ptn with the same bytes, so the absent backup is what shows
  // that it was not written.
  EXPECT_EQ(Backup(), "(none)");
}

TEST_F(EditorSession, ANameWrittenTheLinuxWayNamesTheSameFile) {
  fs::create_directories(dir.Path() / "art");
  // A relative path, one with dots that also lacks the extension, and an absolute one. The second
  // still has to reach cat.ptn, so the extension is added to the last part of the path.
  const std::string cases[] = {"art/cat.ptn", "./art/../art/cat", dir.File("art/cat.ptn")};
  for (const std::string& name : cases) {
    dir.Write("art/cat.ptn", "#\r\n");
    const RunResult r = Run({name}, "\r" + kF10);
    EXPECT_EQ(r.exitCode, 0) << name << r.stderrText;
    EXPECT_EQ(dir.Read("art/cat.ptn"), "#\r\n") << name;
    EXPECT_EQ(dir.Read("art/CAT.BAK"), "#\r\n") << name;
  }
}

// Beside files named like the first word, a name with blanks is its own file,
// given on the command line or typed at the prompt, and also when it is new.
TEST_F(EditorSession, ANameWithBlanksIsTheFileWithBlanks) {
  struct Case {
    std::vector<std::string> args;
    std::string keys;
    std::string file;  // as it is on disk after the save
  };
  // "my logo" gets the extension and finds the existing lower-case file, which keeps its spelling.
  // "new logo" matches nothing, so its file is created in capitals.
  const Case cases[] = {
      {{"my logo.ptn"}, "\r", "my logo.ptn"},
      {{"my logo"}, "\r", "my logo.ptn"},
      {{}, "my logo.ptn\r", "my logo.ptn"},
      {{"logo.ptn"}, "new logo\r", "NEW LOGO.PTN"},
  };
  for (const Case& c : cases) {
    // The decoys my and my.ptn are what a name cut at its blank would open. They are checked again
    // after the save.
    dir.Write("my", "first word\r\n");
    dir.Write("my.ptn", "first word with extension\r\n");
    dir.Write("my logo.ptn", "#\r\n");
    if (fs::exists(dir.File("NEW LOGO.PTN"))) fs::remove(dir.File("NEW LOGO.PTN"));
    const RunResult r = Run(c.args, c.keys + "x" + kF10);
    EXPECT_EQ(r.exitCode, 0) << c.file << r.stderrText;
    // The x goes in before the first character. The existing file had no end mark and gets none,
    // while the new file holds just the x and the mark.
    EXPECT_EQ(dir.Read(c.file), c.file == "my logo.ptn" ? "x#\r\n" : "x\x1a") << c.file;
    EXPECT_EQ(dir.Read("my"), "first word\r\n") << c.file;
    EXPECT_EQ(dir.Read("my.ptn"), "first word with extension\r\n") << c.file;
  }
  EXPECT_EQ(dir.Read("MY LOGO.BAK"), "#\r\n");
  // The status line names the file with its blank while it is edited.
  const RunResult editing = Run({"my logo.ptn"}, "\r");
  EXPECT_EQ(editing.exitCode, 3);
  EXPECT_NE(DumpLines(editing.screen)[1].find("C:MY LOGO.PTN"), std::string::npos) << DumpLines(editing.screen)[1];
}

TEST_F(EditorSession, ANewFileAbandonedAtOnceCreatesNothing) {
  const RunResult r = Run({"new.ptn"}, "\r" + kF9);
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  // A run that left even an empty new.ptn behind would add a name to this set.
  EXPECT_EQ(Files(), (std::set<std::string>{"logo.ptn"}));
  // The end: the whole screen cleared in black.
  EXPECT_EQ(r.screen, Repeat(std::string(80, ' ') + "\n", 25));
}

TEST_F(EditorSession, ChangesThenAbandonAskWhetherToSave) {
  struct Case {
    const char* answer;
    std::string file;
    std::string backup;
  };
  // In the third case q, x and Enter are passed over, and only the y answers. If x reached the
  // text, or Enter counted as an answer, the file would differ from "XAB\r\n".
  const Case cases[] = {
      {"n", "AB\r\n", "(none)"},
      {"N", "AB\r\n", "(none)"},
      {"qx\ry", "XAB\r\n", "AB\r\n"},
      {"Y", "XAB\r\n", "AB\r\n"},
  };
  for (const Case& c : cases) {
    // The cases that answer yes change the file and leave a backup, so both are put back before
    // each pass.
    dir.Write("logo.ptn", "AB\r\n");
    RemoveBackup();
    const RunResult r = Edit("X" + kF9 + c.answer);
    EXPECT_EQ(r.exitCode, 0) << c.answer << r.stderrText;
    EXPECT_EQ(dir.Read("logo.ptn"), c.file) << c.answer;
    EXPECT_EQ(Backup(), c.backup) << c.answer;
  }
  // While the question stands, other keys are ignored.
  const RunResult asking = Edit("X" + kF9 + "q\r" + kF1);
  EXPECT_EQ(asking.exitCode, 3);
  EXPECT_EQ(DumpLines(asking.screen)[24], Padded(kQuestion));
  EXPECT_EQ(DumpLines(asking.attrs)[24], kMessageAttrs);
}

TEST_F(EditorSession, AbandonAsksOnlyWhenUndoAndRedoLeaveAChange) {
  struct Case {
    std::string keys;  // before F9; "y" answers the question if it comes
    std::string file;
  };
  // \x15 is ^U, undo, and \x1e is ^^, redo. In the first case the undo leaves no change, so F9
  // ends the program and the y is not read. In the second the redo brings X back, the question
  // comes and y saves it.
  const Case cases[] = {
      {"X\x15", "AB\r\n"},
      {"X\x15\x1e", "XAB\r\n"},
  };
  for (const Case& c : cases) {
    dir.Write("logo.ptn", "AB\r\n");
    RemoveBackup();
    const RunResult r = Edit(c.keys + kF9 + "y");
    EXPECT_EQ(r.exitCode, 0) << r.stderrText;
    // PrintToString writes the control characters as visible escapes, so a failure message shows
    // which keys were sent.
    EXPECT_EQ(dir.Read("logo.ptn"), c.file) << testing::PrintToString(c.keys);
  }
}

TEST_F(EditorSession, SaveCommandsWriteEvenAnUnchangedText) {
  // After ^K the command letter may be a capital, a small letter or, for S, the control character
  // 0x13. The std::string is needed because two character pointers cannot be joined with +.
  const std::string cases[] = {kF10,
                               std::string(kCtrlK) + "S",
                               std::string(kCtrlK) + "s",
                               std::string(kCtrlK) + "\x13",
                               std::string(kCtrlK) + "D",
                               std::string(kCtrlK) + "d"};
  for (const std::string& keys : cases) {
    dir.Write("logo.ptn", "AB\r\n");
    RemoveBackup();
    const RunResult r = Edit(keys);
    EXPECT_EQ(r.exitCode, 0) << r.stderrText;
    EXPECT_EQ(dir.Read("logo.ptn"), "AB\r\n");
    // The file has the same bytes whether it was written or not. The backup, removed before the
    // run, shows that the save happened.
    EXPECT_EQ(Backup(), "AB\r\n");
    EXPECT_EQ(r.screen, Repeat(std::string(80, ' ') + "\n", 25));
  }
}

TEST_F(EditorSession, AbandonVariantsEndAlike) {
  // 0x11 is Ctrl-Q, the control form of the letter after ^K. No run in this test saves, so the
  // files need no reset between passes.
  const std::string cases[] = {kF9, std::string(kCtrlK) + "Q", std::string(kCtrlK) + "q", std::string(kCtrlK) + "\x11"};
  for (const std::string& keys : cases) {
    // Unchanged: no question.
    const RunResult plain = Edit(keys);
    EXPECT_EQ(plain.exitCode, 0) << plain.stderrText;
    // Changed: the question, and n leaves the file as it was.
    const RunResult changed = Edit("X" + keys + "n");
    EXPECT_EQ(changed.exitCode, 0) << changed.stderrText;
    EXPECT_EQ(dir.Read("logo.ptn"), "AB\r\n");
    EXPECT_EQ(Backup(), "(none)");
  }
}

TEST_F(EditorSession, HelpDisplayAndPrintComeBackToTheWholeEditingScreen) {
  struct Case {
    const char* name;
    std::string keys;
  };
  // The z closes the help window or the display and must not reach the text. Printing waits for no
  // key, so no z follows F3. Its status message stands until the next command, so F1 comes after
  // it to bring the legend back.
  const Case cases[] = {
      {"help", kF1 + "z"},
      {"display", kF2 + "z"},
      {"print, then help", kF3 + kF1 + "z"},
      {"all three twice", kF1 + "z" + kF2 + "z" + kF3 + kF1 + "z" + kF2 + "z" + kF3 + kF1 + "z"},
  };
  const RunResult before = Edit("");
  EXPECT_EQ(before.exitCode, 3);
  ExpectFrameAndLegend(before, "before");
  for (const Case& c : cases) {
    const RunResult after = Edit(c.keys);
    EXPECT_EQ(after.exitCode, 3) << c.name;
    ExpectFrameAndLegend(after, c.name);
    // The whole dump is compared with the untouched editor, so a z that slipped into the text
    // would show up here as well as any cell not redrawn.
    EXPECT_EQ(after.screen, before.screen) << c.name;
    EXPECT_EQ(after.attrs, before.attrs) << c.name;
  }
}

TEST_F(EditorSession, HelpShowsTheKeysWithTheBlinkingNote) {
  const RunResult r = Edit(kF1);
  EXPECT_EQ(r.exitCode, 3);
  const auto lines = DumpLines(r.screen);
  ASSERT_EQ(lines.size(), 25u);
  EXPECT_NE(lines[2].find("[ Editor Commands ]"), std::string::npos) << lines[2];
  const std::string inside[] = {
      "   Command                    PC Keys",
      " Beginning of Line             Home         Undo Last Change   ^U",
      " End of Line                   End          Redo Undone Change ^^",
      " Insert a New Line             ^N   or   Return (with Ins on)",
  };
  // Over the editing screen, whose frame shows at column 1.
  const std::string left = "│   │";
  // The prefix left covers columns 1 to 5: the editor's frame, three blanks and the window's
  // frame. The 69 columns inside the window follow, so its right edge is column 75.
  EXPECT_TRUE(StartsWith(lines[3], left + Padded(inside[0]).substr(0, 69) + "│"));
  // Undo and redo in the right half of the rows of the line's ends.
  EXPECT_TRUE(StartsWith(lines[4], left + Padded(inside[1]).substr(0, 69) + "│"));
  EXPECT_TRUE(StartsWith(lines[5], left + Padded(inside[2]).substr(0, 69) + "│"));
  // Only the left half and one blank are compared here. What stands further right on this row is
  // not checked.
  EXPECT_TRUE(StartsWith(lines[11], left + inside[3] + " "));
  EXPECT_TRUE(StartsWith(lines[18], left + " Move Block                    ^KV        Note: ^ is the Ctrl Key "));
  EXPECT_TRUE(StartsWith(lines[20], left + "                  Press any key to continue .... "));
  EXPECT_TRUE(StartsWith(lines[21], "│   ╘═"));
  // "Note:" blinks: yellow and blink on blue.
  const std::string attrs = DumpLines(r.attrs)[18];
  // Five columns precede the window's inside, "Note:" comes after 34 characters and 8 blanks
  // there, and a cell is two digits. The text therefore starts at 2 * 47 = 94 and its five cells
  // take 10 digits. 9e is 1e with the top bit, blink, set.
  EXPECT_EQ(attrs.substr(2 * (5 + 34 + 8), 2 * 5), "9e9e9e9e9e");
  // The cell right after the colon, column index 52, is back to the plain colour, so the blinking
  // stops with the word.
  EXPECT_EQ(attrs.substr(2 * (5 + 34 + 13), 2), "1e");
}

// Esc or F9 at the file prompt ends the program as leaving an unchanged text
// does: the screen cleared, nothing written, exit code 0.
TEST_F(EditorSession, EscOrF9AtTheFilePromptEnds) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string keys;
  };
  // The name typed before Esc must be dropped without creating a file, which the check of Files
  // below would notice.
  const Case cases[] = {
      {"Esc with a parameter", {"logo.ptn"}, "\x1b"},
      {"F9 with a parameter", {"logo.ptn"}, kF9},
      {"Esc after a name typed", {"logo.ptn"}, "other\x1b"},
      {"Esc under the title", {}, "\x1b"},
      {"F9 under the title", {}, kF9},
  };
  for (const Case& c : cases) {
    const RunResult r = Run(c.args, c.keys);
    EXPECT_EQ(r.exitCode, 0) << c.what << r.stderrText;
    for (const std::string& line : DumpLines(r.screen)) EXPECT_EQ(line, std::string(80, ' ')) << c.what;
    EXPECT_EQ(dir.Read("logo.ptn"), "AB\r\n") << c.what;
    EXPECT_EQ(Files(), (std::set<std::string>{"logo.ptn"})) << c.what;
  }
}

// A logo is saved with the end mark when it came with one or is new, and
// without it when it came without, as quodlogo writes it.
TEST_F(EditorSession, TheEndMarkIsKeptAsTheFileCame) {
  struct Case {
    const char* what;
    std::string before;  // absent: a new file
    std::string after;
  };
  // The third case also fixes the line ends: a file with bare LF is saved with bare LF and does
  // not gain CR.
  const Case cases[] = {
      {"CR LF without the mark", "AB\r\n#\r\n", "xAB\r\n#\r\n"},
      {"a DOS file with the mark", "AB\r\n#\r\n\x1a", "xAB\r\n#\r\n\x1a"},
      {"LF only", "AB\n#\n", "xAB\n#\n"},
      {"a new file", "", "x\x1a"},
  };
  for (const Case& c : cases) {
    // Removing a file that is not there is no error for fs::remove. Each pass starts without the
    // logo, so the new-file case really has none.
    fs::remove(dir.File("logo.ptn"));
    RemoveBackup();
    // An empty before means that no file is written at all, which is different from an existing
    // file of no bytes.
    if (!c.before.empty()) dir.Write("logo.ptn", c.before);
    const RunResult r = Edit("x" + kF10);
    EXPECT_EQ(r.exitCode, 0) << c.what << r.stderrText;
    // The new file appears on disk in capitals, so its name has to be looked up without regard to
    // case.
    EXPECT_EQ(dir.Read(FoundName(dir, "logo.ptn")), c.after) << c.what;
  }
}

TEST_F(EditorSession, TheDisplayShowsTheTextJustTyped) {
  // The first Enter accepts the name. The rest types two dots, a new line and one dot. Each F2
  // needs its own z to close the display, and the n refuses the save.
  const RunResult r = Run({"new.ptn"}, "\r##\r#" + kF2 + "z" + kF2 + "z" + kF9 + "n");
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  for (const char* shot : {"shot-1.pgm", "shot-2.pgm"}) {
    const std::string pgm = dir.Read(shot);
    int width = 0, height = 0, header = 0;
    // %n stores how many characters were read, which is where the dots begin, but does not add to
    // the result, so a good header gives 2.
    ASSERT_EQ(std::sscanf(pgm.c_str(), "P5\n%d %d\n15\n%n", &width, &height, &header), 2) << shot;
    std::set<std::pair<int, int>> dots;
    for (std::size_t i = static_cast<std::size_t>(header); i < pgm.size(); ++i) {
      if (pgm[i] == 0) continue;
      const int at = static_cast<int>(i) - header;
      // Dots are stored row by row, one byte each, so the remainder by the width is the column and
      // the quotient the row, both counted from zero.
      dots.insert({at % width, at / width});
      EXPECT_EQ(pgm[i], 3);
    }
    // The two dots of the first line lie side by side at row 51 and the single dot of the second
    // line lies under the first one. The second dump must match, so closing the display did not
    // disturb the text.
    EXPECT_EQ(dots, (std::set<std::pair<int, int>>{{201, 51}, {202, 51}, {201, 52}})) << shot;
  }
  EXPECT_FALSE(dir.Exists("new.ptn"));
}

TEST_F(EditorSession, PrintsTheEditedTextSavedOrNot) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string file;
    std::string keys;
    std::string printed;
  };
  // A band covers seven rows with the top one as 64, so a full column is 64+32+16+8+4+2+1 = 127.
  // Fourteen lines fill two bands, and the empty line after the last line end starts a third.
  const Case cases[] = {
      {"empty new text: one blank band", {"new.ptn"}, "", kF3, kPrintPreamble + Band({})},
      {"fourteen lines: a third, blank band",
       {"logo.ptn"},
       Repeat("#\r\n", 14),
       kF3,
       kPrintPreamble + Band({127}) + Band({127}) + Band({})},
      {"typed and not saved", {"new.ptn"}, "", "##" + kF3, kPrintPreamble + Band({64, 64})},
      {"twice the same", {"logo.ptn"}, "#\r\n", kF3 + kF3, Repeat(kPrintPreamble + Band({64}), 2)},
  };
  for (const Case& c : cases) {
    fs::remove(dir.File("LPT1.PRN"));
    dir.Write("logo.ptn", c.file);
    // The n answers the question only where text was typed. In the other cases F9 ends the program
    // first and the n is left unread.
    const RunResult r = Run(c.args, "\r" + c.keys + kF9 + "n");
    EXPECT_EQ(r.exitCode, 0) << c.name << r.stderrText;
    EXPECT_EQ(r.printer, c.printed) << c.name;
  }
}

// After F3 the status row says what went where, until the next command.
TEST_F(EditorSession, PrintingSaysWhereTheLogoWent) {
  struct Case {
    const char* what;
    std::vector<std::string> env;
    std::string keys;
    std::string status;
  };
  // On Linux /dev/full refuses every write with a disk-full error, so the print fails without a
  // real printer. The a and Enter then answer the error box.
  const Case cases[] = {
      {"the printer file", {"QUODLINE_PRINTER="}, kF3, " 1 logo sent to LPT1.PRN"},
      {"aborted", {"QUODLINE_PRINTER=/dev/full"}, kF3 + "a\r", " Printing aborted: /dev/full refused the logo job"},
  };
  for (const Case& c : cases) {
    const RunResult r = Edit(c.keys, c.env);
    // The run stops right after printing, because a further command would take the message off the
    // row.
    EXPECT_EQ(r.exitCode, 3) << c.what << r.stderrText;
    const auto lines = DumpLines(r.screen);
    ASSERT_EQ(lines.size(), 25u) << c.what;
    EXPECT_EQ(lines[24], Padded(c.status)) << c.what;
    EXPECT_EQ(DumpLines(r.attrs)[24], kMessageAttrs) << c.what;
  }
}

TEST_F(EditorSession, ARefusingPrinterShowsThePrinterErrorBoxAndEditingGoesOn) {
  const RunResult asking = Edit(kF3, {"QUODLINE_PRINTER=/dev/full"});
  EXPECT_EQ(asking.exitCode, 3);
  EXPECT_NE(asking.screen.find("[ Printer ERROR ]"), std::string::npos) << asking.screen;
  // The text is unchanged, so F9 ends with code 0 and no question. That the key works at all shows
  // that the editor has control again after the error box.
  const RunResult aborted = Edit(kF3 + "a\r" + kF9, {"QUODLINE_PRINTER=/dev/full"});
  EXPECT_EQ(aborted.exitCode, 0) << aborted.stderrText;
}

TEST_F(EditorSession, AMissingControlFileEndsWithItsFiveLines) {
  fs::remove(dir.File("Quodline.def"));
  const RunResult r = Run({"logo.ptn"}, "");
  EXPECT_EQ(r.exitCode, 0);
  const auto lines = DumpLines(r.screen);
  ASSERT_EQ(lines.size(), 25u);
  const std::string expected[] = {"",
                                  "Quodline.def is not found.  Use the main program",
                                  "option 5 to create the default control file.",
                                  "",
                                  "QuodEdit program terminated.....",
                                  ""};
  for (std::size_t i = 0; i < std::size(expected); ++i) EXPECT_EQ(lines[i], Padded(expected[i])) << i;
  // Two cells in 07, light grey on black, where the editor's own messages use 1e.
  EXPECT_EQ(DumpLines(r.attrs)[1].substr(0, 4), "0707");
}

TEST_F(EditorSession, AShortControlFileIsAReadFailure) {
  dir.Write("Quodline.def", testing_support::ControlFileBytes().substr(0, 100));
  const RunResult r = Run({"logo.ptn"}, "");
  EXPECT_EQ(r.exitCode, 100);
  EXPECT_NE(r.stderrText.find("Quodline.def"), std::string::npos) << r.stderrText;
  // This is the row where a missing control file puts its "terminated" line. A short file must
  // take the other way out, with code 100 and a message on standard error.
  EXPECT_EQ(DumpLines(r.screen)[4], std::string(80, ' '));
}

TEST_F(EditorSession, LoadFailuresEndWithTheirMessage) {
  struct Case {
    const char* name;
    std::string parameter;
    std::string message;
  };
  // 57,412 bytes fill the text area exactly.
  const std::string fits = Repeat(std::string(50, '#') + "\r\n", 1104) + "##\r\n";
  // One byte more than the 52 * 1104 + 4 = 57,412 that fit, so the two files test both sides of
  // the limit.
  dir.Write("big.ptn", fits + "#");
  dir.Write("fits.ptn", fits);
  fs::create_directories(dir.Path() / "adir.ptn");
  // Opening a FIFO for reading normally blocks until somebody writes to it, so the program has to
  // look at the file type before it reads.
  ASSERT_EQ(mkfifo(dir.File("fifo.ptn").c_str(), 0644), 0);
  const Case cases[] = {
      {"no such directory", "nodir\\x.ptn", "Illegal file name "},
      {"a directory by that name", "adir.ptn", "Not a regular file: C:\\"},
      {"a FIFO", "fifo.ptn", "Not a regular file: C:\\"},
      {"larger than the text area", "big.ptn", "Insufficient text buffer size"},
  };
  for (const Case& c : cases) {
    const RunResult r = Run({c.parameter}, "\r");
    EXPECT_EQ(r.exitCode, 1) << c.name;
    const std::string row25 = DumpLines(r.screen)[24];
    // Only the start is compared, because the path that may follow depends on the temporary
    // directory.
    EXPECT_TRUE(StartsWith(row25, c.message)) << c.name;
    EXPECT_NE(r.stderrText.find(c.message), std::string::npos) << c.name;
    std::string upper = c.parameter;
    // The parameter is unsigned char because toupper is undefined for negative values other than
    // EOF.
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char ch) { return std::toupper(ch); });
    EXPECT_NE(r.stderrText.find(upper), std::string::npos) << c.name << ": " << r.stderrText;
  }
  // A name holding an escape sequence: shown on the screen as its glyphs,
  // quoted on standard error, where it would reach the terminal.
  fs::create_directories(dir.Path() / "A\x1b[2JB.PTN");
  const RunResult escaped = Run({"A\x1b[2JB.PTN"}, "\r");
  EXPECT_EQ(escaped.exitCode, 1);
  EXPECT_TRUE(StartsWith(DumpLines(escaped.screen)[24], "Not a regular file: C:\\"));
  EXPECT_EQ(escaped.stderrText.find('\x1b'), std::string::npos) << escaped.stderrText;
  EXPECT_NE(escaped.stderrText.find("\\A\\x1b[2JB.PTN\n"), std::string::npos) << escaped.stderrText;
  // The file that fits exactly must load. It is unchanged, so F9 leaves with code 0.
  const RunResult filled = Run({"fits.ptn"}, "\r" + kF9);
  EXPECT_EQ(filled.exitCode, 0) << filled.stderrText;
}

}  // namespace

namespace {

TEST_F(EditorSession, AUtf8LogoPrintsOneDotACharacterAndSavesAsItCame) {
  struct Case {
    const char* name;
    std::string file;
    bool note;
  };
  // Each first line has four characters of one to three bytes, and each second line has one.
  // Counting bytes instead of characters would give a much wider logo.
  const Case cases[] = {
      {"code page 437 characters", "\xE2\x96\x88\xE2\x96\x91\xC3\xA9#\n\xE2\x96\x93\n", false},
      {"a character beyond code page 437", "\xE2\x82\xAC\xE2\x96\x91\xC3\xA9#\n\xE2\x96\x93\n", true},
  };
  const std::string note = " UTF-8 text with characters outside code page 437: edited byte for byte";
  for (const Case& c : cases) {
    fs::remove(dir.File("LPT1.PRN"));
    dir.Write("logo.ptn", c.file);
    const RunResult loaded = Edit("");
    // The note replaces the legend only if some character has no place in code page 437. Here at()
    // throws on a short dump, so a missing row cannot be read by mistake.
    EXPECT_EQ(DumpLines(loaded.screen).at(24), Padded(c.note ? note : kLegend)) << c.name;
    // After a printed logo the legend is back; the unchanged text saves to
    // the same bytes.
    const RunResult r = Edit(kF3 + kF10);
    EXPECT_EQ(r.exitCode, 0) << c.name << r.stderrText;
    // The second line's single character lies under the first column, which makes it 64 + 32 = 96.
    // The other three columns have only their top dot, 64.
    EXPECT_EQ(r.printer, kPrintPreamble + Band({96, 64, 64, 64})) << c.name;
    EXPECT_EQ(dir.Read(FoundName(dir, "logo.ptn")), c.file) << c.name;
  }
}

}  // namespace

namespace {

TEST_F(EditorSession, AUtf8FileNameIsShownAsItsCharacters) {
  // clang-format off
  dir.Write("gr\xC3\xBC\xC3\x9F" "e.ptn", "#\r\n");
  // The literal is split before the e because a hex escape takes in every hex digit that follows.
  // Only the ASCII letters turn into capitals in the names expected below.
  const RunResult prompt = Run({"gr\xC3\xBC\xC3\x9F" "e.ptn"}, "");
  EXPECT_NE(prompt.screen.find("Press Enter to edit GR\xC3\xBC\xC3\x9F" "E.PTN"), std::string::npos) << prompt.screen;
  const RunResult editing = Run({"gr\xC3\xBC\xC3\x9F" "e.ptn"}, "\r");
  EXPECT_NE(DumpLines(editing.screen).at(1).find("GR\xC3\xBC\xC3\x9F" "E.PTN"), std::string::npos) << editing.screen;
  // clang-format on
}

}  // namespace

namespace {

// A temporary file that an unfinished save left beside the logo is named on
// the status row with its time, and left where it is.
TEST_F(EditorSession, AnUnfinishedSavesLeftoverIsToldOfAndKept) {
  // The first two names end in six characters and count as leftovers. The third ends in eight and
  // must not, which is why the message expects "1 more" and not "2 more".
  dir.Write(".logo.ptn.Ab12Cd", "XAB\r\n\x1a");
  dir.Write(".logo.ptn.older1", "old");
  dir.Write(".logo.ptn.notOurs7", "x");
  // Sets access and modification time alike. The times are fixed so that Ab12Cd is surely the
  // newest, and it is the newest that the message names.
  const auto at = [&](const char* name, time_t seconds) {
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, dir.File(name).c_str(), times, 0), 0);
  };
  at(".logo.ptn.Ab12Cd", 1767323040);  // 2026-01-02 03:04 UTC
  at(".logo.ptn.older1", 1767000000);
  const RunResult r = Edit(kF10, {"TZ=UTC"});
  // A successful save must not clear the leftovers away. The next run still has to report them,
  // and their contents are compared at the end.
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  // The date is shown in local time, so TZ=UTC keeps the expected text the same on every machine.
  const RunResult shown = Edit("", {"TZ=UTC"});
  EXPECT_EQ(DumpLines(shown.screen).at(24),
            Padded(" An unfinished save left .logo.ptn.Ab12Cd (2026-01-02 03:04) and 1 more"));
  EXPECT_EQ(dir.Read(".logo.ptn.Ab12Cd"), "XAB\r\n\x1a");
  EXPECT_EQ(dir.Read(".logo.ptn.older1"), "old");
}

}  // namespace

namespace {

// A leading UTF-8 byte-order mark is no dot: F2, F3 and ^K P see the text
// without it, as for the same file without one, and saving keeps it.
TEST_F(EditorSession, AByteOrderMarkIsNoDotAndStaysInTheFile) {
  const std::string mark = "\xEF\xBB\xBF";
  const std::string texts[] = {
      "\xE2\x96\x88 \xC3\xA9#\n",  // code page 437 characters
      "\xE2\x82\xAC \xC3\xA9#\n",  // a character beyond it
  };
  for (const std::string& text : texts) {
    // Index 0 holds the results without the mark and index 1 those with it, so each pair can be
    // compared after the inner loop.
    std::string printed[2], block[2], shown[2];
    for (int withMark = 0; withMark < 2; ++withMark) {
      fs::remove(dir.File("LPT1.PRN"));
      const std::string file = (withMark ? mark : "") + text;
      dir.Write("logo.ptn", file);
      // The blank closes the display, so F3 reaches the editor. The save comes last and must give
      // back the file with its mark, if it had one.
      const RunResult r = Edit(kF2 + " " + kF3 + kF10);
      EXPECT_EQ(r.exitCode, 0) << r.stderrText;
      EXPECT_EQ(dir.Read(FoundName(dir, "logo.ptn")), file);
      printed[withMark] = r.printer;
      shown[withMark] = dir.Read("shot-1.pgm");
      // A key waiting would stop the printing: ^K P comes last.
      fs::remove(dir.File("LPT1.PRN"));
      block[withMark] = Edit("\x0bp").printer;
    }
    EXPECT_EQ(printed[1], printed[0]) << text;
    EXPECT_EQ(block[1], block[0]) << text;
    // Two empty results would also be equal, so these checks make sure that something was printed
    // and drawn.
    EXPECT_FALSE(block[0].empty());
    EXPECT_FALSE(shown[0].empty());
    // Compared inside EXPECT_TRUE so that a failure does not print two whole binary pictures.
    EXPECT_TRUE(shown[1] == shown[0]) << text;
  }
}

}  // namespace
