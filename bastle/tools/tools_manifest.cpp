/*
 * Reads the menu text into a tree of nodes, filters that tree and writes it back as JSON. Parsing
 * limits the depth, which also bounds the recursion of the filter and the writer on a parsed menu.
 * The two filter functions call each other, one per node and one per list, and build copies,
 * leaving the input unchanged.
 */
#include "bastle/tools/tools_manifest.h"

#include "json/json.h"

namespace bastle {

constexpr auto describe(quelto::json::Tag<MenuNode>) {
  namespace json = quelto::json;
  using N = MenuNode;
  // Only `name` is marked required, so the filter below has to cope with an empty slug or url.
  return json::record<N>("MenuNode", json::required("name", &N::name), json::defaulted("name_en", &N::name_en),
                         json::defaulted("tagline", &N::tagline), json::defaulted("tagline_en", &N::tagline_en),
                         json::defaulted("slug", &N::slug), json::defaulted("url", &N::url),
                         json::defaulted("children", &N::children))
      .object_only();
}

constexpr auto describe(quelto::json::Tag<ToolsManifest>) {
  namespace json = quelto::json;
  using M = ToolsManifest;
  return json::record<M>("ToolsManifest", json::required("v", &M::v), json::required("menu", &M::menu)).object_only();
}

namespace {

// Every node's list is tested, empty or not: a node in a list at the deepest level already fails.
bool within_depth(const std::vector<MenuNode>& list, int depth) {
  // The top list is depth 0, so nodes may sit in lists 0 to 7. List 8 passes only when empty: a
  // node in it would have its own list tested at depth 9.
  if (depth > kMaxMenuDepth) return false;
  for (const MenuNode& node : list) {
    if (!within_depth(node.children, depth + 1)) return false;
  }
  return true;
}

}  // namespace

std::optional<ToolsManifest> parse_tools_manifest(std::string_view text) {
  auto manifest = quelto::json::decode_document<ToolsManifest>(text);
  if (!manifest || manifest->v != 2 || !within_depth(manifest->menu, 0)) return std::nullopt;
  return std::move(*manifest);
}

std::optional<MenuNode> filter_menu_node(const MenuNode& node, std::string_view slug) {
  // Without the empty test, an empty slug would match each node that has none. A match drops the
  // node's whole subtree.
  if (!slug.empty() && node.slug == slug) return std::nullopt;
  MenuNode kept = node;
  kept.children = remove_own_tool_entries(node.children, slug);
  // Children are filtered first, so removal travels upwards: a submenu without a page whose only
  // entry was the host's goes too, and then perhaps its parent.
  if (kept.children.empty() && kept.url.empty()) return std::nullopt;
  return kept;
}

std::vector<MenuNode> remove_own_tool_entries(const std::vector<MenuNode>& menu, std::string_view slug) {
  std::vector<MenuNode> kept;
  for (const MenuNode& node : menu) {
    if (auto filtered = filter_menu_node(node, slug)) kept.push_back(std::move(*filtered));
  }
  return kept;
}

nlohmann::json menu_json(const std::vector<MenuNode>& menu) {
  // A default-constructed value would be written as null; this keeps an empty list as [].
  nlohmann::json list = nlohmann::json::array();
  for (const MenuNode& node : menu) {
    list.push_back({{"children", menu_json(node.children)},
                    {"name", node.name},
                    {"name_en", node.name_en},
                    {"slug", node.slug},
                    {"tagline", node.tagline},
                    {"tagline_en", node.tagline_en},
                    {"url", node.url}});
  }
  return list;
}

}  // namespace bastle
