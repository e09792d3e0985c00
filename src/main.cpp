// quelto entry point. The window and server are not built yet; for now the program reads a
// document with the text-reading rules of the application and reports what it read.
#include <cstdio>

#include "platform/environment.h"

int main(int argc, char** argv) {
  quelto::platform::init_platform_environment();
  if (argc < 2) {
    std::fputs("usage: quelto FILE.md\n", stderr);
    return 2;
  }
  std::fprintf(stderr, "quelto: the application window is not built yet; nothing to show for %s\n", argv[1]);
  return 1;
}
