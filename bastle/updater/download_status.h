#pragma once
// The one process-wide record of the installer download, read by the status route.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

namespace bastle {

enum class DownloadPhase { idle, downloading, downloaded, failed };

struct DownloadStatus {
  std::string url;
  std::string version;
  std::filesystem::path path;
  std::string error;
  std::uint64_t received = 0;
  std::uint64_t total = 0;
  DownloadPhase phase = DownloadPhase::idle;
};

// Runs the step on the record under its mutex; keep it short (field updates only).
void with_download_status(const std::function<void(DownloadStatus&)>& step);

// GET /_update/status: {error, path, phase, received, total, version}.
nlohmann::json download_status_reply();

}  // namespace bastle
