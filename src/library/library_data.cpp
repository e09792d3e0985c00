/*
 * Folds a path's text to the lower-case key by which documents are compared.
 */
#include "library/library_data.h"

#include "strings/unicode_case.h"
#include "strings/utf8.h"

namespace quelto {

std::string path_key(std::string_view path_text) { return unicode_lower(path_text); }

}  // namespace quelto
