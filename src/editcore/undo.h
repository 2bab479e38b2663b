#pragma once
// The undo history of one instance (undo.cpp; the design is described in
// engine.h, next to the rules for abandoning a command).
#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "editcore/engine.h"

namespace editcore {

// The most memory the history keeps: the oldest steps go first, but the
// newest step is always kept.
inline constexpr std::size_t kUndoBudgetBytes = std::size_t{4} << 20;

// One change of the text, held as the change that takes it back: remove
// removeLength bytes at position and put byteCount bytes from the step's
// byte store there.
struct UndoRecord {
  std::uint16_t position;
  std::uint16_t removeLength;
  std::uint32_t byteOffset;
  std::uint32_t byteCount;
};

// The cursor, the block and the markers on either side of a step.
struct UndoPlace {
  std::uint16_t line;
  std::uint16_t cell;
  std::uint16_t blockBegin;
  std::uint16_t blockEnd;
  std::uint16_t markers[4];
  bool blockShown;
};

// Records in the order they were made; a step is applied from its last
// record to its first, and applying it gives the step that takes it back.
struct UndoStep {
  std::vector<UndoRecord> records;
  std::vector<std::uint8_t> bytes;
  UndoPlace before{};
  UndoPlace after{};
  std::size_t Cost() const { return sizeof(UndoStep) + records.size() * sizeof(UndoRecord) + bytes.size(); }
};

// What the edit loop is about to do, for the grouping of steps.
enum class UndoAction : std::uint8_t { kTyping, kDeletion, kCommand, kUndoRedo };

struct UndoHistory {
  std::deque<UndoStep> steps;
  std::size_t applied = 0;  // steps[0, applied) are in the text; the rest can be redone
  std::size_t dropped = 0;  // steps let go at the front for the budget
  std::size_t cost = 0;
  // dropped + applied when the text was last loaded or saved; -1 once that
  // state can no longer be reached.
  long savedStep = 0;

  // The changes since the last step ended, and whether one of them set the
  // modified flag.
  UndoStep open;
  bool openFlagged = false;
  UndoAction lastAction = UndoAction::kCommand;
  // Changes that set no modified flag (trailing blanks dropped, a line too
  // long split) since the last step: taken back before any undo or redo,
  // joined to the last step when a new one follows.
  UndoStep unflagged;
  int muted = 0;  // recording is off while above 0

  // The cursor line as the history sees it: the line buffer as it stood at
  // the end of the last step. While viewOwn is clear the line in the text
  // is that view.
  bool viewOwn = false;
  int viewLength = 0;
  std::uint8_t view[kLineCells + 1] = {};
  std::uint8_t viewCells[kLineCells] = {};
};

// Recording is off while one of these lives.
class UndoMuted {
 public:
  explicit UndoMuted(Session& s) : history_(*s.in.History) { ++history_.muted; }
  ~UndoMuted() { --history_.muted; }
  UndoMuted(const UndoMuted&) = delete;
  UndoMuted& operator=(const UndoMuted&) = delete;

 private:
  UndoHistory& history_;
};

}  // namespace editcore
