#pragma once
// The diary extension the program carries, installed into the plugins folder on request.
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace quelto {

inline constexpr std::string_view kSampleExtId = "diary";

struct SampleInstall {
  bool kept = false;  // a newer version is installed; nothing was written
  std::string installed_version;  // before the install; empty when none was installed
  std::string sample_version;
  std::filesystem::path dir;
  std::vector<std::string> created;  // files that were missing
  std::vector<std::string> updated;  // files whose content differed
};

// Writes the files that are missing or differ (unwritable ones are left out of both lists) and marks
// the extension enabled, installed and not revoked; its stored settings stay. The error is the
// state file's, after the files were written.
[[nodiscard]] std::expected<SampleInstall, std::string> install_sample();

}  // namespace quelto
