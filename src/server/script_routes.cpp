/*
 * Keeps one list of script routes and turns it into absolute http addresses for a given host.
 */
#include "server/script_routes.h"

namespace quelto {

namespace {

constexpr std::string_view kOwnScriptRoutes[] = {
    "/_i18n.js",
    "/welcome.js",
    "/_editjs/settings.js",
    "/_editjs/highlight.js",
    "/_editjs/edit.js",
    "/_editjs/mindmap.js",
    "/_editjs/mermaid.js",
    "/_editjs/katex.js",
    "/_static/mermaid.min.js",
    "/_static/pele.min.js",
    "/_static/katex.min.js",
    "/_static/highlight.min.js",
    "/_static/markmap/:file",
    "/_static/visimer/:file",
    "/_editorjs/editor.js",
    "/_editorjs/cm6.js",
    "/_page/:file",
};

}  // namespace

std::span<const std::string_view> own_script_routes() { return kOwnScriptRoutes; }

std::vector<std::string> own_script_sources(std::string_view host) {
  std::vector<std::string> sources;
  if (host.starts_with('[')) return sources;
  for (std::string_view route : kOwnScriptRoutes) {
    // Without a parameter find gives npos and substr keeps the whole route; "/_page/:file" is cut
    // before the colon and becomes the folder prefix "/_page/", with its closing slash.
    const auto parameter = route.find(':');
    sources.push_back("http://" + std::string(host) + std::string(route.substr(0, parameter)));
  }
  return sources;
}

}  // namespace quelto
