#pragma once
// The program's log lines in Qt's logging categories, one per subsystem ("quorvant.link", ...).
// Warnings show by default; QT_LOGGING_RULES="quorvant.*.debug=true" shows the debug lines too.

#include <QLoggingCategory>

#include "platform/Log.h"

namespace plat::qt {

const QLoggingCategory& LogCategory(log::TCategory category);

class QtLogSink : public log::ISink {
 public:
  // Any thread: Qt's message handler is thread-safe.
  void Write(log::TCategory category, log::TLevel level, std::string_view text) override;
};

}  // namespace plat::qt
