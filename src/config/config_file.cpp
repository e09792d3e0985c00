#include "config/config_file.h"

#include <utility>

#include "util/atomic_write.h"
#include "config/paths.h"
#include "json/json.h"
#include "util/file_read.h"

namespace quelto {
namespace {

TempFileCounter& config_temp_files() {
  static TempFileCounter counter;
  return counter;
}

}  // namespace

ConfigFileRead read_config_file() {
  ConfigFileRead read;
  auto content = read_whole_file(config_file_path());
  if (!content) {
    const bool missing = content.error() == std::errc::no_such_file_or_directory;
    read.state = missing ? ConfigFileState::missing : ConfigFileState::unreadable;
    if (!missing) read.problem = content.error().message();
    return read;
  }
  auto parsed = json::decode_document<AppConfig>(*content);
  if (!parsed) {
    read.state = ConfigFileState::unparsable;
    read.content = std::move(*content);
    return read;
  }
  read.config = std::move(*parsed);
  read.state = ConfigFileState::loaded;
  return read;
}

bool apply_line_break_default(AppConfig& config) {
  if (config.hard_soft_breaks_set || config.hard_soft_breaks) return false;
  config.hard_soft_breaks = true;
  return true;
}

AppConfig load_config() {
  ConfigFileRead read = read_config_file();
  const bool changed = apply_line_break_default(read.config);
  const bool writable = read.state == ConfigFileState::loaded || read.state == ConfigFileState::missing;
  // A failed write-back is ignored: the next load migrates again.
  if (changed && writable) (void)save_config(read.config);
  return std::move(read.config);
}

std::expected<void, std::string> save_config(const AppConfig& config) {
  const auto text = json::to_json_pretty(config);
  if (!text) return std::unexpected(text.error());
  return write_file_atomically(config_file_path(), *text, config_temp_files());
}

std::string load_md_backup() { return load_config().md_backup; }

}  // namespace quelto
