/*
 * Drives a form through its simulated mouse, key, gesture and click entry points, and checks where
 * each event lands and in what order. The fixture gives the form a 400 × 300 client area. Add
 * creates a control owned by the form but parented anywhere. Wire records each click, press and
 * release with the control's name and local coordinates, so tests compare whole event sequences as
 * strings. Later tests check layout, opacity, change notices and the form's show and close events.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Controls.h"
#include "platform/Runtime.h"

using namespace plat;

namespace {

struct InputFixture : ::testing::Test {
  TestRuntime rt;
  TForm form{nullptr};
  std::vector<std::string> log;

  InputFixture() { form.SetClientSize(400, 300); }

  // The form owns every control made here and frees them. The parent only places a control, which
  // is why a child of panel reports coordinates relative to panel.
  template <class T>
  T* Add(const std::string& name, TFmxObject* parent, float x, float y, float w, float h) {
    auto* c = new T(&form);
    c->SetName(name);
    c->SetParent(parent);
    c->SetBounds(x, y, w, h);
    return c;
  }
  void Wire(TControl* c) {
    c->OnClick = [this](TComponent* s) { log.push_back(s->Name() + ":click"); };
    c->OnMouseDown = [this](TComponent* s, TMouseButton, TShiftState, float x, float y) {
      log.push_back(s->Name() + ":down " + std::to_string(int(x)) + "," + std::to_string(int(y)));
    };
    c->OnMouseUp = [this](TComponent* s, TMouseButton, TShiftState, float x, float y) {
      log.push_back(s->Name() + ":up " + std::to_string(int(x)) + "," + std::to_string(int(y)));
    };
  }
};

using Input = InputFixture;

TEST_F(Input, PressedControlCapturesTheMouseAndClickComesBeforeMouseUp) {
  auto* panel = Add<TRectangle>("panel", &form, 100, 100, 200, 100);
  auto* btn = Add<TButton>("btn", panel, 10, 10, 50, 20);
  Wire(btn);
  Wire(panel);
  form.MouseDown(TMouseButton::mbLeft, ssLeft, 115, 115);
  form.MouseUp(TMouseButton::mbLeft, ssLeft, 120, 118);
  // Released outside: the captured button still gets the up (in its own pixels), but no click.
  form.MouseDown(TMouseButton::mbLeft, ssLeft, 115, 115);
  form.MouseMove(ssLeft, 390, 290);
  form.MouseUp(TMouseButton::mbLeft, ssLeft, 390, 290);
  // The button sits at 110,110 on the form. The press at 115,115 is 5,5 for it, and the releases
  // at 120,118 and 390,290 are 10,8 and 280,180. The panel logs nothing because the pressed button
  // holds the capture.
  EXPECT_EQ(log, (std::vector<std::string>{"btn:down 5,5", "btn:click", "btn:up 10,8",
                                           "btn:down 5,5", "btn:up 280,180"}));
  EXPECT_EQ(form.Captured(), nullptr);
}

TEST_F(Input, HitTestingTopMostShownAndHitTestableOnly) {
  auto* back = Add<TRectangle>("back", &form, 0, 0, 400, 300);
  auto* front = Add<TRectangle>("front", &form, 0, 0, 100, 100);
  auto* label = Add<TLabel>("label", front, 0, 0, 50, 50);  // labels take no hits
  EXPECT_EQ(form.ControlAt(10, 10), front);
  EXPECT_EQ(form.ControlAt(150, 10), back);
  front->SetHitTest(false);
  EXPECT_EQ(form.ControlAt(10, 10), back);
  label->SetHitTest(true);
  EXPECT_EQ(form.ControlAt(10, 10), label);  // children of a see-through parent still count
  front->SetVisible(false);
  EXPECT_EQ(form.ControlAt(10, 10), back);
  auto* neg = Add<TRectangle>("neg", &form, 200, 200, -50, 40);  // negative sizes are empty
  // A width of -50 is kept as set, but the control covers no area, so the point falls through to
  // back.
  EXPECT_EQ(form.ControlAt(180, 210), back);
  EXPECT_EQ(neg->Width(), -50);
}

TEST_F(Input, DisabledParentDisablesChildrenForInput) {
  auto* layout = Add<TLayout>("layout", &form, 0, 0, 200, 200);
  auto* btn = Add<TButton>("btn", layout, 10, 10, 50, 50);
  auto* cb = Add<TCheckBox>("cb", layout, 100, 10, 50, 50);
  Wire(btn);
  layout->SetEnabled(false);
  // Enabled is the control's own flag. AbsoluteEnabled also takes the parents into account, and
  // the clicks below are ignored while it is false.
  EXPECT_TRUE(btn->Enabled());
  EXPECT_FALSE(btn->AbsoluteEnabled());
  form.ClickControl(btn);
  form.ClickControl(cb);
  EXPECT_TRUE(log.empty());
  EXPECT_FALSE(cb->IsChecked());
  cb->SetIsChecked(true);  // code still sets values
  EXPECT_TRUE(cb->IsChecked());
  layout->SetEnabled(true);
  form.ClickControl(btn);
  // The one click logs three entries: down, click and up.
  EXPECT_EQ(log.size(), 3u);
}

TEST_F(Input, KeysReachTheFormFirstPrintableAsCodeZero) {
  struct Key {
    std::string what;
    std::uint16_t key;
    char32_t ch;
  };
  std::vector<Key> seen;
  form.OnKeyDown = [&](TComponent*, std::uint16_t& k, char32_t& c, TShiftState) {
    seen.push_back({"down", k, c});
    if (k == vk::Return) k = 0;  // handled
  };
  form.OnKeyUp = [&](TComponent*, std::uint16_t& k, char32_t& c, TShiftState) {
    seen.push_back({"up", k, c});
  };
  auto* edit = Add<TEdit>("edit", &form, 0, 0, 100, 20);
  edit->SetFocus();
  form.KeyDown(vk::Space, U' ', 0);  // a toolkit may send Space with its code
  form.KeyDown(0, U'q', 0);
  form.KeyDown(0, U'q', 0);  // auto-repeat: more downs, no up in between
  form.KeyUp(vk::Space, U' ', 0);
  form.KeyDown(vk::Up, 0, 0);
  form.KeyDown(vk::Return, 0, 0);
  ASSERT_EQ(seen.size(), 6u);
  // Space sent with its key code reaches the handler as code 0 with the character, like any
  // printable key, and so does its key-up.
  EXPECT_EQ(seen[0].key, 0);
  EXPECT_EQ(seen[0].ch, U' ');
  EXPECT_EQ(seen[3].what, "up");
  EXPECT_EQ(seen[3].key, 0);
  EXPECT_EQ(seen[4].key, vk::Up);
  // What the form left went to the focused edit.
  EXPECT_EQ(edit->Text(), " qq");
  // The handler zeroed Return, so the edit holds only the space and the two repeated q's. Back
  // then removes the last character.
  form.KeyDown(vk::Back, 0, 0);
  EXPECT_EQ(edit->Text(), " q");
}

TEST_F(Input, GesturesGoToTheNearestHandlerAndDoubleClickIsNoGesture) {
  auto* page = Add<TLayout>("page", &form, 0, 0, 400, 300);
  auto* chart = Add<TRectangle>("chart", page, 50, 50, 100, 100);
  std::vector<std::string> got;
  page->OnGesture = [&](TComponent* s, const TGestureEventInfo& i, bool&) {
    got.push_back(s->Name() + ":" + std::to_string(i.GestureID));
  };
  // The point 60,60 is on the chart, which has no handler yet, so its parent page gets the long
  // tap.
  form.Gesture(igiLongTap, 60, 60);  // the chart has no handler: its parent gets it
  chart->OnGesture = [&](TComponent* s, const TGestureEventInfo& i, bool& handled) {
    got.push_back(s->Name() + ":" + std::to_string(i.GestureID) + "@" +
                  std::to_string(int(i.Location.X)));
    handled = true;
  };
  chart->OnDblClick = [&](TComponent* s) { got.push_back(s->Name() + ":dbl"); };
  // Now the chart handles the double tap and sets handled, so the page does not get it as well.
  // The location is local to the chart: 60 - 50 = 10.
  form.Gesture(igiDoubleTap, 60, 60);
  // A double click goes only to OnDblClick, never to a gesture handler.
  form.DblClick(60, 60);
  EXPECT_EQ(got, (std::vector<std::string>{"page:264", "chart:265@10", "chart:dbl"}));
}

TEST_F(Input, ListBoxItemPressSelectsBeforeItsMouseUpAndMayFreeItself) {
  auto* list = Add<TListBox>("list", &form, 0, 0, 200, 200);
  list->SetItemHeight(50);
  for (const char* t : {"a.log", "b.log", "Sub"}) list->AddItem(t);
  // Items stack at 50 px each, so item 2 starts at y 100 and a press at y 60 lands on item 1,
  // b.log.
  EXPECT_EQ(list->ListItem(2)->Position().Y, 100);
  std::string picked;
  for (int i = 0; i < list->Count(); ++i)
    list->ListItem(i)->OnMouseUp = [&](TComponent*, TMouseButton, TShiftState, float, float) {
      // The item is already selected when its mouse-up runs, because the press selected it.
      picked = list->Selected()->Text();
      list->Clear();  // the refill frees the item whose handler runs
      list->AddItem("new");
    };
  form.MouseDown(TMouseButton::mbLeft, ssLeft, 10, 60);
  form.MouseUp(TMouseButton::mbLeft, ssLeft, 10, 60);
  EXPECT_EQ(picked, "b.log");
  EXPECT_EQ(list->Count(), 1);
}

TEST_F(Input, ClickHandlerMayFreeTheClickedControl) {
  auto* btn = Add<TButton>("btn", &form, 0, 0, 50, 50);
  btn->OnClick = [&](TComponent* s) { delete s; };
  form.ClickControl(btn);  // must not touch the freed button for its mouse-up
  EXPECT_EQ(form.FindDeep("btn"), nullptr);
}

// A change handler that frees its control (a refill, a view closing) must leave the click or
// press that raised it without touching the freed control.
TEST_F(Input, ChangeHandlerMayFreeTheControlBeforeTheRestOfItsClickOrPress) {
  int clicks = 0;
  // Each control gets a change handler that deletes it and a click handler that counts. clicks
  // stays 0 because the change freed the control before its click could run.
  auto freeOnChange = [&](TControl* c, TNotifyEvent& change) {
    change = [](TComponent* s) { delete s; };
    c->OnClick = [&](TComponent*) { ++clicks; };
  };
  auto* cb = Add<TCheckBox>("cb", &form, 0, 0, 40, 40);
  freeOnChange(cb, cb->OnChange);
  auto* rb = Add<TRadioButton>("rb", &form, 50, 0, 40, 40);
  freeOnChange(rb, rb->OnChange);
  auto* sw = Add<TSwitch>("sw", &form, 100, 0, 40, 40);
  freeOnChange(sw, sw->OnSwitch);
  for (TControl* c : std::vector<TControl*>{cb, rb, sw}) form.ClickControl(c);
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(form.ChildrenCount(), 0);

  // A list whose change handler refills it frees the pressed item; a grid freed on selection.
  auto* list = Add<TListBox>("list", &form, 0, 0, 200, 100);
  list->SetItemHeight(50);
  list->AddItem("a");
  list->AddItem("b")->OnMouseDown = [&](TComponent*, TMouseButton, TShiftState, float, float) {
    ++clicks;
  };
  // The guard skips changes that leave nothing selected, so only a real selection triggers the
  // refill.
  list->OnChange = [list](TComponent*) {
    if (list->ItemIndex() < 0) return;
    list->Clear();
    list->AddItem("new");
  };
  // The press at y 60 selects item b. The change handler clears the list first, so b's own press
  // handler never runs.
  form.MouseDown(TMouseButton::mbLeft, ssLeft, 10, 60);
  form.MouseUp(TMouseButton::mbLeft, ssLeft, 10, 60);
  EXPECT_EQ(list->ItemText(0), "new");
  auto* grid = Add<TStringGrid>("grid", &form, 0, 100, 200, 100);
  grid->SetColumnCount(2);
  grid->OnSelectCell = [](TComponent* s, int, int) { delete s; };
  // The grid spans y 100 to 200, so this press selects a cell and the handler frees the grid in
  // the middle of the press.
  form.MouseDown(TMouseButton::mbLeft, ssLeft, 10, 150);
  form.MouseUp(TMouseButton::mbLeft, ssLeft, 10, 150);
  EXPECT_EQ(form.FindDeep("grid"), nullptr);
  EXPECT_EQ(clicks, 0);
}

TEST_F(Input, AlignLayoutWithMarginsAndVisibility) {
  auto* bottom = Add<TRectangle>("bottom", &form, 0, 0, 10, 49);
  bottom->SetAlign(TAlignLayout::Bottom);
  auto* client = Add<TRectangle>("client", &form, 0, 0, 10, 10);
  client->SetAlign(TAlignLayout::Client);
  client->Margins().Set(5, 5, 5, 5);
  auto* center = Add<TLayout>("center", client, 0, 0, 100, 50);
  center->SetAlign(TAlignLayout::Center);
  // The bottom control keeps its 49 px height at the form's bottom edge, 300 - 49 = 251, and takes
  // the full 400 px width.
  EXPECT_EQ(bottom->Position().Y, 251);
  EXPECT_EQ(bottom->Width(), 400);
  // Client fills the 251 px left over, less its 5 px margins top and bottom, giving 241. Its width
  // is 400 - 10 = 390, so center sits at 145.
  EXPECT_EQ(client->Height(), 241);
  EXPECT_EQ(center->Position().X, (390 - 100) / 2);
  bottom->SetVisible(false);
  EXPECT_EQ(client->Height(), 290);
  form.SetClientSize(300, 300);
  EXPECT_EQ(center->Position().X, (290 - 100) / 2);
}

TEST_F(Input, OpacityMultipliesAndVisibilityIsTheOwnFlag) {
  auto* outer = Add<TLayout>("outer", &form, 0, 0, 10, 10);
  auto* inner = Add<TRectangle>("inner", outer, 0, 0, 10, 10);
  outer->SetOpacity(0.5f);
  inner->SetOpacity(0.5f);
  // Values above 1 are clamped. AbsoluteOpacity multiplies down the tree, here 0.5 × 1.
  inner->SetOpacity(3);  // clamped
  EXPECT_EQ(inner->Opacity(), 1);
  EXPECT_FLOAT_EQ(inner->AbsoluteOpacity(), 0.5f);
  outer->SetVisible(false);
  EXPECT_TRUE(inner->Visible());
  // Visible reports only the control's own flag, while IsVisibleInTree also checks the parents.
  EXPECT_FALSE(inner->IsVisibleInTree());
}

// Live values are set ten times a second, most often to what they show already: that repaints
// nothing.
TEST_F(Input, SettingAValueItHoldsAlreadyDoesNotNotify) {
  auto* label = Add<TLabel>("label", &form, 0, 0, 60, 20);
  auto* box = Add<TNumberBox>("box", &form, 0, 30, 60, 20);
  auto* bar = Add<TRectangle>("bar", &form, 0, 60, 60, 20);
  label->SetText("2.5V");
  box->SetValue(45.5);
  int notices = 0;
  form.OnInvalidate = [&](TFmxObject*) { ++notices; };
  label->SetText("2.5V");
  box->SetValue(45.5);
  bar->SetHeight(20);
  bar->SetY(60);
  bar->Fill().SetKind(bar->Fill().Kind());
  EXPECT_EQ(notices, 0);
}

TEST_F(Input, EveryChangeNotifiesTheForm) {
  auto* r = Add<TRectangle>("r", &form, 0, 0, 10, 10);
  std::vector<TFmxObject*> what;
  form.OnInvalidate = [&](TFmxObject* o) { what.push_back(o); };
  const auto v0 = form.Version();
  r->Fill().SetColor(TAlphaColors::Red);
  r->Fill().SetColor(TAlphaColors::Red);  // no change, no notice
  r->SetRotationAngle(90);
  EXPECT_EQ(what, (std::vector<TFmxObject*>{r, r}));
  // Version moves once per notice, so setting the same colour twice added nothing.
  EXPECT_EQ(form.Version(), v0 + 2);
  // A gradient fill turns solid when its colour is set (a colour animation must show).
  r->Fill().SetGradient(TGradient::Linear(TAlphaColors::White, TAlphaColors::Red));
  // Setting a colour on a gradient fill turns it solid, but a fill of kind None stays None.
  r->Fill().SetColor(TAlphaColors::Grey);
  EXPECT_EQ(r->Fill().Kind(), TBrushKind::Solid);
  r->Fill().SetKind(TBrushKind::None);
  r->Fill().SetColor(TAlphaColors::Blue);
  EXPECT_EQ(r->Fill().Kind(), TBrushKind::None);
}

TEST_F(Input, ShowAndCloseRunTheFormEvents) {
  std::vector<std::string> got;
  form.OnShow = [&](TComponent*) { got.push_back("show"); };
  form.OnClose = [&](TComponent*, TCloseAction& a) {
    got.push_back("close");
    if (got.size() == 2) a = TCloseAction::caNone;  // the first close is refused
  };
  form.Show();
  // A second Show on a form that is already shown does not run OnShow again.
  form.Show();
  form.Close();
  EXPECT_TRUE(form.Visible());
  // The first close was refused with caNone, so the form stayed visible. This second close goes
  // through.
  form.Close();
  EXPECT_FALSE(form.Visible());
  form.Show();
  EXPECT_EQ(got, (std::vector<std::string>{"show", "close", "close", "show"}));
}

}  // namespace
