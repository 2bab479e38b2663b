/*
 * Checks how the program starts, depending on the control file it finds and on its arguments:
 * whether it asks to create the file, what it writes or keeps, and what the main menu then looks
 * like. Each test puts a control file in place or leaves it out, runs the program with scripted
 * keys, and inspects the exit code, the dumped screen and the directory. An empty key string stops
 * the program at its first prompt with exit code 3, which is how the tests capture a screen that
 * is still waiting.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "common/control_record.h"
#include "support/test_support.h"

namespace {

using testing_support::DumpLines;
using testing_support::RunHeadless;
using testing_support::TempDir;

constexpr const char* kDialogueLine = "File - Quodline.def - Cannot be found, Reset";

// Apart from the version tag the record is the one ControlFileBytes supplies, so a test can make a
// file foreign by its tag alone.
std::string DefaultRecordFile(const char* tag = "QUOD30") {
  return testing_support::ControlFileBytes([tag](common::ControlRecord& r) { r.VersionTag.Set(tag); });
}

struct Session : ::testing::Test {
  TempDir dir;
  // Just the logo is provided; a test that needs a control file writes its own.
  void SetUp() override { dir.Write("quodline.ptn", "#\r\n"); }
  bool ScreenHas(const testing_support::RunResult& r, const std::string& text) {
    return r.screen.find(text) != std::string::npos;
  }
};

TEST_F(Session, NoControlFileAnswerYesCreatesTheDefaults) {
  const auto r = RunHeadless(dir, {}, "y\r0\r");
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  const std::string file = dir.Read("Quodline.def");
  // The checks below read at fixed offsets up to the last byte, and substr throws when its start
  // lies past the end, so a short file has to stop the test here.
  ASSERT_EQ(file.size(), 275u);
  // The tag is stored with its length, 6, in front. This literal needs no explicit length, unlike
  // those below that contain zero bytes.
  EXPECT_EQ(file.substr(0, 7), std::string("\x06QUOD30"));
  EXPECT_EQ(file.substr(105, 2), std::string("\x01\x00", 2));
  EXPECT_EQ(file.substr(188, 6), std::string("\x81\0\0\0\0\0", 6));
  EXPECT_EQ(file.substr(196, 6), std::string(6, '\0'));
  EXPECT_EQ(file[202], '\x01');
  EXPECT_EQ(file.substr(273, 2), std::string("\x09\x00", 2));
}

TEST_F(Session, NoControlFileAnswerNoWritesNothing) {
  // An empty line or an unknown letter counts as no. The 0 that follows must still quit from the
  // main menu, so the program runs on without a control file.
  for (const char* answer : {"n\r", "\r", "x\r"}) {
    const auto r = RunHeadless(dir, {}, std::string(answer) + "0\r");
    EXPECT_EQ(r.exitCode, 0) << answer;
    EXPECT_FALSE(dir.Exists("Quodline.def")) << answer;
  }
}

TEST_F(Session, TheDialogueAppearsForResetAndForeignVersions) {
  struct Case {
    std::string file;
    std::vector<std::string> args;
  };
  // The reset letter works in either case and need not be the first argument. The version tag is
  // compared exactly: quod30 in lower case is foreign. An empty file and one of 100 bytes are
  // treated the same way.
  const Case cases[] = {
      {DefaultRecordFile(), {"R"}},
      {DefaultRecordFile(), {"x", "r"}},
      {DefaultRecordFile("quod30"), {}},
      {DefaultRecordFile("QUOD2"), {}},
      {"", {}},
      {std::string(100, 'Q'), {}},
  };
  for (const Case& c : cases) {
    dir.Write("Quodline.def", c.file);
    // Without keys the run stops at the dialogue, so its text is still on the dumped screen.
    const auto r = RunHeadless(dir, c.args, "");
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_EQ(r.stderrText, "headless: out of keys\n");
    EXPECT_TRUE(ScreenHas(r, kDialogueLine)) << testing::PrintToString(c.args) << " " << c.file.size();
    EXPECT_TRUE(ScreenHas(r, "   Is it OK to create it (y or n)? "));
    // Declining leaves the file as it was.
    RunHeadless(dir, c.args, "n\r0\r");
    EXPECT_EQ(dir.Read("Quodline.def"), c.file);
  }
}

// Creating the control file anew over one that is damaged or of another
// version keeps the old one beside it, under a name no data file can have;
// a missing file or a reset asked for leaves nothing else.
TEST_F(Session, AControlFileCreatedAnewKeepsTheOneItReplaces) {
  struct Case {
    const char* what;
    // A missing file needs its own marker because an empty string already stands for a file of
    // zero bytes.
    std::string file;  // "-": none
    std::vector<std::string> args;
    bool kept;
  };
  const Case cases[] = {
      {"another version", DefaultRecordFile("QUOD2"), {}, true},
      {"a short file", std::string(100, 'Q'), {}, true},
      {"an empty file", "", {}, true},
      {"no file", "-", {}, false},
      {"a reset", DefaultRecordFile(), {"R"}, false},
  };
  for (const Case& c : cases) {
    // Each case gets its own directory; in a shared one, a copy kept by an earlier case would be
    // counted again.
    TempDir data;
    data.Write("quodline.ptn", "#\r\n");
    if (c.file != "-") data.Write("Quodline.def", c.file);
    const auto r = RunHeadless(data, c.args, "y\r0\r");
    EXPECT_EQ(r.exitCode, 0) << c.what << r.stderrText;
    EXPECT_EQ(data.Read("Quodline.def").substr(0, 7), "\x06QUOD30") << c.what;
    std::vector<std::string> copies;
    for (const auto& entry : std::filesystem::directory_iterator(data.Path())) {
      const std::string name = entry.path().filename().string();
      // rfind with position 0 matches at the start alone, so this collects the other names that
      // begin with the control file's name.
      if (name.rfind("Quodline.def", 0) == 0 && name != "Quodline.def") copies.push_back(name);
    }
    // This has to stop the test on a wrong count, since copies[0] is read next.
    ASSERT_EQ(copies.size(), c.kept ? 1u : 0u) << c.what;
    if (c.kept) {
      // The part of the name after this prefix is left open.
      EXPECT_EQ(copies[0].rfind("Quodline.def.old-", 0), 0u) << copies[0];
      EXPECT_EQ(data.Read(copies[0]), c.file) << c.what;
    }
  }
}

TEST_F(Session, ACurrentControlFileGoesStraightToTheMenu) {
  dir.Write("Quodline.def", DefaultRecordFile());
  const auto r = RunHeadless(dir, {}, "");
  EXPECT_EQ(r.exitCode, 3);
  const auto lines = DumpLines(r.screen);
  ASSERT_EQ(lines.size(), 25u);
  EXPECT_EQ(lines[0], "╒═════════════════════════════[ Main Menu ]════════════════════════════════════╕");
  EXPECT_EQ(lines[1], "│                 Vellumate  3.0C                                              │");
  EXPECT_EQ(lines[3], "│               1.  Display/Edit the Logo                                      │");
  EXPECT_EQ(lines[8], "│               0.  Quit                                                       │");
  EXPECT_EQ(lines[10], "│             Select Item Number:                                              │");
  EXPECT_EQ(lines[23], "╘══════════════════════════════════════════════════════════════════════════════╛");
  // The last line of the attribute dump gives the cursor as column and row, both counted from 1:
  // the prompt and its blank end at column 34 of row 11, so the cursor stands at 35.
  EXPECT_EQ(DumpLines(r.attrs).back(), "cursor 35 11");
  // Each cell takes two hex digits, so these eight cover four cells in 0e, yellow on black.
  EXPECT_EQ(DumpLines(r.attrs)[3].substr(0, 8), "0e0e0e0e");
}

TEST_F(Session, AMonochromeScreenGetsWhiteOnBlackWindows) {
  dir.Write("Quodline.def", DefaultRecordFile());
  struct Case {
    std::vector<std::string> args;
    std::string mode;
    std::string frameAttrs;
  };
  // The video mode decides when no argument is given: 3 gives yellow frames (0e) and 7 white ones
  // (0f). B and c override it, each shown here against the mode that would choose the opposite.
  const Case cases[] = {{{}, "3", "0e0e"}, {{}, "7", "0f0f"}, {{"B"}, "3", "0f0f"}, {{"c"}, "7", "0e0e"}};
  for (const Case& c : cases) {
    const auto r = RunHeadless(dir, c.args, "", {"QUODLINE_VIDEO_MODE=" + c.mode});
    EXPECT_EQ(DumpLines(r.attrs)[0].substr(0, 4), c.frameAttrs) << testing::PrintToString(c.args) << c.mode;
  }
}

TEST_F(Session, UnknownEntriesAreBlankedAndNothingElseChanges) {
  dir.Write("Quodline.def", DefaultRecordFile());
  // The run without keys is the reference. The attribute dump includes the cursor, so the cursor
  // must also return to its place.
  const auto idle = RunHeadless(dir, {}, "");
  for (const char* keys : {"7\r", "x\r", "\r", "7\rx\r\r"}) {
    const auto r = RunHeadless(dir, {}, keys);
    EXPECT_EQ(r.screen, idle.screen) << keys;
    EXPECT_EQ(r.attrs, idle.attrs) << keys;
  }
}

TEST_F(Session, BadInputNeverCrashesNorLosesTheControlFile) {
  // The fixed seed gives the same bytes on every run, so a failure can be repeated.
  std::mt19937 random(2024);
  auto noise = [&](std::size_t n) {
    std::string bytes(n, '\0');
    for (auto& b : bytes) b = static_cast<char>(random());
    return bytes;
  };
  // This has the size of a valid control file but not its tag, so the dialogue appears and the n
  // below must leave the bytes untouched.
  const std::string foreign = noise(275);
  dir.Write("Quodline.def", foreign);
  auto r = RunHeadless(dir, {std::string(5000, 'L'), std::string(300, 'x')}, "n\r0\r");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(dir.Read("Quodline.def"), foreign);

  // ^C and Ctrl-Break (0, 0) end the program at its first prompt (tested on
  // their own); the noise leaves them out so that it reaches further.
  auto withoutInterrupts = [](std::string bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      // Replacing in place lets the next step see the new value: 0 0 0 becomes 0 4 0, which no
      // longer holds a pair of zeros.
      if (bytes[i] == '\x03' || (i > 0 && bytes[i - 1] == '\0' && bytes[i] == '\0')) bytes[i] = '\x04';
    }
    return bytes;
  };
  for (int run = 0; run < 6; ++run) {
    dir.Write("Quodline.def", DefaultRecordFile());
    r = RunHeadless(dir, {}, withoutInterrupts(noise(3000)));
    // The noise may happen to quit the program (0) or be used up first (3); any other code fails.
    EXPECT_TRUE(r.exitCode == 0 || r.exitCode == 3) << "run " << run << " code " << r.exitCode << r.stderrText;
    const std::string file = dir.Read("Quodline.def");
    // Noise may change settings and save them, so the contents are not compared, just the size and
    // the tag.
    EXPECT_TRUE(file.size() == 275u && file.substr(0, 7) == "\x06QUOD30") << "run " << run;
  }
}

}  // namespace
