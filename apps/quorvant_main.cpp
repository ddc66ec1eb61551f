#include <cstdio>
int main() {
  std::puts("quorvant: not built yet");
  return 1;
}
