/*
 * Tests the value-bearing controls: each test builds controls on the fixture's form, drives them
 * from code, and checks their values, text, and the order and count of change events. The
 * fixture's Count handler appends the sender's name for each event, so a test compares that list
 * with the firings it expects. The number-box tests first set LC_ALL through a scoped guard,
 * because the box formats and reads text with the locale's decimal separator. Later tests cover
 * radio and speed button grouping, grid drawing and editing, handler exceptions reported through
 * the runtime, and a media player driven through a recording backend.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/Controls.h"
#include "platform/Media.h"
#include "platform/Runtime.h"

using namespace plat;

namespace {

// A form with a change counter per sender name.
struct Fixture : ::testing::Test {
  // The exception test reads the messages this runtime shows through its headless side.
  TestRuntime rt;
  TForm form{nullptr};
  std::vector<std::string> changes;
  // Each call returns a new handler that appends the sender's name to changes; it captures this,
  // so it must not outlive the fixture.
  TNotifyEvent Count() {
    return [this](TComponent* s) { changes.push_back(s->Name()); };
  }
  template <class T>
  T* Add(const std::string& name, TFmxObject* parent = nullptr) {
    // The form is passed as owner; the parent falls back to the form when the caller gives none,
    // so tab pages can be put under a tab control instead.
    auto* c = new T(&form);
    c->SetName(name);
    c->SetParent(parent ? parent : &form);
    return c;
  }
};

using ValueControls = Fixture;

// Each row: sets the control's value twice to the same thing, then to another.
struct ChangeCase {
  const char* name;
  // make creates the control, hooks Count to its change event, and fills the out parameter set
  // with a function that maps an int to a value of that control.
  std::function<void(Fixture&, std::function<void(int)>&)> make;
};

TEST_F(ValueControls, ChangeFiresOnceOnlyOnRealChangeFromCode) {
  const std::vector<ChangeCase> cases = {
      {"NumberBox",
       [](Fixture& f, std::function<void(int)>& set) {
         auto* c = f.Add<TNumberBox>("NumberBox");
         c->OnChange = f.Count();
         set = [c](int v) { c->SetValue(v); };
       }},
      {"TrackBar",
       [](Fixture& f, std::function<void(int)>& set) {
         auto* c = f.Add<TTrackBar>("TrackBar");
         c->OnChange = f.Count();
         set = [c](int v) { c->SetValue(v); };
       }},
      {"ArcDial",
       [](Fixture& f, std::function<void(int)>& set) {
         auto* c = f.Add<TArcDial>("ArcDial");
         c->OnChange = f.Count();
         // Maps 1 and 2 to 10 and 20.
         set = [c](int v) { c->SetValue(v * 10); };
       }},
      {"CheckBox",
       [](Fixture& f, std::function<void(int)>& set) {
         auto* c = f.Add<TCheckBox>("CheckBox");
         c->OnChange = f.Count();
         // v % 2 maps 1 to checked and 2 to unchecked, so only the third call is a real change.
         set = [c](int v) { c->SetIsChecked(v % 2); };
       }},
      {"Switch",
       [](Fixture& f, std::function<void(int)>& set) {
         auto* c = f.Add<TSwitch>("Switch");
         c->OnSwitch = f.Count();
         set = [c](int v) { c->SetIsChecked(v % 2); };
       }},
      {"Memo",
       [](Fixture& f, std::function<void(int)>& set) {
         auto* c = f.Add<TMemo>("Memo");
         c->OnChange = f.Count();
         set = [c](int v) { c->SetText(std::to_string(v)); };
       }},
      {"Edit",
       [](Fixture& f, std::function<void(int)>& set) {
         auto* c = f.Add<TEdit>("Edit");
         c->OnChange = f.Count();
         set = [c](int v) { c->SetText(std::to_string(v)); };
       }},
      {"ComboBox",
       [](Fixture& f, std::function<void(int)>& set) {
         auto* c = f.Add<TComboBox>("ComboBox");
         // Five items so that v % 5 keeps indexes 1 and 2 in range.
         for (int i = 0; i < 5; ++i) c->AddItem("item");
         c->OnChange = f.Count();
         set = [c](int v) { c->SetItemIndex(v % 5); };
       }},
      {"TabControl",
       [](Fixture& f, std::function<void(int)>& set) {
         auto* c = f.Add<TTabControl>("TabControl");
         // These pages get empty names and become children of the tab control through the parent
         // argument.
         for (int i = 0; i < 5; ++i) f.Add<TTabItem>("", c);
         c->OnChange = f.Count();
         set = [c](int v) { c->SetTabIndex(v % 5); };
       }},
  };
  for (const ChangeCase& cc : cases) {
    // The fixture is shared by all cases, so controls from earlier cases stay on the form; only
    // the log is reset.
    changes.clear();
    std::function<void(int)> set;
    cc.make(*this, set);
    set(1);
    set(1);
    set(2);
    // set(1) changes the value, the repeated set(1) does not, and set(2) does, so exactly two
    // entries with the case's name are expected.
    EXPECT_EQ(changes, (std::vector<std::string>{cc.name, cc.name})) << cc.name;
  }
}

// Sets LC_ALL for the scope: number boxes show the user's decimal separator.
class ScopedLocaleName {
 public:
  // Keeps the previous LC_ALL so the destructor can restore it, or unset it if there was none.
  explicit ScopedLocaleName(const char* name) {
    // The comma expression stores the old value and marks that one existed.
    if (const char* old = std::getenv("LC_ALL")) old_ = old, had_ = true;
    ::setenv("LC_ALL", name, 1);
  }
  ~ScopedLocaleName() {
    if (had_)
      ::setenv("LC_ALL", old_.c_str(), 1);
    else
      ::unsetenv("LC_ALL");
  }

 private:
  // Holds the old LC_ALL only when had_ is true.
  std::string old_;
  bool had_ = false;
};

TEST_F(ValueControls, NumberBoxClampsRoundsAndFiresAfterClamping) {
  ScopedLocaleName c("C");
  auto* nb = Add<TNumberBox>("nb");
  nb->SetRange(-255, 255);
  std::vector<double> seen;
  nb->OnChange = [&](TComponent*) { seen.push_back(nb->Value()); };
  nb->SetValue(300);   // clamped to 255: a change
  nb->SetValue(400);   // still 255: none
  nb->SetValue(-3.6);  // integer box rounds
  nb->SetValueType(TNumValueType::Float);
  nb->SetValue(-3.5);
  nb->SetRange(-2, 2);  // the range change clamps and fires
  // Trace: 300 clamps to 255 and fires, 400 clamps to 255 again and does not, -3.6 rounds to -4 in
  // integer mode, -3.5 is kept in float mode, and narrowing the range to -2..2 clamps -3.5 to -2
  // and fires.
  EXPECT_EQ(seen, (std::vector<double>{255, -4, -3.5, -2}));
  nb->SetDecimalDigits(1);
  // With one decimal digit and the C locale's dot, -2 is shown as "-2.0".
  EXPECT_EQ(nb->Text(), "-2.0");
  nb->SetText("1.25");
  EXPECT_EQ(nb->Value(), 1.25);
  nb->SetText("abc");  // ignored
  EXPECT_EQ(nb->Value(), 1.25);
  // Returning to integer mode rounds 1.25 to 1, and the text follows.
  nb->SetValueType(TNumValueType::Integer);
  EXPECT_EQ(nb->Text(), "1");
  // -0.2 rounds to zero and is shown as "0", not "-0".
  nb->SetValue(-0.2);
  EXPECT_EQ(nb->Text(), "0");
  nb->SetValue(0.5);  // half to even
  EXPECT_EQ(nb->Value(), 0);
  nb->SetValue(1.5);
  EXPECT_EQ(nb->Value(), 2);
}

TEST_F(ValueControls, NumberBoxShowsAndReadsTheUsersDecimalSeparator) {
  ScopedLocaleName ru("ru_RU.UTF-8");
  auto* nb = Add<TNumberBox>("nb");
  nb->SetValueType(TNumValueType::Float);
  nb->SetDecimalDigits(2);
  nb->SetRange(-10, 10);
  nb->SetValue(1.5);
  // Under ru_RU.UTF-8 the separator is a comma, so 1.5 with two digits shows as "1,50".
  EXPECT_EQ(nb->Text(), "1,50");
  // Spaces around the number are ignored when reading.
  nb->SetText(" 2,25 ");
  EXPECT_EQ(nb->Value(), 2.25);
  nb->SetText("3.5");  // either separator is read
  EXPECT_EQ(nb->Value(), 3.5);
}

TEST_F(ValueControls, RadioGroupIsExclusiveAndFiresOnUncheckToo) {
  auto* a = Add<TRadioButton>("a");
  auto* b = Add<TRadioButton>("b");
  auto* other = Add<TRadioButton>("other");
  for (auto* r : {a, b}) r->SetGroupName("ChooseButtons");
  other->SetGroupName("DialType");
  other->SetIsChecked(true);
  std::vector<std::string> log;
  for (auto* r : {a, b, other})
    r->OnChange = [&log](TComponent* s) {
      auto* rb = static_cast<TRadioButton*>(s);
      log.push_back(s->Name() + (rb->IsChecked() ? "+" : "-"));
    };
  a->SetIsChecked(true);
  b->SetIsChecked(true);
  // a and b share a group, so checking b unchecks a and a fires for that as well; other's group is
  // untouched and it stays checked.
  EXPECT_EQ(log, (std::vector<std::string>{"a+", "a-", "b+"}));
  EXPECT_TRUE(other->IsChecked());
  // A click checks and never unchecks.
  log.clear();
  // b is already checked, so this click changes nothing and fires nothing.
  b->Click();
  EXPECT_TRUE(b->IsChecked());
  EXPECT_TRUE(log.empty());
}

// Without a group name, a and b are grouped by their parent p1 and c is alone under p2, so
// checking b clears a but leaves c checked.
TEST_F(ValueControls, RadioButtonsWithoutGroupNameGroupByParent) {
  auto* p1 = Add<TLayout>("p1");
  auto* p2 = Add<TLayout>("p2");
  auto* a = Add<TRadioButton>("a", p1);
  auto* b = Add<TRadioButton>("b", p1);
  auto* c = Add<TRadioButton>("c", p2);
  a->SetIsChecked(true);
  c->SetIsChecked(true);
  b->SetIsChecked(true);
  EXPECT_FALSE(a->IsChecked());
  EXPECT_TRUE(c->IsChecked());
}

TEST_F(ValueControls, SpeedButtonGroupReleasesOthersAndUngroupedToggle) {
  auto* s0 = Add<TSpeedButton>("s0");
  auto* s1 = Add<TSpeedButton>("s1");
  auto* loose = Add<TSpeedButton>("loose");
  for (auto* s : {s0, s1, loose}) s->SetStaysPressed(true);
  s0->SetGroupName("1");
  s1->SetGroupName("1");
  s0->SetIsPressed(true);
  // s1's click releases s0, which is in the same group.
  s1->Click();
  EXPECT_FALSE(s0->IsPressed());
  EXPECT_TRUE(s1->IsPressed());
  s1->Click();  // grouped: stays pressed
  EXPECT_TRUE(s1->IsPressed());
  // loose has no group name, so each click toggles it.
  loose->Click();
  EXPECT_TRUE(loose->IsPressed());
  loose->Click();
  EXPECT_FALSE(loose->IsPressed());
}

TEST_F(ValueControls, SwitchAndCheckBoxToggleBeforeOnClick) {
  auto* sw = Add<TSwitch>("sw");
  auto* cb = Add<TCheckBox>("cb");
  std::vector<bool> seen;
  sw->OnClick = [&](TComponent*) { seen.push_back(sw->IsChecked()); };
  cb->OnClick = [&](TComponent*) { seen.push_back(cb->IsChecked()); };
  sw->Click();
  cb->Click();
  cb->Click();
  // The states seen inside OnClick are true for the switch, then true and false for the check
  // box's two clicks, so the toggle happens before the handler runs.
  EXPECT_EQ(seen, (std::vector<bool>{true, true, false}));
}

TEST_F(ValueControls, ComboOutOfRangeMeansNoneAndItemsHaveTheirOwnVisible) {
  auto* cb = Add<TComboBox>("cb");
  for (const char* t : {"Mine", "Standard", "BMW 4Pin"}) cb->AddItem(t);
  int fired = 0;
  cb->OnChange = [&](TComponent*) { ++fired; };
  cb->SetItemIndex(2);
  // An index past the end becomes -1 and counts as a change from 2, so it fires.
  cb->SetItemIndex(7);
  EXPECT_EQ(cb->ItemIndex(), -1);
  EXPECT_EQ(cb->Selected(), nullptr);
  cb->SetItemIndex(-5);  // still none: no event
  EXPECT_EQ(fired, 2);
  // Lookups out of range give a null item and empty text.
  EXPECT_EQ(cb->ListItem(9), nullptr);
  EXPECT_EQ(cb->ItemText(-1), "");
  cb->ListItem(1)->SetVisible(false);
  EXPECT_FALSE(cb->ListItem(1)->Visible());
  EXPECT_TRUE(cb->ListItem(2)->Visible());
  cb->SetItemIndex(1);  // a hidden item can still be chosen from code
  EXPECT_EQ(cb->Selected()->Text(), "Standard");
  cb->Clear();
  EXPECT_EQ(cb->Count(), 0);
  EXPECT_EQ(cb->ItemIndex(), -1);
  // Selecting 1 fires a third time and Clear, which resets the index to -1, a fourth.
  EXPECT_EQ(fired, 4);
}

TEST_F(ValueControls, ArcDialWrapsAndSnapsTrackBarSnapsAndClamps) {
  auto* dial = Add<TArcDial>("dial");
  dial->SetFrequency(45);
  dial->SetValue(50);
  EXPECT_EQ(dial->Value(), 45);
  dial->SetValue(-190);
  // -190 ends at 180, a multiple of 45 within one turn.
  EXPECT_EQ(dial->Value(), 180);
  auto* tb = Add<TTrackBar>("tb");
  tb->SetMax(255);
  tb->SetValue(300);
  EXPECT_EQ(tb->Value(), 255);
  tb->SetFrequency(10);
  EXPECT_EQ(tb->Value(), 255);  // the maximum wins over the grid
  tb->SetValue(23);
  // 23 snaps down to 20 on the grid of 10.
  EXPECT_EQ(tb->Value(), 20);
}

TEST_F(ValueControls, TabControlShowsOnlyTheActivePageAndIgnoresBadIndexes) {
  auto* tc = Add<TTabControl>("tc");
  tc->SetSize(100, 100);
  auto* p0 = Add<TTabItem>("p0", tc);
  auto* p1 = Add<TTabItem>("p1", tc);
  EXPECT_EQ(tc->TabIndex(), 0);  // the first page is active once there is one
  // Index 9 has no page, so it is ignored and p0 stays active.
  tc->SetTabIndex(9);
  EXPECT_EQ(tc->ActiveTab(), p0);
  tc->SetActiveTab(p1);
  EXPECT_TRUE(p1->IsVisibleInTree());
  EXPECT_FALSE(p0->IsVisibleInTree());
  EXPECT_TRUE(p0->Visible());  // its own flag is untouched
  tc->SetTabPosition(TTabPosition::None);
  // With no tabs shown the page fills all 100 of the control's height.
  EXPECT_EQ(p1->Height(), 100);
  tc->SetTabPosition(TTabPosition::Bottom);
  // Tabs at the bottom leave 70, so the tab strip takes 30.
  EXPECT_EQ(p1->Height(), 70);
}

TEST_F(ValueControls, MemoLinesAndGoToEnd) {
  auto* m = Add<TMemo>("m");
  int fired = 0;
  m->OnChange = [&](TComponent*) { ++fired; };
  m->LinesAdd("one");
  m->LinesAdd("two");
  m->SetText(m->Text() + "\n");
  EXPECT_EQ(m->Lines(), (std::vector<std::string>{"one", "two", ""}));
  // Each LinesAdd and the SetText fire once; the added newline makes an empty third line.
  EXPECT_EQ(fired, 3);
  m->GoToTextEnd();
  // Going to the end is counted as a scroll request.
  EXPECT_EQ(m->ScrollToEndRequests(), 1);
  m->LinesClear();
  EXPECT_EQ(m->LineCount(), 0);
}

TEST_F(ValueControls, StringGridCellsDrawingAndEditing) {
  auto* g = Add<TStringGrid>("g");
  g->SetColumnCount(15);
  // The row count is already 100 before any is set, so (14, 99) is the last cell.
  EXPECT_EQ(g->RowCount(), 100);
  g->SetCells(14, 99, "6496");
  g->SetCells(15, 0, "x");  // out of range: ignored
  EXPECT_EQ(g->Cells(14, 99), "6496");
  EXPECT_EQ(g->Cells(-1, 0), "");
  g->Columns(0)->SetWidth(24);
  g->SetShowHeader(false);
  g->SetRowHeight(2);
  // Column 0 is 24 wide, so column 1 starts at 24.
  EXPECT_EQ(g->CellRect(1, 3).Left, 24);
  // With no header and rows 2 high, row 3 starts at 6.
  EXPECT_EQ(g->CellRect(1, 3).Top, 6);

  // The paint event may switch the grid's own drawing off for later cells.
  g->OnDrawColumnCell = [&](TComponent*, TCanvas& c, TStringColumn* col, const TRectF& r, int row,
                            const std::string& value, unsigned) {
    g->SetDefaultDrawing(false);
    c.Fill.SetColor(TAlphaColors::Cornflowerblue);
    c.FillRect(r, 0, 0, crAll, 0.5f);
    c.FillText(r, value + "@" + std::to_string(col->Index()) + "," + std::to_string(row), false, 1,
               ftRightToLeft, TTextAlign::Center, TTextAlign::Center);
  };
  TRecordingCanvas canvas;
  g->DrawCell(canvas, 14, 99);
  g->DrawCell(canvas, 14, 99);
  // The first call draws the default text and then runs the handler, which turns default drawing
  // off and adds a rect and text; the second call skips the default text, giving 1 + 2 + 2 ops.
  ASSERT_EQ(canvas.Ops.size(), 5u);  // default text, then rect + text twice
  EXPECT_EQ(canvas.Ops[0].text, "6496");
  EXPECT_EQ(canvas.Ops[2].text, "6496@14,99");
  EXPECT_EQ(canvas.Ops[3].kind, TRecordingCanvas::Op::Rect);

  int edits = 0;
  g->OnEditingDone = [&](TComponent*, int, int) { ++edits; };
  // Editing is off by default, so the edit is refused and OnEditingDone does not fire.
  EXPECT_FALSE(g->EditCell(1, 1, "5"));  // editing off
  g->SetEditing(true);
  EXPECT_TRUE(g->EditCell(1, 1, "5"));
  EXPECT_EQ(g->Cells(1, 1), "5");
  EXPECT_EQ(edits, 1);
  // Shrinking to 3 columns keeps column 1's cells and drops the content of column 14.
  g->SetColumnCount(3);
  EXPECT_EQ(g->Cells(1, 1), "5");
  EXPECT_EQ(g->Cells(14, 99), "");
}

// A throwing OnChange does not undo the value or escape SetValue; its message is shown through the
// runtime instead.
TEST_F(ValueControls, HandlerExceptionsAreShownAndTheProgramGoesOn) {
  auto* nb = Add<TNumberBox>("nb");
  nb->OnChange = [](TComponent*) { throw Exception("boom"); };
  nb->SetValue(5);
  EXPECT_EQ(nb->Value(), 5);
  EXPECT_EQ(rt.Headless().Messages(), (std::vector<std::string>{"boom"}));
}

TEST_F(ValueControls, MediaPlayerRaisesForMissingFilesAndRecordsPlays) {
  auto* mp = Add<TMediaPlayer>("mp");
  EXPECT_THROW(mp->SetFileName("Sound/NoSuch.mp3"), Exception);
  // A failed open leaves the file name empty, so the Play that follows has nothing to play.
  EXPECT_EQ(mp->FileName(), "");
  mp->Play();  // nothing open: nothing played
  EXPECT_TRUE(mp->PlayHistory().empty());

  // The name includes the run's random seed, so runs with different seeds use different files.
  const auto path = std::filesystem::temp_directory_path() /
                    ("controls_media_" +
                     std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + ".mp3");
  // Writes one byte so the file exists when the player checks it.
  std::ofstream(path) << "x";
  struct Backend : IMediaBackend {
    std::vector<std::string>* log;
    void Open(const std::string& p) override { log->push_back("open " + p); }
    void Play() override { log->push_back("play"); }
    void Stop() override {}
    void Close() override {}
    void SetVolume(float) override {}
  };
  std::vector<std::string> log;
  auto b = std::make_unique<Backend>();
  b->log = &log;
  // The player takes the backend; log must stay alive while the backend can still be called.
  mp->SetBackend(std::move(b));
  mp->SetFileName(path.string());
  mp->Play();
  // Setting the file opens it through the backend, and Play calls the backend's play.
  EXPECT_EQ(log, (std::vector<std::string>{"open " + path.string(), "play"}));
  EXPECT_EQ(mp->PlayHistory(), (std::vector<std::string>{path.string()}));
  std::filesystem::remove(path);
}

}  // namespace
