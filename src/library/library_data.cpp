#include "library/library_data.h"

#include "strings/unicode_case.h"
#include "strings/utf8.h"

namespace quelto {

std::string path_key(std::string_view path_text) { return unicode_lower(path_text); }

std::string path_text(const std::filesystem::path& path) { return utf8_lossy(path.native()); }

}  // namespace quelto
