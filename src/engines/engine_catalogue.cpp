/*
 * Builds the download addresses of the engines from the mirror hosts in the settings and the
 * version paths written here. The hosts are asked for on each call, and the order of a list is the
 * order of trial. The versions belong with the digests in engine_file_check.cpp: raising one
 * without the other makes a pinned file fail its check.
 */
#include "engines/engine_catalogue.h"

#include <algorithm>

#include "config/paths.h"
#include "services/service_urls.h"

namespace quelto {

namespace {

// The two mirrors lay out the same release differently, and both paths must name one version,
// since a single digest per file judges either copy.
constexpr std::string_view kHighlightTree = "/gh/highlightjs/cdn-release@11.9.0/build";
constexpr std::string_view kHighlightLibrary = "/ajax/libs/highlight.js/11.9.0";

std::string at(const std::string& host, std::string_view path) { return host + std::string(path); }

}  // namespace

bool is_dismissable_engine_id(std::string_view id) {
  // "diagram" is no engine and is missing from kEngineIds, so it is accepted by name.
  return id == "diagram" || std::ranges::find(kEngineIds, id) != kEngineIds.end();
}

std::vector<EngineFileEntry> highlight_files() {
  const std::string a = at(mirror_a_url(), kHighlightTree);
  const std::string c = at(mirror_c_url(), kHighlightLibrary);
  const std::string site = site_url() + "/static";
  // Both mirrors keep the style sheets under /styles, while the site has them beside the script.
  return {
      {"highlight.min.js", {a + "/highlight.min.js", c + "/highlight.min.js", site + "/highlight.min.js"}},
      {"github.min.css", {a + "/styles/github.min.css", c + "/styles/github.min.css", site + "/github.min.css"}},
      {"github-dark.min.css",
       {a + "/styles/github-dark.min.css", c + "/styles/github-dark.min.css", site + "/github-dark.min.css"}},
  };
}

std::vector<EngineFileEntry> markmap_files() {
  const std::string a = mirror_a_url();
  const std::string c = mirror_c_url();
  const std::string site = site_url() + "/static/markmap/";
  constexpr std::string_view d3 = "/npm/d3@7.9.0/dist/d3.min.js";
  constexpr std::string_view view = "/npm/markmap-view@0.18.12/dist/browser/index.js";
  constexpr std::string_view lib = "/npm/markmap-lib@0.18.12/dist/browser/index.iife.js";
  // The index ties each cache name to its path, so reordering kMarkmapFiles would store one script
  // under another's name. The mirrors' index.js becomes markmap-view.min.js here.
  return {
      {kMarkmapFiles[0], {at(a, d3), at(c, d3), site + "d3.min.js"}},
      {kMarkmapFiles[1], {at(a, view), at(c, view), site + "markmap-view.min.js"}},
      {kMarkmapFiles[2], {at(a, lib), at(c, lib), site + "markmap-lib.min.js"}},
  };
}

// Mirror A needs "/npm" before the package path, and mirror B takes the path from its root.
std::vector<EngineFileEntry> visimer_files() {
  const std::string a = mirror_a_url() + "/npm";
  const std::string b = mirror_b_url();
  const std::string site = site_url() + "/static/visimer/";
  constexpr std::string_view core = "/@visimer/core@1.1.2/dist/index.js";
  constexpr std::string_view dom = "/@visimer/dom@1.1.2/dist/index.js";
  return {
      {kVisimerFiles[0], {at(a, core), at(b, core), site + "core.js"}},
      {kVisimerFiles[1], {at(a, dom), at(b, dom), site + "dom.js"}},
  };
}

std::vector<std::string> pele_urls() {
  constexpr std::string_view file = "/pele@1.10.0/dist/pele.global.js";
  return {mirror_a_url() + "/npm" + std::string(file), at(mirror_b_url(), file), site_url() + "/static/pele.min.js"};
}

std::vector<std::string> mermaid_urls() {
  return {mirror_a_url() + "/npm/mermaid@11.12.0/dist/mermaid.min.js",
          mirror_c_url() + "/ajax/libs/mermaid/11.12.0/mermaid.min.js", site_url() + "/static/mermaid.min.js"};
}

// Bases rather than full addresses, and the site is not among them.
std::vector<std::string> katex_bases() {
  return {mirror_c_url() + "/ajax/libs/KaTeX/0.16.9", mirror_a_url() + "/npm/katex@0.16.9/dist"};
}

std::filesystem::path katex_fonts_dir() { return katex_dir() / "fonts"; }

}  // namespace quelto
