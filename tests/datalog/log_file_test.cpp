// Log files: header and record bytes, the three layouts read, the file rules of save and load.

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "converter/SaveFile.h"
#include "datalog/LogDecode.h"
#include "datalog/LogFile.h"
#include "support/TempFolder.h"

using logfile::TFileSamples;
using namespace logch;

namespace {

// One sample with distinct values in every stored channel.
TFileSamples OneSample(std::int32_t c7 = -5, std::int32_t c13 = 7) {
  // 0x1A2 is stored as its low byte 0xA2, so a reload reads 162.
  TFileSamples log;
  log.TpsClosedRaw = 0x1A2;  // only the low byte is stored
  log.TpsOpenRaw = 200;
  // Index k fills channel Ck, so c7 and c13 go to kCorr and kLogCorr, the two channels stored with
  // a sign byte. The zeros at 5, 10 and 11 sit in channels the record does not store.
  const std::int32_t values[kDerivedCount] = {1, 2, 3, 4, 5, 0, 7, c7, 9, 10, 0, 0, 12, c13};
  for (std::size_t k = 0; k < kDerivedCount; ++k) log.C[k].push_back(values[k]);
  log.R[kRawAngle].push_back(0x1234);
  return log;
}

// Builds a 15-byte header. Bytes 0 and 1 hold TPS bounds 11 and 222, up to five magic bytes start
// at byte 2, and byte 10 holds the version. An empty magic leaves bytes 2 to 6 zero.
std::vector<std::uint8_t> Header(std::string_view magic, std::uint8_t version) {
  std::vector<std::uint8_t> h(15, 0);
  h[0] = 11;
  h[1] = 222;
  for (std::size_t i = 0; i < magic.size() && i < 5; ++i) h[2 + i] = magic[i];
  h[10] = version;
  return h;
}

// n samples whose values differ from record to record and from channel to channel.
TFileSamples ManySamples(std::size_t n) {
  TFileSamples log;
  // Unsigned byte channels get values in 0..255, signed ones in -255..255 and the angle word in
  // 0..65535, so every value survives a file. C[kRpm] copies the angle because decoding writes
  // that word to both.
  for (std::size_t k :
       {kWord0Low, kMarker, kEnrichment, kCurveIndex, kTps, kO2, kIat, kEct, kO2Smooth})
    for (std::size_t i = 0; i < n; ++i)
      log.C[k].push_back(static_cast<std::int32_t>((i * (k + 3) + k) % 256));
  for (std::size_t k : {kCorr, kLogCorr})
    for (std::size_t i = 0; i < n; ++i)
      log.C[k].push_back(static_cast<std::int32_t>((i + k) % 511) - 255);
  for (std::size_t i = 0; i < n; ++i)
    log.R[kRawAngle].push_back(static_cast<std::int32_t>(i % 65536));
  log.C[kRpm] = log.R[kRawAngle];
  return log;
}

// The file as the record table describes it, one record after the other.
std::vector<std::uint8_t> ReferenceFile(const TFileSamples& log) {
  // The header holds the low bytes of both TPS bounds, the magic, zero bytes, version 1 at byte
  // 10, then zeros up to 15 bytes.
  std::vector<std::uint8_t> f = {static_cast<std::uint8_t>(log.TpsClosedRaw & 0xFF),
                                 static_cast<std::uint8_t>(log.TpsOpenRaw & 0xFF),
                                 'O',
                                 'r',
                                 'L',
                                 'e',
                                 'K',
                                 0,
                                 0,
                                 0,
                                 1,
                                 0,
                                 0,
                                 0,
                                 0};
  auto byte = [&f](std::int32_t v) { f.push_back(static_cast<std::uint8_t>(v & 0xFF)); };
  // A signed channel stores its magnitude, then 0x80 if negative or 0 otherwise. So -5 becomes 5,
  // 0x80, and -300 becomes 300 & 0xFF = 44, 0x80, which reads back as -44.
  auto withSign = [&](std::int32_t v) {
    byte(v < 0 ? -v : v);
    f.push_back(v < 0 ? 0x80 : 0);
  };
  const auto& c = log.C;
  // Each 15-byte record holds C0 to C4, the angle high byte then low byte, O2, the signed
  // correction, IAT, ECT, smoothed O2 and the signed log correction.
  for (std::size_t i = 0; i < log.R[kRawAngle].size(); ++i) {
    for (std::size_t k : {kWord0Low, kMarker, kEnrichment, kCurveIndex, kTps}) byte(c[k][i]);
    byte(log.R[kRawAngle][i] >> 8);
    byte(log.R[kRawAngle][i]);
    byte(c[kO2][i]);
    withSign(c[kCorr][i]);
    for (std::size_t k : {kIat, kEct, kO2Smooth}) byte(c[k][i]);
    withSign(c[kLogCorr][i]);
  }
  return f;
}

// The same samples in the 8-byte records of the layout without magic.
std::vector<std::uint8_t> NoMagicFile(const TFileSamples& log) {
  // With no magic and version 0, the reader takes 8-byte records straight after the 15-byte
  // header. The inner loop covers C0 to C4 as the indices from kWord0Low to kTps.
  std::vector<std::uint8_t> file = Header("", 0);
  for (std::size_t i = 0; i < log.R[kRawAngle].size(); ++i) {
    for (std::size_t k = kWord0Low; k <= kTps; ++k)
      file.push_back(static_cast<std::uint8_t>(log.C[k][i]));
    file.push_back(static_cast<std::uint8_t>(log.R[kRawAngle][i] >> 8));
    file.push_back(static_cast<std::uint8_t>(log.R[kRawAngle][i] & 0xFF));
    file.push_back(static_cast<std::uint8_t>(log.C[kO2][i]));
  }
  return file;
}

}  // namespace

TEST(LogFileBytes, HeaderAndRecordOfAKnownSample) {
  // The record reads 1 to 5, then angle 0x1234 high byte first, then O2 7. The correction -5
  // follows as 5, 0x80, then 9, 10 and 12, then log correction 7, 0. C5, C10 and C11 take no
  // bytes.
  const std::vector<std::uint8_t> want{
      0xA2, 200, 'O', 'r', 'L', 'e',  'K',  0, 0, 0,    1, 0,  0,  0, 0,   // header
      1,    2,   3,   4,   5,   0x12, 0x34, 7, 5, 0x80, 9, 10, 12, 7, 0};  // record
  EXPECT_EQ(logfile::EncodeLog(OneSample()), want);
}

TEST(LogFileBytes, RoundTripKeepsSignsAndLowBytes) {
  const struct {
    std::int32_t in, out;
  } cases[] = {{-5, -5}, {5, 5}, {0, 0}, {300, 44}, {-255, -255}, {-300, -44}, {255, 255}};
  for (const auto& c : cases) {
    TFileSamples back;
    ASSERT_TRUE(logfile::DecodeLog(logfile::EncodeLog(OneSample(c.in, c.in)), back));
    EXPECT_EQ(back.C[kCorr][0], c.out) << c.in;
    EXPECT_EQ(back.C[kLogCorr][0], c.out) << c.in;
  }
}

TEST(LogFileBytes, WordGoesToBothC5AndR1AndHeaderBoundsAreUnsigned) {
  TFileSamples back;
  ASSERT_TRUE(logfile::DecodeLog(logfile::EncodeLog(OneSample()), back));
  // 0x1234 = 4660 reaches both the RPM channel and the raw angle.
  EXPECT_EQ(back.C[kRpm][0], 4660);
  EXPECT_EQ(back.R[kRawAngle][0], 4660);
  EXPECT_EQ(back.TpsClosedRaw, 0xA2);
  EXPECT_EQ(back.TpsOpenRaw, 200);
  // Channels the file does not hold decode as empty, not zero-filled.
  for (std::size_t k : {kSpare10, kSpare11}) EXPECT_TRUE(back.C[k].empty()) << k;
  for (std::size_t k : {kRawWord0, kRawO2, kRawOut1, kRawOut2, kRawAt, kRawWord6, kRawWord7})
    EXPECT_TRUE(back.R[k].empty()) << k;
}

TEST(LogFileBytes, RecordCountIsTheShortestStoredChannel) {
  // Every channel is made two samples long, then one stored channel is cut back. Only one record
  // is written, 15 + 15 bytes.
  for (std::size_t shortened : {kWord0Low, kMarker, kO2, kCorr, kEct, kO2Smooth, kLogCorr}) {
    TFileSamples log = OneSample();
    for (auto& c : log.C) c.push_back(1);
    log.R[kRawAngle].push_back(1);
    log.C[shortened].pop_back();
    EXPECT_EQ(logfile::EncodeLog(log).size(), 15u + 15u) << "C" << shortened;
  }
  TFileSamples log = OneSample();
  // Clearing an unstored channel does not shorten the output, which stays at one record.
  log.C[kRpm].clear();  // C5 is not stored and does not count
  log.C[kSpare10].clear();
  EXPECT_EQ(logfile::EncodeLog(log).size(), 30u);
}

TEST(LogFileBytes, TheThreeLayouts) {
  const std::vector<std::uint8_t> rec8{1, 2, 3, 4, 5, 0x01, 0x02, 6};
  // Magic "OrLeK" with version 2 or 0 selects the old layout: a 24-byte header, hence nine filler
  // bytes, then 8-byte records. A lowercase or missing magic means 8-byte records right after the
  // 15 bytes.
  const struct {
    const char* name;
    std::vector<std::uint8_t> header;
    std::size_t padding;  // bytes between the 15-byte header and the first record
  } cases[] = {
      {"magic, version 2", Header("OrLeK", 2), 9},
      {"magic, version 0", Header("OrLeK", 0), 9},
      {"no magic", Header("orlek", 1), 0},
      {"no magic, zeros", Header("", 0), 0},
  };
  for (const auto& c : cases) {
    std::vector<std::uint8_t> file = c.header;
    file.insert(file.end(), c.padding, 0xEE);
    // Three 8-byte records are written, each with angle bytes 0x01, 0x02, which decode high byte
    // first to 258.
    for (int i = 0; i < 3; ++i) file.insert(file.end(), rec8.begin(), rec8.end());
    file.push_back(99);  // a partial record
    TFileSamples log;
    ASSERT_TRUE(logfile::DecodeLog(file, log)) << c.name;
    ASSERT_EQ(log.C[kWord0Low].size(), 3u) << c.name;
    EXPECT_EQ(log.C[kTps][2], 5) << c.name;
    EXPECT_EQ(log.C[kRpm][0], 258) << c.name;
    EXPECT_EQ(log.C[kO2][1], 6) << c.name;
    // Channels the 8-byte record lacks come back as three zeros, one per record.
    for (std::size_t k : {kCorr, kIat, kEct, kO2Smooth, kLogCorr})
      EXPECT_EQ(log.C[k], TChannelData::TChannel(3, 0)) << c.name;
    // Header byte 1, 222, becomes the open-throttle bound in every layout.
    EXPECT_EQ(log.TpsOpenRaw, 222) << c.name;
  }
}

TEST(LogFileBytes, CurrentLayoutDropsATrailingPartialRecord) {
  TFileSamples two = OneSample();
  for (auto& c : two.C) c.push_back(c[0]);
  two.R[kRawAngle].push_back(1);
  std::vector<std::uint8_t> file = logfile::EncodeLog(two);
  file.pop_back();  // the last record cut short
  TFileSamples log;
  ASSERT_TRUE(logfile::DecodeLog(file, log));
  EXPECT_EQ(log.C[kWord0Low].size(), 1u);
}

TEST(LogFileBytes, UnderFifteenBytesIsRefusedAndEmptiesTheLog) {
  TFileSamples log = OneSample();
  // A refused input still clears the log it was given.
  EXPECT_FALSE(logfile::DecodeLog(std::vector<std::uint8_t>(14, 0), log));
  for (const auto& c : log.C) EXPECT_TRUE(c.empty());
  // A bare version-1 header is accepted as a log of zero records.
  EXPECT_TRUE(logfile::DecodeLog(Header("OrLeK", 1), log));
  EXPECT_TRUE(log.C[kWord0Low].empty());
  // The old layout's 24-byte header, cut short, is an empty log too.
  EXPECT_TRUE(logfile::DecodeLog(Header("OrLeK", 2), log));
  EXPECT_TRUE(log.C[kWord0Low].empty());
}

TEST(LogFileBytes, AReusedLogHoldsOnlyTheNewFile) {
  const TFileSamples file = ManySamples(3);
  // The log starts shorter than, equal to or longer than the file, with unstored channels filled
  // too. Each time it must end as exactly the three decoded records.
  for (std::size_t before : {1u, 3u, 50u}) {
    TFileSamples log = ManySamples(before);
    for (auto* c : {&log.C[kSpare10], &log.C[kSpare11], &log.R[kRawWord0], &log.R[kRawWord7]})
      c->assign(before, 77);
    ASSERT_TRUE(logfile::DecodeLog(NoMagicFile(file), log)) << before;
    for (std::size_t k : {kWord0Low, kTps, kRpm, kO2})
      EXPECT_EQ(log.C[k], file.C[k]) << "C" << k << before;
    EXPECT_EQ(log.R[kRawAngle], file.R[kRawAngle]) << before;
    // The old layout stores no C7 on: zeros, whatever the log held before.
    for (std::size_t k : {kCorr, kIat, kEct, kO2Smooth, kLogCorr})
      EXPECT_EQ(log.C[k], TChannelData::TChannel(3, 0)) << "C" << k << " " << before;
    for (std::size_t k : {kSpare10, kSpare11}) EXPECT_TRUE(log.C[k].empty()) << "C" << k << before;
    for (std::size_t k : {kRawWord0, kRawWord7})
      EXPECT_TRUE(log.R[k].empty()) << "R" << k << before;
  }
}

class LogFileTest : public ::testing::Test {
 protected:
  // gtest builds the fixture anew for each test, so each test gets its own TempFolder.
  TempFolder dir;
};

TEST_F(LogFileTest, SaveAppendsTheExtensionAndReportsTheName) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {{"run1", "run1.log"}, {"run1.log", "run1.log"}, {"RUN1.LOG", "RUN1.LOG.log"}};
  for (const auto& c : cases) {
    const auto r = logfile::SaveLogFile(dir / c.in, OneSample());
    EXPECT_EQ(r.Code, 0) << c.in;
    EXPECT_EQ(r.FileName, dir / c.out);
    EXPECT_EQ(ReadBytes(dir / c.out).size(), 30u) << c.in;
  }
}

TEST_F(LogFileTest, EmptyLogWritesNothing) {
  const auto r = logfile::SaveLogFile(dir / "x", TFileSamples{});
  // Code 1 with no message means there was nothing to save, and no file is created.
  EXPECT_EQ(r.Code, 1);
  EXPECT_TRUE(r.Message.empty());
  EXPECT_FALSE(std::filesystem::exists(dir / "x.log"));
}

TEST_F(LogFileTest, FailedWriteReportsFailureAndKeepsTheOldFile) {
  WriteBytes(dir / "a.log", {1, 2, 3});
  logfile::TLogFileResult r;
  {
    // A 20-byte limit, under the 30 bytes the file needs, makes the write fail while the limit is
    // in scope.
    FileSizeLimit full(20);
    r = logfile::SaveLogFile(dir / "a.log", OneSample());
  }
  EXPECT_EQ(r.Code, 1);
  EXPECT_NE(r.Message.find("Cannot write file"), std::string::npos);
  EXPECT_EQ(ReadBytes(dir / "a.log"), (std::vector<std::uint8_t>{1, 2, 3}));
  // Only a.log remains in the folder, so the failed save left no other file behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
}

TEST_F(LogFileTest, NoFolderGivesThePermissionText) {
  const auto r = logfile::SaveLogFile(dir / "none/a.log", OneSample());
  EXPECT_EQ(r.Code, 1);
  EXPECT_EQ(r.Message, files::kNoPermissionText);
}

TEST_F(LogFileTest, LoadReadsTheSavedFile) {
  ASSERT_EQ(logfile::SaveLogFile(dir / "a", OneSample()).Code, 0);
  TFileSamples log;
  const auto r = logfile::LoadLogFile(dir / "a.log", log, false);
  EXPECT_TRUE(r.Loaded);
  EXPECT_EQ(r.Code, 0);
  EXPECT_EQ(r.FileName, dir / "a.log");
  EXPECT_EQ(log.C[kCorr], TChannelData::TChannel{-5});
}

TEST_F(LogFileTest, UnopenableFilesKeepTheOldRun) {
  ::mkfifo((dir / "fifo.log").c_str(), 0600);
  std::filesystem::create_directory(dir / "folder.log");
  for (const std::string name : {"missing.log", "fifo.log", "folder.log"}) {
    TFileSamples log = OneSample();
    const auto r = logfile::LoadLogFile(dir / name, log, false);
    EXPECT_FALSE(r.Loaded) << name;
    EXPECT_EQ(r.Code, 0) << name;
    EXPECT_NE(r.Message.find(name), std::string::npos) << r.Message;
    EXPECT_EQ(log.C[kWord0Low].size(), 1u) << name;
  }
}

TEST_F(LogFileTest, LoadIsRefusedWhileRecording) {
  ASSERT_EQ(logfile::SaveLogFile(dir / "a", OneSample()).Code, 0);
  TFileSamples log = OneSample();
  log.C[kWord0Low].push_back(1);
  // The true argument marks a recording run, so the load is refused with kRecordingText and the
  // two-sample channel stays as it was.
  const auto r = logfile::LoadLogFile(dir / "a.log", log, true);
  EXPECT_FALSE(r.Loaded);
  EXPECT_EQ(r.Message, logfile::kRecordingText);
  EXPECT_EQ(log.C[kWord0Low].size(), 2u);
}

TEST_F(LogFileTest, ShortFileGivesOneAndAnEmptyLog) {
  WriteBytes(dir / "s.log", std::vector<std::uint8_t>(14, 0));
  TFileSamples log = OneSample();
  const auto r = logfile::LoadLogFile(dir / "s.log", log, false);
  // A file under 15 bytes gives Code 1 without a message, and the log is emptied, as DecodeLog
  // does.
  EXPECT_EQ(r.Code, 1);
  EXPECT_FALSE(r.Loaded);
  EXPECT_TRUE(r.Message.empty());
  EXPECT_TRUE(log.C[kWord0Low].empty());
}

TEST_F(LogFileTest, TooLargeFileIsAMessageAndAnEmptyLog) {
  { std::ofstream f(dir / "big.log", std::ios::binary); }
  // The file is one byte over kMaxFileBytes. The load answers with the too-large text and empties
  // the log.
  std::filesystem::resize_file(dir / "big.log", logfile::kMaxFileBytes + 1);  // sparse
  TFileSamples log = OneSample();
  const auto r = logfile::LoadLogFile(dir / "big.log", log, false);
  EXPECT_FALSE(r.Loaded);
  EXPECT_NE(r.Message.find(logfile::kTooLargeText), std::string::npos);
  EXPECT_TRUE(log.C[kWord0Low].empty());
}

TEST_F(LogFileTest, ALogReadByManyThreadsLoadsAsSaved) {
  // Cut into parts that do not fall on the readers' block edges.
  const std::size_t n = logfile::kRecordsPerThread * 3 + 1001;
  const TFileSamples saved = ManySamples(n);
  TFileSamples oldLayout = saved;
  // The 8-byte layout stores none of these channels, so the expected log holds n zeros in each.
  for (std::size_t k : {kCorr, kIat, kEct, kO2Smooth, kLogCorr}) oldLayout.C[k].assign(n, 0);
  const struct {
    const char* name;
    std::vector<std::uint8_t> bytes;
    const TFileSamples& want;
  } cases[] = {{"current", logfile::EncodeLog(saved), saved},
               {"no magic", NoMagicFile(saved), oldLayout}};
  for (const auto& c : cases) {
    WriteBytes(dir / "big.log", c.bytes);
    TFileSamples fromFile;
    ASSERT_TRUE(logfile::LoadLogFile(dir / "big.log", fromFile, false).Loaded) << c.name;
    TFileSamples fromBytes;
    ASSERT_TRUE(logfile::DecodeLog(c.bytes, fromBytes)) << c.name;
    // The threaded file load and DecodeLog of the same bytes must both give the expected samples
    // in every derived channel.
    for (const TFileSamples* log : {&fromFile, &fromBytes}) {
      for (std::size_t k = 0; k < kDerivedCount; ++k)
        EXPECT_TRUE(log->C[k] == c.want.C[k]) << c.name << " C" << k;
      EXPECT_TRUE(log->R[kRawAngle] == c.want.R[kRawAngle]) << c.name;
    }
  }
}

TEST_F(LogFileTest, ALoadIntoAUsedLogKeepsNoneOfItsValues) {
  // Its memory is reused and left unset until decoded: a record the readers miss would show.
  const std::size_t n = logfile::kRecordsPerThread * 2 + 77;
  const TFileSamples saved = ManySamples(n);
  WriteBytes(dir / "used.log", logfile::EncodeLog(saved));
  constexpr std::int32_t kOld = 77777;  // no record decodes to it
  const struct {
    const char* name;
    std::size_t before;
    bool emptied;  // the old samples cleared, their memory kept
  } cases[] = {{"shorter", n / 2, false}, {"longer", n + 100, false}, {"emptied", n + 100, true}};
  for (const auto& c : cases) {
    TFileSamples log;
    for (auto& ch : log.C) ch.assign(c.before, kOld);
    for (auto& ch : log.R) ch.assign(c.before, kOld);
    if (c.emptied) log.Clear();
    ASSERT_TRUE(logfile::LoadLogFile(dir / "used.log", log, false).Loaded) << c.name;
    for (std::size_t k : logfile::kStoredChannels)
      EXPECT_TRUE(log.C[k] == saved.C[k]) << c.name << k;
    EXPECT_TRUE(log.R[kRawAngle] == saved.R[kRawAngle]) << c.name;
    // The RPM channel is filled from the stored angle word, since C5 itself is not stored.
    EXPECT_TRUE(log.C[kRpm] == saved.R[kRawAngle]) << c.name;
    for (std::size_t k : {kSpare10, kSpare11}) EXPECT_TRUE(log.C[k].empty()) << c.name << k;
    EXPECT_TRUE(log.R[kRawWord7].empty()) << c.name;
  }
}

TEST_F(LogFileTest, AChunkedSaveWritesTheBytesOfTheRecordTable) {
  // Three chunks, the last one short.
  TFileSamples log = ManySamples(logfile::kSaveChunkRecords * 2 + 5);
  log.TpsClosedRaw = 0x1A2;
  log.TpsOpenRaw = 200;
  // ReferenceFile lays out the records one at a time, so a match shows that chunking adds and
  // drops no bytes at chunk joins.
  const std::vector<std::uint8_t> want = ReferenceFile(log);
  TLogChannels channels;
  channels.Replace(log);
  // The channel overload takes the TPS bounds as arguments, here 0x1A2 and 200. It must write the
  // same bytes as saving the samples directly.
  ASSERT_EQ(logfile::SaveLogFile(dir / "live", channels, 0x1A2, 200).Code, 0);
  ASSERT_EQ(logfile::SaveLogFile(dir / "file", log).Code, 0);
  EXPECT_TRUE(ReadBytes(dir / "live.log") == want);
  EXPECT_TRUE(ReadBytes(dir / "file.log") == want);
  TFileSamples back;
  ASSERT_TRUE(logfile::LoadLogFile(dir / "live.log", back, false).Loaded);
  for (std::size_t k : logfile::kStoredChannels) EXPECT_TRUE(back.C[k] == log.C[k]) << "C" << k;
  EXPECT_TRUE(back.R[kRawAngle] == log.R[kRawAngle]);
}

TEST_F(LogFileTest, ASaveWhileARunAppendsWritesAConsistentPrefix) {
  // Sample i holds values made from i, so a record mixed from two samples would not match.
  auto sample = [](std::size_t i) {
    logframe::TLogSample s;
    for (std::size_t k = 0; k < kDerivedCount; ++k)
      s.C[k] = static_cast<std::int32_t>((i * (k + 3) + k) % 256);
    s.C[kCorr] = static_cast<std::int32_t>(i % 511) - 255;
    s.R[kRawAngle] = static_cast<std::int32_t>(i % 65536);
    return s;
  };
  TLogChannels channels;
  const std::atomic<bool> never{false};
  const std::size_t before = logfile::kSaveChunkRecords * 2;
  for (std::size_t i = 0; i < before; ++i) channels.Append(sample(i), never);
  std::atomic<bool> saved{false};
  std::atomic<std::size_t> appended{before};
  std::thread run([&] {
    // Until the save is done, and at least one sample during it.
    for (std::size_t i = before; !saved.load() || i == before; ++i) {
      channels.Append(sample(i), never);
      appended = i + 1;
    }
  });
  // The save runs while the thread above keeps appending to the same channels.
  const auto r = logfile::SaveLogFile(dir / "run", channels, 1, 2);
  saved = true;
  run.join();
  ASSERT_EQ(r.Code, 0);
  TFileSamples file;
  ASSERT_TRUE(logfile::LoadLogFile(dir / "run.log", file, false).Loaded);
  const std::size_t n = file.R[kRawAngle].size();
  // The file holds at least the samples present before the save and no more than were ever
  // appended.
  EXPECT_GE(n, before);
  ASSERT_LE(n, appended.load());
  // Each stored channel must equal the first n live samples, so no record mixes two samples and
  // none is skipped.
  channels.Read([&](const TChannelData& d) {
    for (std::size_t k : logfile::kStoredChannels) {
      const TChannelData::TChannel prefix(d.C[k].begin(), d.C[k].begin() + n);
      EXPECT_TRUE(file.C[k] == prefix) << "C" << k;
    }
    const TChannelData::TChannel angles(d.R[kRawAngle].begin(), d.R[kRawAngle].begin() + n);
    EXPECT_TRUE(file.R[kRawAngle] == angles);
  });
}

TEST_F(LogFileTest, AWriteThatFailsInALaterChunkKeepsTheOldFile) {
  WriteBytes(dir / "a.log", {1, 2, 3});
  TLogChannels channels;
  channels.Replace(ManySamples(logfile::kSaveChunkRecords * 2));
  logfile::TLogFileResult r;
  {
    // The limit leaves room for the header and kSaveChunkRecords + 9 records. The first chunk fits
    // and the second fails partway.
    FileSizeLimit full(logfile::kHeaderLen +
                       logfile::kRecordLen * (logfile::kSaveChunkRecords + 9));
    r = logfile::SaveLogFile(dir / "a.log", channels, 0, 0);
  }
  EXPECT_EQ(r.Code, 1);
  EXPECT_NE(r.Message.find("Cannot write file"), std::string::npos);
  // The old three bytes survive and no other file appears, even though a whole chunk was written
  // first.
  EXPECT_EQ(ReadBytes(dir / "a.log"), (std::vector<std::uint8_t>{1, 2, 3}));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
}
