// The Qt tests share one QApplication; they run on Qt's offscreen platform unless told otherwise.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>
#include <cstring>

namespace qtest {
// log_sink_test.cpp: the run of this program that writes log lines for that test to read.
int WriteLogLines(int argc, char** argv);
}  // namespace qtest

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--write-log-lines") == 0)
    return qtest::WriteLogLines(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
