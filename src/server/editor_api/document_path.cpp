/*
 * The test looks at whole path components, so a file named "a..b" passes while "/x/../y" is
 * refused.
 */
#include "server/editor_api/document_path.h"

#include <algorithm>

#include "server/editor_api/edit_reply.h"

namespace quelto {

bool writable_document_path(const std::filesystem::path& document) {
  return document.is_absolute() &&
         std::ranges::none_of(document, [](const std::filesystem::path& part) { return part == ".."; });
}

Response bad_document_path() { return edit_failure(403, "非法文件路径"); }

}  // namespace quelto
