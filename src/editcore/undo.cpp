// The undo history: recording the changes of the text as steps, and the
// undo and redo commands that apply them. The design is described in
// engine.h.
#include "editcore/undo.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "editcore/commands.h"
#include "platform/ending_signals.h"

namespace editcore {
namespace {

UndoHistory& HistoryOf(const Session& s) { return *s.in.History; }
bool Recording(const Session& s) { return HistoryOf(s).muted == 0; }

void AddRecord(UndoStep& step, int position, int removeLength, const std::uint8_t* bytes, int count) {
  step.records.push_back({static_cast<std::uint16_t>(position), static_cast<std::uint16_t>(removeLength),
                          static_cast<std::uint32_t>(step.bytes.size()), static_cast<std::uint32_t>(count)});
  step.bytes.insert(step.bytes.end(), bytes, bytes + count);
}

// Records the replacement of before by after at position: only the part
// between what the two have in common at either end.
void RecordReplacement(Session& s, int position, const std::uint8_t* before, int beforeLength,
                       const std::uint8_t* after, int afterLength) {
  const int shorter = std::min(beforeLength, afterLength);
  const auto eightSame = [](const std::uint8_t* a, const std::uint8_t* b) { return std::memcmp(a, b, 8) == 0; };
  int head = 0;
  while (head + 8 <= shorter && eightSame(before + head, after + head)) head += 8;
  while (head < shorter && before[head] == after[head]) ++head;
  int tail = 0;
  while (tail + 8 <= shorter - head && eightSame(before + beforeLength - tail - 8, after + afterLength - tail - 8)) {
    tail += 8;
  }
  while (tail < shorter - head && before[beforeLength - 1 - tail] == after[afterLength - 1 - tail]) ++tail;
  if (head + tail == beforeLength && head + tail == afterLength) return;
  AddRecord(HistoryOf(s).open, position + head, afterLength - head - tail, before + head, beforeLength - head - tail);
}

// The line as the text holds it, the view when the history took none of its own.
int TextLineView(const Session& s, std::uint8_t* out) {
  std::memcpy(out, s.text + s.st.CurrentLine, s.st.StoredLength);
  return s.st.StoredLength;
}

// Brings the history's view of the cursor line up to the line buffer.
void TakeLineView(Session& s) {
  UndoHistory& h = HistoryOf(s);
  const EngineState& st = s.st;
  if (!st.LineLoaded || std::memcmp(st.LineBuffer, h.viewCells, kLineCells) == 0) return;
  std::memcpy(h.viewCells, st.LineBuffer, kLineCells);
  std::uint8_t now[kLineCells + 1];
  const int length = StoredLineBytes(s, LineTextEnd(s), now);
  const std::uint8_t* before = h.viewOwn ? h.view : s.text + st.CurrentLine;
  const int beforeLength = h.viewOwn ? h.viewLength : st.StoredLength;
  RecordReplacement(s, st.CurrentLine, before, beforeLength, now, length);
  std::memcpy(h.view, now, static_cast<std::size_t>(length));
  h.viewLength = length;
  h.viewOwn = true;
}

// The place as positions of the text the history sees, in which the cursor
// line is its view.
UndoPlace TakePlace(const Session& s) {
  const EngineState& st = s.st;
  const UndoHistory& h = HistoryOf(s);
  const bool loaded = st.LineLoaded;
  const int lineChange = loaded && h.viewOwn ? h.viewLength - st.StoredLength : 0;
  const auto seen = [&](std::uint16_t p) { return loaded ? MovedPosition(p, st.CurrentLine, lineChange) : p; };
  // A mark in the line buffer lands where storing the line puts it.
  const auto mark = [&](std::uint16_t p, bool inLine, std::uint16_t cell) {
    if (!loaded || !inLine) return seen(p);
    return static_cast<std::uint16_t>(CellPosition(s, std::min<int>(cell, LineTextEnd(s))));
  };
  UndoPlace place{};
  place.line = st.CurrentLine;
  place.cell = static_cast<std::uint16_t>(st.CursorCell);
  place.blockBegin = mark(s.in.BlockBegin, st.blockBeginInLine, st.BlockBeginCell);
  place.blockEnd = mark(s.in.BlockEnd, st.blockEndInLine, st.BlockEndCell);
  for (int i = 0; i < 4; ++i) place.markers[i] = seen(st.Markers[i]);
  place.blockShown = (s.in.Options & OptBlockShown) != 0;
  return place;
}

void MovePlace(UndoPlace& place, int position, int change) {
  place.line = MovedPosition(place.line, position, change);
  place.blockBegin = MovedPosition(place.blockBegin, position, change);
  place.blockEnd = MovedPosition(place.blockEnd, position, change);
  for (std::uint16_t& marker : place.markers) marker = MovedPosition(marker, position, change);
}

// Adds the records of from after those of to; to's after place moves with
// the changes they made.
void AppendRecords(UndoStep& to, const UndoStep& from) {
  const auto offset = static_cast<std::uint32_t>(to.bytes.size());
  for (UndoRecord record : from.records) {
    MovePlace(to.after, record.position, static_cast<int>(record.removeLength) - static_cast<int>(record.byteCount));
    record.byteOffset += offset;
    to.records.push_back(record);
  }
  to.bytes.insert(to.bytes.end(), from.bytes.begin(), from.bytes.end());
}

void DiscardRedoSteps(UndoHistory& h) {
  while (h.steps.size() > h.applied) {
    h.cost -= h.steps.back().Cost();
    h.steps.pop_back();
  }
  if (h.savedStep > static_cast<long>(h.dropped + h.applied)) h.savedStep = -1;
}

// Only steps that are in the text go, so that what was undone can be redone.
// The storage of the step let go serves the next open step.
void KeepWithinBudget(UndoHistory& h) {
  while (h.cost > kUndoBudgetBytes && h.applied > 1) {
    UndoStep& oldest = h.steps.front();
    h.cost -= oldest.Cost();
    if (h.open.records.capacity() == 0) {
      oldest.records.clear();
      oldest.bytes.clear();
      std::swap(h.open.records, oldest.records);
      std::swap(h.open.bytes, oldest.bytes);
    }
    h.steps.pop_front();
    ++h.dropped;
    --h.applied;
  }
  if (h.savedStep >= 0 && h.savedStep < static_cast<long>(h.dropped)) h.savedStep = -1;
}

void CommitOpenStep(Session& s) {
  UndoHistory& h = HistoryOf(s);
  h.open.after = TakePlace(s);
  DiscardRedoSteps(h);
  if (h.applied > 0) {
    UndoStep& last = h.steps[h.applied - 1];
    h.cost -= last.Cost();
    AppendRecords(last, h.unflagged);
    h.cost += last.Cost();
  } else if (!h.unflagged.records.empty()) {
    // Nothing before them: they begin the new step, and its place before is
    // taken back through them, as undoing them will move the text.
    for (auto r = h.unflagged.records.rbegin(); r != h.unflagged.records.rend(); ++r) {
      MovePlace(h.open.before, r->position, static_cast<int>(r->byteCount) - static_cast<int>(r->removeLength));
    }
    UndoStep first = std::move(h.unflagged);
    AppendRecords(first, h.open);
    first.before = h.open.before;
    first.after = h.open.after;
    h.open = std::move(first);
  }
  h.unflagged = UndoStep{};
  h.cost += h.open.Cost();
  h.steps.push_back(std::move(h.open));
  h.open = UndoStep{};
  ++h.applied;
  KeepWithinBudget(h);
}

void CloseOpenStep(Session& s) {
  UndoHistory& h = HistoryOf(s);
  TakeLineView(s);
  if (!h.open.records.empty()) {
    if (h.openFlagged) {
      CommitOpenStep(s);
    } else {
      AppendRecords(h.unflagged, h.open);
    }
  }
  h.open.records.clear();
  h.open.bytes.clear();
  h.openFlagged = false;
}

// Whether the text can take the step's records, applied from the last.
bool StepFits(const Session& s, const UndoStep& step, int& end) {
  for (auto r = step.records.rbegin(); r != step.records.rend(); ++r) {
    end += static_cast<int>(r->byteCount) - static_cast<int>(r->removeLength);
    if (end > s.in.TextLimit) return false;
  }
  return true;
}

// Applies the step from its last record to its first; it becomes the step
// that takes it back, its records in the order they were applied.
void ApplyStep(Session& s, UndoStep& step) {
  UndoStep back;
  back.before = step.before;
  back.after = step.after;
  for (auto r = step.records.rbegin(); r != step.records.rend(); ++r) {
    AddRecord(back, r->position, static_cast<int>(r->byteCount), s.text + r->position, r->removeLength);
    ResizeText(s, r->position, static_cast<int>(r->byteCount) - static_cast<int>(r->removeLength));
    std::copy_n(step.bytes.begin() + r->byteOffset, r->byteCount, s.text + r->position);
  }
  step = std::move(back);
}

// The cursor, the block and the markers as they were; the window follows.
void RestorePlace(Session& s, const UndoPlace& place) {
  EngineState& st = s.st;
  s.in.BlockBegin = place.blockBegin;
  s.in.BlockEnd = place.blockEnd;
  std::copy(std::begin(place.markers), std::end(place.markers), std::begin(st.Markers));
  s.in.Options =
      static_cast<std::uint16_t>(place.blockShown ? s.in.Options | OptBlockShown : s.in.Options & ~OptBlockShown);
  st.TopLine = static_cast<std::uint16_t>(LineStartOf(s, std::min<int>(st.TopLine, LastLineEnd(s))));
  st.CurrentLine = place.line;
  st.CursorCell = place.cell;
  MarkWindowForRedraw(s);
  UpdateWindow(s);
  LoadLine(s);
  AdjustHorizontalScroll(s);
}

void FollowSavedState(Session& s) {
  const UndoHistory& h = HistoryOf(s);
  if (static_cast<long>(h.dropped + h.applied) == h.savedStep) {
    s.in.Status = static_cast<std::uint16_t>(s.in.Status & ~kStatusModified);
  } else {
    s.in.Status |= kStatusModified;
  }
}

void StepThroughHistory(Session& s, bool back) {
  UndoHistory& h = HistoryOf(s);
  StoreTrimmed(s);
  CloseOpenStep(s);
  if (back ? h.applied == 0 : h.applied == h.steps.size()) return;
  UndoStep& step = h.steps[back ? h.applied - 1 : h.applied];
  int end = s.in.TextEnd;
  if (!StepFits(s, h.unflagged, end) || !StepFits(s, step, end)) {
    ShowError(s, "ERROR: Out of space");
    AbandonCommand();
  }
  {
    // A hang-up meanwhile finds the text whole and the modified flag right.
    const platform::EndingSignalsHeld held;
    {
      const UndoMuted muted(s);
      ApplyStep(s, h.unflagged);
      h.unflagged = UndoStep{};
      h.cost -= step.Cost();
      ApplyStep(s, step);
      h.cost += step.Cost();
    }
    h.applied = back ? h.applied - 1 : h.applied + 1;
    KeepWithinBudget(h);
    FollowSavedState(s);
  }
  RestorePlace(s, back ? step.before : step.after);
}

bool Continues(UndoAction last, UndoAction next) {
  return last == next && (next == UndoAction::kTyping || next == UndoAction::kDeletion);
}

}  // namespace

void UndoHistoryDeleter::operator()(UndoHistory* history) const { delete history; }

void ResetUndoHistory(EditorInstance& instance) {
  if (instance.History) {
    *instance.History = UndoHistory{};
  } else {
    instance.History.reset(new UndoHistory{});
  }
}

void NoteTextSaved(EditorInstance& instance) {
  UndoHistory& h = *instance.History;
  h.savedStep = static_cast<long>(h.dropped + h.applied);
}

void NoteModified(Session& s) { HistoryOf(s).openFlagged = true; }

void RecordResize(Session& s, int position, int change) {
  if (!Recording(s)) return;
  UndoStep& open = HistoryOf(s).open;
  if (change > 0) {
    AddRecord(open, position, change, nullptr, 0);
    return;
  }
  const int removed = -change;
  // Taking back part of what was just inserted only shortens that insertion.
  if (!open.records.empty()) {
    UndoRecord& last = open.records.back();
    if (last.byteCount == 0 && last.position <= position && position + removed <= last.position + last.removeLength) {
      last.removeLength = static_cast<std::uint16_t>(last.removeLength - removed);
      if (last.removeLength == 0) open.records.pop_back();
      return;
    }
  }
  AddRecord(open, position, 0, s.text + position, removed);
}

void RecordOverwrite(Session& s, int position, int count) {
  if (Recording(s)) AddRecord(HistoryOf(s).open, position, count, s.text + position, count);
}

int HistoryLineView(const Session& s, std::uint8_t* out) {
  const UndoHistory& h = HistoryOf(s);
  if (!h.viewOwn) return TextLineView(s, out);
  std::memcpy(out, h.view, static_cast<std::size_t>(h.viewLength));
  return h.viewLength;
}

void RecordLineStore(Session& s, const std::uint8_t* before, int beforeLength, int length) {
  HistoryOf(s).viewOwn = false;
  if (Recording(s)) RecordReplacement(s, s.st.CurrentLine, before, beforeLength, s.text + s.st.CurrentLine, length);
}

void NoteLineLoaded(Session& s) {
  UndoHistory& h = HistoryOf(s);
  // A line buffer dropped without being stored (^Q L): the line is the
  // text's again.
  if (h.viewOwn && Recording(s)) {
    RecordReplacement(s, s.st.CurrentLine, h.view, h.viewLength, s.text + s.st.CurrentLine, s.st.StoredLength);
  }
  h.viewOwn = false;
  std::memcpy(h.viewCells, s.st.LineBuffer, kLineCells);
}

void BeginUndoAction(Session& s, UndoAction action) {
  UndoHistory& h = HistoryOf(s);
  const bool continues = Continues(h.lastAction, action);
  h.lastAction = action;
  if (continues) return;
  CloseOpenStep(s);
  h.open.before = TakePlace(s);
}

void EndUndoStep(Session& s) {
  CloseOpenStep(s);
  HistoryOf(s).lastAction = UndoAction::kCommand;
}

void CmdUndo(Session& s) { StepThroughHistory(s, true); }
void CmdRedo(Session& s) { StepThroughHistory(s, false); }

}  // namespace editcore
