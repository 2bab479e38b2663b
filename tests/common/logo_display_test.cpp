/*
 * Runs DisplayLogo and RegisterGraphicsDrivers on a simulated PC and checks the pixels, the
 * graphics mode, the messages and the text screen that comes back. Logo writes the pattern file,
 * Start builds a fresh PC and program state with scripted keys, and the test then displays. With a
 * key waiting, the display returns; without one, the simulated PC ends the program by an
 * exception, which leaves the screen as it was at the wait. Tests with several cases call Start
 * again for each, so no graphics state carries over.
 */
#include "common/logo_display.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "common/program_state.h"
#include "platform/program_exit.h"
#include "support/test_support.h"

namespace common {
namespace {

using testing_support::ScreenRow;
using testing_support::ScreenText;
using testing_support::TempDir;

using Dot = std::pair<int, int>;

// A PC whose drive B: is the test directory, the logo in B:\LOGOS\.
struct LogoDisplay : ::testing::Test {
  // Members are destroyed in reverse order: the state refers to the PC, and the PC works on files
  // in the directory, so each must go before what it uses.
  TempDir dir;
  std::unique_ptr<platform::PC> pc;
  std::unique_ptr<ProgramState> state;

  void SetUp() override { std::filesystem::create_directories(dir.Path() / "LOGOS"); }

  void Start(std::string keys, const char* adapter = "vga", bool registerDrivers = true) {
    // The old state refers to the old PC, so it has to go before pc is replaced below.
    state.reset();
    platform::DriveMap drives;
    drives.roots['B' - 'A'] = dir.Path().string();
    pc = platform::MakeTestPC(std::move(keys), platform::DosFiles(drives, dir.Path().string()), dir.File("LPT1.PRN"));
    pc->graphics.SetAdapter(adapter);
    state = std::make_unique<ProgramState>(*pc);
    SetDefaults(state->record);
    // On a colour display windows take the caller's colours; otherwise they would be white on
    // black and the checks for colour 14 would fail.
    state->record.DisplayKind.Set("C");
    state->record.Drive.Set("B:");
    state->record.Directory.Set("\\LOGOS\\");
    if (registerDrivers) RegisterGraphicsDrivers(*state);
    ResetWindowStack(*state);
    // Something on the text screen that the display must put back.
    OpenWindow(*state, 1, 1, 80, 24, 14, 0, "Main Menu");
    // The 15 characters written from column 5 leave the cursor at column 20 of row 7, which the
    // tests look for after the display.
    state->console.GotoXY(5, 7);
    state->console.Write("behind the logo");
  }

  // The file name is in capitals while the record's default name is in lower case, so finding it
  // also depends on a lookup that ignores case.
  void Logo(const std::string& bytes) { dir.Write("LOGOS/QUODLINE.PTN", bytes); }

  // Collects the positions of pixels of any colour but 0, as x and y counted from 0. It also works
  // after the return to the text screen, because the framebuffer keeps its last picture. The set
  // is ordered by x first, then y.
  std::set<Dot> LitPixels() const {
    std::set<Dot> dots;
    const platform::Framebuffer& s = pc->graphics.Screen();
    for (int y = 0; y < s.height; ++y) {
      for (int x = 0; x < s.width; ++x) {
        if (s.pixels[static_cast<std::size_t>(y * s.width + x)] != 0) dots.insert({x, y});
      }
    }
    return dots;
  }

  // Runs a display that the keys do not end: the program stops at its wait,
  // with the screen as the user sees it then.
  void DisplayUntilOutOfKeys(const LogoDrawing& drawing) {
    try {
      DisplayLogo(*state, drawing);
      ADD_FAILURE() << "the display did not wait";
    } catch (const platform::ProgramExit& exit) {
      // Code 3 is the exit for running out of keys; a failed driver registration ends with code 1
      // instead.
      EXPECT_EQ(exit.code, 3);
    }
  }

  std::string Row1() const { return ScreenRow(*pc, 1); }
};

// The text may have at most 80 characters; the subtraction is unsigned and would wrap around for a
// longer one.
std::string Padded(const std::string& text) { return text + std::string(80 - text.size(), ' '); }

TEST_F(LogoDisplay, EveryCharacterButABlankIsOneCyanDot) {
  const std::string longLine = std::string(260, 'x');
  Logo("#\r\n\r\n \tA\x01\x7f\r\n" + longLine + "\r\n  \r\n.");
  Start("q");
  const std::string before = ScreenText(*pc);
  DisplayLogo(*state, PatternFileDrawing());

  std::set<Dot> expected = {{201, 51}, {202, 53}, {203, 53}, {204, 53}, {205, 53}, {201, 56}};
  // The line of 260 characters is cut after 250.
  for (int c = 1; c <= 250; ++c) expected.insert({200 + c, 54});
  EXPECT_EQ(LitPixels(), expected);
  EXPECT_EQ(pc->graphics.Screen().pixels[51 * 640 + 201], 3);
  EXPECT_EQ(pc->graphics.Screen().palette[3], 0x00AAAAu);
  EXPECT_EQ(pc->graphics.Screen().height, 350);  // VGA shows the logo in 640 x 350

  // Back on the text screen as it was, with the key still waiting.
  EXPECT_FALSE(pc->graphics.Active());
  EXPECT_EQ(ScreenText(*pc), before);
  EXPECT_EQ(state->windows.Depth(), 1u);
  EXPECT_EQ(state->console.WhereX(), 20);
  EXPECT_EQ(state->console.WhereY(), 7);
  EXPECT_EQ(state->console.TextAttr() & 0x0F, 14);
  // Displaying the pattern file sets the menu choice to 9; the logo editor's display leaves it
  // alone.
  EXPECT_EQ(state->MenuChoice, "9");
  EXPECT_FALSE(state->patternFile.IsOpen());
  EXPECT_FALSE(state->graphics.GraphicsFirstUse);
  EXPECT_EQ(state->console.ReadKey().ch, 'q');
}

TEST_F(LogoDisplay, AUtf8LogoShowsAsItsCodePageTwin) {
  Logo("\xDB\xB0\xB2#\r\n \xB0 \xB2\r\n");
  Start("q");
  DisplayLogo(*state, PatternFileDrawing());
  const std::set<Dot> cp437 = LitPixels();
  EXPECT_EQ(cp437, (std::set<Dot>{{201, 51}, {202, 51}, {203, 51}, {204, 51}, {202, 52}, {204, 52}}));
  // The same picture with three bytes for each block character. Counted by bytes, the first line
  // would give ten dots instead of four.
  Logo("\xE2\x96\x88\xE2\x96\x91\xE2\x96\x93#\n \xE2\x96\x91 \xE2\x96\x93\n");
  Start("q");
  DisplayLogo(*state, PatternFileDrawing());
  EXPECT_EQ(LitPixels(), cp437);
}

TEST_F(LogoDisplay, EachAdapterGetsItsMode) {
  struct Case {
    const char* adapter;
    int driver, mode, width, height;
    std::uint8_t dot;
    bool message;
  };
  const Case cases[] = {
      {"vga", 9, 1, 640, 350, 3, false},  {"ega", 3, 1, 640, 350, 3, false}, {"cga", 1, 4, 640, 200, 1, false},
      {"herc", 7, 0, 720, 348, 1, false}, {"none", 1, 4, 640, 200, 1, true},
  };
  for (const Case& c : cases) {
    Logo("#");
    // Without keys the display stops at its wait, while graphics are still active and can be
    // examined.
    Start("", c.adapter);
    DisplayUntilOutOfKeys(PatternFileDrawing());
    ASSERT_TRUE(pc->graphics.Active()) << c.adapter;
    EXPECT_EQ(state->graphics.ChosenDriver, c.driver) << c.adapter;
    EXPECT_EQ(state->graphics.ChosenMode, c.mode) << c.adapter;
    const platform::Framebuffer& s = pc->graphics.Screen();
    EXPECT_EQ(s.width, c.width) << c.adapter;
    EXPECT_EQ(s.height, c.height) << c.adapter;
    EXPECT_EQ(LitPixels(), (std::set<Dot>{{201, 51}})) << c.adapter;
    EXPECT_EQ(s.pixels[static_cast<std::size_t>(51 * s.width + 201)], c.dot) << c.adapter;
    const std::string message = "Can not detect your graphics card= defaulting to CGA";
    // Compares two truth values: the message must fill row 1 when it is expected and must not be
    // there otherwise.
    EXPECT_EQ(Row1() == Padded(message), c.message) << c.adapter << ": " << Row1();
  }
}

TEST_F(LogoDisplay, ALaterDisplayReusesTheModeWithoutAMessage) {
  Logo("##");
  Start("x", "none");
  DisplayLogo(*state, PatternFileDrawing());
  // The display leaves its ending key in the buffer. It has to be taken out here, or the second
  // display would return at once.
  EXPECT_EQ(state->console.ReadKey().ch, 'x');
  pc->graphics.SetAdapter("vga");  // no second detection happens
  DisplayUntilOutOfKeys(PatternFileDrawing());
  // A height of 200 is the CGA mode of the first display; a new detection would have found VGA
  // with 350.
  EXPECT_EQ(pc->graphics.Screen().height, 200);
  EXPECT_EQ(LitPixels(), (std::set<Dot>{{201, 51}, {202, 51}}));
  EXPECT_EQ(Row1().find("Can not detect"), std::string::npos);
}

TEST_F(LogoDisplay, AFailedStartShowsWhyAndTriesAgainNextTime) {
  struct Case {
    const char* what;
    bool registerDrivers;
    int failure;
    const char* adapter;
    std::string message;
  };
  // A start fails either because no drivers are registered or because the PC is told to fail with
  // a given code. In the second case the driver message replaces the one about the missing card,
  // as row 1 holds nothing else.
  const Case cases[] = {
      {"no driver", false, 0, "vga", "Can not find the .BGI Graphic driver files on B:\\LOGOS\\"},
      {"no driver after the fallback", false, 0, "none", "Can not find the .BGI Graphic driver files on B:\\LOGOS\\"},
      {"wrong driver", true, platform::kGraphicsInvalidDriver, "vga", "Invalid driver - no matching BGI file"},
      {"no memory", true, platform::kGraphicsNoDriverMemory, "ega",
       "Insufficient memory for the graphics driver .BGI file"},
      {"other", true, platform::kGraphicsError, "cga", "Graphics error"},
  };
  for (const Case& c : cases) {
    Logo("#");
    // The message waits for a key.
    Start("", c.adapter, c.registerDrivers);
    pc->graphics.SetStartFailure(c.failure);
    DisplayUntilOutOfKeys(PatternFileDrawing());
    EXPECT_EQ(Row1(), Padded(c.message)) << c.what;
    EXPECT_EQ(ScreenRow(*pc, 2), std::string(80, ' ')) << c.what;
    EXPECT_EQ(pc->screen.Attr(1, 1) & 0x0F, 14) << c.what;  // readable, not black on black
    EXPECT_FALSE(pc->graphics.Active()) << c.what;

    // With the key: the text screen comes back, the key stays, nothing was drawn.
    Start("k", c.adapter, c.registerDrivers);
    pc->graphics.SetStartFailure(c.failure);
    const std::string before = ScreenText(*pc);
    DisplayLogo(*state, PatternFileDrawing());
    EXPECT_EQ(ScreenText(*pc), before) << c.what;
    EXPECT_EQ(state->windows.Depth(), 1u) << c.what;
    // The flag stays set after a failure, and that is what makes the next display start graphics
    // from the beginning.
    EXPECT_TRUE(state->graphics.GraphicsFirstUse) << c.what;
    EXPECT_FALSE(state->patternFile.IsOpen()) << c.what;
    EXPECT_TRUE(LitPixels().empty()) << c.what;
    // Taking the key also empties the buffer, so the display below stops at its wait with the
    // message still on screen.
    EXPECT_EQ(state->console.ReadKey().ch, 'k') << c.what;

    // The next display runs the whole start-up again, message included.
    DisplayUntilOutOfKeys(PatternFileDrawing());
    EXPECT_EQ(Row1(), Padded(c.message)) << c.what;
  }
}

TEST_F(LogoDisplay, AMissingLogoIsReportedOnTheTextScreen) {
  Start("");
  // No logo was written, so the error box opens on the text screen and waits for a key that does
  // not come.
  DisplayUntilOutOfKeys(PatternFileDrawing());
  EXPECT_FALSE(pc->graphics.Active());
  EXPECT_NE(ScreenText(*pc).find("File ERROR"), std::string::npos);
  EXPECT_NE(ScreenText(*pc).find("B:\\LOGOS\\quodline.PTN"), std::string::npos);

  Start("\r");
  const std::string before = ScreenText(*pc);
  DisplayLogo(*state, PatternFileDrawing());
  EXPECT_EQ(ScreenText(*pc), before);
  EXPECT_FALSE(state->FileFound);
  EXPECT_TRUE(state->graphics.GraphicsFirstUse);
  EXPECT_EQ(pc->graphics.Screen().generation, 0u);  // graphics never started
  EXPECT_EQ(state->MenuChoice, "9");
  EXPECT_EQ(state->windows.Depth(), 1u);
}

TEST_F(LogoDisplay, AnEmptyLogoLeavesTheScreenBlack) {
  Logo("");
  Start("");
  DisplayUntilOutOfKeys(PatternFileDrawing());
  // An empty file is not an error: graphics start and the display waits as usual.
  EXPECT_TRUE(pc->graphics.Active());
  EXPECT_TRUE(LitPixels().empty());
}

TEST_F(LogoDisplay, TheLogoEditorReadsTheEndingKeyAndWordsItsMessageItsOwnWay) {
  Start("ab", "none");
  // Any value but 9 would do; it shows that the editor's display does not touch the choice.
  state->MenuChoice = "2";
  LogoDrawing drawing;
  drawing.program = DisplayingProgram::LogoEditor;
  // The editor supplies its own drawing, so no pattern file is needed. All 255 columns are drawn,
  // because the cut at 250 belongs to the pattern file's drawing and not to DrawLogoLine.
  drawing.draw = [](ProgramState& s) { DrawLogoLine(s.pc.graphics, 1, std::string(255, '*')); };
  DisplayLogo(*state, drawing);
  EXPECT_EQ(state->MenuChoice, "2");
  EXPECT_EQ(state->console.ReadKey().ch, 'b');  // 'a' ended the display

  // A fresh state detects the adapter again, so the message appears a second time.
  Start("", "none");
  drawing.draw = [](ProgramState& s) { DrawLogoLine(s.pc.graphics, 1, std::string(255, '*')); };
  DisplayUntilOutOfKeys(drawing);
  EXPECT_EQ(Row1(), Padded("Can not detect your graphics card - defaulting to CGA"));
  // The widest line of the editor ends at pixel column 455.
  EXPECT_EQ(LitPixels().size(), 255u);
  // The last element of the set is the rightmost dot: 200 + 255 = 455.
  EXPECT_EQ(*LitPixels().rbegin(), (Dot{455, 51}));
}

TEST_F(LogoDisplay, ABuiltInDriverThatCannotBeRegisteredEndsTheProgram) {
  struct Case {
    int taken;  // driver slots already used
    const char* name;
  };
  const int serves[] = {platform::kVgaDriver};
  std::vector<std::string> names;
  for (int i = 0; i < 10; ++i) names.push_back("X" + std::to_string(i));
  // The PC has ten driver slots, and registration goes CGA, EGA/VGA, Herc. With nine taken, CGA
  // gets the last slot and EGA/VGA is the one that fails.
  for (const Case& c : {Case{10, "CGA"}, Case{9, "EGA/VGA"}, Case{8, "Herc"}}) {
    // The drivers are left out here, so that the test can fill the slots before registering them.
    Start("", "vga", false);
    for (int i = 0; i < c.taken; ++i) pc->graphics.RegisterBuiltinDriver({names[static_cast<std::size_t>(i)], serves});
    // The whole screen becomes the window, so row 3 below is row 3 of the screen and not of the
    // menu's inside.
    state->console.Window(1, 1, 80, 25);
    state->console.GotoXY(1, 3);
    try {
      RegisterGraphicsDrivers(*state);
      ADD_FAILURE() << c.name << " did not end the program";
    } catch (const platform::ProgramExit& exit) {
      EXPECT_EQ(exit.code, 1);
    }
    // Column 80 is left out because the frame of the main menu still stands there.
    EXPECT_EQ(ScreenRow(*pc, 3).substr(0, 79), Padded(std::string(c.name) + ": Graphics error").substr(0, 79));
    EXPECT_EQ(state->console.WhereY(), 4) << "a line end follows";
  }
}

}  // namespace
}  // namespace common
