#pragma once
// The check made by every route that writes a tab's document or a file beside it: the tab's path must
// be absolute and hold no ".." component. A blank tab's empty path fails it.
#include <filesystem>

#include "server/http_types.h"

namespace quelto {

bool writable_document_path(const std::filesystem::path& document);

// 403 {"error":"非法文件路径","ok":false}
Response bad_document_path();

}  // namespace quelto
