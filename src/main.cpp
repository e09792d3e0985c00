// quelto's process entry.
#include <cstdio>

#include <unistd.h>

#include "entry/app_main.h"

int main(int argc, char** argv) {
  const int code = quelto::app_main(argc, argv);
  // No static destructors run: threads of the application may still be running.
  std::fflush(nullptr);
  ::_exit(code);
}
