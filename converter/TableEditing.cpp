// Edits of the correction table: log points, interpolation and extrapolation between marked
// cells, corrections over a window, nudges, clearing, and the live correction words.

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <vector>

#include "converter/RXTX.h"
#include "converter/Table_IAT_ECT_CORR.h"
#include "platform/Controls.h"
#include "platform/Dialogs.h"

namespace {

using corr::RoundExtended;

bool InCurve(std::int32_t i) {
  return i >= 0 && i < corr::kCurveSize;
}

// Keeps a curve cell within 0..kCurveMax.
std::int16_t Clamp255(std::int64_t v) {
  return static_cast<std::int16_t>(std::clamp<std::int64_t>(v, 0, corr::kCurveMax));
}

// The marked cells of [first, last] in ascending order.
std::vector<std::int32_t> MarkedCells(const std::vector<std::int32_t>& marks, std::int32_t first,
                                      std::int32_t last) {
  // Any mark value above zero counts as marked.
  std::vector<std::int32_t> p;
  for (std::int32_t i = first; i <= last; ++i)
    if (marks[static_cast<std::size_t>(i)] > 0) p.push_back(i);
  return p;
}

// The value on the line from (a, va) with slope s at cell i, in extended precision.
long double LineAt(std::int32_t va, std::int32_t i, std::int32_t a, double s) {
  return static_cast<long double>(va) +
         static_cast<long double>(i - a) * static_cast<long double>(s);
}

// Callers pass distinct marked cells in ascending order, so b - a is never zero.
double Slope(std::int32_t va, std::int32_t vb, std::int32_t a, std::int32_t b) {
  return static_cast<double>(vb - va) / static_cast<double>(b - a);
}

}  // namespace

// Indexes outside the curve are ignored. A marked point reshapes the curve through
// InterpolateTrained even while Interpolate is off.
void Table::SetPointFromLog(std::int32_t index, std::int16_t value, bool mark) {
  if (!InCurve(index)) return;
  CorrTable[static_cast<std::size_t>(index)] = value;
  if (mark) {
    EditMarks[static_cast<std::size_t>(index)] = corr::kMarked;
    InterpolateTrained(index);
  }
  RedrawTableChart();
  PushUndo();
}

std::int32_t Table::GetPoint(std::int32_t index) const {
  // Out-of-range indexes read as 0.
  if (index < 0 || index >= corr::kTableSize) return 0;
  return CorrTable[static_cast<std::size_t>(index)];
}

void Table::ClearTrainedMarks(plat::TComponent* sender) {
  // PushUndo runs before the marks are cleared.
  PushUndo();
  std::fill(EditMarks.begin(), EditMarks.end(), 0);
  std::fill(LearnedMarks.begin(), LearnedMarks.end(), 0);
  auto* button = dynamic_cast<plat::TCustomButton*>(sender);
  // Interpolation stays on only when the sender is a button that is pressed; any other sender
  // turns it off.
  Interpolate = button && button->IsPressed();
}

void Table::InterpolateTrained(std::int32_t editedIndex) {
  auto C = [this](std::int32_t i) -> std::int16_t& {
    return CorrTable[static_cast<std::size_t>(i)];
  };
  const bool extrapolate = Extrapolate != 0;

  // 1. Curve.
  const std::vector<std::int32_t> p = MarkedCells(EditMarks, 0, corr::kCurveLast);
  const auto n = static_cast<std::int32_t>(p.size());
  if (n >= 2) {
    // Segments are filled from the last pair of marks backward. Each one rewrites cells a up to b
    // - 1 and keeps b. For example, marks at 10 (value 40) and 20 (value 60) give a slope of 2, so
    // cell 15 becomes 50. The last segment runs on to the end of the curve only when extrapolation
    // is on, the last mark is not the last cell, and the edit was at or beyond that mark.
    for (std::int32_t k = n - 1; k >= 1; --k) {
      const std::int32_t a = p[static_cast<std::size_t>(k - 1)], b = p[static_cast<std::size_t>(k)];
      const std::int32_t va = C(a);
      const double s = Slope(va, C(b), a, b);
      const bool runOn = k == n - 1 && b != corr::kCurveLast && extrapolate && editedIndex >= b;
      const std::int32_t end = runOn ? corr::kCurveSize : b;
      for (std::int32_t i = a; i < end; ++i) C(i) = Clamp255(RoundExtended(LineAt(va, i, a, s)));
    }
    const std::int32_t p0 = p[0];
    // An edit at or before the first mark, but not at cell 0, carries the first segment's slope
    // down to cell 0. Each result is clamped to the curve range.
    if (editedIndex != 0 && editedIndex <= p0 && extrapolate) {
      const double s = Slope(C(p0), C(p[1]), p0, p[1]);
      for (std::int32_t m = 0; p0 - m >= 0; ++m)
        C(p0 - m) =
            Clamp255(RoundExtended(static_cast<long double>(C(p0)) -
                                   static_cast<long double>(m) * static_cast<long double>(s)));
    }
  } else if (n == 1 && extrapolate && p[0] != 0) {
    // A single mark at cell 0 would divide by zero: the curve is left as it is then.
    const std::int32_t q = p[0];
    // A single mark gives a line through the origin and the mark. For example, cell 50 holding 100
    // gives a slope of 2, so cell 60 becomes 120. Values are capped at kCurveMax, and cell 0 is
    // not written.
    const double s = static_cast<double>(C(q)) / static_cast<double>(q);
    auto at = [&](std::int32_t m, int dir) {
      return std::min<std::int64_t>(
          RoundExtended(static_cast<long double>(C(q)) +
                        dir * static_cast<long double>(m) * static_cast<long double>(s)),
          corr::kCurveMax);
    };
    for (std::int32_t m = 0; q - m >= 1; ++m) C(q - m) = corr::To16(at(m, -1));
    for (std::int32_t m = 0; q + m <= corr::kCurveLast; ++m) C(q + m) = corr::To16(at(m, 1));
  }

  // 2. Learned values follow the curve.
  for (std::int32_t i = 0; i < corr::kCurveSize; ++i)
    if (Learned[static_cast<std::size_t>(i)] > 0) Learned[static_cast<std::size_t>(i)] = C(i);

  // 3. IAT, then ECT: straight lines between marked cells, no clamping.
  for (auto [first, last] :
       {std::pair{corr::kIatFirst, corr::kIatLast}, std::pair{corr::kEctFirst, corr::kEctLast}}) {
    const std::vector<std::int32_t> q = MarkedCells(EditMarks, first, last);
    // Fewer than two marks skip the loop. These ranges never extrapolate.
    for (std::size_t k = q.size(); k >= 2; --k) {
      const std::int32_t a = q[k - 2], b = q[k - 1];
      const std::int32_t va = C(a);
      const double s = Slope(va, C(b), a, b);
      for (std::int32_t i = a; i < b; ++i) C(i) = corr::To16(RoundExtended(LineAt(va, i, a, s)));
    }
  }

  // 4. Learned state between cells whose learned state was set by hand.
  const std::vector<std::int32_t> l = MarkedCells(LearnedMarks, 0, corr::kCurveLast);
  // Between two cells whose learned state was set by hand: if both are learned, the cells between
  // take the curve values; if neither is, the cells between are cleared; if only one is, the cells
  // between are left as they are.
  for (std::size_t k = l.size(); k >= 2; --k) {
    const std::int32_t a = l[k - 2], b = l[k - 1];
    const bool la = Learned[static_cast<std::size_t>(a)] > 0;
    const bool lb = Learned[static_cast<std::size_t>(b)] > 0;
    for (std::int32_t i = a; i < b; ++i) {
      if (la && lb)
        Learned[static_cast<std::size_t>(i)] = C(i);
      else if (!la && !lb)
        Learned[static_cast<std::size_t>(i)] = 0;
    }
  }
}

void Table::AddToCell(std::int32_t i, std::int32_t delta) {
  auto& cell = CorrTable[static_cast<std::size_t>(i)];
  // The sum is formed in 64 bits before conversion and clamping, so a large delta cannot overflow.
  cell = Clamp255(corr::To16(static_cast<std::int64_t>(cell) + delta));
}

void Table::ApplyDelta(std::int32_t delta, std::int32_t first, std::int32_t last,
                       std::int32_t mode) {
  // A mode outside 0..4 does nothing and leaves no undo step.
  if (mode < 0 || mode > 4) return;
  const auto h = static_cast<std::int32_t>(
      RoundExtended((static_cast<long double>(first) + static_cast<long double>(last)) / 2));
  auto mark = [this](std::int32_t i) { EditMarks[static_cast<std::size_t>(i)] = corr::kMarked; };
  auto learn = [this](std::int32_t i, std::int32_t v) { Learned[static_cast<std::size_t>(i)] = v; };
  auto value = [this](std::int32_t i) -> std::int32_t {
    return CorrTable[static_cast<std::size_t>(i)];
  };

  // Modes 0 and 2 shift every curve cell of the window, clipped to the curve, and mark it both
  // ways. Only mode 0 also makes the cells learned.
  if (mode == 0 || mode == 2) {
    for (std::int32_t i = std::max(first, 0); i <= std::min(last, corr::kCurveLast); ++i) {
      AddToCell(i, delta);
      if (mode == 0) learn(i, value(i));
      mark(i);
      LearnedMarks[static_cast<std::size_t>(i)] = corr::kMarked;
    }
  } else if (InCurve(h)) {
    AddToCell(h, delta);
    learn(h, value(h));
    if (h > 0 && h < corr::kCurveLast) {
      EditMarks[static_cast<std::size_t>(h - 1)] = 0;
      EditMarks[static_cast<std::size_t>(h + 1)] = 0;
    }
    mark(h);
    const std::int32_t v = value(h);
    if (mode == 3) {
      CorrTable[0] = static_cast<std::int16_t>(v);
      mark(0);
      learn(0, v);
    } else if (mode == 4) {
      for (std::int32_t i : {corr::kCurveLast - 1, corr::kCurveLast}) {
        CorrTable[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(v);
        mark(i);
        learn(i, v);
      }
    }
  }
  // A window given backwards changes no cell; its interpolation still runs from `last`.
  InterpolateTrained(mode == 0 || mode == 2 ? last : h);
  PushUndo();
  RedrawTableChart();
}

// The cursor is counted in curve cells; one correction cell covers kCellsPerCorr of them. A cursor
// past the last cell is ignored.
void Table::NudgeCorrection(std::int32_t delta, bool ect) {
  const std::int32_t cursor = ect ? EctCursor : IatCursor;
  if (cursor < 0) return;  // left of the first cell
  const std::int32_t cell =
      (ect ? corr::kEctFirst : corr::kIatFirst) + cursor / corr::kCellsPerCorr;
  if (cell > (ect ? corr::kEctLast : corr::kIatLast)) return;
  auto& c = CorrTable[static_cast<std::size_t>(cell)];
  // Only the low byte is read, as a signed value. The clamped sum is stored as a whole 16-bit
  // value, so for example a low byte 0xFE (-2) nudged by +5 becomes 3.
  const std::int8_t low = corr::SignedLowByte(c);
  const std::int64_t v =
      std::clamp<std::int64_t>(std::int64_t{delta} + low, -corr::kCorrLimit, corr::kCorrLimit);
  c = static_cast<std::int16_t>(v);
  PushUndo();
  RedrawTableChart();
}

// Without a link nothing is sent. A send that throws is handed to the link's own handler instead
// of propagating.
void Table::SendLiveShowingErrors(std::initializer_list<std::span<const std::uint8_t>> parts) {
  if (!Link) return;
  try {
    Link->SendLive(parts);
  } catch (const std::exception& e) {
    Link->HandleException(e);
  }
}

// The window is stored and drawn in every mode. Mode 1 sends the low byte of the magnitude and a
// sign flag: -20 sends {20, 1}, and 300 sends {44, 0}. Mode 2 sends the end command. Any other
// mode only redraws.
void Table::SetCorrection(std::int32_t corrValue, std::int32_t first, std::int32_t last,
                          std::int32_t mode) {
  WindowFirst = first;
  WindowLast = last;
  if (mode == 1) {
    // The magnitude is taken in unsigned arithmetic, so the most negative int32 does not overflow.
    const std::uint32_t magnitude = corrValue < 0 ? 0u - static_cast<std::uint32_t>(corrValue)
                                                  : static_cast<std::uint32_t>(corrValue);
    const std::uint8_t payload[2] = {static_cast<std::uint8_t>(magnitude & 0xFF),
                                     static_cast<std::uint8_t>(corrValue < 0 ? 1 : 0)};
    SendLiveShowingErrors({cmd::Bytes(cmd::kLiveCorrection), payload});
  } else if (mode == 2) {
    SendLiveShowingErrors({cmd::Bytes(cmd::kLiveCorrectionEnd), cmd::kLiveCorrectionEndPayload});
  }
  RedrawDashChart();
}

void Table::ClearTrained(std::int32_t from, std::int32_t to) {
  // The range is clipped to the curve. Learned values and both kinds of mark are cleared, but
  // curve values are kept.
  for (std::int32_t i = std::max(from, 0); i <= std::min(to, corr::kCurveLast); ++i) {
    Learned[static_cast<std::size_t>(i)] = 0;
    EditMarks[static_cast<std::size_t>(i)] = 0;
    LearnedMarks[static_cast<std::size_t>(i)] = 0;
  }
  PushUndo();
  RedrawTableChart();
}
