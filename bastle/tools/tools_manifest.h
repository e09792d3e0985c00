#pragma once
// The tools menu manifest: its records, reading with the nesting limit, and the filter that takes the
// host's own entries out.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace bastle {

struct MenuNode {
  std::string name;
  std::string name_en;
  std::string tagline;
  std::string tagline_en;
  std::string slug;
  std::string url;
  std::vector<MenuNode> children;
};

struct ToolsManifest {
  std::uint32_t v = 0;
  std::vector<MenuNode> menu;
};

// At most this many levels of nodes, the top level included.
inline constexpr int kMaxMenuDepth = 8;

// The manifest, or nothing when it does not read, is not format 2, or nests too deep.
std::optional<ToolsManifest> parse_tools_manifest(std::string_view text);

// The node without the submenus of the slug's entries, or nothing when it is such an entry or is
// left with neither children nor a page.
std::optional<MenuNode> filter_menu_node(const MenuNode& node, std::string_view slug);

// The menu without the host's entries (`slug` empty: nothing is removed for its slug).
std::vector<MenuNode> remove_own_tool_entries(const std::vector<MenuNode>& menu, std::string_view slug);

// Each node with all seven keys in byte order, `children` always an array.
nlohmann::json menu_json(const std::vector<MenuNode>& menu);

}  // namespace bastle
