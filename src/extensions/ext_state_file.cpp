#include "extensions/ext_state_file.h"

#include "config/paths.h"
#include "json/json.h"
#include "text/read_text.h"

namespace quelto {

ExtState load_ext_state() {
  const auto bytes = read_file_bytes(plugins_state_path());
  if (!bytes) return {};
  auto state = json::decode_document<ExtState>(*bytes);
  return state ? std::move(*state) : ExtState{};
}

ExtEntry ext_entry_or_default(const ExtState& state, std::string_view id) {
  const auto found = state.plugins.find(std::string(id));
  return found == state.plugins.end() ? ExtEntry{} : found->second;
}

}  // namespace quelto
