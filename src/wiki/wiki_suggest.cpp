/*
 * Ranks the indexed pages against a typed query and returns the best as JSON items. The query is
 * trimmed and lowercased once, then compared with the file stem, title and vault-relative name of
 * each page in the snapshot. Matches are sorted and cut to the limit. Targets are written relative
 * to the folder of `from`, so both that folder and the page names are first reduced to paths below
 * the vault where possible.
 */
#include <algorithm>

#include "links/wiki_targets.h"
#include "strings/unicode_case.h"
#include "strings/unicode_space.h"
#include "strings/utf8.h"
#include "wiki/wiki_index.h"
#include "wiki/wiki_queries.h"

namespace quelto {
namespace {

constexpr std::uint64_t kDefaultLimit = 20;
constexpr std::uint64_t kMaxLimit = 100;

// The path below `folder` when it lies inside (components compared exactly), else nothing.
std::optional<std::filesystem::path> relative_inside(const std::filesystem::path& path,
                                                     const std::filesystem::path& folder) {
  auto part = path.begin();
  for (const std::filesystem::path& folder_part : folder) {
    // A trailing separator in `folder` produces an empty last component, which would match
    // nothing. Skipping it lets "/v/" contain "/v/a.md" just as "/v" does.
    if (folder_part.empty()) continue;
    if (part == path.end() || *part != folder_part) return std::nullopt;
    ++part;
  }
  std::filesystem::path rest;
  for (; part != path.end(); ++part) rest /= *part;
  return rest;
}

std::vector<std::string> components(const std::filesystem::path& path) {
  std::vector<std::string> parts;
  for (const std::filesystem::path& part : path) {
    if (!part.empty()) parts.push_back(utf8_lossy(part.string()));
  }
  return parts;
}

// The page path below the vault with "/" separators and without its Markdown extension.
std::string vault_relative_name(const WikiPage& page, const std::filesystem::path& vault) {
  const std::optional<std::filesystem::path> inside = relative_inside(page.path, vault);
  // A page outside the vault keeps its full path as its name.
  std::string rel = utf8_lossy((inside ? *inside : page.path).string());
  std::replace(rel.begin(), rel.end(), '\\', '/');
  const std::string lower = unicode_lower(rel);
  for (const std::string_view extension : {".md", ".markdown", ".mdown", ".mdwn"}) {
    // The match is made on the lowercased copy but the cut on the original, and lowercasing can
    // change the byte length. The size check keeps the subtraction from wrapping.
    if (lower.ends_with(extension) && rel.size() >= extension.size()) {
      rel.resize(rel.size() - extension.size());
      break;
    }
  }
  return rel;
}

// Lower is better, and nothing means no match. `query` must already be lowercase. For "road", the
// stem "Road" gives 0, "roadmap" 1, a title containing it 2, "broad" 3, and a page merely inside a
// "road" folder 4. An empty query matches each page equally.
std::optional<int> rank(std::string_view query, const std::string& stem, const std::string& title,
                        const std::string& rel) {
  if (query.empty()) return 5;
  const std::string lower_stem = unicode_lower(stem);
  if (lower_stem == query) return 0;
  if (lower_stem.starts_with(query)) return 1;
  if (unicode_lower(title).find(query) != std::string::npos) return 2;
  if (lower_stem.find(query) != std::string::npos) return 3;
  if (unicode_lower(rel).find(query) != std::string::npos) return 4;
  return std::nullopt;
}

// The link target from the folder `from_folder` (vault-relative when inside) to `rel`.
std::string link_target(const std::vector<std::string>& from_folder, const std::string& rel) {
  if (from_folder.empty()) return rel;
  const std::vector<std::string> rel_parts = components(rel);
  std::size_t shared = 0;
  // The `+ 1` keeps the file name out of the shared part. From folder "a/b" to "a/c/d", one part
  // is shared, so one ".." is followed by "c/d", giving "../c/d".
  while (shared < from_folder.size() && shared + 1 < rel_parts.size() &&
         unicode_lower(from_folder[shared]) == unicode_lower(rel_parts[shared])) {
    ++shared;
  }
  std::string target;
  const auto append = [&target](std::string_view part) {
    if (!target.empty()) target.push_back('/');
    target.append(part);
  };
  for (std::size_t i = shared; i < from_folder.size(); ++i) append("..");
  for (std::size_t i = shared; i < rel_parts.size(); ++i) append(rel_parts[i]);
  return target;
}

// `rank` and `stem` are kept beside the JSON only as sort keys; `item` is what the caller
// receives.
struct Proposal {
  int rank;
  std::string stem;
  nlohmann::json item;
};

}  // namespace

nlohmann::json wiki_suggest(const std::filesystem::path& vault, const std::filesystem::path& from, std::string_view query,
                            std::uint64_t limit) {
  const WikiSnapshot snapshot = wiki_index(vault);
  std::string_view trimmed = trim_unicode(query);
  while (trimmed.starts_with('[')) trimmed.remove_prefix(1);
  const std::string q = unicode_lower(trimmed);
  // A limit of 0 becomes 20 and 500 becomes 100.
  const std::uint64_t keep = limit == 0 ? kDefaultLimit : std::min(limit, kMaxLimit);

  const std::optional<std::filesystem::path> from_inside = relative_inside(from, vault);
  const std::vector<std::string> from_folder =
      components(from_inside ? from_inside->parent_path() : from.parent_path());

  std::vector<Proposal> proposals;
  for (const WikiPage& page : snapshot.pages) {
    const std::string stem = utf8_lossy(page.path.stem().string());
    const std::string rel = vault_relative_name(page, vault);
    const std::string title = wiki_entry_title(page);
    const std::optional<int> page_rank = rank(q, stem, title, rel);
    if (!page_rank) continue;
    proposals.push_back({*page_rank, stem,
                         {{"path", utf8_lossy(page.path.string())}, {"target", link_target(from_folder, rel)},
                          {"title", title}}});
  }
  // Equal ranks are ordered by stem, compared bytewise, so "Zoo" comes before "apple". Pages equal
  // in both keep their snapshot order.
  std::stable_sort(proposals.begin(), proposals.end(), [](const Proposal& a, const Proposal& b) {
    return a.rank != b.rank ? a.rank < b.rank : a.stem < b.stem;
  });
  // Cutting has to wait for the sort, or better matches late in the snapshot would be lost.
  if (proposals.size() > keep) proposals.resize(keep);

  nlohmann::json items = nlohmann::json::array();
  for (Proposal& proposal : proposals) items.push_back(std::move(proposal.item));
  return {{"items", std::move(items)}};
}

}  // namespace quelto
