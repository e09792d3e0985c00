#pragma once
// The one list of what the application run and the event handler call of modules that are not built
// yet. Each entry is a named step that does nothing (or gives the neutral answer) until its module
// lands and the entry calls it; nothing else in the shell stands in for those modules.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app_state/app_state.h"
#include "runtime/runtime.h"
#include "shell/event_loop_context.h"

namespace quelto::run_steps {

// --- Single instance, session and shutdown ---

// A start without a document first brings a running instance with tabs forward: true when it did.
bool handoff_without_document();
struct DocumentHandoff {
  bool ends_start = false;       // a running instance took the document
  std::filesystem::path path;    // the document path from here on
};
DocumentHandoff handoff_for_document(const std::filesystem::path& path, bool new_window,
                                     std::optional<std::uint32_t> locate);
void save_session(const AppState& state);
void clear_session(bool tabs_enabled);
// The short instance record before the window exists, and the full one with the window.
void write_initial_instance_record(const AppState& state);
void write_instance_record(const AppState& state, const platform::Window& window);
// Saves what must outlive the process and ends it with code 0.
[[noreturn]] void exit_app(const platform::Window& window, const std::filesystem::path& document);

// --- Browser runtime, support library, extensions ---

void init_support_library();
void spawn_update_check(Runtime& runtime);
void start_plugin_revocation_check();
void cleanup_update_folder();

// --- Tabs ---

std::uint8_t tab_color_for_path(const std::filesystem::path& document);
// Restores the saved session's tabs (skipping those another process holds) and answers how many it
// restored, the active one made active.
std::size_t restore_session_tabs(const std::shared_ptr<AppState>& state);
void open_path(EventLoopContext& context, const std::filesystem::path& path, std::uint32_t auto_live_edit);
// A new blank tab; its id, or none when none was made.
std::optional<std::uint64_t> open_placeholder_tab(EventLoopContext& context);
// Builds the tab's web view when it has none: true when a view was built now.
bool ensure_tab_view(EventLoopContext& context, std::uint64_t tab);
void switch_to_tab(EventLoopContext& context, std::uint64_t tab);
void close_tab(EventLoopContext& context, std::uint64_t tab);
void switch_tab_file(EventLoopContext& context, const std::filesystem::path& document);
void store_tab_color(const TabState& tab, std::uint8_t color);
void first_frame_ack(EventLoopContext& context, const user_events::FirstFrameAck& ack);
void first_frame_timeout(EventLoopContext& context, const user_events::FirstFrameTimeout& timeout);
void tab_probe_retry(EventLoopContext& context, const user_events::TabProbeRetry& retry);
// Every page message but the tab flags and the exits, which the shell handles itself.
void handle_tab_message(const IpcContext& context, std::uint64_t sender, const std::string& message);
// Files dropped on a tab's view.
void handle_drag_drop(const IpcContext& context, const std::vector<std::filesystem::path>& paths);
// Whether a view may navigate its document to the address.
bool allow_navigation(const std::string& base_url, const std::string& url);

// --- Window frame, theme, icon, dialogs ---

std::filesystem::path load_app_icon();
bool system_prefers_dark();
void apply_frame_theme(platform::Window& window, const std::string& theme);
void apply_webview_color_scheme(platform::WebContext& context, const std::string& theme);
std::optional<std::filesystem::path> file_url_to_path(const std::string& url);

}  // namespace quelto::run_steps
