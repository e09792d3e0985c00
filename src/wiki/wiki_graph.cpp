/*
 * Builds the JSON picture of a vault's links as seen from one current document. It takes a
 * snapshot from the wiki index, maps page keys to titles, then walks every link once, sorting it
 * into outbound links, backlinks and unresolved groups while counting the total. Backlinks and
 * groups are ordered afterwards, since the snapshot's pages come in no fixed order. Pages are
 * matched by page key throughout, never by raw path.
 */
#include <algorithm>
#include <map>

#include "strings/unicode_case.h"
#include "strings/utf8.h"
#include "util/path_within.h"
#include "wiki/wiki_index.h"
#include "wiki/wiki_queries.h"

namespace quelto {
namespace {

using nlohmann::json;

// The fields that outbound links and backlinks have in common; the caller adds those that describe
// the other end.
json link_position(const WikiPageLink& link) {
  return {{"column", link.column}, {"context", link.context}, {"embed", link.embed}, {"fragment", link.fragment},
          {"line", link.line},     {"rawTarget", link.raw_target}};
}

// Links to one missing page, gathered from all pages; target keeps the spelling of the first link
// met.
struct UnresolvedGroup {
  std::string target;
  std::uint64_t count = 0;
  json sources = json::array();
};

json current_object(const std::optional<std::filesystem::path>& current,
                    const std::optional<std::filesystem::path>& canonical, const std::filesystem::path& vault,
                    const std::map<std::string, std::string>& titles) {
  // Three cases: null when no document was given, a stub with the path as given when it cannot be
  // resolved on disk, otherwise the canonical path. The title stays empty for a file that the
  // index does not hold, for example one outside the vault.
  if (!current) return nullptr;
  if (!canonical) return {{"exists", false}, {"inVault", false}, {"path", path_text(*current)}, {"title", ""}};
  const auto title = titles.find(page_key(*canonical));
  return {{"exists", true},
          {"inVault", path_is_within(vault, *canonical, NameCase::folded)},
          {"path", path_text(*canonical)},
          {"title", title == titles.end() ? std::string() : title->second}};
}

}  // namespace

json wiki_graph_snapshot(const std::filesystem::path& vault, const std::optional<std::filesystem::path>& current) {
  const WikiSnapshot snapshot = wiki_index(vault);
  // Stays empty when the file does not exist or cannot be resolved. There is then no current key,
  // and both outbound and backlinks come out empty while the unresolved groups and totals are
  // still filled.
  std::optional<std::filesystem::path> canonical;
  if (current) {
    std::error_code error;
    std::filesystem::path resolved = std::filesystem::canonical(*current, error);
    if (!error) canonical = std::move(resolved);
  }
  const std::optional<std::string> current_key = canonical ? std::optional(page_key(*canonical)) : std::nullopt;

  std::map<std::string, std::string> titles;
  // Collected for all pages before the links are walked, as a link may point to a page that comes
  // later in the snapshot.
  for (const WikiPage& page : snapshot.pages) titles.emplace(page.key, wiki_entry_title(page));

  json outbound = json::array();
  std::vector<json> backlinks;
  std::map<std::string, UnresolvedGroup> groups;  // ordered by key before the count sort
  std::uint64_t link_total = 0;
  for (const WikiPage& page : snapshot.pages) {
    link_total += page.links.size();
    const std::string page_title = wiki_entry_title(page);
    for (const WikiPageLink& link : page.links) {
      // The current page's own links are taken here first, so a link from the page to itself is
      // listed as outbound and not as a backlink.
      if (current_key && page.key == *current_key) {
        json item = link_position(link);
        const auto target = link.target_key ? titles.find(*link.target_key) : titles.end();
        item["exists"] = link.exists;
        item["inVault"] = link.in_vault;
        item["resolvedPath"] = path_text(link.resolved_path);
        item["targetTitle"] = target == titles.end() ? std::string() : target->second;
        outbound.push_back(std::move(item));
      } else if (current_key && link.exists && link.in_vault && link.target_key == current_key) {
        json item = link_position(link);
        item["sourcePath"] = path_text(page.path);
        item["sourceTitle"] = page_title;
        backlinks.push_back(std::move(item));
      }
      // Independent of the branches above: a broken link on the current page appears both in
      // outbound and in its group.
      if (!link.exists) {
        // Without a resolved path the lower-cased target text serves as the key, so "Foo" and
        // "foo" fall into one group with count 2.
        const std::string key =
            link.resolved_path.empty() ? unicode_lower(link.raw_target) : page_key(link.resolved_path);
        // try_emplace leaves an existing group as it is; the new value with its target text is
        // used only for a key not seen yet.
        UnresolvedGroup& group = groups.try_emplace(key, UnresolvedGroup{link.raw_target}).first->second;
        ++group.count;
        group.sources.push_back(
            {{"column", link.column}, {"line", link.line}, {"path", path_text(page.path)}, {"title", page_title}});
      }
    }
  }

  // By source path, then by line; links on the same line keep the order in which the page lists
  // them.
  std::stable_sort(backlinks.begin(), backlinks.end(), [](const json& a, const json& b) {
    const auto& path_a = a["sourcePath"].get_ref<const std::string&>();
    const auto& path_b = b["sourcePath"].get_ref<const std::string&>();
    return path_a != path_b ? path_a < path_b : a["line"].get<std::uint32_t>() < b["line"].get<std::uint32_t>();
  });
  std::vector<UnresolvedGroup> ordered;
  ordered.reserve(groups.size());
  for (auto& [key, group] : groups) ordered.push_back(std::move(group));
  // Most wanted first, equal counts by name: b with 3, a with 3 and c with 5 come out as c, a, b.
  std::stable_sort(ordered.begin(), ordered.end(), [](const UnresolvedGroup& a, const UnresolvedGroup& b) {
    return a.count != b.count ? a.count > b.count : a.target < b.target;
  });
  json unresolved = json::array();
  for (UnresolvedGroup& group : ordered) {
    // Only the sources are moved out. The groups themselves stay in the vector, whose size is
    // still needed for the stats below.
    unresolved.push_back({{"count", group.count}, {"sources", std::move(group.sources)}, {"target", group.target}});
  }

  return {{"backlinks", std::move(backlinks)},
          {"current", current_object(current, canonical, vault, titles)},
          {"outbound", std::move(outbound)},
          {"revision", snapshot.revision},
          {"stats", {{"files", snapshot.pages.size()}, {"links", link_total}, {"unresolved", ordered.size()}}},
          {"unresolved", std::move(unresolved)}};
}

}  // namespace quelto
