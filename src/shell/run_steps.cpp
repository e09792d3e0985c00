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
void open_path(EventLoopContext&, const fs::path&, std::uint32_t) {}
std::optional<std::uint64_t> open_placeholder_tab(EventLoopContext&) { return std::nullopt; }
bool ensure_tab_view(EventLoopContext&, std::uint64_t) { return false; }
void switch_to_tab(EventLoopContext&, std::uint64_t) {}
void close_tab(EventLoopContext&, std::uint64_t) {}
void switch_tab_file(EventLoopContext&, const fs::path&) {}
void store_tab_color(const TabState&, std::uint8_t) {}
void first_frame_ack(EventLoopContext&, const user_events::FirstFrameAck&) {}
void first_frame_timeout(EventLoopContext&, const user_events::FirstFrameTimeout&) {}
void tab_probe_retry(EventLoopContext&, const user_events::TabProbeRetry&) {}
void handle_tab_message(const IpcContext&, std::uint64_t, const std::string& message) {
  fmt::print(stderr, "[IPC] 未识别的消息，已忽略: {}\n", message);
}
void handle_drag_drop(const IpcContext&, const std::vector<fs::path>&) {}
// Until the navigation hook lands, a view stays on the local server's pages.
bool allow_navigation(const std::string& base_url, const std::string& url) {
  return url == base_url || url.starts_with(base_url + "/") || url.starts_with(base_url + "?");
}

fs::path load_app_icon() { return {}; }
bool system_prefers_dark() { return false; }
void apply_frame_theme(platform::Window&, const std::string&) {}
void apply_webview_color_scheme(platform::WebContext&, const std::string&) {}
std::optional<fs::path> file_url_to_path(const std::string&) { return std::nullopt; }

}  // namespace quelto::run_steps
