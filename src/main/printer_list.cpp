#include "main/printer_list.h"

#include <algorithm>
#include <charconv>

#include "common/program_state.h"
#include "platform/cups_printer.h"
#include "platform/printer_devices.h"
#include "platform/program_exit.h"
#include "platform/text_codec.h"

namespace mainprog {
namespace {

using namespace platform::colours;
using platform::PrinterChoice;
using platform::PrinterKind;

constexpr std::size_t kValueWidth = 19;
constexpr std::size_t kShownAtOnce = 15;
// The list window on the screen, inside the menu's frame (rows 1 and 20 are
// the menu's): fifteen entries and the prompt row, which also holds the note.
constexpr int kLeft = 2, kTop = 2, kRight = 78, kBottom = 19;
constexpr std::size_t kInnerWidth = kRight - kLeft - 1;
constexpr int kFirstEntryRow = 1;
constexpr int kPromptRow = kFirstEntryRow + static_cast<int>(kShownAtOnce);
constexpr std::size_t kNumberLength = 3;
// A number right-aligned with its point and a blank: "  1. ", "999. ".
constexpr std::size_t kNumberColumns = kNumberLength + 2;
// An entry's text after the mark of the current printer and its number.
constexpr std::size_t kTextWidth = kInnerWidth - 2 - kNumberColumns;
// Less of a description than this says nothing.
constexpr std::size_t kShortestDescription = 8;
constexpr std::string_view kPrompt = "  Printer number (Enter or Esc keeps it): ";
constexpr std::string_view kFormsPrompt = "  Forms a CUPS job, 0 for one job a run (Enter keeps ";
constexpr std::size_t kFormsLength = 7;
constexpr std::string_view kEnvironmentNote = "QUODLINE_PRINTER decides now";
// The note ends a column short of the window's last cell, which would
// scroll the window when written.
constexpr std::size_t kNoteEnd = kInnerWidth - 1;
static_assert(kPrompt.size() + kNumberLength + 1 + kEnvironmentNote.size() <= kNoteEnd);
constexpr std::uint8_t kEnter = 13, kEscape = 27, kBackspace = 8;
constexpr std::uint8_t kPageDownScan = 81, kPageUpScan = 73;

// A queue's entry within the width: its kind, name and state whole, then of
// its description as much as there is room for, then for the virtual
// printer what it does; what finds no room is left out.
std::string QueueText(const platform::CupsQueue& queue, bool throughVirtualPrinter, std::size_t width) {
  const auto cells = [](std::string_view text) { return platform::CharacterCount(text); };
  const std::string head =
      (throughVirtualPrinter ? "PDF via " : "CUPS ") + queue.name + " (" + platform::CupsStateText(queue.state) + ")";
  constexpr std::string_view kJoint = " - ";
  const std::string tail = throughVirtualPrinter ? "as a 9-pin prints" : "";
  std::string rest = tail;
  // CUPS describes a queue by its name when it was given no description.
  const std::string& description = queue.description;
  if (!description.empty() && description != queue.name) {
    const std::string after = tail.empty() ? "" : ", " + tail;
    const std::size_t taken = cells(head) + kJoint.size() + cells(after);
    if (taken + kShortestDescription <= width) {
      rest = description.substr(0, platform::PrefixBytes(description, width - taken)) + after;
    }
  }
  if (rest.empty() || cells(head) + kJoint.size() + cells(rest) > width) return head;
  return head + std::string(kJoint) + rest;
}

// A class's entry within the width: marked as a class, its state, then each
// member with its state as far as there is room: "CUPS class labels (idle)
// - epson1 idle, epson2 stopped: media-empty".
std::string ClassText(const platform::CupsQueue& pool, const std::vector<platform::CupsQueue>& queues,
                      std::size_t width) {
  std::string text = "CUPS class " + pool.name + " (" + platform::CupsStateText(pool.state) + ")";
  for (std::size_t i = 0; i < pool.members.size(); ++i) {
    const std::string& member = pool.members[i];
    const auto found = std::find_if(queues.begin(), queues.end(),
                                    [&member](const platform::CupsQueue& queue) { return queue.name == member; });
    text += (i == 0 ? " - " : ", ") + member + " " +
            (found != queues.end() ? platform::CupsStateText(found->state) : std::string("unknown"));
  }
  text.resize(platform::PrefixBytes(text, width));
  return text;
}

// A number in the list's range, or 0.
std::size_t EntryNumber(const std::string& typed, std::size_t count) {
  std::size_t number = 0;
  const auto [end, error] = std::from_chars(typed.data(), typed.data() + typed.size(), number);
  if (error != std::errc() || end != typed.data() + typed.size() || number > count) return 0;
  return number;
}

void WriteEntries(common::ProgramState& state, const std::vector<PrinterOffer>& offers, std::size_t first) {
  platform::Console& console = state.console;
  const PrinterChoice& current = state.pc.printer->Choice();
  console.ClrScr();
  for (std::size_t i = first; i < std::min(offers.size(), first + kShownAtOnce); ++i) {
    console.GotoXY(1, kFirstEntryRow + static_cast<int>(i - first));
    // Cut on the screen's cells, one a character.
    std::string text = platform::BytesForScreen(offers[i].text);
    if (text.size() > kTextWidth) text.resize(kTextWidth);
    const std::string number = std::to_string(i + 1) + ". ";
    const std::size_t pad = kNumberColumns - std::min(kNumberColumns, number.size());
    console.Write(std::string(offers[i].choice == current ? " *" : "  ") + std::string(pad, ' ') + number + text);
  }
  std::string note;
  if (state.pc.settings.printerFromEnvironment) {
    note = kEnvironmentNote;
  } else if (offers.size() > kShownAtOnce) {
    note = "PgDn, PgUp: " + std::to_string(first + 1) + "-" +
           std::to_string(std::min(offers.size(), first + kShownAtOnce)) + " of " + std::to_string(offers.size());
  }
  if (!note.empty()) {
    console.GotoXY(static_cast<int>(kNoteEnd - note.size()) + 1, kPromptRow);
    console.Write(note);
  }
  console.GotoXY(1, kPromptRow);
  console.Write(kPrompt);
}

// The number typed, 0 for none; PgDn and PgUp turn the list meanwhile.
std::size_t ReadChoice(common::ProgramState& state, const std::vector<PrinterOffer>& offers) {
  platform::Console& console = state.console;
  std::size_t first = 0;
  std::string typed;
  WriteEntries(state, offers, first);
  for (;;) {
    const platform::Keystroke key = console.ReadKey();
    if (key.Interrupt()) throw platform::ProgramExit{platform::kInterruptedExitCode, ""};
    if (key.ch == kEscape) return 0;
    if (key.ch == kEnter) return EntryNumber(typed, offers.size());
    std::size_t turned = first;
    if (key.Extended() && key.scan == kPageDownScan && first + kShownAtOnce < offers.size()) turned += kShownAtOnce;
    if (key.Extended() && key.scan == kPageUpScan && first > 0) turned -= kShownAtOnce;
    if (turned != first) {
      first = turned;
      WriteEntries(state, offers, first);
      console.Write(typed);
    } else if (key.ch == kBackspace && !typed.empty()) {
      typed.pop_back();
      console.Write("\b \b");
    } else if (key.ch >= '0' && key.ch <= '9' && typed.size() < kNumberLength) {
      typed += static_cast<char>(key.ch);
      console.Write(std::string(1, static_cast<char>(key.ch)));
    }
  }
}

// The forms per job for a raw queue or class, asked on the prompt row; the
// count kept for Enter alone, Esc or a count beyond the most.
int ReadFormsPerJob(common::ProgramState& state, int kept) {
  platform::Console& console = state.console;
  console.GotoXY(1, kPromptRow);
  console.ClrEol();
  console.Write(std::string(kFormsPrompt) + std::to_string(kept) + "): ");
  std::string typed;
  for (;;) {
    const platform::Keystroke key = console.ReadKey();
    if (key.Interrupt()) throw platform::ProgramExit{platform::kInterruptedExitCode, ""};
    if (key.ch == kEscape) return kept;
    if (key.ch == kEnter) return platform::FormsPerJobFrom(typed).value_or(kept);
    if (key.ch == kBackspace && !typed.empty()) {
      typed.pop_back();
      console.Write("\b \b");
    } else if (key.ch >= '0' && key.ch <= '9' && typed.size() < kFormsLength) {
      typed += static_cast<char>(key.ch);
      console.Write(std::string(1, static_cast<char>(key.ch)));
    }
  }
}

}  // namespace

std::vector<PrinterOffer> PrinterOffers() {
  std::vector<PrinterOffer> offers;
  offers.push_back({PrinterChoice{}, "LPT1.PRN file, in the current directory"});
  const std::string devices = platform::PrinterDeviceDirectory();
  for (const std::string& device : platform::WritablePrinterDevices(devices)) {
    offers.push_back({{PrinterKind::kDevice, device}, device + ", the printer device " + devices + "/" + device});
  }
  const std::vector<platform::CupsQueue> queues = platform::ListCupsQueues();
  for (const platform::CupsQueue& queue : queues) {
    const std::string text = queue.isClass ? ClassText(queue, queues, kTextWidth) : QueueText(queue, false, kTextWidth);
    offers.push_back({{PrinterKind::kCupsRaw, queue.name}, text});
  }
  for (const platform::CupsQueue& queue : queues) {
    if (queue.hasDriver) offers.push_back({{PrinterKind::kCupsPdf, queue.name}, QueueText(queue, true, kTextWidth)});
  }
  offers.push_back({{PrinterKind::kScreen, ""}, "The screen, page by page"});
  return offers;
}

std::string PrinterRowValue(common::ProgramState& state) {
  if (state.pc.settings.printerFromEnvironment) return "set by environment";
  return platform::BytesForScreen(platform::ChoiceText(state.pc.printer->Choice(), kValueWidth));
}

void ChoosePrinter(common::ProgramState& state) {
  const std::vector<PrinterOffer> offers = PrinterOffers();
  common::OpenWindow(state, kLeft, kTop, kRight, kBottom, kWhite, kBlue, "Printer");
  const std::size_t number = ReadChoice(state, offers);
  // The file's own settings, so that only what the list changes is changed.
  std::string warning;
  platform::UserSettings kept = platform::LoadUserSettings(warning);
  if (number > 0) {
    kept.printer = offers[number - 1].choice;
    // Only a raw queue or class cuts a run into jobs.
    if (kept.printer.kind == PrinterKind::kCupsRaw) kept.formsPerJob = ReadFormsPerJob(state, kept.formsPerJob);
  }
  common::CloseWindow(state);
  if (number == 0) return;
  const PrinterChoice& chosen = kept.printer;
  if (!state.pc.settings.printerFromEnvironment) state.pc.printer->Choose(chosen);
  state.pc.settings.formsPerJob = kept.formsPerJob;
  std::string error;
  if (!platform::SaveUserSettings(kept, error)) {
    // While QUODLINE_PRINTER decides, the choice is not even this run's.
    const char* what = state.pc.settings.printerFromEnvironment ? "The printer is not kept for later:"
                                                                : "The printer holds for this run, not kept for later:";
    common::FileErrorBox(state, common::kDataErrorRect, {what, error});
  }
}

}  // namespace mainprog
