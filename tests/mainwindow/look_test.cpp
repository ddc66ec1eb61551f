// The bottom bar marks the page shown and pulses on press; hidden settings leave no hole.

#include <gtest/gtest.h>

#include <vector>

#include "WindowFixture.h"
#include "converter/BuildVariant.h"

namespace {

using mwtest::WindowTest;

// The fill colour of the bottom-bar button for the current page; every other button must have a
// different fill.
constexpr plat::TAlphaColor kCurrentPageFill = 0xFF2F7ED8;

TEST_F(WindowTest, BottomBarMarksOnlyThePageShown) {
  Show();
  plat::TRoundRect* const buttons[] = {form->BTTabSel_rect, form->TabTabSel_rect,
                                       form->LogTabSel_rect, form->DashTabSel_rect,
                                       form->MoreTabSel_rect};
  // The pages come out of order and include a return to page 0, so a mark left on an earlier page
  // would be caught.
  for (int page : {3, 0, 2, 4}) {
    form->MTabControl->SetTabIndex(page);
    for (plat::TRoundRect* b : buttons)
      EXPECT_EQ(b->Fill().Color() == kCurrentPageFill, static_cast<int>(b->Tag) == page)
          << "page " << page << ", button " << b->Name();
  }
}

TEST_F(WindowTest, PressedBottomBarButtonFadesAndComesBack) {
  Show();
  form->MTabControl->SetTabIndex(3);
  Tap(form->LogTabSel_rect);
  // least keeps the lowest opacity seen while the pulse runs; waiting stops when the animation
  // ends or after 2000 ms.
  float least = 1;
  rt.Loop().RunUntil(
      [&] {
        least = std::min(least, form->LogTabSel_rect->Opacity());
        return !form->LogTabSel_ani->Running();
      },
      2000);
  // The dip below 0.8 shows that the fade happened, and the check after it shows the full opacity
  // came back.
  EXPECT_LT(least, 0.8f);
  EXPECT_EQ(form->LogTabSel_rect->Opacity(), 1.0f);
  // The Log button sets the tab control to page 2.
  EXPECT_EQ(form->MTabControl->TabIndex(), 2);
}

TEST_F(WindowTest, HiddenAtSettingsLeaveNoBandAboveTheLiveValues) {
  plat::TLayout* band = form->LayoutAT;
  auto* combo = form->FindByName("Layout10");
  // The band's bottom edge is measured before Show, that is, in the designed layout.
  const float bandBottom = band->Position().Y + band->Height();
  Show();
  bool allHidden = true;
  for (plat::TFmxObject* o : band->Children())
    if (auto* c = dynamic_cast<plat::TControl*>(o); c && c->Visible()) allHidden = false;
  // If any child of the band is visible, this build shows the AT settings and there is no hidden
  // band to check.
  if (!allHidden) GTEST_SKIP() << "this build shows the AT settings";
  EXPECT_FALSE(band->Visible());
  auto* row = dynamic_cast<plat::TControl*>(combo);
  // The row below must move up to where the band ended, within 4 pixels.
  EXPECT_NEAR(row->Position().Y + row->Height(), bandBottom, 4.0f);
}

// Closing the band and opening it again gives every control of the group its place back.
TEST_F(WindowTest, AtBandShownAgainTakesItsPlaceBack) {
  plat::TControl* group = form->TracksChart;
  const auto bounds = [&] {
    std::vector<plat::TRectF> out;
    for (plat::TFmxObject* o : group->Parent()->Children())
      if (auto* c = dynamic_cast<plat::TControl*>(o)) out.push_back(c->AbsoluteRect());
    return out;
  };
  // These bounds are taken before Show, so the layout after showing and rearranging is compared
  // with the designed one.
  const std::vector<plat::TRectF> before = bounds();
  Show();
  for (plat::TControl* c :
       {static_cast<plat::TControl*>(form->RB_AT), static_cast<plat::TControl*>(form->RB_AT_MIN)})
    c->SetVisible(true);
  // The layout runs again after the two radio buttons are made visible, which must show the band
  // again.
  form->ArrangeSettingsGroup();
  EXPECT_TRUE(form->LayoutAT->Visible());
  const std::vector<plat::TRectF> after = bounds();
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t i = 0; i < after.size(); ++i) {
    // Only Top and Bottom are compared, so the check covers vertical placement only.
    EXPECT_EQ(after[i].Top, before[i].Top) << i;
    EXPECT_EQ(after[i].Bottom, before[i].Bottom) << i;
  }
}

}  // namespace
