#pragma once
// A document's stamp as the routes answer it: "mtime" and "size", which a page sends back as
// expect_mtime and expect_size, or compares with the stamp of the page it shows.
#include <optional>

#include <nlohmann/json.hpp>

#include "util/file_stamp.h"

namespace quelto {

// Adds the two fields when there is a stamp.
inline void add_stamp_fields(nlohmann::json& answer, const std::optional<FileStamp>& stamp) {
  if (!stamp) return;
  answer["mtime"] = stamp->mtime_ms;
  answer["size"] = stamp->size;
}

}  // namespace quelto
