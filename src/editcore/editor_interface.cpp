// The engine's public operations: setting up an instance, loading, running
// and saving its text, and writing into screen memory for the caller.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <optional>

#include "editcore/commands.h"
#include "editcore/key_config.h"
#include "editcore/undo.h"
#include "platform/ending_signals.h"
#include "platform/fd_io.h"
#include "platform/file_replace.h"
#include "platform/text_codec.h"

namespace editcore {
namespace {

// EditorLoad also adds this to its size limit, so a full text followed by an end-of-file mark and
// a short tail still passes the size check.
constexpr int kEndOfFileSearch = 512;
// Under NameRule::kDos these end a name, as do blanks and control characters; NameRule::kHost lets
// them through.
constexpr std::string_view kUnusableCharacters = "\"+,/;<=>[]|";

constexpr int kMonochromeMode = 7;
constexpr int kColourTextMode = 3;

// The screen memory, colours and outer window for the display's video mode;
// a graphics mode is switched to 80 x 25 colour text first.
void SetUpScreen(Session& s) {
  EngineState& st = s.st;
  // An active graphics screen counts as mode 4 whatever biosVideoMode holds, so the branch below
  // always switches it back to text. Mode 7 is above 4 too, but it is a text mode and stays.
  int mode = s.pc.graphics.Active() ? 4 : s.pc.biosVideoMode;
  if (mode >= 4 && mode != kMonochromeMode) {
    if (s.pc.graphics.Active()) s.pc.graphics.ReturnToText();
    s.pc.biosVideoMode = kColourTextMode;
    mode = kColourTextMode;
  }
  const bool fortyColumns = mode == 0 || mode == 1;
  st.videoMode = mode;
  // Each cell takes two bytes, the character and its attribute, so 40 columns make 80 bytes and 80
  // columns make 160. EditorWriteAt computes its screen offsets from this.
  st.bytesPerRow = fortyColumns ? 80 : 160;
  st.outerColumns = fortyColumns ? 40 : 80;
  st.snowAvoidance = st.screenSetup.SnowCheck != 0 && mode != kMonochromeMode;
  if (mode == kMonochromeMode) {
    st.colours = st.screenSetup.Monochrome;
  } else if (mode == 0 || mode == 2) {
    st.colours = st.screenSetup.BlackWhite;
  } else {
    st.colours = st.screenSetup.Colour;
  }
  st.screenSetup.ScreenCols = static_cast<std::uint8_t>(st.outerColumns - 1);
}

// The window from the instance's corners: row 0 the status line, R text rows.
void SetWindowGeometry(Session& s) {
  EngineState& st = s.st;
  st.winColumn = s.in.WinLeft;
  st.winRow = s.in.WinTop;
  // The status line takes the first window row, so the difference of the corners is already the
  // number of text rows: top 0 and bottom 24 give 24 text rows on a screen that has room for them.
  st.R = std::clamp(s.in.WinBottom - s.in.WinTop, 1, platform::kScreenRows - 1 - st.winRow);
  // Here the corners are inclusive, hence the added 1: left 0 and right 79 give 80 columns, but
  // only 40 in a 40-column mode. The clamp that follows keeps at least 2 columns and stops the
  // window at the right edge of the screen.
  st.W = std::min<int>(s.in.WinRight - s.in.WinLeft, st.outerColumns - 1) + 1;
  st.W = std::clamp(st.W, 2, platform::kScreenColumns - st.winColumn);
}

void InitPromptField(PromptField& field, std::uint8_t maxLength) {
  field = PromptField{};
  field.maxLength = maxLength;
}

void QueueKeys(EngineState& st, std::string_view keys) {
  // The run's keys go before what is still queued; what does not fit is dropped.
  const std::size_t room = kPendingKeysSize - 1;
  // One byte of the queue is set aside for a closing 0, so 255 keys fit. With 10 new keys and 250
  // still queued, given is 10 and kept is 245, and the last 5 queued keys are lost.
  const std::size_t given = std::min(keys.size(), room);
  const std::size_t kept = std::min<std::size_t>(st.pendingCount, room - given);
  // The queued keys must move up before the new ones are copied over the front. The two ranges can
  // overlap, which memcpy would not allow.
  std::memmove(st.pendingKeys + given, st.pendingKeys, kept);
  std::memcpy(st.pendingKeys, keys.data(), given);
  st.pendingCount = static_cast<std::uint16_t>(given + kept);
  std::memset(st.pendingKeys + st.pendingCount, 0, kPendingKeysSize - st.pendingCount);
}

// The backup name of a DOS name: its extension replaced by BAK, or .BAK added.
std::string BackupName(const std::string& name) {
  // The last dot, backslash or colon decides: only a dot behind the last separator starts an
  // extension. C:\TEXT.PTN gives C:\TEXT.BAK, while C:\A.B\TEXT gives C:\A.B\TEXT.BAK because its
  // last mark is the backslash.
  const auto mark = name.find_last_of(".\\:");
  if (mark != std::string::npos && name[mark] == '.') return name.substr(0, mark + 1) + "BAK";
  return name + ".BAK";
}

// Keeps the old file under the backup name of its DOS name.
bool MakeBackup(const platform::PC& pc, const std::string& dosName, const std::string& hostFile, bool mustCopy) {
  const std::string backupDos = BackupName(dosName);
  // A backup that already exists is taken under the host name it has; a name for a new file is
  // asked for only when there is none. If neither can be had, the result is false and no backup is
  // made.
  const auto backup = pc.files.Resolve(backupDos) ? pc.files.Resolve(backupDos) : pc.files.ResolveForCreate(backupDos);
  return backup && platform::KeepAsBackup(hostFile, *backup, mustCopy);
}

// The result of a save that stopped at the step.
int SaveFailure(platform::ReplaceStep step) {
  switch (step) {
    case platform::ReplaceStep::kWrite:
      return 2;
    case platform::ReplaceStep::kClose:
    case platform::ReplaceStep::kRename:
      return 3;
    default:  // refused, or the temporary file or the backup could not be made
      return 1;
  }
}

EngineState::DiskIdentity IdentityOf(const struct stat* info) {
  // With exists false the other fields carry no meaning, and EditorFileChangedOnDisk does not
  // compare them.
  if (info == nullptr) return {false, 0, 0, 0, {}};
  return {true, info->st_dev, info->st_ino, info->st_size, info->st_mtim};
}

// The file a name stands for on disk, through its links; none when it is not there.
std::optional<struct stat> StatOnDisk(const platform::PC& pc, const std::string& name) {
  const auto path = pc.files.Resolve(name);
  struct stat info {};
  // Any failure of stat counts as "not there", not just a missing file.
  if (!path || stat(path->c_str(), &info) != 0) return std::nullopt;
  return info;
}

}  // namespace

// Changes a to z only, independent of the locale, so bytes above 127 come through as they are.
std::string UpperCase(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  return upper;
}

// Builds the name from left to right: drive, current directory of that drive, the given name, then
// the default extension. With current drive C, its directory WORK and the extension .PTN, the name
// LETTER becomes C:\WORK\LETTER.PTN.
FullName CompleteFileName(const platform::PC& pc, std::string_view name, std::string_view defaultExtension,
                          NameRule rule) {
  std::string hostName;
  if (rule == NameRule::kHost) {
    // name becomes a view into hostName here, so hostName has to live to the end of the function;
    // it is declared outside this block for that reason.
    hostName = name;
    std::replace(hostName.begin(), hostName.end(), '/', '\\');
    name = hostName;
  }
  FullName full;
  char drive = platform::DosFiles::CurrentDrive();
  if (name.size() >= 2 && static_cast<std::uint8_t>(name[0]) >= 32 && name[1] == ':') {
    drive = UpperCase(name.substr(0, 1))[0];
    name.remove_prefix(2);
  }
  full.name = std::string(1, drive) + ":";
  // Only a name that does not start at the root gets the current directory. When the drive has
  // none to report, the name follows the colon directly. The root's directory is empty and adds
  // just one backslash.
  if (name.empty() || name[0] != '\\') {
    if (const auto dir = pc.files.CurrentDirectory(drive)) {
      full.name += '\\';
      if (!dir->empty()) full.name += *dir + "\\";
    }
  }
  const auto endsName = [rule](char c) {
    return rule == NameRule::kDos &&
           (static_cast<std::uint8_t>(c) <= 32 || kUnusableCharacters.find(c) != std::string_view::npos);
  };
  const auto end = std::find_if(name.begin(), name.end(), endsName);
  full.name.append(name.begin(), end);
  // The caller gets the part before the offending character, without a default extension, and must
  // look at usable before relying on it.
  if (end != name.end()) {
    full.usable = false;
    return full;
  }
  // The dot is looked for only from the last separator on, so a dot in a directory name does not
  // count as an extension. A name that ends in a dot has one already and gets nothing added.
  const auto element = full.name.find_last_of("\\:");
  if (full.name.find('.', element == std::string::npos ? 0 : element) == std::string::npos) {
    full.name += defaultExtension;
  }
  return full;
}

FullName CompleteFileName(const Session& s, std::string_view name) {
  return CompleteFileName(s.pc, name, s.in.Setup->DefaultExtension);
}

// The order matters: the work area is allocated and aligned, EngineState is built at its start,
// and the instance's pointers are set into it before a Session is made from them. When the result
// is 1, only BufSize has been changed in the instance.
int EditorOpen(EditorEngine& engine, EditorInstance& instance, std::uint16_t bufSize, int left, int top, int right,
               int bottom, bool avoidSnow, std::uint16_t options, std::string_view defaultExtension,
               ExitCommandTable exitCommands, IdleProcedure idle) {
  instance.BufSize = bufSize;
  // The text needs room for at least its final line end.
  if (bufSize < kTextOffset + 3) return 1;
  // 15 bytes for the alignment, and one beyond the work area for the line
  // feed that ends a text of the full size during a run.
  std::unique_ptr<std::uint8_t[]> raw(new (std::nothrow) std::uint8_t[bufSize + 16u]());
  if (!raw) return 1;
  const auto address = reinterpret_cast<std::uintptr_t>(raw.get());
  instance.RawBlock = std::move(raw);
  // Rounds up to the next multiple of 16: an address ending in hex 09 moves up 7 bytes to one
  // ending in hex 10, and an aligned one stays.
  instance.WorkArea = reinterpret_cast<std::uint8_t*>((address + 15) & ~static_cast<std::uintptr_t>(15));
  instance.WinLeft = static_cast<std::uint8_t>(left - 1);
  instance.WinTop = static_cast<std::uint8_t>(top - 1);
  instance.WinRight = static_cast<std::uint8_t>(right - 1);
  instance.WinBottom = static_cast<std::uint8_t>(bottom - 1);
  instance.Options = options;

  EngineState& st = *new (instance.WorkArea) EngineState{};
  instance.FileName = st.fileName;
  instance.PendingKeys = st.pendingKeys;
  instance.ErrorList = st.emptyErrorList;
  instance.ErrorTextHook = nullptr;
  // The procedure is kept in the engine, not in the instance: a new one replaces that of instances
  // opened earlier. An empty one leaves the engine's procedure alone and only turns the hook off
  // for this instance.
  if (idle) {
    engine.idle = std::move(idle);
    instance.IdleHook = &CallIdleProcedure;
  } else {
    instance.IdleHook = nullptr;
  }
  engine.lastLockBits = -1;

  st.screenSetup = ScreenSetup{};
  st.screenSetup.SnowCheck = avoidSnow ? 255 : 0;
  st.screenSetup.Monochrome = engine.monochrome;
  st.screenSetup.BlackWhite = engine.blackWhite;
  st.screenSetup.Colour = engine.colour;
  // At most 7 characters are kept, so the terminating 0 always fits; a longer extension is cut.
  const std::size_t extension = std::min(defaultExtension.size(), kDefaultExtensionSize - 1);
  std::memcpy(st.defaultExtension, defaultExtension.data(), extension);
  st.defaultExtension[extension] = 0;
  st.setup = EditorSetup{};
  st.setup.Screen = &st.screenSetup;
  st.setup.KeyTables = &InstalledKeyConfig();
  st.setup.DefaultExtension = st.defaultExtension;
  instance.Setup = &st.setup;

  instance.ExitCommands = exitCommands;
  instance.TextEnd = 0;
  instance.CursorPos = 0;
  instance.BlockBegin = 0;
  instance.BlockEnd = 0;
  instance.Status = 0;
  instance.TextStart = instance.WorkArea + kTextOffset;
  // The smallest permitted size, 8094, gives a limit of 2. A text of 2 bytes then has its carriage
  // return at position 2 and its line feed at 3, which is the extra byte allocated beyond the work
  // area.
  instance.TextLimit = static_cast<std::uint16_t>(bufSize - 1 - kTextOffset);
  ResetUndoHistory(instance);

  Session s = MakeSession(engine, instance);
  // Must come before SetWindowGeometry, which limits the window to the outerColumns found here.
  SetUpScreen(s);
  InitPromptField(st.findText, kFindTextMax);
  InitPromptField(st.replaceText, kReplaceTextMax);
  InitPromptField(st.optionsText, kOptionsTextMax);
  InitPromptField(st.fileNameField, kFileNameFieldMax);
  st.ScreenOutput = true;
  st.lastColumnShown = -1;
  st.lastLineShown = -1;
  LoadDelimiters(s);
  SetWindowGeometry(s);
  st.FirstPendingRow = 1;
  // A plain pointer without ownership: the instance must stay in place as long as EditorWriteAt
  // may be called, since that takes its colours from here.
  engine.lastUsed = &instance;
  return 0;
}

int EditorLoad(EditorEngine& engine, EditorInstance& instance, std::string_view name) {
  Session s = MakeSession(engine, instance);
  engine.lastUsed = &instance;
  const std::string full = UpperCase(CompleteFileName(s.pc, name, s.in.Setup->DefaultExtension, NameRule::kHost).name);
  ResetUndoHistory(instance);
  // The common end of the paths that return 1. Unless the name was too long, FileName keeps the
  // new name, so a later EditorSave creates that file, in the default form set here.
  const auto emptyText = [&] {
    instance.TextEnd = 0;
    instance.TextStart[0] = 0;
    s.st.fileForm = EditorFileForm{};
    return 1;
  };
  // The terminating 0 needs a byte too, so 255 characters are the most that fit.
  if (full.size() >= kFileNameSize) {
    instance.FileName[0] = 0;
    return emptyText();
  }
  std::memcpy(instance.FileName, full.c_str(), full.size() + 1);
  // Noted before the file is opened, so that a load that ends with an empty text still has a state
  // to compare with. After a successful load it is replaced by the identity of the descriptor that
  // was read.
  const auto onDisk = StatOnDisk(engine.pc, full);
  s.st.onDisk = IdentityOf(onDisk ? &*onDisk : nullptr);
  const auto host = engine.pc.files.Resolve(full);
  if (!host) return emptyText();
  const int fd = platform::OpenRegularForReading(*host);
  if (fd < 0) return emptyText();
  struct stat info {};
  if (fstat(fd, &info) != 0) {
    close(fd);
    return emptyText();
  }
  // What the text can hold decides, not the file's size: a file the editor
  // wrote (its end-of-file mark after a text of the full size, the UTF-8 of
  // a code page 437 text) always opens again. No character takes more than
  // three bytes of UTF-8.
  const std::size_t largestFile = 3u * instance.TextLimit + platform::kByteOrderMark.size() + kEndOfFileSearch;
  if (info.st_size > static_cast<off_t>(largestFile)) {
    close(fd);
    return 2;
  }
  std::string bytes(static_cast<std::size_t>(info.st_size), '\0');
  std::size_t size = 0;
  while (size < bytes.size()) {
    const ssize_t n = read(fd, bytes.data() + size, bytes.size() - size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    size += static_cast<std::size_t>(n);
  }
  close(fd);
  // If the file became shorter after fstat, this removes the zero bytes that were never filled.
  bytes.resize(size);
  // One end-of-file mark, looked for in the last 512 bytes only.
  const std::size_t searchFrom = size > kEndOfFileSearch ? size - kEndOfFileSearch : 0;
  const std::size_t mark = bytes.find(static_cast<char>(kEndOfFile), searchFrom);
  // Without a mark the position is npos, and substr then takes everything.
  const std::string_view content = std::string_view(bytes).substr(0, mark);
  const EditorFileForm form = FormOfFile(content, mark != std::string::npos);
  const std::string text = EngineTextOf(content, form);
  // The converted length counts, since the conversion can shorten the text (UTF-8) or lengthen it
  // (LF to CR LF). The text buffer has not been touched up to here, so returning 2 leaves the old
  // text whole.
  if (text.size() > instance.TextLimit) return 2;
  std::memcpy(instance.TextStart, text.data(), text.size());
  instance.TextEnd = static_cast<std::uint16_t>(text.size());
  instance.TextStart[instance.TextEnd] = 0;
  s.st.fileForm = form;
  s.st.onDisk = IdentityOf(&info);
  return 0;
}

EditorFileForm EditorLoadedForm(const EditorInstance& instance) { return StateOf(instance).fileForm; }

void EditorReset(EditorEngine& engine, EditorInstance& instance) {
  engine.lastUsed = &instance;
  EngineState& st = StateOf(instance);
  instance.Status = 0;
  ResetUndoHistory(instance);
  instance.BlockBegin = 0;
  instance.BlockEnd = 0;
  std::fill(std::begin(st.Markers), std::end(st.Markers), 0);
  st.TopLine = 0;
  st.CurrentLine = 0;
  st.PrevPositions[0] = {};
  st.PrevPositions[1] = {};
  st.SearchStart = 0;
  st.SearchEnd = 0;
  st.SearchPos = 0;
  // A line still in the line buffer belongs to the former text; marked as not loaded, it does not
  // take the place of a line of the new one.
  st.LineLoaded = false;
  st.blockBeginInLine = false;
  st.blockEndInLine = false;
}

// Adds a final line end, lets RunLoop carry out commands until one ends the run, stores the line
// being edited and takes the line end off again. Each change of TextEnd goes together with
// running, because EditorWriteEmergencyCopy uses both to find the end of the text.
int EditorRun(EditorEngine& engine, EditorInstance& instance, std::string_view keys) {
  Session s = MakeSession(engine, instance);
  EngineState& st = s.st;
  engine.lastUsed = &instance;
  QueueKeys(st, keys);

  {
    // The final line end follows the text during the run; a hang-up sees
    // the text with it or without it.
    const platform::EndingSignalsHeld held;
    s.text[instance.TextEnd] = 13;
    s.text[instance.TextEnd + 1] = 10;
    // TextEnd grows by one although two bytes were added, so it points at the line feed. A text of
    // 100 bytes has its carriage return at 100, its line feed at 101 and TextEnd 101 during the
    // run.
    ++instance.TextEnd;
    st.running = true;
  }
  LoadDelimiters(s);
  st.ScreenOutput = true;

  int result = 0;
  // A resumed run keeps the window, the top line and the cursor as they were, and skips the
  // next-error command as well.
  bool started = (instance.Options & OptResume) != 0;
  if (!started) {
    SetWindowGeometry(s);
    st.StatusDrawn = false;
    st.FirstPendingRow = 1;
    st.PrefixWidth = 0;
    try {
      GoToPosition(s, instance.CursorPos);
      if ((instance.Options & OptFirstError) != 0) kCommandEntries[kCmdNextError](s);
      // Left false only when RunEnded is thrown above: the loop below then skips RunLoop once and
      // keeps the result already set. An abandoned command does not end the run, so its handler
      // sets started as well.
      started = true;
    } catch (const CommandAbandoned&) {
      st.ScreenOutput = true;
      started = true;
    } catch (const RunEnded& ended) {
      result = ended.result;
    }
  }
  int cursor = 0;
  for (;;) {
    if (started) result = RunLoop(s);
    // If storing the line is abandoned further down, the next pass has to enter RunLoop even when
    // the first one skipped it. The result is then that of the new exit command.
    started = true;
    RedrawPending(s, false);
    if (st.PrefixWidth > 0) st.StatusDrawn = false;
    UpdateStatusLine(s);
    try {
      LoadLine(s);
      // Taken while the line is loaded and before StoreTrimmed. It goes into the instance only
      // after the loop, so a pass that is abandoned leaves CursorPos alone.
      cursor = CursorPosition(s);
      StoreTrimmed(s);
      EndUndoStep(s);
      break;
    } catch (const CommandAbandoned&) {
      // The line being edited does not fit into the text: the run goes on
      // rather than lose it.
    }
  }
  SoundOwedBell(s);
  instance.CursorPos = static_cast<std::uint16_t>(cursor);
  s.pc.screen.cursorColumn = st.screenSetup.OriginCol + 1;
  s.pc.screen.cursorRow = st.screenSetup.ScreenRows;
  SetColourState(s, kColourText);
  s.pc.console->SetTextAttr(st.colours.colour[kColourText]);
  // Held until the function returns, so a hang-up never sees the shorter TextEnd with running
  // still true, which would cost the copy one more byte.
  const platform::EndingSignalsHeld held;
  --instance.TextEnd;
  // Overwrites the carriage return added at the start of the run; the line feed behind it is no
  // longer part of anything.
  s.text[instance.TextEnd] = kEndOfFile;
  st.running = false;
  return result;
}

bool EditorIsModified(const EditorInstance& instance) { return (instance.Status & kStatusModified) != 0; }

std::string EditorFileName(const EditorInstance& instance) {
  return instance.FileName != nullptr ? std::string(instance.FileName) : std::string();
}

int EditorSave(EditorEngine& engine, EditorInstance& instance, bool backup) {
  const platform::PC& pc = engine.pc;
  const std::string name = EditorFileName(instance);
  const auto existing = pc.files.Resolve(name);
  const auto path = existing ? existing : pc.files.ResolveForCreate(name);
  if (!path) return 1;
  // A symbolic link is written through to the file it names.
  const auto target = platform::FinalLinkTarget(*path);
  if (!target) return 1;
  platform::ReplaceOptions options;
  options.newFileMode = platform::UmaskedFileMode();
  // The lambda refers to local variables, so it may be called only while this function is running.
  // Without a backup keepOld stays unset.
  if (backup) options.keepOld = [&](bool mustCopy) { return MakeBackup(pc, name, *target, mustCopy); };
  options.keepDir = engine.keepDir;
  const std::string bytes =
      FileBytesOf(std::string_view(reinterpret_cast<const char*>(instance.TextStart), instance.TextEnd),
                  StateOf(instance).fileForm);
  // A hang-up that comes during the save finds the text saved.
  const platform::EndingSignalsHeld held;
  const platform::ReplaceResult replaced = platform::ReplaceFile(
      *target, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), options);
  engine.keptCopy = replaced.keptCopy;
  // Leaves before the identity, the modified flag and the undo history are touched, so the text
  // still counts as unsaved.
  if (!replaced.Done()) return SaveFailure(replaced.step);
  struct stat saved {};
  // A renamed temporary file has a new inode and time. Without noting them,
  // EditorFileChangedOnDisk would report the editor's own save as a foreign change.
  StateOf(instance).onDisk = IdentityOf(stat(target->c_str(), &saved) == 0 ? &saved : nullptr);
  instance.Status &= static_cast<std::uint16_t>(~kStatusModified);
  NoteTextSaved(instance);
  return 0;
}

bool EditorFileChangedOnDisk(const EditorEngine& engine, const EditorInstance& instance) {
  const EngineState::DiskIdentity& loaded = StateOf(instance).onDisk;
  const auto now = StatOnDisk(engine.pc, EditorFileName(instance));
  // With the file missing now or at the load, only coming or going counts: missing both times is
  // no change, missing once is one.
  if (!now || !loaded.exists) return now.has_value() != loaded.exists;
  // The nanoseconds tell apart two saves of equal size within the same second.
  return now->st_dev != loaded.device || now->st_ino != loaded.inode || now->st_size != loaded.size ||
         now->st_mtim.tv_sec != loaded.modified.tv_sec || now->st_mtim.tv_nsec != loaded.modified.tv_nsec;
}

void EditorWriteAt(EditorEngine& engine, int column, int row, std::string_view text) {
  if (engine.lastUsed == nullptr || engine.lastUsed->WorkArea == nullptr) return;
  const EngineState& st = StateOf(*engine.lastUsed);
  std::uint8_t attr = st.colours.colour[kColourText];
  // Column 3 of row 2 with 160 bytes per row is at 160 + 4 = 164.
  long at = static_cast<long>(row - 1) * st.bytesPerRow + 2L * (column - 1);
  for (std::size_t i = 0; i < text.size() && text[i] != 0; ++i) {
    const auto byte = static_cast<std::uint8_t>(text[i]);
    if (byte == 255) {
      // The byte after 255 is consumed even when it is not 1 to 4, and then changes nothing. A 255
      // at the very end has no effect.
      if (i + 1 < text.size()) {
        const auto n = static_cast<std::uint8_t>(text[++i]);
        if (n >= 1 && n <= 4) attr = st.colours.colour[n - 1];
      }
      continue;
    }
    // Cells outside screen memory are skipped but still counted, so the rest of the text lands
    // where it belongs. Nothing stops at the right edge: a long text goes on in the next row.
    if (at >= 0 && at + 1 < static_cast<long>(platform::kScreenBytes)) {
      engine.pc.screen.bytes[static_cast<std::size_t>(at)] = byte;
      engine.pc.screen.bytes[static_cast<std::size_t>(at) + 1] = attr;
    }
    at += 2;
  }
}

bool EditorWriteEmergencyCopy(const EditorInstance& instance, int fd) {
  if (instance.WorkArea == nullptr || instance.TextStart == nullptr) return true;
  const EngineState& st = StateOf(instance);
  const std::uint8_t* text = instance.TextStart;
  // During a run TextEnd points at the final line feed, so one less is the position of the
  // carriage return, where the text proper ends.
  const int end = st.running ? instance.TextEnd - 1 : instance.TextEnd;
  if (!st.running || !st.LineLoaded) return platform::WriteFully(fd, text, static_cast<std::size_t>(std::max(end, 0)));

  // The line being edited, trimmed as storing it would.
  int cells = 0;
  for (int cell = kTypingCells; cell > 0 && cells == 0; --cell) {
    if (st.LineBuffer[cell - 1] != ' ' && st.LineBuffer[cell - 1] != kFiller) cells = cell;
  }
  // For a cut line, blanks before the cut are not trailing ones, as no line end is written after
  // them, so they must stay.
  if (st.lineCut) cells = std::max<int>(cells, st.cutCells);
  std::uint8_t line[kLineCells + 1];
  int length = 0;
  for (int cell = 0; cell < cells; ++cell) {
    // Filler cells exist only in the line buffer and are left out of the text.
    if (st.LineBuffer[cell] != kFiller) line[length++] = st.LineBuffer[cell];
  }
  const int lineStart = st.CurrentLine;
  const int after = lineStart + st.StoredLength;
  // StoredLength counts the line's carriage return but not its line feed. In AB CR LF CD the end
  // is 6: the first line has length 3, so after is 3 and the line feed there is still copied. The
  // last line starts at 4, so after is 7, beyond the end, and nothing follows it.
  const bool lastLine = after > end;
  if (!st.lineCut && !lastLine) line[length++] = 13;
  // The three parts are written in text order, and the first failure stops the rest.
  return platform::WriteFully(fd, text, static_cast<std::size_t>(lineStart)) &&
         platform::WriteFully(fd, line, static_cast<std::size_t>(length)) &&
         (lastLine || platform::WriteFully(fd, text + after, static_cast<std::size_t>(end - after)));
}

}  // namespace editcore
