#pragma once
// The one-shot modes chosen by a first argument that begins with "-".
#include <string>
#include <string_view>
#include <vector>

namespace quelto {

// True for the modes that run without the start-up preparation.
bool skips_startup_preparation(std::string_view first_argument);

// Runs the mode of arguments[1] (the program name first) and answers the process's exit code. An
// unknown option prints the usage block and answers 1.
int run_special_mode(const std::vector<std::string>& arguments);

}  // namespace quelto
