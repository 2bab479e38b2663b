#include "common/virtual_printer.h"

#include <algorithm>
#include <filesystem>
#include <optional>

#include "common/program_state.h"
#include "platform/cp437.h"
#include "platform/cups_printer.h"
#include "printer/state_file.h"

namespace common {
namespace {

constexpr int kPaperColour = 15;
constexpr int kInkColour = 0;
constexpr std::uint8_t kEscape = 27;
constexpr std::uint8_t kPageDownScan = 81;
constexpr std::uint8_t kPageUpScan = 73;
constexpr std::uint8_t kUpScan = 72;
constexpr std::uint8_t kDownScan = 80;
constexpr std::uint8_t kLeftScan = 75;
constexpr std::uint8_t kRightScan = 77;
// Paper and its edge as black on white; around it the screen's own grey.
constexpr std::uint8_t kPaperAttribute = 0x70;
constexpr std::uint8_t kBesideAttribute = 0x07;
// Code page 437's box drawing for the page's edge.
constexpr std::uint8_t kTopLeft = 0xDA, kTopRight = 0xBF, kBottomLeft = 0xC0, kBottomRight = 0xD9;
constexpr std::uint8_t kAcross = 0xC4, kDown = 0xB3;
constexpr std::uint8_t kNoSuchCharacter = '?';

// The printer's memory from its file around one drawing, kept only when the
// drawing went through: a part that is made again starts where this one
// did. A file that cannot be kept only costs the memory: the job prints all
// the same.
template <typename Draw>
bool WithMemory(const std::string& path, Draw draw) {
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
  const bool drawn = draw(memory);
  if (drawn && keep && memory) file.Write(*memory, error);
  return drawn;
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

void TurnPages(ProgramState& state, printer::ScreenPages& pages) {
  std::size_t shown = 0;
  for (;;) {
    const platform::Keystroke key = state.console.ReadKey();
    if (key.ch == kEscape) return;
    std::size_t next = shown;
    if (key.Extended() && key.scan == kPageDownScan && shown + 1 < pages.Count()) ++next;
    if (key.Extended() && key.scan == kPageUpScan && shown > 0) --next;
    if (next == shown) continue;
    shown = next;
    state.pc.graphics.SetMode(state.graphics.ChosenMode);
    DrawPage(state.pc.graphics, pages.Page(shown));
  }
}

// The page with its edge, as a grid of (kTextColumns + 2) x (rows + 2)
// cells: the character of one.
std::uint8_t FramedCell(const printer::TextPage& page, int x, int y) {
  const int right = printer::kTextColumns + 1, bottom = page.rows + 1;
  if (y == 0) return x == 0 ? kTopLeft : x == right ? kTopRight : kAcross;
  if (y == bottom) return x == 0 ? kBottomLeft : x == right ? kBottomRight : kAcross;
  if (x == 0 || x == right) return kDown;
  return platform::UnicodeToCp437(page.At(x - 1, y - 1)).value_or(kNoSuchCharacter);
}

// The part of the framed page from (left, top) that fills the screen.
void DrawTextPage(platform::ScreenMemory& screen, const printer::TextPage& page, int left, int top) {
  for (int row = 1; row <= platform::kScreenRows; ++row) {
    for (int column = 1; column <= platform::kScreenColumns; ++column) {
      const int x = left + column - 1, y = top + row - 1;
      const bool onPaper = x <= printer::kTextColumns + 1 && y <= page.rows + 1;
      screen.Put(column, row, onPaper ? FramedCell(page, x, y) : ' ', onPaper ? kPaperAttribute : kBesideAttribute);
    }
  }
}

// Where the view of a page stands, and the page it shows.
struct TextView {
  std::size_t page = 0;
  int left = 0;
  int top = 0;
};

// A key's move of the view; false for Esc.
bool MoveView(const platform::Keystroke& key, const printer::ScreenPages& pages, int pageRows, TextView& view) {
  if (key.ch == kEscape) return false;
  if (!key.Extended()) return true;
  const int mostLeft = std::max(0, printer::kTextColumns + 2 - platform::kScreenColumns);
  const int mostTop = std::max(0, pageRows + 2 - platform::kScreenRows);
  const std::size_t before = view.page;
  if (key.scan == kPageDownScan && view.page + 1 < pages.Count()) ++view.page;
  if (key.scan == kPageUpScan && view.page > 0) --view.page;
  if (view.page != before) view = {view.page, 0, 0};
  if (key.scan == kUpScan) view.top = std::max(0, view.top - 1);
  if (key.scan == kDownScan) view.top = std::min(mostTop, view.top + 1);
  if (key.scan == kLeftScan) view.left = std::max(0, view.left - 1);
  if (key.scan == kRightScan) view.left = std::min(mostLeft, view.left + 1);
  return true;
}

// The pages as text on the text screen, which is put back as it was.
void ShowTextPages(ProgramState& state, const platform::PartSpool& part) {
  std::optional<printer::ScreenPages> pages;
  WithMemory(VirtualPrinterStatePath(""), [&](std::optional<printer::PrinterState>& memory) {
    pages.emplace(part, platform::kScreenColumns, platform::kScreenRows, memory);
    return true;
  });
  if (pages->Count() == 0) return;
  const platform::ScreenMemory before = state.pc.screen;
  state.pc.screen.cursorVisible = false;
  TextView view;
  for (;;) {
    const printer::TextPage& page = pages->Text(view.page);
    DrawTextPage(state.pc.screen, page, view.left, view.top);
    if (!MoveView(state.console.ReadKey(), *pages, page.rows, view)) break;
  }
  state.pc.screen = before;
}

// A refusal of the queue is told as the queue's, not as the PDF's.
bool MakePdf(const platform::PartSpool& part, const std::string& queue, const platform::PdfDelivery& delivery,
             std::string& error) {
  printer::Sheet sheet;
  if (!platform::CupsDefaultMedia(queue, sheet.width, sheet.height)) sheet = {};
  std::string refusal;
  const auto send = [&](const unsigned char* data, unsigned int length, std::string& why) {
    if (delivery.send(data, length, refusal)) return true;
    why = refusal;
    return false;
  };
  const bool made = WithMemory(VirtualPrinterStatePath(queue), [&](std::optional<printer::PrinterState>& memory) {
    return printer::DrawPdf(part, sheet, memory, send, error) && delivery.finish(error);
  });
  if (!refusal.empty()) error = refusal;
  return made;
}

}  // namespace

std::string VirtualPrinterStatePath(const std::string& queue) {
  return platform::UserStateDirectory() + (queue.empty() ? "/screen.state" : "/printer-" + queue + ".state");
}

VirtualPrinter::VirtualPrinter(ProgramState& state, DisplayingProgram program) : state_(state), program_(program) {
  platform::VirtualPrinterHooks hooks;
  hooks.makePdf = MakePdf;
  hooks.show = [this](const platform::PartSpool& part) { ShowPrintedPages(state_, program_, part); };
  state_.pc.printer->SetVirtualPrinter(std::move(hooks));
}

VirtualPrinter::~VirtualPrinter() { state_.pc.printer->SetVirtualPrinter({}); }

void ShowPrintedPages(ProgramState& state, DisplayingProgram program, const platform::PartSpool& part) {
  if (platform::PagesAsText(state.pc)) {
    ShowTextPages(state, part);
    return;
  }
  std::optional<printer::ScreenPages> pages;
  LogoDrawing drawing;
  drawing.program = program;
  // The screen's size is the mode's that the display has started.
  drawing.draw = [&](ProgramState& s) {
    const platform::Framebuffer& screen = s.pc.graphics.Screen();
    WithMemory(VirtualPrinterStatePath(""), [&](std::optional<printer::PrinterState>& memory) {
      pages.emplace(part, screen.width, screen.height, memory);
      return true;
    });
    if (pages->Count() > 0) DrawPage(s.pc.graphics, pages->Page(0));
  };
  drawing.keys = [&](ProgramState& s) { TurnPages(s, *pages); };
  // The display's "nothing chosen" belongs to the Display/Edit menu, not to
  // the job that printed.
  const std::string choice = state.MenuChoice;
  DisplayLogo(state, drawing);
  state.MenuChoice = choice;
}

}  // namespace common
