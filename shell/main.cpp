#include <cstdio>

int main() {
  std::puts("Corvina: the platform layer is being built; the browser is not there yet.");
  return 0;
}
