/*
 * Maps the program's log categories to Qt logging categories, each enabled from warning level up
 * by default, and writes each line to the category of its subsystem. Warnings go out as Qt
 * warnings; every other level goes out as debug, so it shows only when the logging rules enable
 * it.
 */
#include "platform/qt/QtLog.h"

#include <QString>

namespace plat::qt {
namespace {

// Debug lines are off unless the logging rules turn them on.
Q_LOGGING_CATEGORY(lcLink, "quorvant.link", QtWarningMsg)
Q_LOGGING_CATEGORY(lcConverter, "quorvant.converter", QtWarningMsg)
Q_LOGGING_CATEGORY(lcDataLog, "quorvant.datalog", QtWarningMsg)
Q_LOGGING_CATEGORY(lcWindow, "quorvant.window", QtWarningMsg)
Q_LOGGING_CATEGORY(lcPlatform, "quorvant.platform", QtWarningMsg)

}  // namespace

const QLoggingCategory& LogCategory(log::TCategory category) {
  switch (category) {
    case log::TCategory::Link:
      return lcLink();
    case log::TCategory::Converter:
      return lcConverter();
    case log::TCategory::DataLog:
      return lcDataLog();
    case log::TCategory::Window:
      return lcWindow();
    case log::TCategory::Platform:
      return lcPlatform();
  }
  // Reached only for a value outside the listed ones; such lines go to the platform category.
  return lcPlatform();
}

void QtLogSink::Write(log::TCategory category, log::TLevel level, std::string_view text) {
  const QString line = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  const QLoggingCategory& cat = LogCategory(category);
  if (level == log::TLevel::Warning)
    qCWarning(cat).noquote() << line;
  else
    qCDebug(cat).noquote() << line;
}

}  // namespace plat::qt
