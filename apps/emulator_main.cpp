#include <cstdio>
int main() {
  std::puts("quorvant-emulator: not built yet");
  return 1;
}
