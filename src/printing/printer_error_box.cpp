#include <cctype>
#include <string>
#include <string_view>
#include <vector>

#include "common/program_state.h"
#include "platform/program_exit.h"
#include "printing/print_jobs.h"

namespace printing {
namespace {

using namespace platform::colours;
constexpr common::ErrorBoxRect kPrinterErrorRect = common::kDataErrorRect;
constexpr const char* kRetryPrompt = "   Retry or Abort (r/a)? ";
constexpr std::string_view kReasonLead = "Printer - ";
// The reason takes at most two rows of the box, so that the prompt stays in
// view; a row filled to its end would push an empty row after it.
constexpr std::size_t kReasonRows = 2;
constexpr std::size_t kReasonWidth = static_cast<std::size_t>(kPrinterErrorRect.x2 - kPrinterErrorRect.x1 - 2);
constexpr std::string_view kCutMark = "...";

// The length of the first row of text within width: up to the last blank
// that fits, or the width itself when a word is longer than the row.
std::size_t RowLength(std::string_view text, std::size_t width) {
  if (text.size() <= width) return text.size();
  const std::size_t blank = text.rfind(' ', width);
  return blank == std::string_view::npos || blank == 0 ? width : blank;
}

// "Printer - " and the reason, wrapped at blanks; what does not fit in the
// rows is cut, and the last row says so.
std::vector<std::string> ReasonRows(const std::string& reason) {
  const std::string text = std::string(kReasonLead) + reason;
  std::string_view rest = text;
  std::vector<std::string> rows;
  while (!rest.empty()) {
    const bool lastRow = rows.size() + 1 == kReasonRows;
    const bool cut = lastRow && rest.size() > kReasonWidth;
    const std::size_t length = RowLength(rest, cut ? kReasonWidth - kCutMark.size() : kReasonWidth);
    rows.emplace_back(rest.substr(0, length));
    if (cut) {
      rows.back() += kCutMark;
      break;
    }
    rest.remove_prefix(length);
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  }
  return rows;
}

// The red box over whatever is on the screen; true for retry. The screen,
// cursor and colours are as they were when it closes, since it can appear
// in the middle of any screen work.
bool PrinterErrorBox(common::ProgramState& state, const std::string& reason) {
  platform::Console& console = state.console;
  const std::uint8_t attr = console.TextAttr();
  const common::ErrorBoxRect& r = kPrinterErrorRect;
  common::OpenWindow(state, r.x1, r.y1, r.x2, r.y2, kWhite, kLightRed, "Printer ERROR");
  console.ClrScr();
  console.WriteLn();
  for (const std::string& row : ReasonRows(reason)) console.WriteLn(row);
  console.WriteLn();
  char answer = 0;
  while (answer != 'r' && answer != 'a') {
    console.Write(kRetryPrompt);
    const std::string line = console.ReadLn(1);
    answer = line.empty() ? '\0' : static_cast<char>(std::tolower(static_cast<unsigned char>(line[0])));
  }
  common::CloseWindow(state);
  console.SetTextAttr(attr);
  return answer == 'r';
}

}  // namespace

void InstallPrinterRefusalBox(common::ProgramState& state) {
  state.printer.SetRefusalHandler([&state](const std::string& reason) { return PrinterErrorBox(state, reason); });
}

int RunWithPrinter(common::ProgramState& state, const std::function<void()>& program, std::string& message) {
  state.console.SetBeforeWait([&state] { state.printer.Flush(); });
  InstallPrinterRefusalBox(state);
  int code = 0;
  try {
    program();
  } catch (const platform::ProgramExit& exit) {
    code = exit.code;
    message = exit.message;
    // Nobody is left to answer a refusal on the way out: what the printer
    // will not take is dropped, and the screen shows no pages.
    state.printer.SetRefusalHandler(nullptr);
    state.pc.printer->StopShowing();
  }
  state.printer.EndJob();
  state.pc.display->Present();
  state.console.SetBeforeWait(nullptr);
  return code;
}

}  // namespace printing
