#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"

namespace common {

struct ProgramState;

inline constexpr std::size_t kSavedScreenBytes = 3840;  // rows 1 to 24

// The text window that callers' cursor positions refer to, with its
// background colour.
struct CurrentWindowState {
  platform::TextWindow rect;
  int background = 0;
};

struct SavedWindow {
  std::unique_ptr<std::array<std::uint8_t, kSavedScreenBytes>> screen;
  CurrentWindowState previous;
  int cursorColumn = 1;  // relative to the previous window
  int cursorRow = 1;
};

struct WindowStack {
  CurrentWindowState current;
  int frameBackground = 0;
  std::vector<SavedWindow> entries;
  std::size_t Depth() const { return entries.size(); }
};

void ResetWindowStack(ProgramState& state);
void DrawFrame(ProgramState& state, int x1, int y1, int x2, int y2, int fg, int bg, std::string_view title);
void OpenWindow(ProgramState& state, int x1, int y1, int x2, int y2, int fg, int bg, std::string_view title);
void CloseWindow(ProgramState& state);
void Typewriter(ProgramState& state, int x, int y, std::string_view text);
void PrintingNotice(ProgramState& state);

// The title screen that both programs open with: a yellow-on-black window
// over rows 1 to 24 that stays open, the title line at its top, five notice
// lines from row 12, a help line on row 18 and three lines typed from
// column 25 of row 20 on.
struct TitleScreenText {
  std::string_view windowTitle;
  std::span<const std::string_view> notices;
  std::string_view helpLine;
  std::span<const std::string_view> typedLines;
};
inline constexpr std::string_view kTitleLine = "                 Vellumate  3.0C";
void ShowTitleScreen(ProgramState& state, const TitleScreenText& text);

// The first column of a bracketed title over a frame from x1 to x2.
int TitleColumn(int x1, int x2, std::size_t titleLength);

// A rectangle of the red "File ERROR" box.
struct ErrorBoxRect {
  int x1, y1, x2, y2;
};
inline constexpr ErrorBoxRect kPatternErrorRect{10, 8, 60, 18};
inline constexpr ErrorBoxRect kDataErrorRect{5, 11, 60, 18};

// Shows the lines in the red "File ERROR" box and waits for Enter.
void FileErrorBox(ProgramState& state, const ErrorBoxRect& rect, const std::vector<std::string>& lines);

}  // namespace common
