#pragma once
// The operations of the extension API that are not about files: the list of installed extensions,
// their switches, settings and error reports, the sample, the plugins folder and the current
// document. Each answers its reply object; they block on the state file and the plugins folder.
#include <string_view>

#include <nlohmann/json.hpp>

#include "extensions/ext_manifest.h"
#include "server/bodies/ext_bodies.h"

namespace quelto {

nlohmann::json ext_list_op();
nlohmann::json set_enabled_op(const ExtApiBody& body);
nlohmann::json report_error_op(const ExtApiBody& body);
nlohmann::json install_sample_op();
nlohmann::json open_dir_op();

nlohmann::json setting_get_all_op(const ExtManifest& ext);
nlohmann::json setting_get_op(const ExtManifest& ext, std::string_view key);
nlohmann::json setting_set_op(const ExtManifest& ext, const ExtApiBody& body);

}  // namespace quelto
