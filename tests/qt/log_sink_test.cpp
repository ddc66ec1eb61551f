// The program's log lines in Qt's logging categories: names, levels, and the rules that show the
// debug lines.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLoggingCategory>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/Log.h"
#include "platform/qt/QtLog.h"

using plat::log::TCategory;
using plat::log::TLevel;

namespace {

constexpr TCategory kAllCategories[] = {TCategory::Link, TCategory::Converter, TCategory::DataLog,
                                        TCategory::Window, TCategory::Platform};

struct TCaught {
  QtMsgType type;
  std::string category;
  std::string text;
};

std::vector<TCaught>* gCaught = nullptr;  // only while a test's handler is installed

void Catch(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  gCaught->push_back({type, context.category ? context.category : "", text.toStdString()});
}

// Qt's messages go to `caught` for the scope.
class TCatchMessages {
 public:
  explicit TCatchMessages(std::vector<TCaught>& caught) {
    gCaught = &caught;
    previous_ = qInstallMessageHandler(Catch);
  }
  ~TCatchMessages() {
    qInstallMessageHandler(previous_);
    gCaught = nullptr;
  }

 private:
  QtMessageHandler previous_;
};

// This test program run again with the given logging rules: what it writes to stderr, one line
// per message as "category|type|text".
std::string ChildLines(const std::string& rules) {
  const std::string command = "QT_LOGGING_RULES='" + rules +
                              "' QT_MESSAGE_PATTERN='%{category}|%{type}|%{message}' "
                              "'" +
                              std::filesystem::read_symlink("/proc/self/exe").string() +
                              "' --write-log-lines 2>&1";
  std::string out;
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char buf[256];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    ::pclose(p);
  }
  return out;
}

}  // namespace

namespace qtest {

// The child's part of ChildLines: one debug and one warning line of the link's category.
int WriteLogLines(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  plat::qt::QtLogSink sink;
  sink.Write(TCategory::Link, TLevel::Debug, "a debug line");
  sink.Write(TCategory::Link, TLevel::Warning, "a warning");
  return 0;
}

}  // namespace qtest

TEST(QtLogSink, EachCategoryIsTheQtCategoryOfItsName) {
  for (const TCategory c : kAllCategories)
    EXPECT_EQ(std::string(plat::qt::LogCategory(c).categoryName()),
              std::string(plat::log::CategoryName(c)));
}

TEST(QtLogSink, WarningsShowByDefaultAndDebugLinesDoNot) {
  std::vector<TCaught> caught;
  {
    TCatchMessages scope(caught);
    plat::qt::QtLogSink sink;
    for (const TCategory c : kAllCategories) {
      sink.Write(c, TLevel::Debug, "hidden");
      sink.Write(c, TLevel::Warning, "shown");
    }
  }
  ASSERT_EQ(caught.size(), std::size(kAllCategories));
  for (std::size_t i = 0; i < caught.size(); ++i) {
    EXPECT_EQ(caught[i].type, QtWarningMsg);
    EXPECT_EQ(caught[i].category, plat::log::CategoryName(kAllCategories[i]));
    EXPECT_EQ(caught[i].text, "shown");
  }
}

TEST(QtLogSink, LoggingRulesTurnTheDebugLinesOn) {
  const struct {
    const char* rules;
    const char* expected;
  } cases[] = {
      {"", "quorvant.link|warning|a warning\n"},
      {"quorvant.*.debug=true",
       "quorvant.link|debug|a debug line\nquorvant.link|warning|a warning\n"},
      {"quorvant.converter.debug=true", "quorvant.link|warning|a warning\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(ChildLines(c.rules), c.expected) << c.rules;
}
