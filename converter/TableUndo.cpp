// The undo history of the correction table.
//
// Position rules: HistoryPos is the snapshot the table was last brought to or recorded as.
// - PushUndo drops the snapshots after HistoryPos, records the current state after it and moves
//   onto it; a state equal to the one at HistoryPos is not recorded twice (a change whose
//   snapshot is taken before it, like clear-marks or one-to-one, finds the after-snapshot of the
//   previous change already there).
// - Undo first records the current state when it differs from the snapshot at HistoryPos (the
//   change after a before-snapshot), so Redo can come back to it, and then steps back to the
//   newest snapshot that differs from the current state. Redo steps forward the same way.
// - Neither redraws; the callers do.

#include "converter/Table_IAT_ECT_CORR.h"

TUndoEntry Table::Snapshot() const {
  return {std::vector<std::int32_t>(CorrTable.begin(), CorrTable.end()), EditMarks, LearnedMarks,
          Learned};
}

void Table::Restore(const TUndoEntry& e) {
  // Copies over the length of each vector.
  for (std::size_t i = 0; i < CorrTable.size() && i < e.Table.size(); ++i)
    CorrTable[i] = static_cast<std::int16_t>(e.Table[i]);
  for (std::size_t i = 0; i < EditMarks.size() && i < e.EditMarks.size(); ++i)
    EditMarks[i] = e.EditMarks[i];
  for (std::size_t i = 0; i < LearnedMarks.size() && i < e.LearnedMarks.size(); ++i)
    LearnedMarks[i] = e.LearnedMarks[i];
  for (std::size_t i = 0; i < Learned.size() && i < e.Learned.size(); ++i)
    Learned[i] = e.Learned[i];
}

void Table::PushUndo() {
  TUndoEntry now = Snapshot();
  if (!History.empty()) {
    const auto pos = static_cast<std::size_t>(HistoryPos);
    if (History[pos] == now) return;
    History.resize(pos + 1);
  }
  History.push_back(std::move(now));
  HistoryPos = static_cast<std::int32_t>(History.size()) - 1;
}

void Table::StartHistory() {
  HistoryPos = 0;
  History.clear();
  PushUndo();
}

void Table::UndoRedo(bool redo) {
  if (History.empty()) return;
  const TUndoEntry now = Snapshot();
  const bool unrecorded = !(History[static_cast<std::size_t>(HistoryPos)] == now);
  // An unrecorded change is the newest state: nothing lies ahead of it.
  if (redo && unrecorded) return;
  if (unrecorded) {
    const std::int32_t before = HistoryPos;
    PushUndo();
    HistoryPos = before;
    Restore(History[static_cast<std::size_t>(HistoryPos)]);
    return;
  }
  const std::int32_t step = redo ? 1 : -1;
  const auto size = static_cast<std::int32_t>(History.size());
  for (std::int32_t p = HistoryPos + step; p >= 0 && p < size; p += step) {
    HistoryPos = p;
    if (!(History[static_cast<std::size_t>(p)] == now)) break;
  }
  Restore(History[static_cast<std::size_t>(HistoryPos)]);
}
