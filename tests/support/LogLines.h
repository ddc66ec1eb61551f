#pragma once
// The log lines a test runtime kept, by category and level.

#include <string>
#include <vector>

#include "platform/Log.h"
#include "platform/Runtime.h"

namespace testsupport {

inline std::vector<std::string> LoggedTexts(plat::TestRuntime& rt, plat::log::TCategory category,
                                            plat::log::TLevel level = plat::log::TLevel::Warning) {
  std::vector<std::string> out;
  for (const auto& line : rt.Logged().Lines())
    if (line.Category == category && line.Level == level) out.push_back(line.Text);
  return out;
}

}  // namespace testsupport
