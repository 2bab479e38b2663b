#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/screen_memory.h"

namespace platform {

// The pixels of the graphics screen: one colour number per pixel, and the
// mode's palette as 0xRRGGBB. generation changes whenever the screen does.
struct Framebuffer {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;
  std::array<std::uint32_t, 16> palette{};
  std::uint64_t generation = 0;
};

// Result codes of the graphics library; 0 is success.
inline constexpr int kGraphicsOk = 0;
inline constexpr int kGraphicsNotStarted = -1;
inline constexpr int kGraphicsNotDetected = -2;
inline constexpr int kGraphicsDriverFileNotFound = -3;
inline constexpr int kGraphicsInvalidDriver = -4;
inline constexpr int kGraphicsNoDriverMemory = -5;
inline constexpr int kGraphicsInvalidMode = -10;
inline constexpr int kGraphicsError = -11;

// Driver numbers. 0 asks the library to detect the adapter.
inline constexpr int kDetectDriver = 0;
inline constexpr int kCgaDriver = 1;
inline constexpr int kEgaDriver = 3;
inline constexpr int kHercDriver = 7;
inline constexpr int kVgaDriver = 9;

// A driver linked into the program: its name and the driver numbers it
// serves. The library keeps the views, so the data lives as long as it.
struct BuiltinDriver {
  std::string_view name;
  std::span<const int> serves;
};

extern const BuiltinDriver kBuiltinCgaDriver;
extern const BuiltinDriver kBuiltinEgaVgaDriver;
extern const BuiltinDriver kBuiltinHercDriver;

// The graphics library stand-in: built-in drivers, adapter detection, the
// modes of each driver, and a framebuffer in place of video memory.
class Graphics {
 public:
  // The adapter that detection finds: "vga", "ega", "cga", "herc" or
  // "none"; any other name counts as "vga".
  void SetAdapter(std::string_view adapter);
  // The text screen that returning to text mode clears.
  void SetTextScreen(ScreenMemory& screen) { textScreen_ = &screen; }

  // Makes a built-in driver known. Returns its slot, or a negative result
  // code when the driver table is full. A driver registered again keeps its
  // slot.
  int RegisterBuiltinDriver(const BuiltinDriver& driver);

  // The result code of the most recent operation.
  int Result() const { return result_; }
  static std::string_view ErrorText(int code);

  // Sets driver and mode to what the adapter needs, or driver to -2 when no
  // adapter is detected.
  void Detect(int& driver, int& mode);
  // Starts graphics in the given driver and mode, detecting first when the
  // driver is 0 (or a failed detection's negative number). The screen is
  // cleared to black. On failure driver holds the negative result code.
  // A driver named explicitly is never "not detected". Drivers that are not
  // built in would be loaded from files on driverPath; there are none, so
  // such a driver is not found (-3).
  void Start(int& driver, int& mode, std::string_view driverPath);
  // Switches the started driver into a mode again, cleared to black.
  void SetMode(int mode);
  // Back to the text screen, which comes back cleared.
  void ReturnToText();
  // Pixels outside the mode are ignored; the colour is taken modulo the
  // mode's number of colours.
  void PutPixel(int x, int y, int colour);

  // Makes every start fail with this result code until it is set back to 0:
  // the failures of loading a driver file (-3, -4, -5) that the built-in
  // drivers never meet.
  void SetStartFailure(int code) { startFailure_ = code; }

  // True while a graphics mode is on the screen instead of the text screen.
  bool Active() const { return active_; }
  const Framebuffer& Screen() const { return screen_; }
  int Driver() const { return driver_; }
  int Mode() const { return mode_; }

 private:
  static constexpr std::size_t kDriverSlots = 10;

  bool IsRegistered(int driver) const;
  void Clear(int driver, int mode);

  std::string adapter_ = "vga";
  ScreenMemory* textScreen_ = nullptr;
  std::vector<BuiltinDriver> registered_;
  int result_ = kGraphicsOk;
  int startFailure_ = kGraphicsOk;
  int driver_ = -1;  // the started driver; -1 until a start succeeds
  int mode_ = 0;
  int colours_ = 16;
  bool active_ = false;
  Framebuffer screen_;
};

}  // namespace platform
