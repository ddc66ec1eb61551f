#pragma once
// One line per goal a benchmark checks, in the form `make bench` collects:
//   goal <name>: <figure> <unit> (goal <op> <limit>; baseline <what> = <value>) MET|MISSED
//   goal <name>: FAILED <reason>
// A figure is a ratio or a share measured beside its baseline in the same run, so that a
// shared, noisy machine moves both together. A run that failed or measured nothing says FAILED
// and never MET; `make bench` then exits non-zero.

#include <cmath>
#include <cstdio>
#include <string>

namespace bench {

enum class TGoalOp { AtMost, AtLeast };

inline bool ReportFailed(const std::string& name, const std::string& reason) {
  std::printf("goal %s: FAILED %s\n", name.c_str(), reason.c_str());
  std::fflush(stdout);
  return false;
}

inline bool ReportGoal(const std::string& name, double figure, const std::string& unit, TGoalOp op,
                       double limit, const std::string& baselineWhat, double baselineValue) {
  if (!std::isfinite(figure) || !std::isfinite(baselineValue))
    return ReportFailed(name, "no figure (" + unit + " " + std::to_string(figure) + ", baseline " +
                                  std::to_string(baselineValue) + ")");
  const bool met = op == TGoalOp::AtMost ? figure <= limit : figure >= limit;
  std::printf("goal %s: %.3g %s (goal %s %.3g; baseline %s = %.4g) %s\n", name.c_str(), figure,
              unit.c_str(), op == TGoalOp::AtMost ? "<=" : ">=", limit, baselineWhat.c_str(),
              baselineValue, met ? "MET" : "MISSED");
  std::fflush(stdout);
  return met;
}

}  // namespace bench
