#pragma once
#include <functional>
#include <string_view>

namespace platform {
class Graphics;
}

namespace common {

struct ProgramState;

// Makes the three built-in graphics drivers known; a failure ends the
// program with exit code 1.
void RegisterGraphicsDrivers(ProgramState& state);

// Writes the driver's name, ": " and the library's error text, and ends the
// program with exit code 1.
[[noreturn]] void GraphicsAbort(ProgramState& state, std::string_view name);

// The two programs show the logo alike but for the wording of one message
// and what happens to the key that ends the display.
enum class DisplayingProgram { Main, LogoEditor };

// What a program shows on the graphics screen.
struct LogoDrawing {
  DisplayingProgram program = DisplayingProgram::Main;
  // Gets the logo ready while the text screen is still shown, so that a
  // failure can be read there; false ends the display. May be empty.
  std::function<bool(ProgramState&)> open;
  // The drawing step: sets the logo's pixels.
  std::function<void(ProgramState&)> draw;
  // Takes the keys while the drawing is shown, in place of the one key
  // that ends the display (pages turned one after the other). May be empty.
  std::function<void(ProgramState&)> keys;
  // Releases what open took. May be empty.
  std::function<void(ProgramState&)> close;
};

// Shows the logo on the graphics screen until a key is pressed, then puts
// the text screen back as it was.
void DisplayLogo(ProgramState& state, const LogoDrawing& drawing);

// One line of character art as dots: every character but a blank is the
// pixel (200 + column, 50 + lineNumber) in colour 3.
void DrawLogoLine(platform::Graphics& graphics, int lineNumber, std::string_view line);

// The main program's drawing step: the open pattern file, at most 250
// characters of each line.
void DrawPatternFile(ProgramState& state);

// The main program's display: the pattern file named in the settings.
LogoDrawing PatternFileDrawing();

}  // namespace common
