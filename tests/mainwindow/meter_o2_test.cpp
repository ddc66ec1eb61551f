// The multimeter channel buttons and the O2 sensor setup view.

#include <string>

#include "converter/Tabgrid.h"
#include "mainwindow/SetupViews.h"
#include "tests/mainwindow/WindowFixture.h"

namespace {

using mwtest::WindowTest;

// Fill of a channel button that is not selected.
constexpr plat::TAlphaColor kOrange = 0xFFFFA500;
// Fill of the selected channel button.
constexpr plat::TAlphaColor kIndianRed = 0xFFCD5C5C;

class MeterTest : public WindowTest {
 protected:
  // Returns null when the name is missing or the object is not a control.
  plat::TControl* Control(const char* name) {
    return dynamic_cast<plat::TControl*>(form->FindByName(name));
  }
  plat::TAlphaColor Colour(const char* name) {
    // Assumes the named object is a shape; any other object would make the cast null.
    return dynamic_cast<plat::TShape*>(form->FindByName(name))->Fill().Color();
  }
};

TEST_F(MeterTest, AChannelButtonSelectsItsPictureAndColour) {
  struct Case {
    const char* text;
    int channel;
    const char* button;
    const char* picture;
  } cases[] = {
      {"AT_txt", 3, "AT_rect", "TpsMultimeterAt_img"},
      {"One_txt", 1, "One_rect", "TpsMultimeter1_img"},
      {"IATBTN_txt", 6, "IAT_rect", "TpsMultimeterIAT_img"},
      {"REF_txt", 4, "REF_rect", "TpsMultimeterRef_img"},
  };
  const char* buttons[] = {"One_rect", "Two_rect", "AT_rect", "REF_rect", "O2_rect", "IAT_rect"};
  const char* pictures[] = {"TpsMultimeter1_img",   "TpsMultimeter2_img",  "TpsMultimeterAt_img",
                            "TpsMultimeterRef_img", "TpsMultimeterO2_img", "TpsMultimeterIAT_img"};
  Show();
  for (const Case& c : cases) {
    // The language-button handler also handles the channel texts; the tapped text passed as sender
    // selects the channel.
    form->Lang_txtClick(form->FindByName(c.text));
    rt.Loop().RunFor(1000);
    EXPECT_EQ(form->MeterChannel, c.channel);
    for (const char* b : buttons)
      EXPECT_EQ(Colour(b), std::string(b) == c.button ? kIndianRed : kOrange) << c.text << " " << b;
    for (const char* p : pictures)
      EXPECT_EQ(Control(p)->Visible(), std::string(p) == c.picture) << c.text << " " << p;
  }
  // None of these four channels shows the O2 tile.
  EXPECT_FALSE(form->OxBase_rect->Visible());
}

TEST_F(MeterTest, TheO2ChannelAlsoShowsTheO2Tile) {
  Show();
  // The offset label is made visible first, so the test shows that choosing O2 hides it.
  form->OffsetLabel->SetVisible(true);
  form->Lang_txtClick(form->FindByName("O2_txt"));
  rt.Loop().RunFor(1000);
  EXPECT_TRUE(form->OxBase_rect->Visible());
  EXPECT_FALSE(form->OffsetLabel->Visible());
  EXPECT_EQ(Colour("O2_rect"), kIndianRed);
}

TEST_F(MeterTest, TheFirstStartSelectsChannelOne) {
  Show();
  rt.Loop().RunFor(1000);
  // Without any tap, the first start marks channel one.
  EXPECT_EQ(Colour("One_rect"), kIndianRed);
  EXPECT_TRUE(form->TpsMultimeter1_img->Visible());
}

class O2SetupTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    Show();
  }
  std::string Cell(int col, int row) { return form->StringGrid2->Cells(col, row); }
};

TEST_F(O2SetupTest, TheSensorTypeFillsTheGrid) {
  struct Case {
    int index;
    const char* fill;
  } cases[] = {{1, "147"}, {2, "25"}, {3, "147"}, {0, "25"}};
  for (const Case& c : cases) {
    form->ComboBoxO2->SetItemIndex(c.index);
    EXPECT_EQ(Cell(1, 0), c.fill) << c.index;
    EXPECT_EQ(Cell(14, 98), c.fill) << c.index;
    // Cell (0, 0) belongs to the axis and is never overwritten by the fill.
    EXPECT_EQ(Cell(0, 0), "100");  // the axis stays
  }
}

TEST_F(O2SetupTest, NoSensorTypeLeavesTheGridAlone) {
  form->StringGrid2->SetCells(1, 0, "7");
  // Index -1 means no type is selected, and the grid keeps the value the test put in.
  form->ComboBoxO2->SetItemIndex(-1);
  EXPECT_EQ(Cell(1, 0), "7");
}

TEST_F(O2SetupTest, TheFillButtonTruncatesTheReferenceValue) {
  form->O2Ref_numbox->SetValueType(plat::TNumValueType::Float);
  // 25.9 becomes "25" in the grid: the value is truncated, not rounded.
  form->O2Ref_numbox->SetValue(25.9);
  form->ComboBoxO2->SetItemIndex(1);
  // The view is shown so that the fill button inside it can be tapped.
  form->Oxygen_Sensor_layout->SetVisible(true);
  Tap(dynamic_cast<plat::TControl*>(form->FindByName("FillO2RefGrid_btn")));
  EXPECT_EQ(Cell(5, 5), "25");
}

TEST_F(O2SetupTest, TheDialStepsTheOffsetAgainstItsTurn) {
  struct Step {
    double dial;
    double offset;
  } steps[] = {{45, -1}, {0, 0}, {-45, 1}, {-45, 1}, {180, 0}, {-135, 0}, {-90, -1}};
  for (const Step& s : steps) {
    form->OffsetO2_dial->SetValue(s.dial);
    EXPECT_EQ(form->O2Offset_numbox->Value(), s.offset) << s.dial;
  }
}

TEST_F(O2SetupTest, TheTileOpensTheViewButTheAttentionPlayDoesNot) {
  // An animation tagged as an attention play must finish without opening the view.
  form->Ox_ani->Tag = kAttentionPlayTag;
  form->Ox_ani->Start();
  rt.Loop().RunFor(1000);
  EXPECT_FALSE(form->Oxygen_Sensor_layout->Visible());
  form->OxBase_rectClick(form->OxBase_rect);
  rt.Loop().RunFor(1000);
  EXPECT_TRUE(form->Oxygen_Sensor_layout->Visible());
  EXPECT_FLOAT_EQ(form->Oxygen_Sensor_layout->Opacity(), 0.95f);
  // Opening the view also gives the grid the focus.
  EXPECT_EQ(form->Focused(), form->StringGrid2);
}

}  // namespace
