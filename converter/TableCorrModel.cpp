// The correction table's set-up and the eight MAF settings with their number boxes.

#include <cmath>

#include "converter/Table_IAT_ECT_CORR.h"
#include "platform/Chart.h"
#include "platform/Controls.h"
#include "platform/Exception.h"
#include "platform/Format.h"

// The order of steps matters. The buttons made by StyleTableChart must exist before SetEditTarget
// presses the curve button. The tables must be sized before SetDefaultSettings writes into them
// and before SettingsToControls and RedrawTableChart read them. StartHistory comes last, so the
// history begins at the set-up state. The dashboard stays off until InitDashChart is called.
void Table::Init(plat::TChart* chart, bool showTrained, bool /*offerInterpolate*/,
                 const std::string& curveTitle, std::uint32_t curveColour,
                 const std::string& /*secondTitle*/, std::uint32_t /*secondColour*/,
                 const TMafBoxes& boxes, TTextCallback onStatus, TTextCallback onDone) {
  TableChart = chart;
  DashReady = false;
  MafBoxes = boxes;
  Extrapolate = 0;
  if (TableChart) StyleTableChart(curveTitle, curveColour);
  SetEditTarget(corr::kTargetCurve);
  ShowTrained = showTrained;
  if (TableChart) {
    // Shows or hides the learned series, which sits at the learned target's index.
    if (plat::TChartSeries* trained = TableChart->Series(corr::kTargetLearned))
      trained->SetActive(ShowTrained);
    // A double click edits at the position recorded by the last mouse down.
    TableChart->OnDblClick = [this](plat::TComponent* sender) { ChartGesture(sender); };
    TableChart->OnMouseDown = [this](plat::TComponent* sender, plat::TMouseButton,
                                     plat::TShiftState, float x,
                                     float y) { TableChartMouseDown(sender, x, y); };
  }
  InitSettings(std::move(onStatus), std::move(onDone));
  // CorrTable and EditMarks span the whole table; Learned and LearnedMarks span only the curve
  // cells.
  CorrTable.assign(corr::kTableSize, 0);
  EditMarks.assign(corr::kTableSize, 0);
  LearnedMarks.assign(corr::kCurveSize, 0);
  Learned.assign(corr::kCurveSize, 0);
  SetDefaultSettings();
  SettingsToControls();
  RedrawTableChart();
  StartHistory();
}

// The MAF settings are stored as cells of CorrTable starting at kMafSettingsFirst.
void Table::SetDefaultSettings() {
  for (std::int32_t i = 0; i < corr::kMafSettingsCount; ++i)
    CorrTable[static_cast<std::size_t>(corr::kMafSettingsFirst + i)] = corr::kMafDefaults[i];
}

namespace {

// Rounds halves to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
std::int32_t Rnd(double x) {
  return static_cast<std::int32_t>(plat::RoundHalfEven(x));
}

void Show(plat::TNumberBox* box, double value) {
  if (box) box->SetValue(value);
}

}  // namespace

// Turns raw cells into box units. Enrichment is first shifted by kEnrichmentZero, and several
// settings are divided by kBoxScale and rounded. Smooth TPS is divided without rounding, so the
// box can show a fraction.
void Table::SettingsToControls() {
  auto at = [this](std::int32_t i) { return CorrTable[static_cast<std::size_t>(i)]; };
  Show(MafBoxes.MafTime_nb, at(corr::kMafTime));
  Show(MafBoxes.Treshold_nb, at(corr::kTreshold));
  Show(MafBoxes.EnrichmentFactor_nb,
       Rnd((at(corr::kEnrichmentFactor) - corr::kEnrichmentZero) / corr::kBoxScale));
  Show(MafBoxes.EnleanmentFactor_nb, Rnd(at(corr::kEnleanmentFactor) / corr::kBoxScale));
  Show(MafBoxes.SmoothMaf_nb, Rnd(at(corr::kSmoothMaf) / corr::kBoxScale));
  // Only the low byte counts, read as a signed byte.
  Show(MafBoxes.SmoothTps_nb, corr::SignedLowByte(at(corr::kSmoothTps)) / corr::kSmoothTpsScale);
  Show(MafBoxes.SmoothRpm_nb, Rnd(at(corr::kSmoothRpm) / corr::kBoxScale));
  Show(MafBoxes.TpsThreshold_nb, at(corr::kTpsThreshold));
}

// A box that is not there (the settings block used without the window) leaves its setting alone.
void Table::ControlsToSettings() {
  auto put = [this](std::int32_t i, std::int64_t v) {
    CorrTable[static_cast<std::size_t>(i)] = corr::To16(v);
  };
  // Only the leading integer of a box's text is used.
  auto fromBox = [&](std::int32_t i, const plat::TNumberBox* b, auto convert) {
    if (b) put(i, convert(plat::LeadingInt32(b->Text())));
  };
  auto same = [](std::int32_t v) -> std::int64_t { return v; };
  // The inverse of the division in SettingsToControls, rounded half-even.
  auto percent = [](std::int32_t v) -> std::int64_t { return Rnd(v * corr::kBoxScale); };
  fromBox(corr::kMafTime, MafBoxes.MafTime_nb, same);
  fromBox(corr::kTreshold, MafBoxes.Treshold_nb, same);
  fromBox(corr::kEnrichmentFactor, MafBoxes.EnrichmentFactor_nb,
          [](std::int32_t v) -> std::int64_t {
            return Rnd(v * corr::kBoxScale + corr::kEnrichmentZero);
          });
  fromBox(corr::kEnleanmentFactor, MafBoxes.EnleanmentFactor_nb, percent);
  fromBox(corr::kSmoothMaf, MafBoxes.SmoothMaf_nb, percent);
  // Text that is not a finite number throws. The settings stored above are already changed at that
  // point, while SmoothRpm and TpsThreshold keep their old values.
  if (const plat::TNumberBox* b = MafBoxes.SmoothTps_nb) {
    double tps = 0;
    if (!plat::TryStrToFloat(b->Text(), tps) || !std::isfinite(tps))
      throw plat::Exception("'" + b->Text() + "' is not a valid floating point value");
    // A shown 2.3 is 22.999... times ten in binary; snap such products before truncating so the
    // box shows again what it held.
    double scaled = tps * corr::kSmoothTpsScale;
    if (std::fabs(scaled - std::nearbyint(scaled)) < 1e-9) scaled = std::nearbyint(scaled);
    put(corr::kSmoothTps, static_cast<std::int64_t>(std::trunc(scaled)));
  }
  fromBox(corr::kSmoothRpm, MafBoxes.SmoothRpm_nb, percent);
  // TPS threshold is always reset to its default, whatever its box shows.
  put(corr::kTpsThreshold, corr::kMafDefaults[corr::kTpsThreshold - corr::kMafSettingsFirst]);
}

// Zeroes every cell from the first IAT cell through the last ECT cell, which takes the two ranges
// as one contiguous span with IAT first.
void Table::ClearIatEctCells() {
  std::fill(CorrTable.begin() + corr::kIatFirst, CorrTable.begin() + corr::kEctLast + 1,
            std::int16_t{0});
}
