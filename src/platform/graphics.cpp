/*
 * Imitates a PC graphics adapter with a framebuffer in memory that holds one palette index per
 * byte. Drivers are registered first; Start then takes the caller's driver and mode, or those of
 * the configured adapter, checks them and has Clear set up the screen, as SetMode does later for
 * another mode. These calls leave their outcome in result_. The screen's generation goes up with
 * each setup and each pixel that changes.
 */
#include "platform/graphics.h"

#include <algorithm>
#include <cctype>

namespace platform {
namespace {

using Palette = std::array<std::uint32_t, 16>;

// Colours 8 to 15 are brighter forms of 0 to 7. Colour 6 is brown, with half the green that a dark
// yellow would have.
constexpr Palette kSixteenColours = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
                                     0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
// The entries not listed are zero. PutPixel does not reach them, because it masks a colour to the
// mode's count.
constexpr Palette kTwoColours = {0x000000, 0xFFFFFF};
// The four fixed palettes of the CGA's 320 x 200 modes; colour 0 is the
// background.
constexpr Palette kCgaPalette0 = {0x000000, 0x55FF55, 0xFF5555, 0xFFFF55};
constexpr Palette kCgaPalette1 = {0x000000, 0x55FFFF, 0xFF55FF, 0xFFFFFF};
// Palettes 2 and 3 repeat the hues of 0 and 1 at lower intensity.
constexpr Palette kCgaPalette2 = {0x000000, 0x00AA00, 0xAA0000, 0xAA5500};
constexpr Palette kCgaPalette3 = {0x000000, 0x00AAAA, 0xAA00AA, 0xAAAAAA};

// Driver and mode together are the key of a row. colours must be a power of two, since PutPixel
// uses colours - 1 as a bit mask.
struct ModeInfo {
  int driver;
  int mode;
  int width;
  int height;
  int colours;
  const Palette* palette;
};

// A driver number exists only through its rows here, so a new driver needs at least one.
constexpr ModeInfo kModes[] = {
    {kCgaDriver, 0, 320, 200, 4, &kCgaPalette0},     {kCgaDriver, 1, 320, 200, 4, &kCgaPalette1},
    {kCgaDriver, 2, 320, 200, 4, &kCgaPalette2},     {kCgaDriver, 3, 320, 200, 4, &kCgaPalette3},
    {kCgaDriver, 4, 640, 200, 2, &kTwoColours},      {kEgaDriver, 0, 640, 200, 16, &kSixteenColours},
    {kEgaDriver, 1, 640, 350, 16, &kSixteenColours}, {kHercDriver, 0, 720, 348, 2, &kTwoColours},
    {kVgaDriver, 0, 640, 200, 16, &kSixteenColours}, {kVgaDriver, 1, 640, 350, 16, &kSixteenColours},
    {kVgaDriver, 2, 640, 480, 16, &kSixteenColours},
};

// What detection finds on each adapter: its driver and best mode.
struct AdapterInfo {
  std::string_view name;
  int driver;
  int mode;
};

// The "none" row holds an error code in the driver's place, which Detect hands to the caller.
constexpr AdapterInfo kAdapters[] = {
    {"vga", kVgaDriver, 2},
    {"ega", kEgaDriver, 1},
    {"cga", kCgaDriver, 4},
    {"herc", kHercDriver, 0},
    {"none", kGraphicsNotDetected, 0},
};

struct ErrorInfo {
  int code;
  std::string_view text;
};

constexpr ErrorInfo kErrors[] = {
    {kGraphicsOk, "No error"},
    {kGraphicsNotStarted, "Graphics not started"},
    {kGraphicsNotDetected, "No graphics adapter detected"},
    {kGraphicsDriverFileNotFound, "Driver file not found"},
    {kGraphicsInvalidDriver, "Invalid driver"},
    {kGraphicsNoDriverMemory, "Not enough memory to load the driver"},
    {kGraphicsInvalidMode, "Invalid mode for the driver"},
    {kGraphicsError, "Graphics error"},
};

constexpr int kCgaServes[] = {kCgaDriver};
// One built-in driver serves both numbers, so registering it makes EGA and VGA modes available
// together.
constexpr int kEgaVgaServes[] = {kEgaDriver, kVgaDriver};
constexpr int kHercServes[] = {kHercDriver};

const ModeInfo* FindMode(int driver, int mode) {
  for (const ModeInfo& info : kModes) {
    if (info.driver == driver && info.mode == mode) return &info;
  }
  return nullptr;
}

bool DriverExists(int driver) {
  return std::any_of(std::begin(kModes), std::end(kModes), [driver](const ModeInfo& m) { return m.driver == driver; });
}

}  // namespace

const BuiltinDriver kBuiltinCgaDriver{"CGA", kCgaServes};
const BuiltinDriver kBuiltinEgaVgaDriver{"EGA/VGA", kEgaVgaServes};
const BuiltinDriver kBuiltinHercDriver{"Herc", kHercServes};

void Graphics::SetAdapter(std::string_view adapter) {
  std::string name(adapter);
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // The fallback is set first: a name that matches no row leaves "vga" in place.
  adapter_ = "vga";
  for (const AdapterInfo& info : kAdapters) {
    if (info.name == name) adapter_ = name;
  }
}

int Graphics::RegisterBuiltinDriver(const BuiltinDriver& driver) {
  // The name identifies a driver. Registering it again returns its old slot, even when all slots
  // are taken, because this search comes before the check for room.
  for (std::size_t slot = 0; slot < registered_.size(); ++slot) {
    if (registered_[slot].name == driver.name) {
      result_ = kGraphicsOk;
      return static_cast<int>(slot);
    }
  }
  if (registered_.size() >= kDriverSlots) {
    result_ = kGraphicsError;
    return result_;
  }
  registered_.push_back(driver);
  result_ = kGraphicsOk;
  return static_cast<int>(registered_.size() - 1);
}

std::string_view Graphics::ErrorText(int code) {
  for (const ErrorInfo& info : kErrors) {
    if (info.code == code) return info.text;
  }
  return "Graphics error";
}

void Graphics::Detect(int& driver, int& mode) {
  for (const AdapterInfo& info : kAdapters) {
    if (info.name == adapter_) {
      driver = info.driver;
      mode = info.mode;
    }
  }
  // A negative driver is itself the error code and becomes the result.
  result_ = driver < 0 ? driver : kGraphicsOk;
}

bool Graphics::IsRegistered(int driver) const {
  return std::any_of(registered_.begin(), registered_.end(), [driver](const BuiltinDriver& d) {
    return std::find(d.serves.begin(), d.serves.end(), driver) != d.serves.end();
  });
}

void Graphics::Start(int& driver, int& mode, std::string_view /*driverPath*/) {
  // Detection overwrites both of the caller's variables, so a mode passed in along with it is
  // lost.
  if (driver <= kDetectDriver) {
    Detect(driver, mode);
    if (driver < 0) return;
  }
  int code = kGraphicsOk;
  // The order of the checks decides which error is reported: VGA mode 7 with no VGA driver
  // registered gives "Driver file not found", not "Invalid mode for the driver".
  if (!DriverExists(driver)) {
    code = kGraphicsInvalidDriver;
  } else if (!IsRegistered(driver)) {
    code = kGraphicsDriverFileNotFound;
  } else if (startFailure_ != kGraphicsOk) {
    code = startFailure_;
  } else if (FindMode(driver, mode) == nullptr) {
    code = kGraphicsInvalidMode;
  }
  result_ = code;
  if (code != kGraphicsOk) {
    // The caller finds the error in driver as well as in result_. A screen that was already set up
    // stays as it was.
    driver = code;
    return;
  }
  Clear(driver, mode);
}

void Graphics::SetMode(int mode) {
  if (driver_ < 0) {
    result_ = kGraphicsNotStarted;
  } else if (FindMode(driver_, mode) == nullptr) {
    result_ = kGraphicsInvalidMode;
  } else {
    result_ = kGraphicsOk;
    Clear(driver_, mode);
  }
}

// The pair must be in kModes, as the lookup is dereferenced unchecked; Start and SetMode both test
// it first.
void Graphics::Clear(int driver, int mode) {
  const ModeInfo& info = *FindMode(driver, mode);
  driver_ = driver;
  mode_ = mode;
  colours_ = info.colours;
  screen_.width = info.width;
  screen_.height = info.height;
  screen_.pixels.assign(static_cast<std::size_t>(info.width) * static_cast<std::size_t>(info.height), 0);
  screen_.palette = *info.palette;
  // Counts even when the same mode is set again, since the pixels have been wiped.
  ++screen_.generation;
  active_ = true;
}

void Graphics::ReturnToText() {
  // driver_ and the pixels are kept, so a later SetMode can go back to graphics without another
  // Start.
  active_ = false;
  result_ = kGraphicsOk;
  if (textScreen_ != nullptr) {
    textScreen_->Clear(0x07);
    textScreen_->cursorColumn = 1;
    textScreen_->cursorRow = 1;
  }
}

void Graphics::PutPixel(int x, int y, int colour) {
  if (!active_ || x < 0 || y < 0 || x >= screen_.width || y >= screen_.height) return;
  // Colours wrap instead of failing: in a four-colour mode 5 & 3 stores 1.
  const auto value = static_cast<std::uint8_t>(colour & (colours_ - 1));
  // Pixels lie row by row: at width 320, x 10 and y 2 give 2 * 320 + 10 = 650.
  const std::size_t index =
      static_cast<std::size_t>(y) * static_cast<std::size_t>(screen_.width) + static_cast<std::size_t>(x);
  std::uint8_t& pixel = screen_.pixels[index];
  // Drawing a pixel in the colour it already has does not count as a change.
  if (pixel != value) {
    pixel = value;
    ++screen_.generation;
  }
}

}  // namespace platform
