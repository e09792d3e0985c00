#pragma once
// mimeapps.list, the per-user table of default applications of freedesktop desktops: an INI file
// whose [Default Applications] section maps a MIME type to desktop ids tried in order.
#include <string>
#include <string_view>

namespace quelto {

// The file's text with `desktop_id` first among the defaults of `mime` (lead) or taken out of them
// (otherwise); every other line stays as it was, and a type left without defaults loses its line.
std::string with_default_application(std::string_view mimeapps, std::string_view mime, std::string_view desktop_id,
                                     bool lead);

}  // namespace quelto
