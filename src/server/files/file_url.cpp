#include "server/files/file_url.h"

#include "strings/ascii.h"

namespace quelto {

std::optional<std::string> file_url_to_path(std::string_view text) {
  constexpr std::string_view kScheme = "file://";
  if (!ascii_istarts_with(text, kScheme)) return std::string(text);
  std::string_view rest = text.substr(kScheme.size());
  const std::size_t slash = rest.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  const std::string_view host = rest.substr(0, slash);
  if (!host.empty() && !ascii_iequals(host, "localhost")) return std::nullopt;
  std::string_view path = rest.substr(slash);
  if (path.size() >= 4 && is_ascii_alpha(path[1]) && path[2] == ':' && (path[3] == '/' || path[3] == '\\')) {
    path.remove_prefix(1);
  }
  return std::string(path);
}

}  // namespace quelto
