// The floor window as a program of its own, for bench/program_cpu.sh to time beside the whole
// program on the same display: `floor_window [X]` shows it at X,0 until it is killed.

#include <QApplication>
#include <cstdlib>

#include "bench/FloorWindow.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  TFloorWindow window;
  window.move(argc > 1 ? std::atoi(argv[1]) : 0, 0);
  window.show();
  return QApplication::exec();
}
