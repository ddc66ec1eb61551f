// The data log's save and load of ".log" files through the real log: a recorded run, its plot,
// and what a load keeps or replaces.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "datalog/LogFile.h"
#include "datalog/LogFixture.h"
#include "support/LogLines.h"
#include "support/TempFolder.h"

namespace {

// Series index of "RPM/100": the file carries no C5, a load fills it with R1's word.
constexpr std::size_t kRpmSeries = 6;
// Series index of "Converter", which every plot fills.
constexpr std::size_t kConverterSeries = 2;

using TPoints = std::vector<std::pair<double, double>>;

// Fixture that adds two charts on `owner` and a temporary folder to the base link fixture. The
// member initializers run before SetUp, so both charts already exist when they are handed to the
// log.
class LogFilesOnLink : public logtest::LogOnLink {
 protected:
  plat::TChart* logChart = new plat::TChart(&owner);
  plat::TChart* o2Chart = new plat::TChart(&owner);
  TempFolder dir;

  void SetUp() override {
    LogOnLink::SetUp();
    // The base SetUp runs first. The log chart and the O2 chart are then given to the log together
    // with `table`, and the fourth argument is left null.
    log->InitCharts(logChart, o2Chart, table, nullptr);
  }

  // A run of about three seconds from the emulated converter, stopped and plotted.
  void RecordRun() {
    Start();
    RunFor(3000);
    Stop();
    // Waits up to 3000 ms for the thread to end after the stop, so the data and plot read
    // afterwards no longer change.
    RunUntil([this] { return ThreadEnded(); }, 3000);
    // A run shorter than kPlotMinSamples would not be plotted. A fatal assertion here returns only
    // from RecordRun; the calling test still runs on.
    ASSERT_GE(Data().C[logch::kWord0Low].size(),
              static_cast<std::size_t>(TOrlekLog::kPlotMinSamples));
  }

  // Copies each point of one series into (x, y) pairs. The copy keeps a plot comparable by value
  // after the log clears or redraws its series.
  TPoints Points(std::size_t series) const {
    TPoints p;
    const plat::TLineSeries* s = log->Series[series];
    for (int i = 0; i < s->Count(); ++i) p.emplace_back(s->XValue(i), s->YValue(i));
    return p;
  }
  std::vector<TPoints> Plot() const {
    std::vector<TPoints> all;
    // Collects every series in index order, so Plot()[i] is series i.
    for (std::size_t i = 0; i < TOrlekLog::kSeriesCount; ++i) all.push_back(Points(i));
    return all;
  }
  bool PlotEmpty() const {
    for (std::size_t i = 0; i < TOrlekLog::kSeriesCount; ++i)
      if (log->Series[i]->Count() != 0) return false;
    return true;
  }

  // A current-layout file of n samples.
  std::string FileOf(std::size_t n, const std::string& name) {
    // Every stored channel and the raw angle hold n samples of value 1. Together they make a file
    // that loads like a recorded one.
    logfile::TFileSamples f;
    for (std::size_t k : logfile::kStoredChannels) f.C[k].assign(n, 1);
    f.R[logch::kRawAngle].assign(n, 1);
    WriteBytes(dir / name, logfile::EncodeLog(f));  // 0 samples: the header alone
    return dir / name;
  }
};

}  // namespace

TEST_F(LogFilesOnLink, SavedRunLoadsBackAsTheChannelsTheFileStores) {
  RecordRun();
  const TChannelData run = Data();
  // The log is saved under "run" and then read back as "run.log", so SaveLog adds the extension
  // itself.
  ASSERT_EQ(log->SaveLog(dir / "run"), 0);
  // The file is a 15-byte header plus 15 bytes per sample. For example, 200 samples give 15 + 3000
  // = 3015 bytes.
  EXPECT_EQ(ReadBytes(dir / "run.log").size(), 15 + 15 * run.C[logch::kWord0Low].size());
  // Empties the channels, so whatever is found afterwards can only have come from the load.
  log->ClearChannels();
  ASSERT_EQ(log->LoadLog(dir / "run.log"), 0);
  const TChannelData loaded = Data();
  using namespace logch;
  for (std::size_t k : logfile::kStoredChannels) EXPECT_EQ(loaded.C[k], run.C[k]) << "C" << k;
  EXPECT_EQ(loaded.R[kRawAngle], run.R[kRawAngle]);
  EXPECT_EQ(loaded.C[kRpm], run.R[kRawAngle]);  // the word goes to both
  // The spare channels are not among those the file stores, so a load leaves them empty.
  for (std::size_t k : {kSpare10, kSpare11}) EXPECT_TRUE(loaded.C[k].empty()) << "C" << k;
  for (std::size_t r : {kRawWord0, kRawO2, kRawOut1, kRawOut2, kRawAt, kRawWord6, kRawWord7})
    EXPECT_TRUE(loaded.R[r].empty()) << "R" << r;
  // FileName holds the path that was loaded, extension included.
  EXPECT_EQ(log->FileName, dir / "run.log");
  EXPECT_TRUE(Messages().empty());
}

TEST_F(LogFilesOnLink, SavedRunLoadsBackAsTheSamePlot) {
  RecordRun();
  const std::vector<TPoints> run = Plot();
  // Series 2 is the converter series. If it were empty, the comparison below would prove nothing.
  ASSERT_FALSE(run[2].empty());
  ASSERT_EQ(log->SaveLog(dir / "run"), 0);
  log->ClearPlot();
  ASSERT_EQ(log->LoadLog(dir / "run.log"), 0);
  const std::vector<TPoints> loaded = Plot();
  for (std::size_t i = 0; i < TOrlekLog::kSeriesCount; ++i) {
    // The RPM series is rebuilt from the raw word rather than from C5, so its values may differ.
    // Only its point count is checked, at the end.
    if (i != kRpmSeries) {
      EXPECT_EQ(loaded[i], run[i]) << "series " << i;
    }
  }
  EXPECT_EQ(loaded[kRpmSeries].size(), run[kRpmSeries].size());
}

TEST_F(LogFilesOnLink, EachNewPlotShowsTheWholeRunAfterAScrollAndAZoom) {
  // Gives the chart a size in pixels, so that the scroll and zoom below actually move the axes.
  logChart->SetBounds(0, 0, 394, 300);
  const struct {
    const char* what;
    std::function<void()> plot;
  } plots[] = {
      {"a loaded file", [this] { ASSERT_EQ(log->LoadLog(FileOf(500, "ten.log")), 0); }},
      {"a run's stop",
       [this] {
         bt->LogRunning = true;
         RecordRun();
       }},
  };
  for (const auto& p : plots) {
    // Each case first loads a 3000-sample file, then scrolls and zooms it. The new plot therefore
    // has to replace a view the user has changed.
    ASSERT_EQ(log->LoadLog(FileOf(3000, "minute.log")), 0);
    logChart->ScrollBy(-150, 40);
    logChart->ZoomRect({100, 50, 200, 150});
    p.plot();
    const plat::TLineSeries* run = log->Series[kConverterSeries];
    ASSERT_GT(run->Count(), 0) << p.what;
    const plat::TChartAxis& time = logChart->BottomAxis();
    EXPECT_EQ(time.Minimum(), 0) << p.what;
    // The time axis must span exactly from 0 to the last point of the converter series.
    EXPECT_EQ(time.Maximum(), run->XValue(run->Count() - 1)) << p.what;
    EXPECT_TRUE(logChart->LeftAxis().Automatic()) << p.what;
    EXPECT_FALSE(logChart->Zoomed()) << p.what;
    // The O2 chart must follow the log chart's time range.
    EXPECT_EQ(o2Chart->BottomAxis().Minimum(), 0) << p.what;
    EXPECT_EQ(o2Chart->BottomAxis().Maximum(), time.Maximum()) << p.what;
  }
}

TEST_F(LogFilesOnLink, UndoingTheZoomsOfALoadedFileReturnsToItsWholeRun) {
  logChart->SetBounds(0, 0, 394, 300);
  logChart->SetZoomHistory(true);  // as the window's log chart has it
  ASSERT_EQ(log->LoadLog(FileOf(3000, "minute.log")), 0);
  // A zoom taken on the first file goes into the history before the second file is loaded.
  logChart->ZoomRect({200, 50, 300, 150});
  ASSERT_EQ(log->LoadLog(FileOf(500, "ten.log")), 0);
  logChart->ZoomRect({100, 50, 200, 150});
  logChart->ZoomRect({120, 60, 180, 120});
  // These two undos take back the two zooms made after the second load. They must land on the
  // 500-sample file's whole run, not on the earlier file's zoom.
  logChart->UndoZoom();
  logChart->UndoZoom();
  const plat::TLineSeries* run = log->Series[kConverterSeries];
  ASSERT_GT(run->Count(), 0);
  EXPECT_EQ(logChart->BottomAxis().Minimum(), 0);
  EXPECT_EQ(logChart->BottomAxis().Maximum(), run->XValue(run->Count() - 1));
  EXPECT_TRUE(logChart->LeftAxis().Automatic());
}

TEST_F(LogFilesOnLink, UnopenableFileKeepsTheOldRunItsPlotAndHasData) {
  RecordRun();
  ::mkfifo((dir / "fifo.log").c_str(), 0600);
  std::filesystem::create_directory(dir / "folder.log");
  const TChannelData run = Data();
  const std::vector<TPoints> plot = Plot();
  // The three names fail to open in different ways: one does not exist, one is a FIFO and one is a
  // directory. Messages are cleared each time, so exactly one can be counted per name.
  for (const std::string name : {"missing.log", "fifo.log", "folder.log"}) {
    rt.Headless().ClearMessages();
    // A failed open still returns 0. The tests below show that 1 is returned only for a file too
    // short for a header.
    EXPECT_EQ(log->LoadLog(dir / name), 0) << name;
    EXPECT_EQ(Data().C[logch::kWord0Low], run.C[logch::kWord0Low]) << name;
    EXPECT_EQ(Data().R[logch::kRawOut1], run.R[logch::kRawOut1]) << name;
    EXPECT_EQ(Plot(), plot) << name;
    EXPECT_TRUE(log->HasData) << name;
    ASSERT_EQ(Messages().size(), 1u) << name;
    EXPECT_NE(Messages()[0].find(name), std::string::npos) << Messages()[0];
  }
}

TEST_F(LogFilesOnLink, AnUnopenableFileWritesADataLogWarningWithTheBoxText) {
  EXPECT_EQ(log->LoadLog(dir / "missing.log"), 0);
  ASSERT_EQ(Messages().size(), 1u);
  // The data-log category holds the same text as the message box, prefixed with "log file: ".
  EXPECT_EQ(testsupport::LoggedTexts(rt, plat::log::TCategory::DataLog),
            std::vector<std::string>{"log file: " + Messages()[0]});
}

TEST_F(LogFilesOnLink, FourteenByteFileLeavesAnEmptyLogAndReturnsOne) {
  RecordRun();
  // Fourteen bytes is one byte short of the 15-byte header.
  WriteBytes(dir / "short.log", std::vector<std::uint8_t>(14, 0x55));
  // Unlike an unopenable file, a file too short for a header returns 1 and empties the previously
  // recorded run.
  EXPECT_EQ(log->LoadLog(dir / "short.log"), 1);
  const TChannelData d = Data();
  for (const auto& c : d.C) EXPECT_TRUE(c.empty());
  for (const auto& r : d.R) EXPECT_TRUE(r.empty());
  EXPECT_FALSE(log->HasData);
  EXPECT_TRUE(PlotEmpty());  // the old run's curves do not stay as if they were the file's
  EXPECT_TRUE(Messages().empty());
}

TEST_F(LogFilesOnLink, LoadIsRefusedWhileARunRecordsAndTheRunIsStillPlotted) {
  const std::string file = FileOf(200, "other.log");
  Start();
  RunFor(1000);
  // A load attempted during recording returns 0 and shows only the recording text.
  EXPECT_EQ(log->LoadLog(file), 0);
  EXPECT_EQ(Messages(), std::vector<std::string>{std::string(logfile::kRecordingText)});
  RunFor(2000);
  const auto angles = Angles();
  ASSERT_GT(angles.size(), 140u);
  EXPECT_EQ(angles[0], 1);  // still the run's own samples
  Stop();
  RunUntil([this] { return ThreadEnded(); }, 3000);
  EXPECT_TRUE(log->HasData);
  EXPECT_FALSE(PlotEmpty());
}

TEST_F(LogFilesOnLink, HasDataFollowsWhetherTheLoadedFileIsLongEnoughToPlot) {
  const struct {
    std::size_t samples;
    bool hasData, plotted;
  } cases[] = {
      {0, false, false},
      {TOrlekLog::kPlotMinSamples - 1, false, false},
      {TOrlekLog::kPlotMinSamples, true, true},
      {5000, true, true},
  };
  RecordRun();
  for (const auto& c : cases) {
    const std::string file = FileOf(c.samples, "f" + std::to_string(c.samples) + ".log");
    // HasData is first set to the opposite of the expected value, so the check proves that the
    // load itself set it.
    log->HasData = !c.hasData;
    EXPECT_EQ(log->LoadLog(file), 0) << c.samples;
    EXPECT_EQ(log->HasData, c.hasData) << c.samples;
    EXPECT_EQ(!PlotEmpty(), c.plotted) << c.samples;
    // ViewEnd is the sample count minus kPlotTailSamples, even when that is negative. For example,
    // 0 samples give -kPlotTailSamples.
    EXPECT_EQ(log->ViewEnd, static_cast<std::int32_t>(c.samples) - TOrlekLog::kPlotTailSamples);
  }
}

TEST_F(LogFilesOnLink, ThrottleBoundsAreSavedAsLowBytesAndLoadedUnsigned) {
  const struct {
    std::int32_t closed, open;
    std::int32_t loadedClosed, loadedOpen;
  } cases[] = {{12, 240, 12, 240}, {0x1FF, 0x180, 255, 128}, {-1, -2, 255, 254}};
  RecordRun();
  for (const auto& c : cases) {
    // Only the low byte is saved, and it is read back unsigned. So 0x1FF gives 255, 0x180 gives
    // 128, -1 gives 255 and -2 gives 254.
    log->TpsClosedRaw = c.closed;
    log->TpsOpenRaw = c.open;
    ASSERT_EQ(log->SaveLog(dir / "b"), 0);
    // Overwrites both bounds with 77, so the values checked next must come from the file.
    log->TpsClosedRaw = log->TpsOpenRaw = 77;
    ASSERT_EQ(log->LoadLog(dir / "b.log"), 0);
    EXPECT_EQ(log->TpsClosedRaw, c.loadedClosed) << c.closed;
    EXPECT_EQ(log->TpsOpenRaw, c.loadedOpen) << c.open;
  }
}

TEST_F(LogFilesOnLink, FileTooShortForAHeaderKeepsTheThrottleBounds) {
  // Three bytes is too short for the 15-byte header, so both bounds must keep the values set just
  // below.
  WriteBytes(dir / "short.log", {200, 201, 3});
  log->TpsClosedRaw = 10;
  log->TpsOpenRaw = 230;
  EXPECT_EQ(log->LoadLog(dir / "short.log"), 1);
  EXPECT_EQ(log->TpsClosedRaw, 10);
  EXPECT_EQ(log->TpsOpenRaw, 230);
}
