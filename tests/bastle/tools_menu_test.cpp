/*
 * Tests how the tools menu is read, filtered and chosen between a remote and a built-in manifest.
 * parse_tools_manifest accepts or refuses a text, and remove_own_tool_entries takes the host
 * program's own entry out of the tree. get_tools_manifest joins both: it prefers the remote menu
 * and falls back to the built-in text when that one cannot be fetched or used. Its "source" field
 * tells the tests which one was taken.
 */
#include <gtest/gtest.h>

#include "bastle/tools/tools_manifest.h"
#include "bastle/tools/tools_menu.h"
#include "embedded_assets.h"
#include "support/bastle_params.h"
#include "support/scoped_env.h"
#include "support/stand_in_server.h"

namespace quelto {
namespace {

using testing::http_response;

// value() throws if the asset is not embedded, so a missing file fails the test at once instead of
// giving an empty menu.
std::string builtin() { return std::string(find_embedded_asset("assets/tools.json").value()); }

// A manifest whose single top-level chain has `levels` levels of nodes.
std::string nested(int levels) {
  nlohmann::json node = {{"name", "leaf"}, {"url", "https://leaf.test"}};
  // Builds from the leaf outwards. The leaf is level one, so nested(8) wraps it seven times.
  for (int i = 1; i < levels; ++i) node = {{"name", "level"}, {"children", nlohmann::json::array({node})}};
  return nlohmann::json({{"v", 2}, {"menu", nlohmann::json::array({node})}}).dump();
}

// Each node must have a slug: reading a missing key from a const json is undefined.
std::vector<std::string> slugs(const nlohmann::json& menu) {
  std::vector<std::string> found;
  for (const auto& node : menu) found.push_back(node["slug"]);
  return found;
}

TEST(ToolsManifest, ReadsFormatTwoWithinEightLevels) {
  // Eight levels are the deepest accepted; the next line adds one more.
  EXPECT_TRUE(bastle::parse_tools_manifest(nested(8)));
  EXPECT_FALSE(bastle::parse_tools_manifest(nested(9)));
  EXPECT_FALSE(bastle::parse_tools_manifest(R"({"v":1,"menu":[]})"));
  EXPECT_FALSE(bastle::parse_tools_manifest(R"({"v":2,"menu":[{"url":"u"}]})"));
  // A repeated key is refused even though both values agree. A plain nlohmann parse would accept
  // it and keep one.
  EXPECT_FALSE(bastle::parse_tools_manifest(R"({"v":2,"v":2,"menu":[]})"));
  EXPECT_FALSE(bastle::parse_tools_manifest(R"({"v":2,"menu":[]} x)"));
  EXPECT_TRUE(bastle::parse_tools_manifest(builtin()));
}

TEST(ToolsManifest, FilterDropsTheHostAndEmptyGroups) {
  const auto manifest = bastle::parse_tools_manifest(R"({"v":2,"menu":[
    {"name":"group","children":[{"name":"self","slug":"quelto","url":"u","children":[{"name":"x","url":"x"}]}]},
    {"name":"bare"},
    {"name":"kept","slug":"","url":"k","children":[{"name":"in","slug":"quelto","url":"u"},{"name":"other","url":"o"}]}
  ]})");
  ASSERT_TRUE(manifest);
  // "self" goes together with its child, which leaves "group" with neither children nor an
  // address, so it goes too. "kept" has an address of its own and loses only its inner entry.
  const auto menu = bastle::remove_own_tool_entries(manifest->menu, "quelto");
  ASSERT_EQ(menu.size(), 1u);
  EXPECT_EQ(menu[0].name, "kept");
  ASSERT_EQ(menu[0].children.size(), 1u);
  EXPECT_EQ(menu[0].children[0].name, "other");
  // "kept" has an empty slug, but an empty host slug matches nothing, so it stays, and "group"
  // keeps its child.
  EXPECT_EQ(bastle::remove_own_tool_entries(manifest->menu, "").size(), 2u);  // only "bare" goes
}

TEST(ToolsMenu, BuiltInMenuWithoutTheHost) {
  const nlohmann::json answer = bastle::get_tools_manifest(nullptr, builtin());
  EXPECT_EQ(answer["source"], "builtin");
  EXPECT_TRUE(answer["success"].get<bool>());
  // Without parameters nothing is removed for its slug.
  EXPECT_EQ(slugs(answer["menu"]), (std::vector<std::string>{"quelto", "brennix", "sandrimex"}));
  testing::TempDir dir;
  // Nothing is expected to answer on port 1, so the fetch fails and the built-in menu is used,
  // this time without the host.
  const auto params = testing::test_params("http://127.0.0.1:1", dir.path(), std::make_shared<testing::MemoryState>());
  const nlohmann::json offline = bastle::get_tools_manifest(&params, builtin());
  EXPECT_EQ(offline["source"], "builtin");
  EXPECT_EQ(slugs(offline["menu"]), (std::vector<std::string>{"brennix", "sandrimex"}));
  // Comparing the whole text fixes the set of fields as well: a node without children still
  // carries an empty list.
  EXPECT_EQ(offline["menu"][0].dump(),
            R"({"children":[],"name":"brennix","name_en":"brennix","slug":"brennix","tagline":"轻量图片查看器",)"
            R"("tagline_en":"A lightweight image viewer","url":"https://brennix.app"})");
}

TEST(ToolsMenu, RemoteMenuIsCachedAndBadOnesFallBack) {
  const std::string remote = R"({"v":2,"menu":[{"name":"Remote","slug":"r","url":"https://r.test"},{"name":"me","slug":"quelto","url":"u"}]})";
  testing::StandInServer good({{"/api/tools.json", http_response(200, "application/json", remote)}});
  testing::TempDir dir;
  const auto memory = std::make_shared<testing::MemoryState>();
  const auto params = testing::test_params(good.url(""), dir.path(), memory);
  // The second round must give the same menu from the cache; the server is asked only once.
  for (int i = 0; i < 2; ++i) {
    const nlohmann::json answer = bastle::get_tools_manifest(&params, builtin());
    EXPECT_EQ(answer["source"], "remote");
    EXPECT_EQ(slugs(answer["menu"]), std::vector<std::string>{"r"});
  }
  EXPECT_EQ(good.requests("/api/tools.json"), 1);
}

TEST(ToolsMenu, UnusableRemoteAnswersGiveTheBuiltInMenu) {
  // Each answer fails for a different reason: an error status around a valid body, one level too
  // many, an entry without a name, and 600 KiB of blanks that hold no JSON value.
  for (const std::string& raw : {http_response(500, "application/json", R"({"v":2,"menu":[]})"),
                                 http_response(200, "application/json", nested(9)),
                                 http_response(200, "application/json", R"({"v":2,"menu":[{"url":"x"}]})"),
                                 http_response(200, "application/json", std::string(600 * 1024, ' '))}) {
    testing::StandInServer server({{"/api/tools.json", raw}});
    // A new directory and memory for each answer, so nothing cached from one case can decide the
    // next.
    testing::TempDir dir;
    const auto params = testing::test_params(server.url(""), dir.path(), std::make_shared<testing::MemoryState>());
    EXPECT_EQ(bastle::get_tools_manifest(&params, builtin())["source"], "builtin");
  }
}

}  // namespace
}  // namespace quelto
