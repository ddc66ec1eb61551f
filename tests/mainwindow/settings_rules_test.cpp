// The step rules of the settings, the preset couplings, the selector's stepping over hidden items
// and the numbers of the captions and the track chart, without a window.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "converter/Presets.h"
#include "mainwindow/SettingsRules.h"

namespace {

using settings::kSettingsTable;

// Each case steps entry `index` once, up or down, from a block built by With(before). It then
// expects the entries listed in `after` to hold the given values.
struct StepCase {
  const char* name;
  std::size_t index;
  bool plus;
  std::vector<std::pair<std::size_t, int>> before;
  std::vector<std::pair<std::size_t, int>> after;  // every other entry stays
};

// Every entry starts at its own distinct value, 100 plus its index; for example, entry 5 starts at
// 105. Then the listed pairs are written over it. Because no two base values are equal, any
// unintended change to another entry, or a coupling that copies one entry into another, shows up
// as a mismatch.
cmd::TSettingsValues With(const std::vector<std::pair<std::size_t, int>>& entries) {
  cmd::TSettingsValues v{};
  for (std::size_t i = 0; i < v.size(); ++i) v[i] = static_cast<std::int16_t>(100 + i);
  for (auto [i, x] : entries) v[i] = static_cast<std::int16_t>(x);
  return v;
}

// Out-of-limit values behave differently from row to row. Offset 130 stepped up becomes 125, OUT1
// min at -5 stepped down becomes 0, and OUT1 hyst at 1030 stepped up becomes 1023. But OUT1 lim at
// -5 stepped down, and OUT1 min at 1030 stepped up, stay where they are. Coupled angles push their
// neighbour; for example, OUT1 alpha-min going from 249 to 250 moves alpha-hyst from 250 to 251.
TEST(SettingsRules, EachStepKeepsItsLimitsAndCouplings) {
  const StepCase cases[] = {
      {"offset plus", settings::kAngleOffset, true, {{16, 5}}, {{16, 6}}},
      {"offset plus at 125", settings::kAngleOffset, true, {{16, 125}}, {{16, 125}}},
      {"offset plus above 125", settings::kAngleOffset, true, {{16, 130}}, {{16, 125}}},
      {"offset minus below -125", settings::kAngleOffset, false, {{16, -130}}, {{16, -125}}},
      {"offset minus", settings::kAngleOffset, false, {{16, -12}}, {{16, -13}}},
      {"out1 alpha-min plus pushes hyst",
       settings::kOut1AlphaMin,
       true,
       {{2, 249}, {3, 250}},
       {{2, 250}, {3, 251}}},
      {"out1 alpha-min plus alone",
       settings::kOut1AlphaMin,
       true,
       {{2, 200}, {3, 250}},
       {{2, 201}, {3, 250}}},
      {"out1 alpha-min plus at the top",
       settings::kOut1AlphaMin,
       true,
       {{2, 894}, {3, 895}},
       {{2, 894}, {3, 895}}},
      {"out1 alpha-min minus at 0", settings::kOut1AlphaMin, false, {{2, 0}}, {{2, 0}}},
      {"out1 alpha-hyst minus pushes min",
       settings::kOut1AlphaHyst,
       false,
       {{2, 249}, {3, 250}},
       {{2, 248}, {3, 249}}},
      {"out1 alpha-hyst minus at 0 and 1",
       settings::kOut1AlphaHyst,
       false,
       {{2, 0}, {3, 1}},
       {{2, 0}, {3, 1}}},
      {"out1 alpha-hyst plus at 895", settings::kOut1AlphaHyst, true, {{3, 895}}, {{3, 895}}},
      {"out2 alpha-min plus pushes wot",
       settings::kOut2AlphaMin,
       true,
       {{7, 500}, {8, 501}, {9, 600}},
       {{7, 501}, {8, 502}, {9, 600}}},
      {"out2 alpha-min plus pushes wot and max",
       settings::kOut2AlphaMin,
       true,
       {{7, 500}, {8, 501}, {9, 502}},
       {{7, 501}, {8, 502}, {9, 503}}},
      {"out2 alpha-min plus at the top",
       settings::kOut2AlphaMin,
       true,
       {{7, 898}, {8, 899}, {9, 900}},
       {{7, 898}, {8, 899}, {9, 900}}},
      {"out2 alpha-wot minus against min",
       settings::kOut2AlphaWot,
       false,
       {{7, 150}, {8, 151}},
       {{7, 150}, {8, 151}}},
      {"out2 alpha-wot plus against max",
       settings::kOut2AlphaWot,
       true,
       {{8, 599}, {9, 600}},
       {{8, 599}, {9, 600}}},
      {"out2 alpha-max minus against wot",
       settings::kOut2AlphaMax,
       false,
       {{8, 599}, {9, 600}},
       {{8, 599}, {9, 600}}},
      {"out2 alpha-max plus at 900", settings::kOut2AlphaMax, true, {{9, 900}}, {{9, 900}}},
      {"at alpha-min plus at 900", settings::kAtAlphaMin, true, {{13, 900}}, {{13, 900}}},
      {"at alpha-max minus at 0", settings::kAtAlphaMax, false, {{14, 0}}, {{14, 0}}},
      {"out1 min minus at -5 sets 0", settings::kOut1Min, false, {{0, -5}}, {{0, 0}}},
      {"out1 lim minus at -5 stays", settings::kOut1Lim, false, {{4, -5}}, {{4, -5}}},
      {"out1 hyst plus at 1030 sets 1023", settings::kOut1Hyst, true, {{1, 1030}}, {{1, 1023}}},
      {"out1 min plus at 1030 stays", settings::kOut1Min, true, {{0, 1030}}, {{0, 1030}}},
      {"out1 hyst minus at 0", settings::kOut1Hyst, false, {{1, 0}}, {{1, 0}}},
      {"out2 wot plus at 1023", settings::kOut2Wot, true, {{6, 1023}}, {{6, 1023}}},
      {"out2 wot minus at 0", settings::kOut2Wot, false, {{6, 0}}, {{6, 0}}},
      {"at min plus at 255", settings::kAtMin, true, {{11, 255}}, {{11, 255}}},
      {"at min minus at -3 sets 0", settings::kAtMin, false, {{11, -3}}, {{11, 0}}},
      {"at max plus at 300 sets 255", settings::kAtMax, true, {{12, 300}}, {{12, 255}}},
      {"out2 lim plus", settings::kOut2Lim, true, {{10, 7}}, {{10, 8}}},
      {"out2 min plus at 1023 stays", settings::kOut2Min, true, {{5, 1023}}, {{5, 1023}}},
      {"out2 min minus at 0 stays", settings::kOut2Min, false, {{5, 0}}, {{5, 0}}},
      {"the carried entry is not edited", settings::kCarried, true, {{15, 1023}}, {{15, 1023}}},
  };
  for (const StepCase& c : cases) {
    cmd::TSettingsValues v = With(c.before);
    // The expected block starts as a copy of the input, so only the entries listed in `after` may
    // differ once Step has changed v in place.
    cmd::TSettingsValues want = v;
    for (auto [i, x] : c.after) want[i] = static_cast<std::int16_t>(x);
    settings::Step(kSettingsTable, v, c.index, c.plus);
    EXPECT_EQ(v, want) << c.name;
  }
}

TEST(SettingsRules, FiatStiloCouplingsFollowOut1) {
  cmd::TSettingsValues v{};
  // Only 16 entries are copied from row 4 of the preset table. Entry 16, the angle offset, keeps
  // the zero that v{} gave it.
  for (std::size_t i = 0; i < 16; ++i) v[i] = kPresetValues[4][i];
  settings::Step(kSettingsTable, v, settings::kOut1Min, false);
  settings::ApplyCouplings(kSettingsTable, v, "Fiat Stilo");
  // The couplings show in the expected block. Entry 4 equals entry 1 (102), entry 7 equals entry 2
  // (0), and entry 5 equals 1023 − entry 0, which is 1023 − 921 = 102.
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
    settings::ApplyCouplings(kSettingsTable, v, c.text);
    // With({}) gives entry 4 the value 104 and entry 1 the value 101. So the two are equal only if
    // the coupling copied one into the other. Likewise, entry 5 (105) equals 1023 − entry 0 (923)
    // only after the couplings of that text have run.
    EXPECT_EQ(v[4] == v[1], c.limFollowsHyst) << c.text;
    EXPECT_EQ(v[7] == v[2], c.out2Follows) << c.text;
    EXPECT_EQ(v[5] == 1023 - v[0], c.out2Follows) << c.text;
  }
}

// Only items 0, 3 and 4 are visible. Stepping skips hidden items and wraps around: 4 plus goes to
// 0, and 0 minus goes to 4. From -1 (nothing selected), plus lands on the first visible item and
// minus on the last.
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

// Ten-bit counts scale by 5/1024 V, shown with three decimals; eight-bit counts scale by 5/255 V,
// shown with two. Exact halves round to even: 64 gives 0.3125, shown as 0.312, and 192 gives
// 0.9375, shown as 0.938. Trailing zeros are dropped, so 255 on the eight-bit scale shows as "5".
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
    EXPECT_EQ(settings::ScaledText(settings::kVolts10, c.counts, dot), c.ten) << c.counts;
    EXPECT_EQ(settings::ScaledText(settings::kVolts8, c.counts, dot), c.eight) << c.counts;
  }
}

TEST(SettingsRules, AnglesAreTenthsOfADegree) {
  const plat::TFormatSettings dot{'.'};
  // Counts are tenths of a degree: 875 shows as 87.5. A whole number drops its decimal, so 150
  // shows as "15".
  EXPECT_EQ(settings::ScaledText(settings::kAngle, -12, dot), "-1.2");
  EXPECT_EQ(settings::ScaledText(settings::kAngle, 150, dot), "15");
  EXPECT_EQ(settings::ScaledText(settings::kAngle, 875, dot), "87.5");
  EXPECT_EQ(settings::ScaledText(settings::kAngle, 0, dot), "0");
}

TEST(SettingsRules, TrackPointsFollowTheSettings) {
  cmd::TSettingsValues v{};
  v = {64, 1000, 50, 300, 1023, 0, 900, 150, 600, 700, 512, 20, 224, 100, 800, 0, 0};
  const auto p = settings::TrackPoints(kSettingsTable, v);
  using P = settings::TPoint;
  // OUT1's line runs at entry 0's level (64, shown as 0.312 V) up to alpha-min (entry 2, 50, so
  // 5°). It then rises to entry 1's level (1000, shown as 4.883 V) at alpha-hyst (entry 3, 300, so
  // 30°). At the same angle it steps to entry 4's level (1023, shown as 4.995 V) and holds to 90°.
  EXPECT_EQ(p[0], (std::vector<P>{{0, 0.312}, {5, 0.312}, {30, 4.883}, {30, 4.995}, {90, 4.995}}));
  EXPECT_EQ(p[1], (std::vector<P>{{0, 0}, {15, 0}, {60, 4.395}}));
  // OUT2 continues from where its first segment ended, 4.395 V at 60°. It falls to entry 10's
  // level (512, shown as 2.5 V) at entry 9's angle (700, so 70°), then holds to 90°.
  EXPECT_EQ(p[2], (std::vector<P>{{60, 4.395}, {70, 2.5}, {90, 2.5}}));
  // This line uses the eight-bit scale. Entry 11 (20) shows as 0.39 V up to entry 13's angle (100,
  // so 10°), and entry 12 (224) shows as 4.39 V from entry 14's angle (800, so 80°).
  EXPECT_EQ(p[3], (std::vector<P>{{0, 0.39}, {10, 0.39}, {80, 4.39}, {90, 4.39}}));
}

// A block within every limit: the converter's old standard preset.
const cmd::TSettingsValues kGood = {30,  931, 0,  225, 992, 0,   814,  144, 800,
                                    900, 938, 20, 224, 0,   850, 1023, 0};

TEST(SettingsRules, ReadValuesOutsideTheirLimitsAreNamed) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::size_t, int>> change;
    std::vector<std::size_t> named;
  } cases[] = {
      {"within the limits", {}, {}},
      {"offset far below", {{16, -7588}}, {16}},
      {"offset at its limits", {{16, -125}}, {}},
      {"ten-bit level above 1023", {{6, 1024}}, {6}},
      {"eight-bit level above 255", {{11, 256}}, {11}},
      {"negative level", {{0, -1}}, {0}},
      {"OUT1 angles out of order", {{2, 225}}, {2, 3}},
      {"OUT1 alpha-hyst above 895", {{3, 896}}, {3}},
      {"OUT2 alpha-wot above alpha-max", {{8, 880}, {9, 870}}, {8, 9}},
      {"OUT2 alpha-wot equal to alpha-max, as Fiat Stilo couples them", {{8, 900}}, {}},
      {"OUT2 alpha-min equal to alpha-wot", {{7, 800}}, {7, 8}},
      {"OUT2 alpha-max above 900 beside an equal alpha-wot", {{8, 901}, {9, 901}}, {8, 9}},
      {"AT angle above 900", {{14, 901}}, {14}},
      {"the carried entry takes anything", {{15, -32768}}, {}},
  };
  for (const Case& c : cases) {
    cmd::TSettingsValues v = kGood;
    // Each case starts from kGood and changes only the listed entries. The expected result lists
    // the indices of the entries out of range, in ascending order. An out-of-order pair names both
    // of its entries. An alpha-wot equal to alpha-max passes, but an alpha-min equal to alpha-wot
    // does not.
    for (auto [i, x] : c.change) v[i] = static_cast<std::int16_t>(x);
    EXPECT_EQ(settings::OutOfRange(kSettingsTable, v), c.named) << c.name;
  }
}

// The block a fixed preset item (1 to 5) loads: its values, the angle offset 0.
cmd::TSettingsValues PresetBlock(std::size_t item) {
  // Item 1 reads row 0 of the preset table, so the item must be 1 or more. Entries beyond the
  // row's length keep the zero that v{} gave them.
  const auto& p = kPresetValues[item - 1];
  cmd::TSettingsValues v{};
  std::copy(p.begin(), p.end(), v.begin());
  return v;
}

// Every block the presets, the plus and minus steps and the couplings of the preset selected can
// make passes the check of a read: a converter that stores one of them is never blamed for it.
TEST(SettingsRules, NoBlockTheStepsMakeIsOutOfRange) {
  const settings::TTable& rows = kSettingsTable;
  // "Mine" starts from the block of a fresh start (the new standard preset), and from a tuned
  // Fiat Stilo block read back from the converter.
  cmd::TSettingsValues stilo = PresetBlock(kFiatStiloPresetItem);
  // A tuned Fiat Stilo block: OUT1 min is stepped up once, then the Stilo couplings are applied,
  // as a block read back from a converter tuned under that preset would be.
  settings::Step(rows, stilo, settings::kOut1Min, true);
  settings::ApplyCouplings(rows, stilo, kPresetItemTexts[kFiatStiloPresetItem]);
  struct Start {
    std::size_t item;
    cmd::TSettingsValues block;
  };
  std::vector<Start> starts = {{kMinePresetItem, PresetBlock(kNewStandardPresetItem)},
                               {kMinePresetItem, stilo}};
  // Fixed items 1 up to kPresetItemCount − 1 each start from their own block, and each is checked
  // with its own couplings.
  for (std::size_t item = 1; item < kPresetItemCount; ++item)
    starts.push_back({item, PresetBlock(item)});

  // Enough steps to take any entry from one end of its limits to the other.
  constexpr int kSweep = 1100;
  // Each setting is driven up to its top, then down to its bottom, then back up halfway. The block
  // is checked after every single step: 3850 steps per setting for each starting block.
  const std::pair<bool, int> passes[] = {{true, kSweep}, {false, 2 * kSweep}, {true, kSweep / 2}};
  for (const Start& s : starts) {
    const std::string_view text = kPresetItemTexts[s.item];
    cmd::TSettingsValues v = s.block;
    // A starting block must pass the check before any step. A failure here is blamed on the
    // preset, not on the steps.
    ASSERT_EQ(settings::OutOfRange(rows, v), std::vector<std::size_t>{}) << text;
    // Every setting, also those whose controls the preset disables: a radio button checked
    // before the choice still steps.
    for (std::size_t i = 0; i < rows.size(); ++i)
      for (const auto& [plus, count] : passes)
        for (int k = 0; k < count; ++k) {
          settings::Step(rows, v, i, plus);
          settings::ApplyCouplings(rows, v, text);
          // The message names the preset text, the row, the direction and the step number, so the
          // first failing block can be rebuilt.
          ASSERT_EQ(settings::OutOfRange(rows, v), std::vector<std::size_t>{})
              << text << ", " << rows[i].name << (plus ? " plus " : " minus ") << k;
        }
  }
}

// Steps of random settings in random directions, with a preset chosen now and then: a chosen
// preset loads its block, and "Mine" takes on the block shown, as a write and a read make it.
TEST(SettingsRules, NoBlockARandomWalkOfStepsAndPresetsMakesIsOutOfRange) {
  const settings::TTable& rows = kSettingsTable;
  // The fixed seed makes the walk the same on every run, so the move number in a failure message
  // points at the same block each time.
  std::mt19937 random(20261213);
  std::size_t item = kNewStandardPresetItem;
  cmd::TSettingsValues v = PresetBlock(item);
  // Choosing "Mine" keeps the block shown. Any other item replaces it with that preset's block.
  auto choose = [&](std::size_t next) {
    item = next;
    if (item != kMinePresetItem) v = PresetBlock(item);
  };
  for (int k = 0; k < 100000; ++k) {
    // About one move in 500 chooses an item. The modulo may also pick "Mine", which leaves v as it
    // is.
    if (random() % 500 == 0) {
      choose(random() % kPresetItemCount);
    } else {
      const std::size_t i = random() % rows.size();
      const bool plus = random() % 2 == 0;
      settings::Step(rows, v, i, plus);
      // The couplings follow the item currently chosen, so a walk under a fixed preset keeps that
      // preset's couplings after every step.
      settings::ApplyCouplings(rows, v, kPresetItemTexts[item]);
    }
    ASSERT_EQ(settings::OutOfRange(rows, v), std::vector<std::size_t>{})
        << kPresetItemTexts[item] << ", move " << k;
  }
}

TEST(SettingsRules, OutOfRangeWarningNamesTheSettingsInBothLanguages) {
  // An empty list of names gives an empty text.
  EXPECT_EQ(settings::OutOfRangeWarning(kSettingsTable, {}), "");
  const std::string text = settings::OutOfRangeWarning(kSettingsTable, {2, 16});
  // The text is English, then a blank line, then Russian. Splitting at the first "\n\n" separates
  // the two languages. Indices 2 and 16 are named in order, joined by ", " and ended with a full
  // stop.
  const std::size_t gap = text.find("\n\n");
  ASSERT_NE(gap, std::string::npos);
  const std::string english = text.substr(0, gap);
  const std::string russian = text.substr(gap + 2);
  EXPECT_NE(english.find("out of range: OUT1 αmin, α offset."), std::string::npos) << english;
  EXPECT_NE(russian.find("вне допустимых пределов: OUT1 αmin, α offset."), std::string::npos)
      << russian;
  EXPECT_NE(english.find("shown as read"), std::string::npos) << english;
  EXPECT_NE(russian.find("показаны как считаны"), std::string::npos) << russian;
}

// With the tuner's kept block put back over the values read, the box still names the converter's
// values but says that the block shown is the tuner's and that the write stores it.
TEST(SettingsRules, OutOfRangeWarningOverAKeptBlockSaysTheTunersBlockIsShown) {
  // The third argument selects the wording for a kept block. The "shown as read" sentence is
  // replaced by one saying the tuner's settings are shown and the write stores them.
  const std::string text = settings::OutOfRangeWarning(kSettingsTable, {8}, true);
  const std::size_t gap = text.find("\n\n");
  ASSERT_NE(gap, std::string::npos);
  const std::string english = text.substr(0, gap);
  const std::string russian = text.substr(gap + 2);
  EXPECT_NE(english.find("out of range: OUT2 αwot."), std::string::npos) << english;
  EXPECT_NE(russian.find("вне допустимых пределов: OUT2 αwot."), std::string::npos) << russian;
  EXPECT_EQ(english.find("shown as read"), std::string::npos) << english;
  EXPECT_EQ(russian.find("показаны как считаны"), std::string::npos) << russian;
  EXPECT_NE(english.find("The settings shown are yours, kept"), std::string::npos) << english;
  EXPECT_NE(english.find("the write stores them in place of the converter's"), std::string::npos)
      << english;
  EXPECT_NE(russian.find("Показаны ваши настройки"), std::string::npos) << russian;
  EXPECT_NE(russian.find("запись сохранит их в конвертере вместо его собственных"),
            std::string::npos)
      << russian;
}

// The table is the only description of a setting: a changed row changes the step, the limits
// kept and the caption alike.
TEST(SettingsRules, AChangedRowRulesTheStepTheLimitAndTheCaption) {
  // The table is a copy, so editing one row leaves kSettingsTable untouched, which the last check
  // confirms.
  settings::TTable rows = kSettingsTable;
  settings::TRow& row = rows[settings::kAtMin];
  row.step = 10;
  row.max = 100;
  row.caption = "low=";
  cmd::TSettingsValues v = kGood;
  v[settings::kAtMin] = 85;
  // With a step of 10, 85 goes to 95. The next step would reach 105, which is past the new max of
  // 100, so it stops at 100.
  settings::Step(rows, v, settings::kAtMin, true);
  EXPECT_EQ(v[settings::kAtMin], 95);
  settings::Step(rows, v, settings::kAtMin, true);
  EXPECT_EQ(v[settings::kAtMin], 100);
  EXPECT_EQ(settings::OutOfRange(rows, v), std::vector<std::size_t>{});
  // 101 is just one count above the new max, yet it is already named as out of range.
  v[settings::kAtMin] = 101;
  EXPECT_EQ(settings::OutOfRange(rows, v), std::vector<std::size_t>{settings::kAtMin});
  const plat::TFormatSettings dot{'.'};
  // AtMin is on the eight-bit scale, so 100 counts give 100 × 5 / 255 ≈ 1.96 V. Only the caption's
  // prefix comes from the edited row.
  EXPECT_EQ(settings::Caption(rows[settings::kAtMin], 100, false, dot), "low=1.96V");
  EXPECT_EQ(settings::Caption(kSettingsTable[settings::kAtMin], 100, false, dot), "min=1.96V");
}

}  // namespace
