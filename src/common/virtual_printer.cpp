#include "common/virtual_printer.h"

#include <filesystem>
#include <optional>

#include "common/program_state.h"
#include "platform/cups_printer.h"
#include "printer/state_file.h"

namespace common {
namespace {

constexpr int kPaperColour = 15;
constexpr int kInkColour = 0;
constexpr std::uint8_t kEscape = 27;
constexpr std::uint8_t kPageDownScan = 81;
constexpr std::uint8_t kPageUpScan = 73;

// The printer's memory from its file around one drawing. A file that cannot
// be kept only costs the memory: the job prints all the same.
template <typename Draw>
void WithMemory(const std::string& path, Draw draw) {
  std::error_code ignored;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
  printer::StateFile file;
  std::string error;
  const bool open = file.Open(path, error);
  std::optional<printer::PrinterState> memory;
  printer::PrinterState read;
  printer::StateFound found = printer::StateFound::kNone;
  const bool readable = open && file.Read(read, found, error);
  if (readable && found == printer::StateFound::kState) memory = read;
  // A file there that is no state file is some other program's: left alone.
  const bool keep = readable && found != printer::StateFound::kNotState;
  draw(memory);
  if (keep && memory) file.Write(*memory, error);
}

void DrawPage(platform::Graphics& graphics, const printer::PagePicture& page) {
  const int left = (graphics.Screen().width - page.width) / 2;
  for (int y = 0; y < page.height; ++y) {
    for (int x = 0; x < page.width; ++x) {
      const bool ink = page.ink[static_cast<std::size_t>(y) * page.width + x] != 0;
      graphics.PutPixel(left + x, y, ink ? kInkColour : kPaperColour);
    }
  }
}

void TurnPages(ProgramState& state, const std::vector<printer::PagePicture>& pages) {
  std::size_t shown = 0;
  for (;;) {
    const platform::Keystroke key = state.console.ReadKey();
    if (key.ch == kEscape) return;
    std::size_t next = shown;
    if (key.Extended() && key.scan == kPageDownScan && shown + 1 < pages.size()) ++next;
    if (key.Extended() && key.scan == kPageUpScan && shown > 0) --next;
    if (next == shown) continue;
    shown = next;
    state.pc.graphics.SetMode(state.graphics.ChosenMode);
    DrawPage(state.pc.graphics, pages[shown]);
  }
}

bool MakePdf(const std::string& bytes, const std::string& queue, std::string& pdf, std::string& error) {
  printer::Sheet sheet;
  if (!platform::CupsDefaultMedia(queue, sheet.width, sheet.height)) sheet = {};
  bool made = false;
  WithMemory(VirtualPrinterStatePath(queue), [&](std::optional<printer::PrinterState>& memory) {
    made = printer::DrawPdf(bytes, sheet, memory, pdf, error);
  });
  return made;
}

}  // namespace

std::string VirtualPrinterStatePath(const std::string& queue) {
  return platform::UserStateDirectory() + (queue.empty() ? "/screen.state" : "/printer-" + queue + ".state");
}

VirtualPrinter::VirtualPrinter(ProgramState& state, DisplayingProgram program) : state_(state), program_(program) {
  platform::VirtualPrinterHooks hooks;
  hooks.makePdf = MakePdf;
  hooks.show = [this](const std::string& bytes) { ShowPrintedPages(state_, program_, bytes); };
  state_.pc.printer->SetVirtualPrinter(std::move(hooks));
}

VirtualPrinter::~VirtualPrinter() { state_.pc.printer->SetVirtualPrinter({}); }

void ShowPrintedPages(ProgramState& state, DisplayingProgram program, const std::string& bytes) {
  std::vector<printer::PagePicture> pages;
  LogoDrawing drawing;
  drawing.program = program;
  // The screen's size is the mode's that the display has started.
  drawing.draw = [&](ProgramState& s) {
    const platform::Framebuffer& screen = s.pc.graphics.Screen();
    WithMemory(VirtualPrinterStatePath(""), [&](std::optional<printer::PrinterState>& memory) {
      pages = printer::DrawForScreen(bytes, screen.width, screen.height, memory);
    });
    if (!pages.empty()) DrawPage(s.pc.graphics, pages.front());
  };
  drawing.keys = [&](ProgramState& s) { TurnPages(s, pages); };
  // The display's "nothing chosen" belongs to the Display/Edit menu, not to
  // the job that printed.
  const std::string choice = state.MenuChoice;
  DisplayLogo(state, drawing);
  state.MenuChoice = choice;
}

}  // namespace common
