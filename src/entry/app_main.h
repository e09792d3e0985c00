#pragma once
// The process entry: reads the command line, runs the start-up preparation, and then exactly one of a
// special mode, the application run, or the welcome window.
namespace quelto {

// The process's exit code.
int app_main(int argc, char** argv);

}  // namespace quelto
