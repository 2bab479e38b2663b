/*
 * Draws framed text windows that restore what they covered, and builds the notices, error boxes
 * and title screen from them. OpenWindow pushes the screen bytes, the current window and the
 * cursor onto state.windows, then has DrawFrame paint the new frame; CloseWindow pops the newest
 * entry and puts all three back. Windows therefore close in the reverse order of opening, and each
 * OpenWindow needs its own CloseWindow unless the window is meant to stay.
 */
#include "common/screen_toolkit.h"

#include <cmath>
#include <cstring>

#include "common/program_state.h"
#include "platform/text_codec.h"

namespace common {
namespace {

constexpr std::uint8_t kTopLeft = 213, kTopRight = 184, kBottomLeft = 212, kBottomRight = 190;
constexpr std::uint8_t kHorizontal = 205, kVertical = 179;
using namespace platform::colours;

// The segment is worked out from the record at each call, so the display letter must not switch to
// or from 'M' while a window is open, or its copy would go back to the other segment.
std::uint8_t* ScreenSegment(ProgramState& state) {
  const bool mono = DisplayLetter(state.record) == 'M';
  return state.pc.screen.Segment(mono ? platform::kMonoSegment : platform::kColourSegment);
}

// Halves go upward.
int Nearest(double value) { return static_cast<int>(std::floor(value + 0.5)); }

void WriteAt(platform::Console& console, int x, int y, std::string_view text) {
  console.GotoXY(x, y);
  console.Write(text);
}

}  // namespace

int TitleColumn(int x1, int x2, std::size_t titleLength) {
  // For "Printing" over columns 10 to 65 this is 10 + 28 - 4 - 5 = 29: half of 55 is 27.5, which
  // rounds up to 28.
  return x1 + Nearest((x2 - x1) / 2.0) - Nearest(static_cast<double>(titleLength) / 2.0) - 5;
}

void ResetWindowStack(ProgramState& state) {
  state.windows.current = {{1, 1, platform::kScreenColumns, 24}, 0};
  state.windows.entries.clear();
  state.windows.frameBackground = 0;
}

void DrawFrame(ProgramState& state, int x1, int y1, int x2, int y2, int fg, int bg, std::string_view title) {
  platform::Console& console = state.console;
  const bool coloured = DisplayLetter(state.record) == 'C';
  // Limits ClrScr to the frame's rectangle. The full-screen window set afterwards makes the
  // coordinates given to WriteAt absolute.
  console.Window(x1, y1, x2, y2);
  state.windows.frameBackground = bg;
  console.TextColor(coloured ? fg : kWhite);
  console.TextBackground(coloured ? bg : 0);
  console.ClrScr();
  console.Window(1, 1, platform::kScreenColumns, platform::kScreenRows);

  // x2 must be greater than x1. Columns 1 and 2 give a width of 0, a frame of corners alone; equal
  // columns would give -1, which becomes a huge size_t.
  const auto width = static_cast<std::size_t>(x2 - x1 - 1);
  const std::string horizontal(width, static_cast<char>(kHorizontal));
  WriteAt(console, x1, y1, std::string(1, static_cast<char>(kTopLeft)) + horizontal + static_cast<char>(kTopRight));
  if (!title.empty()) {
    WriteAt(console, TitleColumn(x1, x2, title.size()), y1, "[ " + std::string(title) + " ]");
  }
  // The sides; the blanks between them are already there from the clearing.
  const std::string vertical(1, static_cast<char>(kVertical));
  for (int row = y1 + 1; row <= y2 - 1; ++row) {
    WriteAt(console, x1, row, vertical);
    WriteAt(console, x2, row, vertical);
  }
  WriteAt(console, x1, y2,
          std::string(1, static_cast<char>(kBottomLeft)) + horizontal + static_cast<char>(kBottomRight));
  console.Window(x1 + 1, y1 + 1, x2 - 1, y2 - 1);
  console.GotoXY(1, 1);
}

void OpenWindow(ProgramState& state, int x1, int y1, int x2, int y2, int fg, int bg, std::string_view title) {
  SavedWindow saved;
  saved.screen = std::make_unique<std::array<std::uint8_t, kSavedScreenBytes>>();
  // Copied before DrawFrame clears the area. The cursor too is read first, while its position
  // still refers to the old window. Row 25 is not in the copy, so whatever is written there
  // outlasts the window.
  std::memcpy(saved.screen->data(), ScreenSegment(state), kSavedScreenBytes);
  saved.previous = state.windows.current;
  saved.cursorColumn = state.console.WhereX();
  saved.cursorRow = state.console.WhereY();
  state.windows.entries.push_back(std::move(saved));
  DrawFrame(state, x1, y1, x2, y2, fg, bg, title);
  state.windows.current = {{x1 + 1, y1 + 1, x2 - 1, y2 - 1}, state.windows.frameBackground};
}

void CloseWindow(ProgramState& state) {
  if (state.windows.entries.empty()) return;
  SavedWindow saved = std::move(state.windows.entries.back());
  state.windows.entries.pop_back();
  std::memcpy(ScreenSegment(state), saved.screen->data(), kSavedScreenBytes);
  state.windows.current = saved.previous;
  const platform::TextWindow& r = saved.previous.rect;
  // The window is set before the cursor because the saved position is relative to it. The text
  // colour is not saved, so callers that need a particular one set it after closing.
  state.console.Window(r.x1, r.y1, r.x2, r.y2);
  state.console.TextBackground(saved.previous.background);
  state.console.GotoXY(saved.cursorColumn, saved.cursorRow);
}

void Typewriter(ProgramState& state, int x, int y, std::string_view text) {
  platform::Console& console = state.console;
  if (text.size() > state.typewriterLimit) text = text.substr(0, state.typewriterLimit);
  console.GotoXY(x, y);
  console.TextColor(kWhite);
  // A first pass in white with a click for each character other than a blank; the text is then
  // written over in yellow at one go. Blanks are silent but still take the 25 delay, so ten
  // letters cost 10 x 26 + 100 = 360 delay units.
  for (char c : text) {
    console.Write(std::string_view(&c, 1));
    if (c != ' ') {
      console.Sound(50);
      console.Delay(1);
      console.NoSound();
    }
    console.Delay(25);
  }
  console.GotoXY(x, y);
  console.TextColor(kYellow);
  console.Delay(100);
  console.Write(text);
}

void PrintingNotice(ProgramState& state) {
  platform::Console& console = state.console;
  // Stays open on return, so the caller closes it when the job is done.
  OpenWindow(state, 10, 4, 65, 10, kWhite, kGreen, "Printing");
  console.WriteLn();
  console.WriteLn();
  console.Write("      Printing");
  console.TextColor(kWhite + kBlink);
  console.Write(".....");
  console.TextColor(kWhite);
  console.WriteLn("   Please wait...");
}

void FileErrorBox(ProgramState& state, const ErrorBoxRect& rect, const std::vector<std::string>& lines) {
  // Nobody would press Enter; the job's line names the file instead.
  if (state.unattended) return;
  platform::Console& console = state.console;
  OpenWindow(state, rect.x1, rect.y1, rect.x2, rect.y2, kWhite, kLightRed, "File ERROR");
  console.ClrScr();
  // The lines name files, which Linux names in UTF-8.
  for (const std::string& line : lines) console.WriteLn(platform::BytesForScreen(line));
  console.WriteLn();
  console.WriteLn("          press ENTER to continue ...");
  console.ReadLn(0);
  CloseWindow(state);
}

void ShowTitleScreen(ProgramState& state, const TitleScreenText& text) {
  platform::Console& console = state.console;
  OpenWindow(state, 1, 1, 80, 24, platform::colours::kYellow, platform::colours::kBlack, text.windowTitle);
  console.ClrScr();
  console.GotoXY(1, 1);
  console.Write(kTitleLine);
  // Rows count inside the frame, so row 12 is screen row 13. Five notices fill rows 12 to 16; a
  // sixth would run into row 17, which is written separately below.
  int row = 12;
  for (std::string_view line : text.notices) {
    console.GotoXY(1, row++);
    console.Write(line);
  }
  console.GotoXY(1, 17);
  console.Write(" ");
  console.GotoXY(1, 18);
  console.Write(text.helpLine);
  row = 20;
  // Typed last, so that the rest of the screen can be read during the delays.
  for (std::string_view line : text.typedLines) Typewriter(state, 25, row++, line);
}

}  // namespace common
