// quelto's process entry.
#include "entry/app_main.h"
#include "platform/process.h"

int main(int argc, char** argv) {
  // No static destructors run: threads of the application may still be running.
  quelto::platform::end_process(quelto::app_main(argc, argv));
}
