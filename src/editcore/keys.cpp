// Reading keys, matching key sequences against the exit table and the two
// built-in tables, and the edit loop.
#include <algorithm>
#include <cstring>

#include "editcore/commands.h"
#include "editcore/key_config.h"
#include "editcore/undo.h"

namespace editcore {
namespace {

// How long the engine sleeps between two calls of the idle procedure while
// it waits for a key on a real terminal.
constexpr int kIdlePollMs = 10;

enum class Match { kNone, kPrefix, kFull };

// From the second key on, a key after a control key matches in upper case
// and as a control character: ^K then b, B or ^B all give ^K ^B.
std::uint8_t FoldedKey(std::uint8_t key) {
  if (key >= 'a' && key <= 'z') key = static_cast<std::uint8_t>(key - 32);
  if (key >= 'A' && key <= 'Z') key = static_cast<std::uint8_t>(key - 64);
  return key;
}

// Matches the sequence against a table of records; record gives the
// number of the record that matched in full. limit bounds the table's bytes
// (0: the caller's table, ended only by its end record).
Match MatchTable(const std::uint8_t* table, std::size_t limit, const std::uint8_t* keys, int count, int& record) {
  std::size_t at = 0;
  for (int number = 0;; ++number) {
    if (limit != 0 && at >= limit) return Match::kNone;
    const int length = table[at];
    if (length == 0) return Match::kNone;
    if (limit != 0 && at + static_cast<std::size_t>(length) >= limit) return Match::kNone;
    const std::uint8_t* keysOfRecord = table + at + 1;
    const bool placeholder = length == 1 && keysOfRecord[0] == kPlaceholderKey;
    if (length >= count && !placeholder) {
      bool same = true;
      for (int i = 0; i < count && same; ++i) {
        std::uint8_t key = keys[i];
        if (i > 0 && keysOfRecord[i - 1] != 0) key = FoldedKey(key);
        same = key == keysOfRecord[i];
      }
      if (same) {
        record = number;
        return length == count ? Match::kFull : Match::kPrefix;
      }
    }
    at += static_cast<std::size_t>(length) + 1;
  }
}

void ShowKeyPrefix(Session& s) {
  EngineState& st = s.st;
  int column = 0;
  for (int i = 0; i < st.keySequenceLength; ++i) {
    const std::uint8_t key = st.keySequence[i];
    const char shown[2] = {'^', static_cast<char>(key < 32 ? key + 64 : key)};
    const std::string_view text = key < 32 ? std::string_view(shown, 2) : std::string_view(shown + 1, 1);
    for (char c : text) {
      if (column < st.W) {
        s.pc.screen.Put(st.winColumn + column + 1, st.winRow + 1, static_cast<std::uint8_t>(c),
                        st.colours.colour[kColourStatus]);
      }
      ++column;
    }
  }
  st.PrefixWidth = std::max(st.PrefixWidth, column);
}

void BlankKeyPrefix(Session& s) {
  EngineState& st = s.st;
  for (int column = 0; column < st.PrefixWidth && column < st.W; ++column) {
    s.pc.screen.Put(st.winColumn + column + 1, st.winRow + 1, ' ', st.colours.colour[kColourStatus]);
  }
  st.PrefixWidth = 0;
}

void CallIdle(Session& s) {
  if (s.in.IdleHook == nullptr) return;
  constexpr int kLockBits = 0;  // the terminal cannot report the lock keys
  const int changed = s.engine.lastLockBits != kLockBits ? 1 : 0;
  s.engine.lastLockBits = kLockBits;
  s.in.IdleHook(s.engine, changed, kLockBits);
}

// Waits for a keystroke on the keyboard, calling the idle procedure while
// it waits. A headless keyboard is never waited on in a loop: its input may
// have ended, and only its blocking read ends the program then.
void WaitForKeystroke(Session& s) {
  SoundOwedBell(s);
  if (s.in.IdleHook == nullptr || s.pc.settings.headless) {
    CallIdle(s);
    if (!s.pc.keyboard->KeyWaiting()) s.pc.console->WaitForKey();
    return;
  }
  for (;;) {
    CallIdle(s);
    if (s.pc.keyboard->KeyWaiting()) return;
    s.pc.display->Present();
    s.pc.clock->Delay(kIdlePollMs);
  }
}

void PushPrevPosition(Session& s) {
  EngineState& st = s.st;
  st.PrevPositions[1] = st.PrevPositions[0];
  st.PrevPositions[0] = {st.CurrentLine, static_cast<std::uint16_t>(st.CursorCell)};
}

// A command that was abandoned leaves nothing behind.
void ForgetAbandonedCommand(Session& s) {
  s.st.ScreenOutput = true;
  UseBlankDelimiters(s, false);
}

// What a command is to the grouping of undo steps.
UndoAction UndoActionOf(int command) {
  switch (command) {
    case kCmdDeleteChar:
    case kCmdBackspace:
      return UndoAction::kDeletion;
    case kCmdUndo:
    case kCmdRedo:
      return UndoAction::kUndoRedo;
    default:
      return UndoAction::kCommand;
  }
}

void StepOffFiller(Session& s) {
  EngineState& st = s.st;
  bool moved = false;
  while (st.CursorCell < kLastCursorCell && st.LineBuffer[st.CursorCell] == kFiller) {
    ++st.CursorCell;
    moved = true;
  }
  if (moved) AdjustHorizontalScroll(s);
}

}  // namespace

void CallIdleProcedure(EditorEngine& engine, int changed, int lockBits) {
  if (engine.idle) engine.idle(changed, lockBits);
}

void LoadDelimiters(Session& s) {
  EngineState& st = s.st;
  const auto& field = InstalledKeyConfig().DelimiterField;
  std::memset(st.wordDelimiter, 0, sizeof st.wordDelimiter);
  std::memset(st.blankDelimiter, 0, sizeof st.blankDelimiter);
  std::size_t end = 0;
  while (end < field.size() && field[end] != kDelimiterEnd) st.wordDelimiter[field[end++]] = true;
  // The blank delimiters are the field's last space, the filler and the end mark.
  std::size_t blanks = end;
  while (blanks > 0 && field[blanks - 1] != ' ') --blanks;
  for (std::size_t i = blanks > 0 ? blanks - 1 : end; i < end; ++i) st.blankDelimiter[field[i]] = true;
  st.delimiters = st.wordDelimiter;
}

void UseBlankDelimiters(Session& s, bool blank) { s.st.delimiters = blank ? s.st.blankDelimiter : s.st.wordDelimiter; }

bool IsDelimiter(const Session& s, std::uint8_t cell) { return s.st.delimiters[cell]; }

bool KeyWaiting(Session& s) {
  CallIdle(s);
  return s.st.pendingCount > 0 || s.st.extendedWaiting || s.pc.keyboard->KeyWaiting();
}

void WaitUntilKeyWaiting(Session& s) {
  while (!KeyWaiting(s)) WaitForKeystroke(s);
}

std::uint8_t ReadKeyboardKey(Session& s) {
  EngineState& st = s.st;
  if (st.extendedWaiting) {
    st.extendedWaiting = false;
    return st.extendedScan;
  }
  // The screen is shown only when the keyboard has to be waited for, so that
  // keys typed ahead are taken without a terminal update for each.
  platform::Keystroke key;
  for (;;) {
    if (!s.pc.keyboard->KeyWaiting()) WaitForKeystroke(s);
    key = s.pc.keyboard->ReadKey();
    if (key != platform::kUnrepresentableKey) break;
    // A character the code page lacks inserts nothing; the bell says so,
    // once for a run of them such as a paste.
    if (!st.refusedCharacterRun) Beep(s);
    st.refusedCharacterRun = true;
  }
  st.refusedCharacterRun = false;
  st.keyPasted = s.pc.keyboard->LastKeyPasted();
  if (key.ch != 0) return key.ch;
  if (key.scan == 0) return 3;  // Ctrl-Break reads as ^C
  st.extendedWaiting = true;
  st.extendedScan = key.scan;
  return 0;
}

std::uint8_t ReadKey(Session& s) {
  EngineState& st = s.st;
  if (st.extendedWaiting || st.pendingCount == 0) return ReadKeyboardKey(s);
  const std::uint8_t key = st.pendingKeys[0];
  std::memmove(st.pendingKeys, st.pendingKeys + 1, st.pendingCount - 1u);
  st.pendingKeys[--st.pendingCount] = 0;
  st.keyPasted = false;
  return key;
}

CommandResult ReadCommand(Session& s) {
  EngineState& st = s.st;
  const KeyConfigArea& config = InstalledKeyConfig();
  const std::uint8_t first = ReadKey(s);
  st.keySequence[0] = first;
  st.keySequenceLength = 1;
  if (first >= 32 && first <= 126) return {CommandResult::kInsert, first};
  for (;;) {
    int record = 0;
    Match match = Match::kNone;
    if (s.in.ExitCommands != nullptr) {
      match = MatchTable(s.in.ExitCommands, 0, st.keySequence, st.keySequenceLength, record);
      if (match == Match::kFull) return {CommandResult::kExit, record};
    }
    if (match == Match::kNone) {
      match = MatchTable(config.PcKeys.data(), config.PcKeys.size(), st.keySequence, st.keySequenceLength, record);
      if (match == Match::kNone) {
        match =
            MatchTable(config.CtrlKeys.data(), config.CtrlKeys.size(), st.keySequence, st.keySequenceLength, record);
      }
      if (match == Match::kFull) return {CommandResult::kCommand, record};
    }
    if (match == Match::kNone || st.keySequenceLength == 3) {
      if (first >= 32) return {CommandResult::kInsert, first};
      return {CommandResult::kIgnored, 0};
    }
    if (st.ScreenOutput && !KeyWaiting(s)) ShowKeyPrefix(s);
    st.keySequence[st.keySequenceLength++] = ReadKey(s);
  }
}

int RunLoop(Session& s) {
  EngineState& st = s.st;
  for (;;) {
    try {
      for (;;) {
        LoadLine(s);
        StepOffFiller(s);
        if (st.cursorLineStale) {
          DrawCursorLine(s, 0);
          st.cursorLineStale = false;
        }
        RedrawPending(s, true);
        if (st.noticeShown) {
          st.noticeShown = false;
          WaitUntilKeyWaiting(s);
        }
        if (st.PrefixWidth > 0) BlankKeyPrefix(s);
        UpdateStatusLine(s);
        PutCursor(s);
        const CommandResult command = ReadCommand(s);
        switch (command.kind) {
          case CommandResult::kInsert:
            BeginUndoAction(s, UndoAction::kTyping);
            TypeChar(s, static_cast<std::uint8_t>(command.value));
            break;
          case CommandResult::kIgnored:
            break;
          case CommandResult::kExit:
            return command.value;
          case CommandResult::kCommand:
            BeginUndoAction(s, UndoActionOf(command.value));
            PushPrevPosition(s);
            kCommandEntries[command.value](s);
            break;
        }
      }
    } catch (const CommandAbandoned&) {
      ForgetAbandonedCommand(s);
    } catch (const RunEnded& ended) {
      ForgetAbandonedCommand(s);
      return ended.result;
    }
  }
}

}  // namespace editcore
