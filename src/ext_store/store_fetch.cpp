#include "ext_store/store_fetch.h"

#include <chrono>
#include <cstdio>
#include <filesystem>

#include <fmt/format.h>

#include "config/paths.h"
#include "ext_store/fresh_slot.h"
#include "ext_store/store_http.h"
#include "services/service_urls.h"
#include "util/file_stamp.h"
#include "util/unix_time.h"

namespace quelto {

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr std::uint64_t kLeftoverSeconds = 3600;
// An index of a thousand entries is a few hundred kilobytes; a body near this is not an index.
constexpr std::size_t kIndexLimit = 16 * 1024 * 1024;

FreshSlot<std::string>& index_cache() {
  static FreshSlot<std::string> slot;
  return slot;
}

bool is_work_folder_name(const std::string& name) { return name.starts_with(".staging-") || name.starts_with(".trash-"); }

}  // namespace

void sweep_install_leftovers(std::uint64_t now) {
  std::error_code error;
  fs::directory_iterator entries(plugins_dir(), error);
  if (error) return;
  for (const fs::directory_entry& entry : entries) {
    const std::string name = entry.path().filename().string();
    if (!is_work_folder_name(name)) continue;
    const std::optional<FileStamp> stamp = file_stamp(entry.path());
    if (!stamp) continue;
    const std::uint64_t written = stamp->mtime_ms / 1000;
    if (written > now || now - written <= kLeftoverSeconds) continue;
    std::error_code removal;
    fs::remove_all(entry.path(), removal);
    if (!removal) std::fputs(fmt::format("[ext] 回收残留安装目录: {}\n", name).c_str(), stderr);
  }
}

std::expected<std::string, std::string> fetch_ext_store_index() { return fetch_ext_store_index_at(now_unix_secs()); }

std::expected<std::string, std::string> fetch_ext_store_index_at(std::uint64_t now) {
  const std::string url = ext_store_url();
  if (auto cached = index_cache().fresh(url, now)) return std::move(*cached);
  sweep_install_leftovers(now);
  auto text = store_get(url, {.total = 10s, .max_body = kIndexLimit});
  if (!text) return std::unexpected(store_get_failure_text(text.error()));
  index_cache().replace(url, now, *text);
  return std::move(*text);
}

}  // namespace quelto
