#include "server/editor_api/document_path.h"

#include <algorithm>

#include "server/settings/settings_reply.h"

namespace quelto {

bool writable_document_path(const std::filesystem::path& document) {
  return document.is_absolute() &&
         std::ranges::none_of(document, [](const std::filesystem::path& part) { return part == ".."; });
}

Response bad_document_path() { return edit_failure(403, "非法文件路径"); }

Response edit_failure(unsigned status, const std::string& error) {
  return json_answer(status, {{"error", error}, {"ok", false}});
}

}  // namespace quelto
