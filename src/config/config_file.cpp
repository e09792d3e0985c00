/*
 * Reads and writes config.json as one whole record. Loading also fills in the line-break default
 * and saves the result if that changed it. The next load then finds the value already true and
 * writes nothing.
 */
#include "config/config_file.h"

#include <utility>

#include "util/atomic_write.h"
#include "config/paths.h"
#include "json/json.h"

namespace quelto {
namespace {

TempFileCounter& config_temp_files() {
  static TempFileCounter counter;
  return counter;
}

}  // namespace

ConfigFileRead read_config_file() { return read_state_file<AppConfig>(config_file_path()); }

bool apply_line_break_default(AppConfig& config) {
  // A choice counts once hard_soft_breaks_set holds any value, even false: the test asks whether
  // the optional is filled, not what it contains.
  if (config.hard_soft_breaks_set || config.hard_soft_breaks) return false;
  config.hard_soft_breaks = true;
  return true;
}

AppConfig load_config() {
  ConfigFileRead read = read_config_file();
  const bool changed = apply_line_break_default(read.record);
  const bool writable = read.state == StateFileState::loaded || read.state == StateFileState::missing;
  // A failed write-back is ignored: the next load migrates again.
  if (changed && writable) (void)save_config(read.record);
  return std::move(read.record);
}

std::expected<void, std::string> save_config(const AppConfig& config) {
  const auto text = json::to_json_pretty(config);
  if (!text) return std::unexpected(text.error());
  return write_file_atomically(config_file_path(), *text, config_temp_files());
}

std::string load_md_backup() { return load_config().md_backup; }

}  // namespace quelto
