/*
 * Draws what the logo editor shows around the text being edited and asks its questions. The title,
 * the file prompt and the help window go through the console, while the status row and the frame
 * go through EditorWriteAtScreen at fixed screen positions, with the colour carried as bytes
 * inside the text. The frame takes its place from kEditingWindow, and the status row lies just
 * below it. AskFileName needs only the program state, so it can run before there is an editor.
 */
#include "logoedit/editor_screens.h"

#include <cctype>

#include "common/program_state.h"
#include "common/screen_toolkit.h"
#include "logoedit/editor_program.h"
#include "platform/text_codec.h"

namespace logoedit {
namespace {

using namespace platform::colours;

// The most characters the prompt takes; a name from the command line is not measured against it.
constexpr std::size_t kFileNameLimit = 255;
constexpr std::uint8_t kEscape = 27;
constexpr std::uint8_t kF9Scan = 67;
constexpr const char* kDefaultFileName = "QuodLine.PTN";
constexpr std::size_t kStatusWidth = 80;
constexpr int kStatusRow = 25;
// A colour change is two bytes inside the text: this switch, then a colour number such as
// kNormalColour or kMessageColour. These numbers are not the console's colours such as kYellow.
constexpr char kColourSwitch = '\xff';
constexpr char kNormalColour = 1;
constexpr char kMessageColour = 4;

constexpr std::string_view kNoticeLines[] = {
    "         The logo is character art: every character that is not a",
    "         blank becomes one printer dot, seven lines to a band and",
    "         up to 200 dots across.",
    "         F2 shows the text as dots before it is saved, F3 prints it,",
    "         F10 saves it and keeps the old file as .BAK.",
};
constexpr std::string_view kHelpNotice = "         F1 lists the editing keys.";
constexpr std::string_view kTypewriterLines[] = {
    "Press Enter to edit the file named,",
    "or type the name of another logo",
    "and then press Enter.",
};

// The help window's rows; the blinking note follows the sixteenth. Undo
// and redo share two rows, which have room to their right.
constexpr std::string_view kHelpLines[] = {
    "   Command                    PC Keys",
    " Beginning of Line             Home         Undo Last Change   ^U",
    " End of Line                   End          Redo Undone Change ^^",
    " Top of Page                   ^Home",
    " Bottom of Page                ^End",
    " Top of File                   ^PgUp",
    " Bottom of File                ^PgDn",
    " Insert Mode On/Off            Ins",
    " Insert a New Line             ^N   or   Return (with Ins on)",
    " Delete a Line                 ^Y",
    " Delete to End of Line         ^QY",
    " Delete Character              Del",
    " Mark Start of Block           ^KB",
    " Mark End of Block             ^KK    ",
    " Copy Block                    ^KC",
    " Move Block                    ^KV",
    " Delete Block                  ^KY",
};
// Counted from 0, so this is the "Move Block" row. A row added or removed above it moves the note
// to another command unless this number changes too.
constexpr std::size_t kLineWithNote = 15;
constexpr std::string_view kNote = "        Note:";
constexpr std::string_view kNoteText = " ^ is the Ctrl Key";
constexpr std::string_view kHelpEnd = "                  Press any key to continue ....";

// Frame characters in code page 437.
constexpr char kTopLeft = '\xd5', kTopRight = '\xb8', kBottomLeft = '\xd4', kBottomRight = '\xbe';
constexpr char kHorizontal = '\xcd', kVertical = '\xb3';

std::string UpperCase(std::string text) {
  // The cast comes first because toupper is undefined for negative values, which characters above
  // 127 have where char is signed.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

std::string InColour(char colour, std::string_view text) {
  std::string bytes{kColourSwitch, colour};
  bytes += text;
  return bytes;
}

// Esc, or F9 as in the editor, leaves without editing anything.
bool LeavesPrompt(const platform::Keystroke& key) {
  // The scan code is compared only for an extended key; Esc is known by its character alone.
  return key.ch == kEscape || (key.Extended() && key.scan == kF9Scan);
}

}  // namespace

// Only the first argument is looked at, and the title screen appears only when there is none. An
// empty result means the prompt was left, which differs from an empty line: that stands for Enter
// and accepts the name offered.
std::optional<std::string> AskFileName(common::ProgramState& state, const std::vector<std::string>& args) {
  platform::Console& console = state.console;
  std::string name;
  if (!args.empty()) {
    name = args[0];
  } else {
    ShowEditorTitle(state);
    name = kDefaultFileName;
  }
  name = UpperCase(name);
  console.GotoXY(10, 5);
  // BytesForScreen changes only what is displayed; the name returned below keeps its own bytes.
  console.WriteLn("     Press Enter to edit " + platform::BytesForScreen(name));
  console.GotoXY(10, 7);
  console.Write("     or enter another file name: ");
  const std::optional<std::string> typed = console.ReadLnUnless(kFileNameLimit, LeavesPrompt);
  if (!typed) return std::nullopt;
  // With "shop.ptn" as the argument, Enter gives "SHOP.PTN", while typing "new.ptn" gives
  // "new.ptn", since only the offered name went through UpperCase.
  return typed->empty() ? name : *typed;
}

void ShowEditorTitle(common::ProgramState& state) {
  common::ShowTitleScreen(state, {"QUODLINE Logo Editor Module", kNoticeLines, kHelpNotice, kTypewriterLines});
}

void ShowHelp(common::ProgramState& state) {
  platform::Console& console = state.console;
  // Rows 3 to 22 are twenty screen lines, and the table with its closing prompt needs eighteen, so
  // check the height before adding rows.
  common::OpenWindow(state, 5, 3, 75, 22, kYellow, kBlue, "Editor Commands");
  for (std::size_t i = 0; i < std::size(kHelpLines); ++i) {
    if (i != kLineWithNote) {
      console.WriteLn(kHelpLines[i]);
      continue;
    }
    console.Write(kHelpLines[i]);
    // Blinking is switched on for the word "Note:" alone; the plain yellow set after it keeps the
    // rest of the table steady.
    console.TextColor(kYellow + kBlink);
    console.Write(kNote);
    console.TextColor(kYellow);
    console.WriteLn(kNoteText);
  }
  console.Write(kHelpEnd);
  console.ReadKey();
  common::CloseWindow(state);
}

void ShowStatus(LogoEditor& editor, std::string_view text) {
  std::string row(text.substr(0, kStatusWidth));
  // The blanks wipe what a longer text left on the row: a question of 30 characters is followed by
  // 50 of them. Padding comes before InColour, so the two colour bytes do not count towards the
  // 80.
  row.resize(kStatusWidth, ' ');
  EditorWriteAtScreen(editor, 1, kStatusRow, InColour(kMessageColour, row));
}

// Either case of the letter is accepted and other keys, Esc included, are ignored. The question
// stays on the row after the answer, so the caller has to replace it.
bool AskYesNo(LogoEditor& editor, std::string_view question) {
  ShowStatus(editor, question);
  for (;;) {
    const platform::Keystroke key = editor.state.console.ReadKey();
    const int answer = std::toupper(key.ch);
    if (answer == 'Y') return true;
    if (answer == 'N') return false;
  }
}

void DrawEditorFrame(LogoEditor& editor) {
  const EditingWindow& w = kEditingWindow;
  // Columns 2 to 79 make 78 line characters; the two corners bring the row to the full 80.
  const std::size_t across = static_cast<std::size_t>(w.right - w.left + 1);
  const std::string horizontal(across, kHorizontal);
  EditorWriteAtScreen(editor, w.left - 1, w.top - 1, InColour(kNormalColour, kTopLeft + horizontal + kTopRight));
  // The frame lies one position outside the window, on rows 1 and 24 and columns 1 and 80, which
  // leaves row 25 to ShowStatus. A larger window would draw over it.
  EditorWriteAtScreen(editor, w.left - 1, w.bottom + 1,
                      InColour(kNormalColour, kBottomLeft + horizontal + kBottomRight));
  const std::string side = InColour(kNormalColour, std::string(1, kVertical));
  for (int row = w.top; row <= w.bottom; ++row) {
    EditorWriteAtScreen(editor, w.left - 1, row, side);
    EditorWriteAtScreen(editor, w.right + 1, row, side);
  }
}

}  // namespace logoedit
