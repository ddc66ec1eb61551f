/*
 * Folds each text into a single line and sends it to the current runtime's sink, or to a stderr
 * sink when there is no runtime. The stderr sink prints only warnings, prefixed with the
 * category's name. The memory sink keeps every line under its mutex until it is read or cleared.
 */
#include "platform/Log.h"

#include <cstdio>
#include <exception>

#include "platform/Runtime.h"

namespace plat::log {
namespace {

constexpr std::string_view kLineBreaks = "\r\n";
constexpr std::string_view kFoldedBreak = " / ";

// The box texts carry their two languages on lines of their own; the log keeps one line each.
std::string OneLine(std::string_view text) {
  // Trailing breaks are dropped first, so "a\r\n" becomes "a" rather than "a / ".
  while (!text.empty() && kLineBreaks.find(text.back()) != std::string_view::npos)
    text.remove_suffix(1);
  std::string line;
  line.reserve(text.size());
  // A run of break characters folds into one separator, so a blank line adds nothing extra:
  // "en\r\n\r\nde" becomes "en / de".
  bool inBreak = false;
  for (const char c : text) {
    if (kLineBreaks.find(c) != std::string_view::npos) {
      if (!inBreak) line += kFoldedBreak;
      inBreak = true;
      continue;
    }
    inBreak = false;
    line += c;
  }
  return line;
}

void Write(TCategory category, TLevel level, std::string_view text) {
  const std::string line = OneLine(text);
  // The runtime is looked up on each call, so a line goes to whichever runtime is current at that
  // moment.
  if (Runtime* rt = Runtime::TryCurrent()) {
    rt->LogSink().Write(category, level, line);
    return;
  }
  TStderrSink().Write(category, level, line);
}

}  // namespace

std::string_view CategoryName(TCategory category) {
  switch (category) {
    case TCategory::Link:
      return "quorvant.link";
    case TCategory::Converter:
      return "quorvant.converter";
    case TCategory::DataLog:
      return "quorvant.datalog";
    case TCategory::Window:
      return "quorvant.window";
    case TCategory::Platform:
      return "quorvant.platform";
  }
  // Reached only for a value outside the enumerators, such as one made by a cast.
  return "quorvant";
}

void TStderrSink::Write(TCategory category, TLevel level, std::string_view text) {
  if (level != TLevel::Warning) return;
  const std::string_view name = CategoryName(category);
  // The precision-bounded %.*s prints each view by its length, so the views need no terminating
  // null.
  std::fprintf(stderr, "%.*s: %.*s\n", static_cast<int>(name.size()), name.data(),
               static_cast<int>(text.size()), text.data());
}

void TMemorySink::Write(TCategory category, TLevel level, std::string_view text) {
  std::lock_guard lk(m_);
  // The text is copied because the caller's view may not outlive the call.
  lines_.push_back({category, level, std::string(text)});
}

std::vector<TMemorySink::TLine> TMemorySink::Lines() const {
  std::lock_guard lk(m_);
  // A copy is returned under the lock, so a reader never sees the vector while another thread
  // appends to it.
  return lines_;
}

void TMemorySink::Clear() {
  std::lock_guard lk(m_);
  lines_.clear();
}

void Warning(TCategory category, std::string_view text) {
  Write(category, TLevel::Warning, text);
}

void Debug(TCategory category, std::string_view text) {
  Write(category, TLevel::Debug, text);
}

std::string CaughtText() {
  try {
    // Rethrows the exception being handled; with none active, std::terminate ends the program.
    throw;
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "Unknown error";
  }
}

}  // namespace plat::log
