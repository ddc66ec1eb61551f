// The window's look beyond what the form resource can say: the bottom bar marks the page shown
// and pulses when pressed; the settings group leaves no hole where its controls are hidden and
// covers no part of its chart with the controls it shows.

#include <cmath>
#include <numbers>
#include <string>
#include <utility>

#include "mainwindow/TabbedTemplate.h"
#include "platform/ScriptEvents.h"

namespace {

// The bottom-bar buttons: resting, and the one of the page shown.
constexpr plat::TAlphaColor kPageButtonFill = 0xFF2A3B6E;
constexpr plat::TAlphaColor kPageButtonStroke = 0xFF7F95D1;
constexpr plat::TAlphaColor kCurrentPageFill = 0xFF2F7ED8;
constexpr plat::TAlphaColor kCurrentPageStroke = 0xFFE6EEFF;
constexpr float kCurrentPageStrokeWidth = 2;
// How far a pressed button fades at the middle of its press animation.
constexpr double kPressDip = 0.5;
// Space kept between the settings group's neighbours.
constexpr float kBandGap = 2;

}  // namespace

void TTabbedForm::BindLookControls() {
  // Another handler set in the resource keeps running first.
  auto previous = std::move(MTabControl->OnChange);
  MTabControl->OnChange = [this, previous](plat::TComponent* sender) {
    if (previous) previous(sender);
    MarkCurrentPage();
    plat::ReportScriptEvent("page " + std::to_string(MTabControl->TabIndex()));
  };
  const std::pair<plat::TRoundRect*, plat::TBitmapAnimation*> buttons[] = {
      {BTTabSel_rect, BTTabSel_ani},
      {TabTabSel_rect, TabTabSel_ani},
      {LogTabSel_rect, LogTabSel_ani},
      {DashTabSel_rect, DashTabSel_ani},
      {MoreTabSel_rect, MoreTabSel_ani}};
  for (const auto& [button, ani] : buttons) {
    // The press pulse: the button fades and comes back over its animation. (Captured by copy
    // under their own names: clang-tidy 14 cannot capture a structured binding.)
    ani->OnProcess = [button = button, ani = ani](plat::TComponent*) {
      const double p = ani->Running() ? ani->Progress() : 1.0;
      button->SetOpacity(static_cast<float>(1.0 - kPressDip * std::sin(std::numbers::pi * p)));
    };
  }
}

void TTabbedForm::ApplyLook() {
  ArrangeSettingsGroup();
  MarkCurrentPage();
}

void TTabbedForm::MarkCurrentPage() {
  plat::TRoundRect* const buttons[] = {BTTabSel_rect, TabTabSel_rect, LogTabSel_rect,
                                       DashTabSel_rect, MoreTabSel_rect};
  for (plat::TRoundRect* b : buttons) {
    const bool current = static_cast<int>(b->Tag) == MTabControl->TabIndex();
    b->Fill().SetKind(plat::TBrushKind::Solid);
    b->Fill().SetColor(current ? kCurrentPageFill : kPageButtonFill);
    b->Stroke().SetColor(current ? kCurrentPageStroke : kPageButtonStroke);
    b->Stroke().SetThickness(current ? kCurrentPageStrokeWidth : 1);
  }
}

void TTabbedForm::ArrangeSettingsGroup() {
  FitAtBand();
  PlaceOutputPanels();
}

void TTabbedForm::FitAtBand() {
  plat::TControl* band = LayoutAT;
  plat::TControl* chart = TracksChart;
  if (!band || !chart || band->Parent() != chart->Parent()) return;
  bool anyShown = false;
  for (plat::TFmxObject* o : band->Children())
    if (auto* c = dynamic_cast<plat::TControl*>(o); c && c->Visible()) anyShown = true;
  if (anyShown == band->Visible()) return;
  // What lies between the chart and the band moves by the band's height; the chart takes it or
  // gives it back.
  const float span = band->Height() + kBandGap;
  const float gain = anyShown ? -span : span;
  const float chartBottom = chart->Position().Y + chart->Height();
  const float lowest = band->Position().Y + (anyShown ? span : 0);
  for (plat::TFmxObject* o : band->Parent()->Children()) {
    auto* c = dynamic_cast<plat::TControl*>(o);
    if (!c || c == band || c->Position().Y < chartBottom || c->Position().Y > lowest) continue;
    c->SetPosition(c->Position().X, c->Position().Y + gain);
  }
  chart->SetHeight(chart->Height() + gain);
  band->SetVisible(anyShown);
}

void TTabbedForm::PlaceOutputPanels() {
  plat::TControl* chart = TracksChart;
  if (!chart || !Layout44 || !LayoutOUT2 || !Layout45) return;
  const float right = chart->Position().X + chart->Width();
  // The row starts where the OUT1 panel does; the panels keep the chart's height.
  float x = Layout44->Position().X;
  const std::pair<plat::TControl*, bool> panels[] = {
      {Layout44, Layout44->Visible()}, {LayoutOUT2, LayoutOUT2->Visible() && Layout45->Visible()}};
  for (const auto& [panel, shown] : panels) {
    panel->SetBounds(x, chart->Position().Y, panel->Width(), chart->Height());
    if (shown) x += panel->Width() + kBandGap;
  }
  chart->SetBounds(x, chart->Position().Y, right - x, chart->Height());
}
