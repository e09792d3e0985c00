// The placeholders of the run steps, in the order of run_steps.h. Each says what stands in for now.
#include "shell/run_steps.h"

namespace quelto::run_steps {

namespace fs = std::filesystem;

void init_support_library() {}
void spawn_update_check(Runtime&) {}
void start_plugin_revocation_check() {}
void cleanup_update_folder() {}

// Nothing is offered before the update check lands, so every installer path is refused.
bool is_verified_offered_installer(const fs::path&) { return false; }

void apply_frame_theme(platform::Window&, const std::string&) {}
std::optional<fs::path> file_url_to_path(const std::string&) { return std::nullopt; }

}  // namespace quelto::run_steps
