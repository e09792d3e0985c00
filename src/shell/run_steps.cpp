// The placeholders of the run steps, in the order of run_steps.h. Each says what stands in for now.
#include "shell/run_steps.h"

#include <fmt/format.h>
#include <unistd.h>

#include <cstdio>
#include <system_error>

#include "config/config_transaction.h"
#include "library/library_store.h"
#include "shell/main_window.h"

namespace quelto::run_steps {

namespace fs = std::filesystem;

// Without hand-off the document opens here, under the absolute form of its path.
bool handoff_without_document() { return false; }
DocumentHandoff handoff_for_document(const fs::path& path, bool, std::optional<std::uint32_t>) {
  std::error_code error;
  fs::path canonical = fs::canonical(path, error);
  if (error) canonical = fs::absolute(path, error);
  return {.ends_start = false, .path = error ? path : canonical};
}
void save_session(const AppState&) {}
void clear_session(bool) {}
void write_initial_instance_record(const AppState&) {}
void write_instance_record(const AppState&, const platform::Window&) {}
// For now the exit keeps the window placement and the library; versions and live sessions follow.
void exit_app(const platform::Window& window, const fs::path&) {
  if (auto saved = update_config([&](AppConfig& config) { store_window_placement(placement_of(window), config); });
      !saved)
    fmt::print(stderr, "quelto: cannot save the window placement: {}\n", saved.error());
  (void)flush_session_opens();  // a library that cannot be written keeps the file as it was
  flush_positions_if_dirty();
  std::fflush(stdout);
  std::fflush(stderr);
  _exit(0);
}

void init_support_library() {}
void spawn_update_check(Runtime&) {}
void start_plugin_revocation_check() {}
void cleanup_update_folder() {}

std::uint8_t tab_color_for_path(const fs::path&) { return 0; }
std::size_t restore_session_tabs(const std::shared_ptr<AppState>&) { return 0; }
void store_tab_color(const TabState&, std::uint8_t) {}
// Until single-instance claims land, every document is this process's to open.
bool claim_document(const fs::path&) { return true; }
void bring_holder_forward(const std::string&, const fs::path&) {}
void record_close_version_in_background(const fs::path&) {}

// Nothing is offered before the update check lands, so every installer path is refused.
bool is_verified_offered_installer(const fs::path&) { return false; }

void apply_frame_theme(platform::Window&, const std::string&) {}
std::optional<fs::path> file_url_to_path(const std::string&) { return std::nullopt; }

}  // namespace quelto::run_steps
