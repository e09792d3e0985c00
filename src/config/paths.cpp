/*
 * Builds the per-user paths in layers. first_base picks a base folder from the environment,
 * config_dir and local_data_dir append the program's folder name, and the remaining functions add
 * a file or folder name to one of these two. A change to a rule list therefore moves everything
 * below that folder.
 */
#include "config/paths.h"

#include <initializer_list>
#include <optional>
#include <string>

#include "platform/environment.h"
#include "strings/utf8.h"

namespace quelto {
namespace {

constexpr const char* kFolderName = "quelto";

// One candidate variable; its place in the list is its priority.
struct BaseRule {
  const char* variable;
  bool must_be_nonempty;
};

// The first variable that is set, valid UTF-8 and (where the rule asks) not empty, else ".".
std::filesystem::path first_base(std::initializer_list<BaseRule> rules) {
  for (const BaseRule& rule : rules) {
    const std::optional<std::string> value = platform::env_value(rule.variable);
    if (!value || !is_valid_utf8(*value)) continue;
    // Without the rule an empty value wins: APPDATA set to nothing gives the relative folder
    // quelto, and USERPROFILE is not tried.
    if (rule.must_be_nonempty && value->empty()) continue;
    return *value;
  }
  return ".";
}

// The folder of config.json as config_file_path gives it now, so these files always sit beside it.
std::filesystem::path beside_config_file(const char* name) {
  return config_file_path().parent_path() / name;
}

}  // namespace

std::filesystem::path config_dir() {
  return first_base({{"APPDATA", false}, {"USERPROFILE", false}}) / kFolderName;
}

// When LOCALAPPDATA is unset or empty, both lists try APPDATA and then USERPROFILE, so this is the
// same folder as config_dir. Names used in one must therefore not clash with names in the other.
std::filesystem::path local_data_dir() {
  return first_base({{"LOCALAPPDATA", true}, {"APPDATA", false}, {"USERPROFILE", false}}) / kFolderName;
}

// beside_config_file calls this function, so it must not be built on that helper itself, or the
// two would call each other without end.
std::filesystem::path config_file_path() { return config_dir() / "config.json"; }
std::filesystem::path plugins_dir() { return beside_config_file("plugins"); }
std::filesystem::path custom_css_path() { return beside_config_file("custom.css"); }
std::filesystem::path plugins_state_path() { return beside_config_file("plugins-state.json"); }

std::filesystem::path katex_dir() { return local_data_dir() / "katex"; }
std::filesystem::path pele_path() { return local_data_dir() / "pele.min.js"; }
std::filesystem::path live_dir() { return local_data_dir() / "live"; }
std::filesystem::path markmap_dir() { return local_data_dir() / "markmap"; }
std::filesystem::path visimer_engines_dir() { return local_data_dir() / "visimer"; }
std::filesystem::path mermaid_path() { return local_data_dir() / "mermaid.min.js"; }
std::filesystem::path highlight_dir() { return local_data_dir() / "highlight"; }
std::filesystem::path editor_bundle_path() { return local_data_dir() / "editor" / "quelto-editor.js"; }

std::filesystem::path custom_icon_png_path() { return beside_config_file("app_icon.png"); }

}  // namespace quelto
