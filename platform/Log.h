#pragma once
// One line for each failure the program gets over on its own, by subsystem. The lines go to the
// current runtime's sink: the Qt layer's logging categories in the program, memory in tests,
// stderr otherwise.

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace plat::log {

enum class TCategory { Link, Converter, DataLog, Window, Platform };
// Warnings show by default; debug lines only when asked for.
enum class TLevel { Debug, Warning };

// The category's name, "quorvant.link" and so on.
std::string_view CategoryName(TCategory category);

// Where the lines go. Write may be called on any thread.
class ISink {
 public:
  virtual ~ISink() = default;
  virtual void Write(TCategory category, TLevel level, std::string_view text) = 0;
};

// Warnings to stderr, debug lines dropped.
class TStderrSink : public ISink {
 public:
  void Write(TCategory category, TLevel level, std::string_view text) override;
};

// Keeps every line, for tests to read.
class TMemorySink : public ISink {
 public:
  struct TLine {
    TCategory Category;
    TLevel Level;
    std::string Text;
  };
  void Write(TCategory category, TLevel level, std::string_view text) override;
  std::vector<TLine> Lines() const;
  void Clear();

 private:
  mutable std::mutex m_;
  std::vector<TLine> lines_;
};

// Writes one line to the current runtime's sink (to stderr as TStderrSink does when there is no
// runtime). Line breaks in text are folded, so a box's text stays one line.
void Warning(TCategory category, std::string_view text);
void Debug(TCategory category, std::string_view text);

// Inside a catch block: the caught exception's text, "Unknown error" when it is no std::exception.
std::string CaughtText();

}  // namespace plat::log
