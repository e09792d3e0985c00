#pragma once
// "file://" references in documents, turned into local path text.
#include <optional>
#include <string>
#include <string_view>

namespace quelto {

// A "file://" URL with an empty host or "localhost" becomes its path ("/" before a drive letter
// dropped); another host gives nothing; text without "file://" passes unchanged.
std::optional<std::string> file_url_to_path(std::string_view text);

}  // namespace quelto
