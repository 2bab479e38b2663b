#include "logoedit/editor_program.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <ctime>

#include "common/logo_display.h"
#include "common/virtual_printer.h"
#include "logoedit/editor_screens.h"
#include "platform/ending_signals.h"
#include "platform/environment.h"
#include "platform/file_replace.h"
#include "platform/printer_settings.h"
#include "platform/program_exit.h"
#include "platform/quoted_text.h"
#include "printing/print_jobs.h"

namespace logoedit {
namespace {

using namespace platform::colours;

constexpr std::uint16_t kBufSize = 65504;
constexpr bool kAvoidSnow = true;
constexpr std::uint16_t kOptions = editcore::OptInsert | editcore::OptIndent;
constexpr const char* kDefaultExtension = ".PTN";
constexpr int kScreenRows = platform::kScreenRows;
constexpr int kShortControlFileCode = 100;
// The logo editor's typewriter takes longer texts than the main program's.
constexpr std::size_t kTypewriterLimit = 255;

constexpr std::string_view kKeyLegend = " <F1> Help  <F2> Display Logo  <F3> Print Logo  <F9> Abandon  <F10> Save File";
constexpr std::string_view kSaveQuestion = "File modified. Save it? (Y/N) ";
constexpr std::string_view kChangedOnDiskQuestion = "File changed on disk since it was loaded. Replace it (y/n)?";
constexpr std::string_view kNotReplaced = "Not saved: changed on disk: ";
// Shown once, in the place of the key legend, after such a file is loaded.
constexpr std::string_view kByteForByteNote = " UTF-8 text with characters outside code page 437: edited byte for byte";

// Records of a length byte and that many key bytes, ended by length 0; an
// extended key is 0 and its scan code. EditorRun returns the record number.
constexpr std::uint8_t kEditorExitKeys[] = {
    2, 11, 17,  // ^KQ
    2, 0,  59,  // F1
    2, 0,  60,  // F2
    2, 11, 19,  // ^KS
    2, 0,  67,  // F9
    2, 0,  68,  // F10
    2, 0,  61,  // F3
    0,
};

constexpr std::string_view kNoControlFileLines[] = {
    "",
    "Quodline.def is not found.  Use the main program",
    "option 5 to create the default control file.",
    "",
    "QuodEdit program terminated.....",
};

enum class ExitAction { kSave, kAbandon, kHelp, kDisplay, kPrint };

// Results count the records of kEditorExitKeys from 0, so the two tables must change together: F2
// is the third record, comes back as 2 and selects kDisplay. Several keys may share an action, as
// ^KQ (0) and F9 (4) both abandon.
struct ExitCommand {
  int result;
  ExitAction action;
  bool endsEditing;
};

// By the result of EditorRun; -1 is the engine's own ^KD.
constexpr ExitCommand kExitCommands[] = {
    {-1, ExitAction::kSave, true},    {0, ExitAction::kAbandon, true}, {1, ExitAction::kHelp, false},
    {2, ExitAction::kDisplay, false}, {3, ExitAction::kSave, true},    {4, ExitAction::kAbandon, true},
    {5, ExitAction::kSave, true},     {6, ExitAction::kPrint, false},
};

// Each followed by the file's full name.
struct ResultMessage {
  int result;
  std::string_view text;
};

constexpr ResultMessage kSaveMessages[] = {
    {1, "Unable to create output file "},
    {2, "Error while writing output to "},
    {3, "Unable to close output file "},
};
constexpr std::string_view kUnknownWriteError = "Unknown write error";

// file: the name to add on standard error when the text does not say it.
[[noreturn]] void EndWithStatus(LogoEditor& editor, const std::string& text, const std::string& file = "") {
  ShowStatus(editor, text);
  editor.state.console.GotoXY(1, kScreenRows);
  // The text names the file, which may hold any byte.
  throw platform::ProgramExit{1, "quodedit: " + platform::QuotedForMessage(file.empty() ? text : file + ": " + text)};
}

// Returns only with a loaded record. A missing file ends the program with exit code 0 and advice
// on the screen; a short or unreadable one ends it with code 100 and a reason in the message.
void LoadControlRecord(LogoEditor& editor) {
  common::ProgramState& state = editor.state;
  switch (state.controlFile.Load(state.pc.files, state.record)) {
    case common::ControlFile::LoadResult::kLoaded:
      return;
    case common::ControlFile::LoadResult::kMissing:
      state.console.ClrScr();
      for (std::string_view line : kNoControlFileLines) state.console.WriteLn(line);
      throw platform::ProgramExit{0, "quodedit: Quodline.def is not found; quodline's option 5 creates it."};
    case common::ControlFile::LoadResult::kShort:
      throw platform::ProgramExit{kShortControlFileCode,
                                  "quodedit: cannot read Quodline.def: it holds less than one control record (" +
                                      std::to_string(common::kControlRecordSize) + " bytes)"};
    case common::ControlFile::LoadResult::kUnreadable:
      throw platform::ProgramExit{kShortControlFileCode,
                                  "quodedit: cannot read Quodline.def: " + state.controlFile.UnreadableReason()};
  }
}

// Any result but 0 throws, so the steps after it in StartUp can count on an open instance.
void ShowOpenResult(LogoEditor& editor, int result) {
  if (result == 0) return;
  const std::string text = result == 1 ? "Insufficient heap space for text buffer" : "Unknown load error";
  editor.state.console.GotoXY(1, kScreenRows);
  editor.state.console.WriteLn(text);
  throw platform::ProgramExit{1, "quodedit: " + text};
}

// A new file is tried for once and removed again: nothing is on disk until
// the first save. An existing file that could not be read is never created
// over.
bool CanCreate(const platform::DosFiles& files, const std::string& name) {
  const auto path = files.ResolveForCreate(name);
  if (!path) return false;
  // O_EXCL makes the call fail when the name already exists. Without it, a file that could not be
  // loaded might be opened here and then deleted by the unlink below.
  const int fd = open(path->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  close(fd);
  unlink(path->c_str());
  return true;
}

void ShowNewFile(common::ProgramState& state) {
  platform::Console& console = state.console;
  console.Write("New File");
  console.Delay(2000);
  // The carriage return goes back to the start of the row, so that ClrEol wipes the whole notice
  // and not just what follows it.
  console.Write("\r");
  console.ClrEol();
  console.GotoXY(1, 1);
  console.ClrEol();
}

// Something other than a file (a FIFO, a directory, a device) by that name.
bool IsThereButNoRegularFile(const platform::DosFiles& files, const std::string& name) {
  const auto path = files.Resolve(name);
  struct stat st {};
  return path && stat(path->c_str(), &st) == 0 && !S_ISREG(st.st_mode);
}

void ShowLoadResult(LogoEditor& editor, int result, const std::string& name) {
  platform::Console& console = editor.state.console;
  switch (result) {
    case 0:
      console.GotoXY(1, 1);
      console.ClrEol();
      return;
    case 1:
      if (IsThereButNoRegularFile(editor.state.pc.files, name)) EndWithStatus(editor, "Not a regular file: " + name);
      if (!CanCreate(editor.state.pc.files, name)) EndWithStatus(editor, "Illegal file name " + name);
      ShowNewFile(editor.state);
      return;
    case 2:
      EndWithStatus(editor, "Insufficient text buffer size", name);
    default:
      EndWithStatus(editor, "Unknown read error", name);
  }
}

// Unlike a load error, a save error does not end the program: the message is shown and the caller
// decides what follows. A code outside kSaveMessages gets the general text, without the file name.
void ShowSaveResult(LogoEditor& editor, int result, const std::string& name) {
  if (result == 0) return;
  for (const ResultMessage& m : kSaveMessages) {
    if (m.result == result) {
      ShowStatus(editor, std::string(m.text) + name);
      return;
    }
  }
  ShowStatus(editor, kUnknownWriteError);
}

bool WriteEditedText(const void* instance, int fd) {
  return editcore::EditorWriteEmergencyCopy(*static_cast<const editcore::EditorInstance*>(instance), fd);
}

// The unsaved text into a rescue file, where told; false when there was
// nothing to keep.
bool Rescue(const HangUpRescue& rescue, bool& kept, char (&where)[kRescuePathLimit]) {
  if (!editcore::EditorIsModified(*rescue.instance)) return false;
  kept = WriteRescueCopy(rescue.targets, WriteEditedText, rescue.instance, where);
  return true;
}

constexpr std::string_view kKeptIn = "quodedit: the unsaved changes are kept in ";
constexpr std::string_view kLost = "quodedit: the unsaved changes are lost: no copy of them could be written whole";

// Runs inside the signal handler: the note is put together without
// allocating.
void RescueOnHangUp(const void* context) {
  bool kept = false;
  char where[kRescuePathLimit];
  if (!Rescue(*static_cast<const HangUpRescue*>(context), kept, where)) return;
  char note[kKeptIn.size() + kRescuePathLimit + 1];
  std::size_t length = 0;
  const auto add = [&](const char* text, std::size_t size) {
    for (std::size_t i = 0; i < size && length < sizeof note; ++i) note[length++] = text[i];
  };
  if (kept) {
    add(kKeptIn.data(), kKeptIn.size());
    add(where, std::strlen(where));
  } else {
    add(kLost.data(), kLost.size());
  }
  add("\n", 1);
  platform::LeaveEndingSignalNote(note, length);
}

// The same outside a signal handler: what to tell the user, if anything.
std::string RescueNow(const HangUpRescue& rescue) {
  bool kept = false;
  char where[kRescuePathLimit];
  if (!Rescue(rescue, kept, where)) return "";
  return kept ? std::string(kKeptIn) + platform::QuotedForMessage(where) : std::string(kLost);
}

// From here on a hang-up keeps the unsaved text beside the file.
void ArmHangUpRescue(LogoEditor& editor) {
  const std::string name = editcore::EditorFileName(editor.instance);
  const auto hostPath = editor.state.pc.files.ResolveForCreate(name);
  PrepareRescueTargets(editor.rescue.targets, hostPath.value_or(""), name, platform::EnvironmentOr("HOME"),
                       platform::EnvironmentOr("TMPDIR", "/tmp"));
  editor.rescue.instance = &editor.instance;
  platform::SetEndingSignalAction(RescueOnHangUp, &editor.rescue, editor.state.pc.settings.headless);
}

// The reader borrows the engine's buffer and keeps a copy of its end, so this must be called again
// after each run of the editor and before the text is read. The read position is left alone, as a
// complete pass has already put it back to 0.
void BindReader(LogoEditor& editor) {
  editor.reader.text = editor.instance.TextStart;
  editor.reader.textEnd = editor.instance.TextEnd;
  // Text edited byte for byte counts its characters as UTF-8 while it is.
  const std::string_view bytes(reinterpret_cast<const char*>(editor.instance.TextStart), editor.instance.TextEnd);
  // Both conditions are needed: the file was loaded byte for byte, and its present bytes still
  // pass as UTF-8. If editing has changed that, the text is read as code page 437.
  const bool utf8 = editcore::EditorLoadedForm(editor.instance).utf8Bytes &&
                    platform::DetectEncoding(bytes) == platform::TextEncoding::Utf8;
  editor.reader.encoding = utf8 ? platform::TextEncoding::Utf8 : platform::TextEncoding::Cp437;
}

void DisplayEditedLogo(LogoEditor& editor) {
  BindReader(editor);
  common::LogoDrawing drawing;
  drawing.program = common::DisplayingProgram::LogoEditor;
  drawing.draw = [&editor](common::ProgramState& state) { DrawEditedText(state, editor.reader); };
  common::DisplayLogo(editor.state, drawing);
}

// Gives null for a result that is not in the table; HandleExitCommand then does nothing and
// editing goes on.
const ExitCommand* FindExitCommand(int result) {
  for (const ExitCommand& command : kExitCommands) {
    if (command.result == result) return &command;
  }
  return nullptr;
}

// A save that was stopped before its end (a kill, a power cut) may have
// left its temporary file beside the file: the user hears of the newest,
// by name and time, and decides what becomes of it.
std::string LeftoverNotice(const LogoEditor& editor) {
  const auto path = editor.state.pc.files.Resolve(editcore::EditorFileName(editor.instance));
  const auto target = path ? platform::FinalLinkTarget(*path) : std::nullopt;
  if (!target) return "";
  const std::vector<platform::ReplaceLeftover> leftovers = platform::FindReplaceLeftovers(*target);
  if (leftovers.empty()) return "";
  const platform::ReplaceLeftover& newest = leftovers.front();
  char when[32] = {};
  struct tm local {};
  const time_t seconds = newest.modified.tv_sec;
  if (localtime_r(&seconds, &local) != nullptr) std::strftime(when, sizeof when, "%Y-%m-%d %H:%M", &local);
  std::string notice = " An unfinished save left " + newest.name + " (" + when + ")";
  if (leftovers.size() > 1) notice += " and " + std::to_string(leftovers.size() - 1) + " more";
  return notice;
}

// False when the user left at the file prompt.
bool StartUp(LogoEditor& editor, const std::vector<std::string>& args) {
  common::ProgramState& state = editor.state;
  platform::Console& console = state.console;
  common::RegisterGraphicsDrivers(state);
  LoadControlRecord(editor);
  editor.engine.printerTable = common::TableChoiceOf(common::ReadSpareSettings(state.record));
  editor.engine.keepDir = platform::UserStateDirectory();
  console.TextColor(kYellow);
  const std::optional<std::string> name = AskFileName(state, args);
  if (!name) return false;
  editor.fileName = *name;
  state.graphics.GraphicsFirstUse = true;
  console.ClrScr();
  editor.reader.EditorReadPos = 0;
  common::ResetWindowStack(state);
  const EditingWindow& w = kEditingWindow;
  ShowOpenResult(editor, editcore::EditorOpen(editor.engine, editor.instance, kBufSize, w.left, w.top, w.right,
                                              w.bottom, kAvoidSnow, kOptions, kDefaultExtension, kEditorExitKeys,
                                              [](int /*changed*/, int /*lockBits*/) {}));
  editor.lastResult = editcore::EditorLoad(editor.engine, editor.instance, editor.fileName);
  ShowLoadResult(editor, editor.lastResult, editcore::EditorFileName(editor.instance));
  editcore::EditorReset(editor.engine, editor.instance);
  ArmHangUpRescue(editor);
  const std::string leftover = LeftoverNotice(editor);
  if (!leftover.empty()) {
    ShowStatus(editor, leftover);
  } else {
    ShowStatus(editor, editcore::EditorLoadedForm(editor.instance).utf8Bytes ? kByteForByteNote : kKeyLegend);
  }
  return true;
}

// ^C at the notice that asks for a larger terminal ends the program without
// saving; the unsaved text still goes where a hang-up puts it, since the
// user could not see it when they gave up.
void EditLoop(LogoEditor& editor) {
  try {
    do {
      DrawEditorFrame(editor);
      editor.runResult = editcore::EditorRun(editor.engine, editor.instance, "");
    } while (!HandleExitCommand(editor, editor.runResult));
  } catch (const platform::ProgramExit& exit) {
    if (exit.code != platform::kInterruptedExitCode) throw;
    const std::string note = RescueNow(editor.rescue);
    if (note.empty()) throw;
    throw platform::ProgramExit{exit.code, exit.message.empty() ? note : exit.message + "\n" + note};
  }
}

// Background and window come before ClrScr, which clears only the current window and fills it with
// the current background. A run that ends by ProgramExit does not get here.
void EndInBlack(common::ProgramState& state) {
  state.console.TextBackground(kBlack);
  state.console.Window(1, 1, platform::kScreenColumns, kScreenRows);
  state.console.ClrScr();
}

}  // namespace

void EditorWriteAtScreen(LogoEditor& editor, int column, int row, std::string_view text) {
  editcore::EditorWriteAt(editor.engine, column, row, text);
}

bool SaveEditedFile(LogoEditor& editor) {
  const std::string name = editcore::EditorFileName(editor.instance);
  // Another instance, or another program, saved over the file meanwhile:
  // its text is not replaced without the user.
  if (editcore::EditorFileChangedOnDisk(editor.engine, editor.instance) && !AskYesNo(editor, kChangedOnDiskQuestion)) {
    ShowStatus(editor, std::string(kNotReplaced) + name);
    return false;
  }
  editor.lastResult = editcore::EditorSave(editor.engine, editor.instance, true);
  ShowSaveResult(editor, editor.lastResult, name);
  if (!editor.engine.keptCopy.empty()) {
    // The folder took no backup: the old version is elsewhere, and the user
    // is told where once the terminal is back.
    const std::string where = "Old version kept in " + editor.engine.keptCopy;
    if (editor.lastResult == 0) ShowStatus(editor, where);
    const std::string shownName = platform::QuotedForMessage(name);
    const std::string shownCopy = platform::QuotedForMessage(editor.engine.keptCopy);
    editor.closingNote = editor.lastResult == 0
                             ? "quodedit: " + shownName +
                                   " saved; its folder takes no backup, so the old version is kept in " + shownCopy
                             : "quodedit: the old version of " + shownName + " is kept in " + shownCopy;
  }
  return editor.lastResult == 0;
}

bool HandleExitCommand(LogoEditor& editor, int result) {
  const ExitCommand* command = FindExitCommand(result);
  if (command == nullptr) return false;
  common::ProgramState& state = editor.state;
  bool saved = true;
  // What stands on the status row once the command is done.
  std::string status(kKeyLegend);
  switch (command->action) {
    case ExitAction::kSave:
      saved = SaveEditedFile(editor);
      state.console.GotoXY(1, kScreenRows);
      break;
    case ExitAction::kAbandon:
      if (editcore::EditorIsModified(editor.instance) && AskYesNo(editor, kSaveQuestion)) {
        saved = SaveEditedFile(editor);
      }
      state.console.GotoXY(1, kScreenRows);
      break;
    case ExitAction::kHelp:
      ShowHelp(state);
      break;
    case ExitAction::kDisplay:
      DisplayEditedLogo(editor);
      break;
    case ExitAction::kPrint:
      BindReader(editor);
      status = " " + printing::JobResultLine(PrintEditorLogo(state, editor.reader), state.pc.printer->Choice());
      break;
  }
  // A failed save goes back to editing with its message standing, so that
  // the cause can be mended and the text saved again.
  if (!saved) return false;
  ShowStatus(editor, status);
  return command->endsEditing;
}

int RunQuodedit(platform::PC& pc, const std::vector<std::string>& args, std::string& message) {
  LogoEditor editor(pc);
  // However the run ends, a later signal must not reach the editor's state.
  struct HangUpDisarm {
    ~HangUpDisarm() { platform::SetEndingSignalAction(nullptr, nullptr, false); }
  } disarm;
  common::ProgramState& state = editor.state;
  state.typewriterLimit = kTypewriterLimit;
  const common::VirtualPrinter virtualPrinter(state, common::DisplayingProgram::LogoEditor);
  const int code = printing::RunWithPrinter(
      state,
      [&] {
        // Leaving at the file prompt ends as leaving an unchanged text does.
        if (StartUp(editor, args)) EditLoop(editor);
        EndInBlack(state);
      },
      message);
  if (!editor.closingNote.empty()) message = message.empty() ? editor.closingNote : message + "\n" + editor.closingNote;
  return code;
}

}  // namespace logoedit
