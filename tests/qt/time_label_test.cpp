#include <gtest/gtest.h>

#include "platform/qt/ChartPainter.h"

namespace {

struct LabelCase {
  double ms;
  bool elapsed;
  const char* text;
};

// A time of day wraps at midnight; elapsed time counts its hours on, so a run past a day plots
// with times that keep growing.
TEST(TimeLabel, ElapsedHoursGoOnPastADay) {
  const LabelCase cases[] = {
      {60500, false, "0:1:0:500"},
      {60500, true, "0:1:0:500"},
      {25 * 3600000.0 + 2000, false, "1:0:2:0"},
      {25 * 3600000.0 + 2000, true, "25:0:2:0"},
  };
  for (const LabelCase& c : cases)
    EXPECT_EQ(plat::qt::FormatTimeLabel(c.ms / plat::kMsPerDay, "h:m:s:z", c.elapsed).toStdString(),
              c.text)
        << c.ms << " " << c.elapsed;
}

}  // namespace
