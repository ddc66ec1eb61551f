// A memo wraps a line longer than its width onto the next rows, as a memo of that width would;
// a word longer than the width is broken where the edge comes.

#include <gtest/gtest.h>

#include <QImage>
#include <string>

#include "platform/Controls.h"
#include "platform/Runtime.h"
#include "platform/qt/FormView.h"

namespace {

// Rows of the image that hold dark (text) pixels inside the memo.
int InkedRows(const QImage& img, int x0, int x1, int y0, int y1) {
  int rows = 0;
  for (int y = y0; y < y1; ++y) {
    bool ink = false;
    for (int x = x0; x < x1 && !ink; ++x) ink = qGray(img.pixel(x, y)) < 100;
    rows += ink ? 1 : 0;
  }
  return rows;
}

TEST(MemoWrap, LongLinesWrapInsteadOfBeingCutAtTheEdge) {
  struct Case {
    const char* name;
    std::string line;
  };
  const Case cases[] = {
      {"words", "the service asked for is not offered by this device at all, try another one"},
      {"one long word", "00001101-0000-1000-8000-00805F9B34FB00001101-0000-1000-8000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    plat::TestRuntime rt;
    plat::TForm form(nullptr);
    form.SetClientSize(200, 200);
    form.SetFill(0xFFFFFFFF);
    auto* memo = new plat::TMemo(&form);
    memo->SetParent(&form);
    memo->SetBounds(0, 0, 200, 200);
    memo->TextSettings().SetFontColor(0xFF000000);
    memo->SetText("short");
    plat::qt::FormView view(form);
    const int oneLine = InkedRows(view.Render(), 4, 196, 2, 198);
    memo->SetText(c.line);
    const int wrapped = InkedRows(view.Render(), 4, 196, 2, 198);
    EXPECT_GE(wrapped, 2 * oneLine);
  }
}

}  // namespace
