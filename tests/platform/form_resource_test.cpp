/*
 * Tests loading form resources into forms, using a demo form built the way the program's own forms
 * are. The form registers named handlers, then loads the resource, then binds typed member
 * pointers to the loaded objects. Handlers must come first because the loader resolves every event
 * name while it reads, and binding must come after because Bind looks objects up by name. The
 * tests cover several areas: that every kind of object loads, that values and layout come out as
 * written, and that events reach their handlers. They also check that bad, corrupt, unreadable or
 * blocking input ends in EFormResource with a useful message, and that number parsing ignores the
 * C locale. Each test creates its TestRuntime before any form, so the runtime outlives everything
 * built on it.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <clocale>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/Animations.h"
#include "platform/Chart.h"
#include "platform/FormResource.h"
#include "platform/Media.h"
#include "platform/Runtime.h"
#include "platform/Timer.h"
#include "tests/support/BlockingOpenGuard.h"
#include "tests/support/TempFolder.h"

using namespace plat;

namespace {

// Walks up from this source file's directory as recorded in __FILE__ to find the demo resource;
// lexically_normal folds away the ".." parts without touching the file system.
std::string DemoPath() {
  return (std::filesystem::path(__FILE__).parent_path() / "../../platform/resources/demo.form")
      .lexically_normal()
      .string();
}

// A form the way the program's forms are written: handlers registered, resource loaded, typed
// members bound.
class TDemoForm : public TForm {
 public:
  // Seven event names share Record, which logs only the sender's name, so the log shows which
  // component fired. Every name must be registered before LoadResource, because a name the
  // resource uses but the table lacks fails the whole load.
  explicit TDemoForm(const std::string& path) : TForm(nullptr) {
    for (const char* n : {"FormShow", "ButtonClick", "ValueChange", "AniFinish", "PagesChange",
                          "DemoTimerTimer", "ChartZoom"})
      Handlers().Add(n, this, &TDemoForm::Record);
    // Each handler's parameters must match its event's signature; the loader rejects a handler
    // that does not fit, as the OnMouseDown case in the error tests shows.
    Handlers().Add("FormClose", this, &TDemoForm::FormClose);
    Handlers().Add("FormKeyDown", this, &TDemoForm::FormKey);
    Handlers().Add("FormKeyUp", this, &TDemoForm::FormKey);
    Handlers().Add("ButtonMouseDown", this, &TDemoForm::Mouse);
    Handlers().Add("ButtonMouseUp", this, &TDemoForm::Mouse);
    Handlers().Add("ChartGesture", this, &TDemoForm::Gesture);
    Handlers().Add("GridDrawColumnCell", this, &TDemoForm::DrawCell);
    LoadResource(path);
    // Bind throws EFormResource when the name is missing or the object is of an incompatible kind,
    // so a resource edit that drops or retypes one of these objects fails at construction.
    Bind(Page_rect, "Page_rect");
    Bind(Page_ani, "Page_ani");
    Bind(Corr_numbox, "Corr_numbox");
    Bind(Presets_combo, "Presets_combo");
    Bind(Open_rb, "Open_rb");
    Bind(Closed_rb, "Closed_rb");
    Bind(Demo_chart, "Demo_chart");
    Bind(Curve_series, "Curve_series");
    Bind(Pages_tabcontrol, "Pages_tabcontrol");
    Bind(Toast_layout, "Toast_layout");
    Bind(Toast_ani, "Toast_ani");
    Bind(DemoTimer, "DemoTimer");
    Bind(DemoPlayer, "DemoPlayer");
    Bind(Ref_grid, "Ref_grid");
    Bind(Edit_spbtn, "Edit_spbtn");
  }

  // Each pointer stays null until its Bind call fills it.
  TRoundRect* Page_rect = nullptr;
  TBitmapAnimation* Page_ani = nullptr;
  TNumberBox* Corr_numbox = nullptr;
  TComboBox* Presets_combo = nullptr;
  TRadioButton* Open_rb = nullptr;
  TRadioButton* Closed_rb = nullptr;
  TChart* Demo_chart = nullptr;
  TLineSeries* Curve_series = nullptr;
  TTabControl* Pages_tabcontrol = nullptr;
  TLayout* Toast_layout = nullptr;
  TFloatAnimation* Toast_ani = nullptr;
  TTimer* DemoTimer = nullptr;
  TMediaPlayer* DemoPlayer = nullptr;
  TStringGrid* Ref_grid = nullptr;
  TSpeedButton* Edit_spbtn = nullptr;
  // Handlers append here in firing order, and the tests compare the whole sequence.
  std::vector<std::string> log;

 private:
  void Record(TComponent* sender) { log.push_back(sender->Name()); }
  void FormClose(TComponent*, TCloseAction&) { log.push_back("close"); }
  void FormKey(TComponent*, std::uint16_t&, char32_t&, TShiftState) { log.push_back("key"); }
  void Mouse(TComponent* s, TMouseButton, TShiftState, float, float) { log.push_back(s->Name()); }
  void Gesture(TComponent*, const TGestureEventInfo&, bool&) { log.push_back("gesture"); }
  // Does nothing; it exists so the grid's cell-draw binding in the resource finds a handler of the
  // right signature.
  void DrawCell(TComponent*, TCanvas&, TStringColumn*, const TRectF&, int, const std::string&,
                unsigned) {}
};

TEST(FormResource, DemoLoadsEveryKindBindsAndWiresEvents) {
  TestRuntime rt;
  TDemoForm f(DemoPath());
  // Name, caption and width are read from the root Form block of the resource.
  EXPECT_EQ(f.Name(), "DemoForm");
  EXPECT_EQ(f.Caption(), "Demo");
  EXPECT_EQ(f.ClientWidth(), 400);
  // Nothing fired while loading, although values were set and events bound.
  EXPECT_TRUE(f.log.empty());

  // One of every kind the loader knows.
  std::vector<std::string> kinds;
  // An iterative depth-first walk with an explicit stack gathers the Kind of the form and of every
  // descendant. Only membership is checked afterwards, so the visiting order does not matter.
  std::vector<TFmxObject*> stack{&f};
  while (!stack.empty()) {
    TFmxObject* o = stack.back();
    stack.pop_back();
    kinds.push_back(o->Kind());
    for (TFmxObject* c : o->Children()) stack.push_back(c);
  }
  // Streaming k makes a failure name the kind that is missing from the loaded tree.
  for (const char* k :
       {"Layout",         "GridLayout",   "VertScrollBox", "Popup",          "Rectangle",
        "RoundRect",      "Image",        "Text",          "Label",          "Button",
        "SpeedButton",    "ImageButton",  "CheckBox",      "RadioButton",    "Switch",
        "NumberBox",      "SpinBox",      "TrackBar",      "ArcDial",        "ListBoxItem",
        "ListBox",        "ComboBox",     "TabItem",       "TabControl",     "Memo",
        "Edit",           "StringColumn", "StringGrid",    "AniIndicator",   "StyleBook",
        "Chart",          "Timer",        "MediaPlayer",   "FloatAnimation", "ColorAnimation",
        "BitmapAnimation"})
    EXPECT_NE(std::find(kinds.begin(), kinds.end(), k), kinds.end()) << k;

  // A minimum of -255 shows that negative values are read; the grid, combo and chart counts come
  // from their child blocks in the resource.
  EXPECT_EQ(f.Corr_numbox->Min(), -255);
  EXPECT_EQ(f.Presets_combo->Count(), 3);
  EXPECT_EQ(f.Presets_combo->ItemIndex(), 0);
  EXPECT_TRUE(f.Open_rb->IsChecked());
  EXPECT_EQ(f.Ref_grid->ColumnCount(), 15);
  EXPECT_EQ(f.Ref_grid->RowCount(), 100);
  EXPECT_EQ(f.Demo_chart->SeriesCount(), 2);
  // The series' parent chart is the bound chart, so a series block nested in a chart attaches to
  // it.
  EXPECT_EQ(f.Curve_series->ParentChart(), f.Demo_chart);
  EXPECT_EQ(f.Demo_chart->LeftAxis().Maximum(), 110);
  EXPECT_FALSE(f.DemoTimer->Enabled());
  EXPECT_TRUE(f.Edit_spbtn->IsPressed());
  // Aligned after load: the bottom bar sits at the bottom, the toast in the middle.
  auto* bar = dynamic_cast<TControl*>(f.FindDeep("BottomBar_rect"));
  ASSERT_NE(bar, nullptr);
  // Its top is at 651, which is 700 − 49, and it spans the full 400-pixel client width.
  EXPECT_EQ(bar->Position().Y, 700 - 49);
  EXPECT_EQ(bar->Width(), 400);
  f.Toast_layout->SetVisible(true);  // hidden controls are laid out when shown
  EXPECT_EQ(f.Toast_layout->Position().X, 3);

  // Events reach the named handlers with the sender.
  f.Show();
  // These calls come after Show, so FormShow logs "DemoForm" first. In the expected log, Open_rb
  // fires as it goes unchecked, just before Closed_rb fires as it becomes checked.
  f.Corr_numbox->SetValue(5);
  f.Closed_rb->SetIsChecked(true);
  f.ClickControl(f.Page_rect);
  f.Page_ani->Start();
  // Running the loop for 400 lets Page_ani reach its end, so its AniFinish handler adds the last
  // entry.
  rt.Loop().RunFor(400);
  EXPECT_EQ(f.log, (std::vector<std::string>{"DemoForm", "Corr_numbox", "Open_rb", "Closed_rb",
                                             "Page_rect", "Page_ani"}));
  // Close fires FormClose, whose handler logs "close".
  f.Close();
  EXPECT_EQ(f.log.back(), "close");
}

TEST(FormResource, BindFailsLoudlyOnMissingNameOrWrongKind) {
  TestRuntime rt;
  TDemoForm f(DemoPath());
  TRectangle* r = nullptr;
  try {
    // The message quotes the missing name.
    f.Bind(r, "Nope_rect");
    FAIL();
  } catch (const EFormResource& e) {
    EXPECT_NE(std::string(e.what()).find("'Nope_rect'"), std::string::npos) << e.what();
  }
  try {
    // The message names both the actual kind and the requested one.
    f.Bind(r, "Page_rect");  // a RoundRect
    FAIL();
  } catch (const EFormResource& e) {
    EXPECT_NE(std::string(e.what()).find("'Page_rect' is a RoundRect, not a Rectangle"),
              std::string::npos)
        << e.what();
  }
  TShape* shape = nullptr;
  // Binding through a base class succeeds, and the pointer refers to the same object as the
  // RoundRect binding.
  f.Bind(shape, "Page_rect");  // either kind of rectangle binds as a shape
  EXPECT_EQ(shape, f.Page_rect);
}

// text is a complete resource; expected is a substring that must appear in the error.
struct BadCase {
  const char* text;
  const char* expected;  // part of the error message
};

class FormResourceErrors : public ::testing::TestWithParam<BadCase> {};

// The form has a single "Click" handler. OnClick: Missing therefore fails because no handler has
// that name, while OnMouseDown: Click fails because the name exists with the wrong signature. A
// load that does not throw fails the test.
TEST_P(FormResourceErrors, NameTheLineAndTheCause) {
  TestRuntime rt;
  TForm f(nullptr);
  f.Handlers().Add("Click", std::function<void(TComponent*)>([](TComponent*) {}));
  try {
    f.LoadResourceText(GetParam().text, "test.form");
    FAIL() << "loaded";
  } catch (const EFormResource& e) {
    EXPECT_NE(std::string(e.what()).find(GetParam().expected), std::string::npos) << e.what();
  }
}

// Lines count from 1 at "Form F {". An unterminated string is reported at the line where it opens,
// an unclosed block at the innermost open block's line, and a 5-digit color, a negative interval
// or an overflowing 1e999 each get their own message.
INSTANTIATE_TEST_SUITE_P(
    BadResources, FormResourceErrors,
    ::testing::Values(
        BadCase{"Form F {\n  Blob B {}\n}", "test.form:2: unknown kind 'Blob'"},
        BadCase{"Form F {\n Button B {\n  Colour: Red\n }\n}",
                "test.form:3: Button 'B': unknown property 'Colour'"},
        BadCase{"Form F {\n Button B { OnClick: Missing }\n}",
                "test.form:2: Button 'B': unknown handler 'Missing' for OnClick"},
        BadCase{"Form F {\n Button B { OnMouseDown: Click }\n}",
                "handler 'Click' does not fit the signature of OnMouseDown"},
        BadCase{"Form F {\n Button B {}\n Layout B {}\n}", "test.form:3: duplicate name 'B'"},
        BadCase{"Form F {\n Button B { Width: wide }\n}", "Width: expected a number, got 'wide'"},
        BadCase{"Form F {\n Button B { Visible: maybe }\n}", "Visible: unknown value 'maybe'"},
        BadCase{"Form F {\n Button B { Align: Sideways }\n}", "unknown value 'Sideways'"},
        BadCase{"Form F {\n Button B { Text: \"open\n }\n}", "test.form:2: unterminated string"},
        BadCase{"Form F {\n Button B {\n", "test.form:2: Button B is not closed"},
        BadCase{"Button B {}", "the root must be a Form"},
        BadCase{"Form F {\n Rectangle R { Fill.Color: #12345 }\n}", "6 or 8 hex digits"},
        BadCase{"Form F {\n Rectangle R { FloatAnimation A { PropertyName: Fill.Color } }\n}",
                "its parent has no property 'Fill.Color'"},
        BadCase{"Form F {\n Timer T { Interval: -5 }\n}", "negative interval"},
        BadCase{"Form F {\n Button B { Width: 1e999 }\n}", "number out of range: 1e999"}));

// A corrupt file is an error with a message, never a crash: deep nesting, and the main window's
// resource with bytes overwritten, numbers lengthened and the end cut off.
TEST(FormResource, CorruptFilesAreErrors) {
  {
    TestRuntime rt;
    TForm f(nullptr);
    std::string deep = "Form F {";
    // None of the 100000 nested blocks is closed and the nesting is far deeper than any real form.
    // Whichever problem the loader meets first, it must throw EFormResource and must not exhaust
    // the stack.
    for (int i = 0; i < 100000; ++i) deep += " Layout {";
    EXPECT_THROW(f.LoadResourceText(deep, "deep.form"), EFormResource);
  }
  const auto path =
      std::filesystem::path(__FILE__).parent_path() / "../../mainwindow/resources/TabbedForm.form";
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  // Without its handler bindings the resource loads on its own.
  const std::string text = std::regex_replace(
      ss.str(), std::regex("([ \\t;{])On[A-Z][A-Za-z]*:[ \\t]*[A-Za-z_0-9]+"), "$1");
  // Guards against a missing or unread file. It also keeps text.size() - 1 below from wrapping
  // around on empty text.
  ASSERT_GT(text.size(), 1000u);
  // The fixed seed makes every run apply the same corruptions, so a failure reproduces.
  std::mt19937 gen(5);
  std::uniform_int_distribution<std::size_t> pos(0, text.size() - 1);
  std::uniform_int_distribution<int> byte(0, 255);
  for (int round = 0; round < 300; ++round) {
    std::string t = text;
    // Overwrites round % 5 + 1 random bytes: one in round 0, five in round 4.
    for (int k = 0; k <= round % 5; ++k) t[pos(gen)] = static_cast<char>(byte(gen));
    // Every third round, scans forward from a random position to the first digit and inserts seven
    // 9s there, so "12" becomes "999999912". In other rounds the loop condition is false at once.
    for (std::size_t p = pos(gen); round % 3 == 0 && p < t.size(); ++p)
      if (std::isdigit(static_cast<unsigned char>(t[p]))) {
        t.insert(p, "9999999");
        break;
      }
    // Every seventh round cuts the text at a random length, which may be 0. t is never shorter
    // than text, so this is always a cut.
    if (round % 7 == 0) t.resize(pos(gen));
    // A fresh runtime and form each round keep one corrupted load from affecting the next.
    TestRuntime rt;
    TForm f(nullptr);
    // Either outcome passes, a load or an EFormResource. Any other exception, or a crash, fails
    // the test.
    try {
      f.LoadResourceText(t, "corrupt.form");
    } catch (const EFormResource&) {
    }
  }
}

// The toolkit sets the C library's locale from the user's environment; a locale that writes a
// decimal comma must not change how the resource reads "0.5".
TEST(FormResource, NumbersReadTheSameInADecimalCommaLocale) {
  // The name is copied into a std::string because a later setlocale call may overwrite the buffer
  // the returned pointer refers to.
  const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
  bool comma = false;
  // Several names are tried because installed locales differ between systems; the first one whose
  // decimal point is ',' is used.
  for (const char* name : {"ru_RU.UTF-8", "de_DE.UTF-8", "fr_FR.UTF-8", "ru_RU.utf8", "de_DE"})
    if (std::setlocale(LC_NUMERIC, name) && std::localeconv()->decimal_point[0] == ',') {
      comma = true;
      break;
    }
  if (!comma) {
    // The locale is restored before skipping so later tests run in the original one.
    std::setlocale(LC_NUMERIC, saved.c_str());
    GTEST_SKIP() << "no locale with a decimal comma installed";
  }
  TestRuntime rt;
  TForm f(nullptr);
  try {
    f.LoadResourceText("Form F {\n Rectangle R { Opacity: 0.5; Width: -1.5e1 }\n}", "comma.form");
  } catch (...) {
    // Restores the locale before rethrowing, so a failed load does not leave later tests in the
    // comma locale.
    std::setlocale(LC_NUMERIC, saved.c_str());
    throw;
  }
  std::setlocale(LC_NUMERIC, saved.c_str());
  auto* r = dynamic_cast<TRectangle*>(f.FindDeep("R"));
  ASSERT_NE(r, nullptr);
  // 0.5 is exact in float. A locale-dependent parser would stop at the '.' and misread both
  // numbers, for example giving -1 instead of -1.5e1 = -15.
  EXPECT_EQ(r->Opacity(), 0.5f);
  EXPECT_EQ(r->Width(), -15);
}

TEST(FormResource, MissingFileIsAnError) {
  TestRuntime rt;
  TForm f(nullptr);
  EXPECT_THROW(f.LoadResource("/nonexistent/x.form"), EFormResource);
}

// Opening a FIFO for reading blocks until a writer appears. The load must notice the file is not a
// regular file, and Stop() returning true means the open did block.
TEST(FormResource, AFifoInPlaceOfTheFileIsAnErrorNotAWait) {
  TestRuntime rt;
  TForm f(nullptr);
  TempFolder dir;
  const std::string path = dir / "TabbedForm.form";
  ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
  BlockingOpenGuard guard(path, std::chrono::seconds(10));
  EXPECT_THROW(f.LoadResource(path), EFormResource);
  EXPECT_FALSE(guard.Stop()) << "the load blocked on the FIFO";
}

// A '#' after whitespace starts a comment, ';' separates properties on one line, and the eight hex
// digits of a color are kept as written.
TEST(FormResource, EnabledAnimationsStartOnceLoadedAndValuesParse) {
  TestRuntime rt;
  TForm f(nullptr);
  f.LoadResourceText(R"(Form F {
    Rectangle R {
      Fill.Color: #80FF0000   # half-transparent red
      Opacity: 0.5; Margins: 1 2 3 4
      FloatAnimation A { PropertyName: Opacity; StartValue: 0; StopValue: 1; Duration: 1; Enabled: true }
    }
    Label L { Text: "a \"b\"\n\u00b0"; Tag: -3 }
  })",
                     "inline");
  auto* r = dynamic_cast<TRectangle*>(f.FindDeep("R"));
  auto* a = dynamic_cast<TFloatAnimation*>(f.FindDeep("A"));
  auto* l = dynamic_cast<TLabel*>(f.FindDeep("L"));
  ASSERT_TRUE(r && a && l);
  EXPECT_EQ(r->Fill().Color(), 0x80FF0000u);
  // The fourth Margins value becomes Bottom.
  EXPECT_EQ(r->Margins().Bottom(), 4);
  EXPECT_EQ(l->Text(), "a \"b\"\n\xC2\xB0");
  EXPECT_EQ(l->Tag, -3);
  EXPECT_TRUE(a->Running());
  // Although the resource sets Opacity to 0.5, starting the enabled animation after load applies
  // its StartValue of 0.
  EXPECT_EQ(r->Opacity(), 0);  // the start value, applied at the start
  // A Duration of 1 ends within 1000 of loop time, leaving the property at StopValue.
  rt.Loop().RunFor(1000);
  EXPECT_FALSE(a->Running());
  EXPECT_EQ(r->Opacity(), 1);
}

}  // namespace
