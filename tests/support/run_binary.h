#pragma once
// Runs a built program as a test would from a shell: its own environment, working folder, and both
// output streams collected whole.
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quelto::testing {

struct BinaryRun {
  int exit_code = -1;  // -1 when it did not end by itself within the time limit
  std::string out;
  std::string err;
};

// `environment` is the whole environment of the child (nothing is inherited); ends the child after
// 60 seconds.
BinaryRun run_binary(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                     const std::vector<std::pair<std::string, std::string>>& environment,
                     const std::filesystem::path& working_folder);

}  // namespace quelto::testing
