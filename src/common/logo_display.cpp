#include "common/logo_display.h"

#include <string>

#include "common/logo_pattern.h"
#include "common/program_state.h"
#include "platform/graphics.h"
#include "platform/program_exit.h"

namespace common {
namespace {

using namespace platform::colours;
// EGA and VGA both show the logo in 640 x 350.
constexpr int kVgaLogoMode = 1;
constexpr int kCgaFallbackMode = 4;

struct DriverEntry {
  std::string_view name;
  const platform::BuiltinDriver& driver;
};

const DriverEntry kBuiltinDrivers[] = {
    {"CGA", platform::kBuiltinCgaDriver},
    {"EGA/VGA", platform::kBuiltinEgaVgaDriver},
    {"Herc", platform::kBuiltinHercDriver},
};

struct ProgramDifferences {
  DisplayingProgram program;
  std::string_view noAdapterMessage;
  bool setsNothingChosen;  // MenuChoice "9" for the main menu
  bool readsEndingKey;
};

constexpr ProgramDifferences kDifferences[] = {
    {DisplayingProgram::Main, "Can not detect your graphics card= defaulting to CGA", true, false},
    {DisplayingProgram::LogoEditor, "Can not detect your graphics card - defaulting to CGA", false, true},
};

// The messages of a failed start that the user must read before going on.
struct StartFailureMessage {
  int code;
  std::string_view text;
  bool namesDriverPath;
};

constexpr StartFailureMessage kStartFailureMessages[] = {
    {platform::kGraphicsDriverFileNotFound, "Can not find the .BGI Graphic driver files on ", true},
    {platform::kGraphicsInvalidDriver, "Invalid driver - no matching BGI file", false},
    {platform::kGraphicsNoDriverMemory, "Insufficient memory for the graphics driver .BGI file", false},
};

const ProgramDifferences& DifferencesOf(DisplayingProgram program) {
  for (const ProgramDifferences& d : kDifferences) {
    if (d.program == program) return d;
  }
  return kDifferences[0];
}

std::string DriverPath(const ProgramState& state) { return state.record.Drive.Get() + state.record.Directory.Get(); }

std::string StartFailureText(const ProgramState& state, int code) {
  for (const StartFailureMessage& m : kStartFailureMessages) {
    if (m.code == code) return std::string(m.text) + (m.namesDriverPath ? DriverPath(state) : "");
  }
  return std::string(platform::Graphics::ErrorText(code));
}

// Back on the text screen after a failed start. The 2 x 2 window has no
// inside, so the whole screen is the console window. The window left the
// text colour black on black; the messages are written in yellow so that
// they can be read.
void ClearForMessage(ProgramState& state) {
  state.pc.graphics.ReturnToText();
  state.console.ClrScr();
  state.console.TextColor(kYellow);
}

// Detection, the mode choice and the start, with the fallback to CGA when no
// adapter is detected. False when graphics could not be started; its
// message has then been shown and read.
bool StartGraphics(ProgramState& state, const ProgramDifferences& differences) {
  GraphicsState& g = state.graphics;
  platform::Graphics& graphics = state.pc.graphics;
  g.ChosenDriver = 0;
  g.ChosenMode = 0;
  graphics.Detect(g.ChosenDriver, g.ChosenMode);
  if (g.ChosenDriver == platform::kVgaDriver) g.ChosenMode = kVgaLogoMode;
  bool fellBack = false;
  for (;;) {
    graphics.Start(g.ChosenDriver, g.ChosenMode, DriverPath(state));
    if (g.ChosenDriver >= 0) return true;
    const int code = g.ChosenDriver;
    ClearForMessage(state);
    // A driver named explicitly is never "not detected", so the fallback
    // runs once; should it come back, it is reported like any failure.
    if (code == platform::kGraphicsNotDetected && !fellBack) {
      state.console.WriteLn(differences.noAdapterMessage);
      g.ChosenDriver = platform::kCgaDriver;
      g.ChosenMode = kCgaFallbackMode;
      fellBack = true;
      continue;
    }
    state.console.WriteLn(StartFailureText(state, code));
    state.console.WaitForKey();
    return false;
  }
}

void BackToText(ProgramState& state) {
  state.pc.graphics.ReturnToText();
  state.console.TextColor(kYellow);
  CloseWindow(state);
}

}  // namespace

void RegisterGraphicsDrivers(ProgramState& state) {
  for (const DriverEntry& entry : kBuiltinDrivers) {
    if (state.pc.graphics.RegisterBuiltinDriver(entry.driver) < 0) GraphicsAbort(state, entry.name);
  }
}

void GraphicsAbort(ProgramState& state, std::string_view name) {
  state.console.WriteLn(std::string(name) + ": " +
                        std::string(platform::Graphics::ErrorText(state.pc.graphics.Result())));
  throw platform::ProgramExit{1, ""};
}

void DisplayLogo(ProgramState& state, const LogoDrawing& drawing) {
  const ProgramDifferences& differences = DifferencesOf(drawing.program);
  if (differences.setsNothingChosen) state.MenuChoice = '9';
  if (drawing.open && !drawing.open(state)) return;
  auto release = [&] {
    if (drawing.close) drawing.close(state);
  };

  OpenWindow(state, 1, 1, 2, 2, kBlack, kBlack, "");
  if (state.graphics.GraphicsFirstUse) {
    if (!StartGraphics(state, differences)) {
      release();
      BackToText(state);
      return;
    }
    state.graphics.GraphicsFirstUse = false;
  } else {
    state.pc.graphics.SetMode(state.graphics.ChosenMode);
  }

  drawing.draw(state);
  if (drawing.keys) {
    drawing.keys(state);
  } else if (differences.readsEndingKey) {
    state.console.ReadKey();
  } else {
    state.console.WaitForKey();
  }
  release();
  BackToText(state);
}

void DrawPatternFile(ProgramState& state) {
  for (int n = 1; !state.patternFile.Eof(); ++n) {
    DrawLogoLine(state.pc.graphics, n, state.patternFile.ReadLine(kPatternLineLimit));
  }
}

LogoDrawing PatternFileDrawing() {
  LogoDrawing drawing;
  drawing.program = DisplayingProgram::Main;
  drawing.open = [](ProgramState& state) {
    OpenPatternFile(state);
    return state.FileFound;
  };
  drawing.draw = DrawPatternFile;
  drawing.close = [](ProgramState& state) { state.patternFile.Close(); };
  return drawing;
}

}  // namespace common
