// The step rules of the settings, the preset couplings, the selector's stepping over hidden items
// and the numbers of the captions and the track chart, without a window.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "converter/Presets.h"
#include "mainwindow/SettingsRules.h"

namespace {

using settings::TTarget;

struct StepCase {
  const char* name;
  TTarget target;
  bool plus;
  std::vector<std::pair<std::size_t, int>> before;
  std::vector<std::pair<std::size_t, int>> after;  // every other entry stays
};

cmd::TSettingsValues With(const std::vector<std::pair<std::size_t, int>>& entries) {
  cmd::TSettingsValues v{};
  for (std::size_t i = 0; i < v.size(); ++i) v[i] = static_cast<std::int16_t>(100 + i);
  for (auto [i, x] : entries) v[i] = static_cast<std::int16_t>(x);
  return v;
}

TEST(SettingsRules, EachStepKeepsItsLimitsAndCouplings) {
  const StepCase cases[] = {
      {"offset plus", TTarget::AngleOffset, true, {{16, 5}}, {{16, 6}}},
      {"offset plus at 125", TTarget::AngleOffset, true, {{16, 125}}, {{16, 125}}},
      {"offset plus above 125", TTarget::AngleOffset, true, {{16, 130}}, {{16, 125}}},
      {"offset minus below -125", TTarget::AngleOffset, false, {{16, -130}}, {{16, -125}}},
      {"offset minus", TTarget::AngleOffset, false, {{16, -12}}, {{16, -13}}},
      {"out1 alpha-min plus pushes hyst",
       TTarget::Out1AlphaMin,
       true,
       {{2, 249}, {3, 250}},
       {{2, 250}, {3, 251}}},
      {"out1 alpha-min plus alone",
       TTarget::Out1AlphaMin,
       true,
       {{2, 200}, {3, 250}},
       {{2, 201}, {3, 250}}},
      {"out1 alpha-min plus at the top",
       TTarget::Out1AlphaMin,
       true,
       {{2, 894}, {3, 895}},
       {{2, 894}, {3, 895}}},
      {"out1 alpha-min minus at 0", TTarget::Out1AlphaMin, false, {{2, 0}}, {{2, 0}}},
      {"out1 alpha-hyst minus pushes min",
       TTarget::Out1AlphaHyst,
       false,
       {{2, 249}, {3, 250}},
       {{2, 248}, {3, 249}}},
      {"out1 alpha-hyst minus at 0 and 1",
       TTarget::Out1AlphaHyst,
       false,
       {{2, 0}, {3, 1}},
       {{2, 0}, {3, 1}}},
      {"out1 alpha-hyst plus at 895", TTarget::Out1AlphaHyst, true, {{3, 895}}, {{3, 895}}},
      {"out2 alpha-min plus pushes wot",
       TTarget::Out2AlphaMin,
       true,
       {{7, 500}, {8, 501}, {9, 600}},
       {{7, 501}, {8, 502}, {9, 600}}},
      {"out2 alpha-min plus pushes wot and max",
       TTarget::Out2AlphaMin,
       true,
       {{7, 500}, {8, 501}, {9, 502}},
       {{7, 501}, {8, 502}, {9, 503}}},
      {"out2 alpha-min plus at the top",
       TTarget::Out2AlphaMin,
       true,
       {{7, 898}, {8, 899}, {9, 900}},
       {{7, 898}, {8, 899}, {9, 900}}},
      {"out2 alpha-wot minus against min",
       TTarget::Out2AlphaWot,
       false,
       {{7, 150}, {8, 151}},
       {{7, 150}, {8, 151}}},
      {"out2 alpha-wot plus against max",
       TTarget::Out2AlphaWot,
       true,
       {{8, 599}, {9, 600}},
       {{8, 599}, {9, 600}}},
      {"out2 alpha-max minus against wot",
       TTarget::Out2AlphaMax,
       false,
       {{8, 599}, {9, 600}},
       {{8, 599}, {9, 600}}},
      {"out2 alpha-max plus at 900", TTarget::Out2AlphaMax, true, {{9, 900}}, {{9, 900}}},
      {"at alpha-min plus at 900", TTarget::AtAlphaMin, true, {{13, 900}}, {{13, 900}}},
      {"at alpha-max minus at 0", TTarget::AtAlphaMax, false, {{14, 0}}, {{14, 0}}},
      {"out1 min minus at -5 sets 0", TTarget::Out1Min, false, {{0, -5}}, {{0, 0}}},
      {"out1 lim minus at -5 stays", TTarget::Out1Lim, false, {{4, -5}}, {{4, -5}}},
      {"out1 hyst plus at 1030 sets 1023", TTarget::Out1Hyst, true, {{1, 1030}}, {{1, 1023}}},
      {"out1 min plus at 1030 stays", TTarget::Out1Min, true, {{0, 1030}}, {{0, 1030}}},
      {"out1 hyst minus at 0", TTarget::Out1Hyst, false, {{1, 0}}, {{1, 0}}},
      {"out2 wot plus at 1023", TTarget::Out2Wot, true, {{6, 1023}}, {{6, 1023}}},
      {"out2 wot minus at 0", TTarget::Out2Wot, false, {{6, 0}}, {{6, 0}}},
      {"at min plus at 255", TTarget::AtMin, true, {{11, 255}}, {{11, 255}}},
      {"at min minus at -3 sets 0", TTarget::AtMin, false, {{11, -3}}, {{11, 0}}},
      {"at max plus at 300 sets 255", TTarget::AtMax, true, {{12, 300}}, {{12, 255}}},
      {"out2 lim plus", TTarget::Out2Lim, true, {{10, 7}}, {{10, 8}}},
      {"out2 min plus at 1023 stays", TTarget::Out2Min, true, {{5, 1023}}, {{5, 1023}}},
      {"out2 min minus at 0 stays", TTarget::Out2Min, false, {{5, 0}}, {{5, 0}}},
      {"selector changes no value", TTarget::Selector, true, {}, {}},
  };
  for (const StepCase& c : cases) {
    cmd::TSettingsValues v = With(c.before);
    cmd::TSettingsValues want = v;
    for (auto [i, x] : c.after) want[i] = static_cast<std::int16_t>(x);
    settings::Step(v, c.target, c.plus);
    EXPECT_EQ(v, want) << c.name;
  }
}

TEST(SettingsRules, FiatStiloCouplingsFollowOut1) {
  cmd::TSettingsValues v{};
  for (std::size_t i = 0; i < 16; ++i) v[i] = kPresetValues[4][i];
  settings::Step(v, TTarget::Out1Min, false);
  settings::ApplyCouplings(v, "Fiat Stilo");
  const cmd::TSettingsValues want = {921, 102, 0, 875, 102, 102, 921,  0, 875,
                                     875, 921, 0, 0,   0,   850, 1023, 0};
  EXPECT_EQ(v, want);
}

TEST(SettingsRules, CouplingsByPresetText) {
  const cmd::TSettingsValues start = With({});
  struct Case {
    const char* text;
    bool limFollowsHyst;
    bool out2Follows;
  } cases[] = {{"BMW 3Pin", true, false},
               {"Fiat Stilo", true, true},
               {"BMW 4Pin", false, false},
               {"Мои/Mine", false, false}};
  for (const Case& c : cases) {
    cmd::TSettingsValues v = start;
    settings::ApplyCouplings(v, c.text);
    EXPECT_EQ(v[4] == v[1], c.limFollowsHyst) << c.text;
    EXPECT_EQ(v[7] == v[2], c.out2Follows) << c.text;
    EXPECT_EQ(v[5] == 1023 - v[0], c.out2Follows) << c.text;
  }
}

TEST(SettingsRules, SelectorStepsOverHiddenItems) {
  const std::vector<bool> visible = {true, false, false, true, true, false};
  struct Case {
    int from;
    bool plus;
    int to;
  } cases[] = {{4, true, 0},  {0, true, 3},  {3, true, 4},  {0, false, 4},
               {4, false, 3}, {3, false, 0}, {-1, true, 0}, {-1, false, 4}};
  for (const Case& c : cases)
    EXPECT_EQ(settings::StepSelector(visible, c.from, c.plus), c.to)
        << c.from << (c.plus ? " plus" : " minus");
}

TEST(SettingsRules, SelectorWithOnlyItemZeroStaysThere) {
  const std::vector<bool> visible = {true, false, false, false, false, false};
  EXPECT_EQ(settings::StepSelector(visible, 0, true), 0);
  EXPECT_EQ(settings::StepSelector(visible, 0, false), 0);
}

TEST(SettingsRules, VoltsRoundToEvenOnTheirScale) {
  const plat::TFormatSettings dot{'.'};
  struct Case {
    std::int16_t counts;
    const char* ten;
    const char* eight;
  } cases[] = {{0, "0", "0"},
               {64, "0.312", "1.25"},
               {192, "0.938", "3.76"},
               {1000, "4.883", "19.61"},
               {1023, "4.995", "20.06"},
               {255, "1.245", "5"},
               {224, "1.094", "4.39"},
               {20, "0.098", "0.39"},
               {-12, "-0.059", "-0.24"}};
  for (const Case& c : cases) {
    EXPECT_EQ(settings::Volts10Text(c.counts, dot), c.ten) << c.counts;
    EXPECT_EQ(settings::Volts8Text(c.counts, dot), c.eight) << c.counts;
  }
}

TEST(SettingsRules, AnglesAreTenthsOfADegree) {
  const plat::TFormatSettings dot{'.'};
  EXPECT_EQ(settings::AngleText(-12, dot), "-1.2");
  EXPECT_EQ(settings::AngleText(150, dot), "15");
  EXPECT_EQ(settings::AngleText(875, dot), "87.5");
  EXPECT_EQ(settings::AngleText(0, dot), "0");
}

TEST(SettingsRules, TrackPointsFollowTheSettings) {
  cmd::TSettingsValues v{};
  v = {64, 1000, 50, 300, 1023, 0, 900, 150, 600, 700, 512, 20, 224, 100, 800, 0, 0};
  const auto p = settings::TrackPoints(v);
  using P = settings::TPoint;
  EXPECT_EQ(p[0], (std::vector<P>{{0, 0.312}, {5, 0.312}, {30, 4.883}, {30, 4.995}, {90, 4.995}}));
  EXPECT_EQ(p[1], (std::vector<P>{{0, 0}, {15, 0}, {60, 4.395}}));
  EXPECT_EQ(p[2], (std::vector<P>{{60, 4.395}, {70, 2.5}, {90, 2.5}}));
  EXPECT_EQ(p[3], (std::vector<P>{{0, 0.39}, {10, 0.39}, {80, 4.39}, {90, 4.39}}));
}

}  // namespace
