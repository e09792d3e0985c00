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
#include <string_view>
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
void store_tab_color(const TabState& tab, std::uint8_t color);
// Takes the document for this process: false when another process holds it.
bool claim_document(const std::filesystem::path& document);
// Brings forward the instance whose record names the document (by its lower-cased key).
void bring_holder_forward(const std::string& key, const std::filesystem::path& document);
// Records the closed document's last version on a thread of its own.
void record_close_version_in_background(const std::filesystem::path& document);

// --- Page messages handled by other modules ---

// The canonical path is the installer the update check offered, with its digest verified again.
bool is_verified_offered_installer(const std::filesystem::path& installer);

// --- Window frame, theme, icon, dialogs ---

void apply_frame_theme(platform::Window& window, const std::string& theme);
std::optional<std::filesystem::path> file_url_to_path(const std::string& url);

}  // namespace quelto::run_steps
