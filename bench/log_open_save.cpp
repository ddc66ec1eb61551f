// A 24-hour log (4.32 million records, 65 MB) as a user meets it: the first open and plot in a
// fresh program, and its save. Every sample runs in a fresh process (this program started again
// with a step to time), and each is timed beside its floor in the same run:
// - open, warm (the file in the page cache, as right after it was written): beside allocating
//   and first touching the same channel memory with as many threads as the decode uses;
// - open, cold (the file's pages dropped from the page cache before each open, as after a
//   restart of the machine): beside reading the file's bytes from the disk, also cold, and the
//   same allocation and first touch;
// - save: beside writing the same bytes in the same chunks with the same fsyncs (the file's and
//   its folder's), the least a save that survives a power loss does; its memory beside nothing:
//   the growth of the peak resident size over the save (getrusage's ru_maxrss before and after,
//   the log loaded).
// Prints the medians and the goal lines `make bench` collects; the ratios are medians of each
// sample over its baseline timed just before it.

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "bench/ChartedLog.h"
#include "bench/Goal.h"
#include "datalog/LogDecode.h"
#include "datalog/LogFile.h"
#include "tests/support/TempFolder.h"

namespace {

constexpr std::size_t kRecords = 24 * 3600 * 50;  // a day at 50 samples a second
constexpr int kSamples = 7;
constexpr double kOpenGoal = 1.5;  // x its floor, warm and cold
constexpr double kSaveGoal = 3;    // x its floor: the encoding and the temporary's rename on top
constexpr double kSaveMemoryGoalMiB = 16;
// The channels a loaded log holds: the stored ones, the word's second home and R1.
constexpr std::size_t kLoadedChannels = std::size(logfile::kStoredChannels) + 2;

double Seconds(const std::function<void()>& fn) {
  const auto t0 = std::chrono::steady_clock::now();
  fn();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

long PeakKiB() {
  rusage u{};
  ::getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

logfile::TFileSamples DayLog() {
  logfile::TFileSamples log;
  auto fill = [](TChannelData::TChannel& c, auto value) {
    c.resize(kRecords);
    for (std::size_t i = 0; i < kRecords; ++i) c[i] = static_cast<std::int32_t>(value(i));
  };
  for (std::size_t k : logfile::kStoredChannels)
    fill(log.C[k], [k](std::size_t i) { return (i * (k + 3) / 50) % 256; });
  fill(log.C[logch::kCorr], [](std::size_t i) { return static_cast<long>(i / 7 % 511) - 255; });
  fill(log.R[logch::kRawAngle], [](std::size_t i) { return i / 5 % 900; });
  log.TpsClosedRaw = 20;
  log.TpsOpenRaw = 230;
  return log;
}

// ---- the steps, each run in a fresh process; each prints its figures on one line

int OpenStep(const std::string& file) {
  TChartedLog l;
  const double s = Seconds([&] { l.log->LoadLog(file); });
  if (!l.log->HasData || l.log->Channels().Size(logch::kWord0Low) != kRecords) return 1;
  std::printf("%.6f\n", s);
  return 0;
}

// The file's bytes, read in one pass into memory of exactly their size, as little as any open of
// it does.
std::vector<std::uint8_t> ReadWhole(const std::string& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) std::exit(1);
  std::vector<std::uint8_t> bytes(std::filesystem::file_size(file));
  std::size_t at = 0;
  while (at < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + at, bytes.size() - at);
    if (n <= 0) std::exit(1);
    at += static_cast<std::size_t>(n);
  }
  ::close(fd);
  return bytes;
}

// The open's floor: allocating and first touching the channels by the decode's threads; with a
// file, reading its bytes first.
int FloorStep(const std::string& file) {
  const std::size_t parts = logfile::DecodeThreads(kRecords);
  // Kept past the timing, as a loaded log keeps its channels.
  std::vector<TChannelData::TChannel> channels(kLoadedChannels);
  const double s = Seconds([&] {
    if (!file.empty()) ReadWhole(file);           // read and dropped
    for (auto& c : channels) c.resize(kRecords);  // allocated, not touched
    auto touch = [&](std::size_t t) {
      const std::size_t first = kRecords * t / parts, last = kRecords * (t + 1) / parts;
      for (auto& c : channels) std::fill(c.data() + first, c.data() + last, 1);
    };
    std::vector<std::jthread> workers;
    for (std::size_t t = 1; t < parts; ++t) workers.emplace_back(touch, t);
    touch(0);
    workers.clear();
  });
  std::printf("%.6f\n", s);
  return 0;
}

int SaveStep(const std::string& file, const std::string& to) {
  TChartedLog l;
  if (l.log->LoadLog(file) != 0 || !l.log->HasData) return 1;
  std::filesystem::remove(to);  // a new file, as the baseline writes
  const long before = PeakKiB();
  std::int32_t code = 1;
  const double s = Seconds([&] { code = l.log->SaveLog(to); });
  if (code != 0) return 1;
  std::printf("%.6f %ld\n", s, PeakKiB() - before);
  return 0;
}

// The save's floor: a new file beside the target, the same bytes in the save's chunks (the
// header with the first records), the file's fsync and its folder's.
int WriteStep(const std::string& file, const std::string& to) {
  // Read into memory of exactly the file's size: from a vector grown out of a stream, every
  // write() took several times what the save's take from its chunk.
  const std::vector<std::uint8_t> bytes = ReadWhole(file);
  std::filesystem::remove(to);
  const std::string folder =
      std::filesystem::absolute(std::filesystem::path(to)).parent_path().string();
  const double s = Seconds([&] {
    const int fd = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) std::exit(1);
    std::size_t at = 0,
                chunk = logfile::kHeaderLen + logfile::kSaveChunkRecords * logfile::kRecordLen;
    while (at < bytes.size()) {
      const std::size_t n = std::min(chunk, bytes.size() - at);
      if (::write(fd, bytes.data() + at, n) != static_cast<ssize_t>(n)) std::exit(1);
      at += n;
      chunk = logfile::kSaveChunkRecords * logfile::kRecordLen;
    }
    if (::fsync(fd) != 0) std::exit(1);
    ::close(fd);
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0 || ::fsync(dir) != 0) std::exit(1);
    ::close(dir);
  });
  std::printf("%.6f\n", s);
  return 0;
}

// ---- the page cache

// The share of the file's pages in the page cache.
double ResidentShare(int fd, std::size_t size) {
  void* map = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
  if (map == MAP_FAILED) return 1;
  const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  std::vector<unsigned char> resident((size + page - 1) / page);
  double share = 1;
  if (::mincore(map, size, resident.data()) == 0)
    share = static_cast<double>(std::count_if(resident.begin(), resident.end(),
                                              [](unsigned char r) { return (r & 1) != 0; })) /
            static_cast<double>(resident.size());
  ::munmap(map, size);
  return share;
}

// Drops the file's pages from the page cache (written back first), so that the next read comes
// from the disk; false when most of them stay, as on a file system held in memory.
bool Evict(const std::string& file) {
  constexpr double kMostlyDropped = 0.1;
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const std::size_t size = std::filesystem::file_size(file);
  const bool dropped = ::fsync(fd) == 0 && ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) == 0 &&
                       ResidentShare(fd, size) < kMostlyDropped;
  ::close(fd);
  return dropped;
}

// ---- the run

std::string Self() {
  return std::filesystem::read_symlink("/proc/self/exe").string();
}

// Runs this program with the step's arguments and returns the numbers it printed.
std::vector<double> Run(const std::string& args) {
  const std::string cmd = Self() + " " + args;
  std::FILE* p = ::popen(cmd.c_str(), "r");
  std::vector<double> out;
  double v = 0;
  while (p && std::fscanf(p, "%lf", &v) == 1) out.push_back(v);
  if (!p || ::pclose(p) != 0 || out.empty()) {
    bench::ReportFailed("log_open_save_24h", "the step '" + args + "' failed");
    std::exit(1);
  }
  return out;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

int RunAll() {
  const TempFolder dir;
  const std::string file = dir / "day.log";
  const char* openWarm = "log_first_open_24h_warm";
  const char* openCold = "log_first_open_24h_cold";
  const char* saveName = "log_save_24h";
  const char* memoryName = "log_save_24h_peak_memory";
  if (logfile::SaveLogFile(file, DayLog()).Code != 0) {
    for (const char* g : {openWarm, openCold, saveName, memoryName})
      bench::ReportFailed(g, "the 24 h log could not be written to " + file);
    return 1;
  }
  const auto bytes = std::filesystem::file_size(file);
  const std::string parts = std::to_string(logfile::DecodeThreads(kRecords));
  // Each figure beside its baseline timed just before it: their ratios' median.
  std::vector<double> open, floor, cold, coldFloor, save, write, grownMiB;
  std::vector<double> openRatio, coldRatio, saveRatio;
  bool evicted = true;
  for (int i = 0; i < kSamples; ++i) {
    evicted = evicted && Evict(file);
    coldFloor.push_back(Run("floor " + file).back());
    evicted = evicted && Evict(file);
    cold.push_back(Run("open " + file).back());
    coldRatio.push_back(cold.back() / coldFloor.back());
    floor.push_back(Run("floor").back());  // the open just before leaves the file cached
    open.push_back(Run("open " + file).back());
    openRatio.push_back(open.back() / floor.back());
    write.push_back(Run("write " + file + " " + (dir / "written.log")).back());
    const std::vector<double> s = Run("save " + file + " " + (dir / "saved.log"));
    save.push_back(s[0]);
    grownMiB.push_back(s[1] / 1024.0);
    saveRatio.push_back(save.back() / write.back());
  }
  std::printf("24 h log: %zu records, %.1f MB, decoded by %s threads; medians of %d fresh runs\n",
              kRecords, static_cast<double>(bytes) / 1e6, parts.c_str(), kSamples);
  std::printf(
      "first open + plot: warm %.3f s, floor %.3f s; cold %.3f s, floor %.3f s\n"
      "save %.3f s, same chunks + fsyncs %.3f s; save's peak growth %.1f MiB\n",
      Median(open), Median(floor), Median(cold), Median(coldFloor), Median(save), Median(write),
      Median(grownMiB));
  bench::ReportGoal(openWarm, Median(openRatio), "x floor", bench::TGoalOp::AtMost, kOpenGoal,
                    "allocate + first touch of the channels by " + parts + " threads, s",
                    Median(floor));
  if (evicted)
    bench::ReportGoal(openCold, Median(coldRatio), "x floor", bench::TGoalOp::AtMost, kOpenGoal,
                      "read of the file from the disk + allocate + first touch, s",
                      Median(coldFloor));
  else
    bench::ReportFailed(openCold, "the file's pages stayed in the page cache (" + dir.Path() +
                                      " held in memory?): nothing was read from the disk");
  bench::ReportGoal(saveName, Median(saveRatio), "x floor", bench::TGoalOp::AtMost, kSaveGoal,
                    "the same bytes in the same chunks + the file's and folder's fsync, s",
                    Median(write));
  bench::ReportGoal(memoryName, Median(grownMiB), "MiB", bench::TGoalOp::AtMost, kSaveMemoryGoalMiB,
                    "growth of ru_maxrss over the save; the loaded log, MiB",
                    static_cast<double>(kLoadedChannels * kRecords * 4) / (1 << 20));
  return evicted ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> a(argv + 1, argv + argc);
  if (a.empty()) return RunAll();
  if (a[0] == "open" && a.size() == 2) return OpenStep(a[1]);
  if (a[0] == "floor" && a.size() <= 2) return FloorStep(a.size() == 2 ? a[1] : "");
  if (a[0] == "make" && a.size() == 2) return logfile::SaveLogFile(a[1], DayLog()).Code;
  if (a[0] == "save" && a.size() == 3) return SaveStep(a[1], a[2]);
  if (a[0] == "write" && a.size() == 3) return WriteStep(a[1], a[2]);
  std::fprintf(stderr,
               "usage: %s [make FILE | open FILE | floor [FILE] | save FILE TO | write FILE TO]\n",
               argv[0]);
  return 2;
}
