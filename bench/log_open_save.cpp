// A 24-hour log (4.32 million records, 65 MB) as a user meets it: the first open and plot in a
// fresh program, and its save. Every sample runs in a fresh process (this program started again
// with a step to time), and each is timed beside its floor in the same run:
// - open: beside allocating and first touching the same channel memory with as many threads as
//   the decode uses;
// - save: beside one write() of the same bytes and one fsync, the least a save that survives a
//   power loss does; its memory beside nothing: the growth of the peak resident size over the
//   save (getrusage's ru_maxrss before and after, the log loaded).
// Prints the medians and the goal lines `make bench` collects; the ratios are medians of each
// sample over its baseline timed just before it.

#include <fcntl.h>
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

int FloorStep() {
  const std::size_t parts = logfile::DecodeThreads(kRecords);
  // Kept past the timing, as a loaded log keeps its channels.
  std::vector<TChannelData::TChannel> channels(kLoadedChannels);
  const double s = Seconds([&] {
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

int WriteStep(const std::string& file, const std::string& to) {
  std::vector<std::uint8_t> bytes = ReadBytes(file);
  std::filesystem::remove(to);
  const double s = Seconds([&] {
    const int fd = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) ||
        ::fsync(fd) != 0)
      std::exit(1);
    ::close(fd);
  });
  std::printf("%.6f\n", s);
  return 0;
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
    std::fprintf(stderr, "step failed: %s\n", cmd.c_str());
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
  if (logfile::SaveLogFile(file, DayLog()).Code != 0) return 1;
  const auto bytes = std::filesystem::file_size(file);
  const std::string parts = std::to_string(logfile::DecodeThreads(kRecords));
  Run("open " + file);  // warms the page cache: a log is opened from a disk that has it
  // Each figure beside its baseline timed just before it: their ratios' median.
  std::vector<double> open, floor, save, write, grownMiB, openRatio, saveRatio;
  for (int i = 0; i < kSamples; ++i) {
    floor.push_back(Run("floor").back());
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
      "first open + plot %.3f s, floor %.3f s; save %.3f s, write+fsync %.3f s; "
      "save's peak growth %.1f MiB\n",
      Median(open), Median(floor), Median(save), Median(write), Median(grownMiB));
  bench::ReportGoal("log_first_open_24h", Median(openRatio), "x floor", bench::TGoalOp::AtMost, 1.5,
                    "allocate + first touch of the channels by " + parts + " threads, s",
                    Median(floor));
  bench::ReportGoal("log_save_24h", Median(saveRatio), "x baseline", bench::TGoalOp::AtMost, 3,
                    "one write() of the same bytes + one fsync, s", Median(write));
  bench::ReportGoal("log_save_24h_peak_memory", Median(grownMiB), "MiB", bench::TGoalOp::AtMost, 16,
                    "growth of ru_maxrss over the save; the loaded log, MiB",
                    static_cast<double>(kLoadedChannels * kRecords * 4) / (1 << 20));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> a(argv + 1, argv + argc);
  if (a.empty()) return RunAll();
  if (a[0] == "open" && a.size() == 2) return OpenStep(a[1]);
  if (a[0] == "floor") return FloorStep();
  if (a[0] == "make" && a.size() == 2) return logfile::SaveLogFile(a[1], DayLog()).Code;
  if (a[0] == "save" && a.size() == 3) return SaveStep(a[1], a[2]);
  if (a[0] == "write" && a.size() == 3) return WriteStep(a[1], a[2]);
  std::fprintf(stderr, "usage: %s [make FILE | open FILE | floor | save FILE TO | write FILE TO]\n",
               argv[0]);
  return 2;
}
