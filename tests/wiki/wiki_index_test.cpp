/*
 * Exercises folder scanning, page indexing, the link graph and link suggestions against real
 * files. Each test fills its own temporary vault with write_in, calls the function under test on
 * the vault path and checks the returned snapshot or JSON. The revision tests also depend on what
 * wiki_index carries over from one call to the next, so the order of file changes and calls
 * matters there.
 */
#include "wiki/wiki_index.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "support/scoped_env.h"
#include "wiki/wiki_queries.h"

namespace quelto {
namespace {

// Writes a file below the folder and returns its path.
std::filesystem::path write_in(const testing::TempDir& dir, std::string_view name, std::string_view content) {
  const std::filesystem::path file = dir.path() / name;
  // Names such as "sub/deep.markdown" arrive without their folder having been made, so the tests
  // rely on this helper creating missing parents.
  testing::write_file(file, content);
  return file;
}

// Compares the file name without its folder, so the first of two equal names in different folders
// wins. The pointer refers into snapshot.pages and is valid only while that snapshot lives; null
// means no match.
const WikiPage* find_page(const WikiSnapshot& snapshot, std::string_view name) {
  const auto it = std::find_if(snapshot.pages.begin(), snapshot.pages.end(),
                               [name](const WikiPage& page) { return page.path.filename() == name; });
  return it == snapshot.pages.end() ? nullptr : &*it;
}

TEST(WikiIndex, ScanSkipsHiddenLinkedAndNodeModules) {
  const testing::TempDir vault;
  write_in(vault, "Notes.MD", "x");
  write_in(vault, "sub/deep.markdown", "x");
  write_in(vault, ".notes.md", "x");
  write_in(vault, ".git/a.md", "x");
  write_in(vault, "node_modules/b.md", "x");
  write_in(vault, "plain.txt", "x");
  // The link points at a page that is itself listed, so following it would report the same content
  // twice.
  std::filesystem::create_symlink(vault.path() / "Notes.MD", vault.path() / "link.md");
  std::vector<std::string> names;
  for (const auto& file : scan_vault(vault.path())) names.push_back(file.filename().string());
  // Sorting keeps the check independent of directory iteration order.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Notes.MD", "deep.markdown"}));
}

TEST(WikiIndex, ScanStopsAtFiveThousandFiles) {
  const testing::TempDir vault;
  // The inclusive bound writes one file more than the limit, and i % 3 spreads them over three
  // folders, so the cap has to hold across the whole scan and not per folder.
  for (std::size_t i = 0; i <= kMaxVaultFiles; ++i) write_in(vault, "d" + std::to_string(i % 3) + "/" + std::to_string(i) + ".md", "");
  EXPECT_EQ(scan_vault(vault.path()).size(), kMaxVaultFiles);
}

TEST(WikiIndex, TitlesLinksPositionsAndTargets) {
  const testing::TempDir vault;
  // The first "#" line sits between the "---" fences and must not become the title; the real
  // heading also shows that surrounding spaces are trimmed.
  write_in(vault, "front.md", "---\n# not a title\n---\n#  Title  \n");
  // Neither line gives a title: one is a second-level heading, the other has no space after "#".
  write_in(vault, "sub.md", "## Sub\n#Title\n");
  write_in(vault, "links.md", "汉字 [[sub]] and [[missing#Part|label]]\n![[front.md|300]] [[C:/x]] [[/x]] [[http://a/b]]\n");
  const WikiSnapshot snapshot = wiki_index(vault.path());
  ASSERT_EQ(snapshot.pages.size(), 3u);
  EXPECT_EQ(find_page(snapshot, "front.md")->title, "Title");
  EXPECT_EQ(find_page(snapshot, "sub.md")->title, "");

  const std::vector<WikiPageLink>& links = find_page(snapshot, "links.md")->links;
  // Six bracketed targets are written, but the drive path, the rooted path and the URL are not
  // recorded as links.
  ASSERT_EQ(links.size(), 3u);
  EXPECT_EQ(links[0].raw_target, "sub");
  EXPECT_EQ(links[0].line, 1u);
  // Two characters, a space and two brackets put "sub" at 6; counting UTF-8 bytes would give 10.
  EXPECT_EQ(links[0].column, 6u);  // counted in characters
  EXPECT_TRUE(links[0].exists);
  EXPECT_TRUE(links[0].in_vault);
  // The expected key is built from the canonical path, so the check still holds if the temporary
  // folder is reached through a symbolic link.
  EXPECT_EQ(links[0].target_key, page_key(std::filesystem::canonical(vault.path() / "sub.md")));
  EXPECT_EQ(links[0].context, "汉字 [[sub]] and [[missing#Part|label]]");

  EXPECT_EQ(links[1].raw_target, "missing#Part");
  EXPECT_EQ(links[1].fragment, "Part");
  EXPECT_EQ(links[1].line, 1u);
  EXPECT_GT(links[1].column, links[0].column);
  EXPECT_FALSE(links[1].exists);
  EXPECT_FALSE(links[1].target_key.has_value());
  // An unresolved target still gets a path, with the fragment cut off and ".md" added.
  EXPECT_EQ(links[1].resolved_path.filename(), "missing.md");

  EXPECT_TRUE(links[2].embed);
  EXPECT_EQ(links[2].line, 2u);
  EXPECT_EQ(links[2].column, 4u);
}

// Positions (of the targets, after "[[") and contexts of a page with many links, some lines longer
// than a context.
TEST(WikiIndex, PositionsAndContextsOfManyLinks) {
  const testing::TempDir vault;
  const std::string long_line = "é" + std::string(200, 'x') + " [[a]]";
  std::string text;
  for (int i = 0; i < 2000; ++i) text += "ü [[a]] [[b]]\n";
  for (int i = 0; i < 2000; ++i) text += " [[c]]";
  text += "\n" + long_line + "\n";
  write_in(vault, "many.md", text);
  const WikiSnapshot snapshot = wiki_index(vault.path());
  const std::vector<WikiPageLink>& links = find_page(snapshot, "many.md")->links;
  ASSERT_EQ(links.size(), 6001u);
  EXPECT_EQ(std::make_pair(links[3999].line, links[3999].column), std::make_pair(2000u, 11u));
  // Each " [[c]]" takes 6 characters with its target at the fourth, so the last one is at 1999 * 6
  // + 4 = 11998.
  EXPECT_EQ(std::make_pair(links[5999].line, links[5999].column), std::make_pair(2001u, 11998u));
  // The context starts at the beginning of the line, without its leading space, even though this
  // link lies far beyond the 160 characters kept.
  EXPECT_EQ(links[5999].context, text.substr(text.find("[[c]]"), 160) + "\u2026");
  EXPECT_EQ(std::make_pair(links[6000].line, links[6000].column), std::make_pair(2002u, 205u));
  // 161 bytes are 160 characters here, because "é" takes two bytes in UTF-8. A cut counted in
  // bytes would fail this check.
  EXPECT_EQ(links[6000].context, long_line.substr(0, 161) + "\u2026");
}

// On a file system that tells case apart, two names that differ only in case share a page key:
// one page stands for both and an unchanged folder keeps its revision.
TEST(WikiIndex, NamesDifferingInCaseKeepTheRevision) {
  const testing::TempDir vault;
  write_in(vault, "Plan.md", "# Upper\n");
  // Where case is ignored, this overwrites the first file, so one page is expected on either kind
  // of file system.
  write_in(vault, "plan.md", "# Lower\n");
  const WikiSnapshot first = wiki_index(vault.path());
  EXPECT_EQ(first.pages.size(), 1u);
  const WikiSnapshot second = wiki_index(vault.path());
  EXPECT_EQ(second.revision, first.revision);
  ASSERT_EQ(second.pages.size(), 1u);
  // Which of the two titles wins is left open; it just has to be the same on both calls.
  EXPECT_EQ(second.pages[0].title, first.pages[0].title);
}

TEST(WikiIndex, RevisionGrowsOnlyWhenPagesChange) {
  const testing::TempDir vault;
  const auto file = write_in(vault, "a.md", "# A\n");
  const std::uint64_t first = wiki_index(vault.path()).revision;
  EXPECT_EQ(wiki_index(vault.path()).revision, first);

  // The content stays the same, so a new modification time alone must raise the revision. Moving
  // it by whole seconds keeps the change visible on file systems with coarse timestamps.
  std::filesystem::last_write_time(file, std::filesystem::last_write_time(file) + std::chrono::seconds(5));
  EXPECT_EQ(wiki_index(vault.path()).revision, first + 1);

  std::filesystem::remove(file);
  const WikiSnapshot after_removal = wiki_index(vault.path());
  EXPECT_EQ(after_removal.revision, first + 2);
  EXPECT_TRUE(after_removal.pages.empty());
}

TEST(WikiIndex, OversizedFileIsListedUnread) {
  const testing::TempDir vault;
  // The heading and link push the file just past the limit, and both would show up in the page if
  // it were read.
  write_in(vault, "big.md", "# Big [[x]]\n" + std::string(kMaxIndexedFileSize, 'a'));
  const WikiSnapshot snapshot = wiki_index(vault.path());
  ASSERT_EQ(snapshot.pages.size(), 1u);
  EXPECT_EQ(snapshot.pages[0].title, "");
  EXPECT_TRUE(snapshot.pages[0].links.empty());
}

TEST(WikiGraph, OutboundBacklinksAndUnresolvedGroups) {
  const testing::TempDir vault;
  const auto current = write_in(vault, "cur.md", "# Current\n[[cur]] [[Missing]]\n");
  write_in(vault, "a.md", "[[cur]]\n\n[[missing]]\n");
  write_in(vault, "b.md", "# Bee\n[[cur#x]]\n");

  const nlohmann::json graph = wiki_graph_snapshot(vault.path(), current);
  ASSERT_EQ(graph["outbound"].size(), 2u);
  EXPECT_EQ(graph["outbound"][0]["targetTitle"], "Current");
  ASSERT_EQ(graph["backlinks"].size(), 2u);  // the self link is outbound only
  // a.md has no heading, so the graph falls back to the file name without its extension.
  EXPECT_EQ(graph["backlinks"][0]["sourceTitle"], "a");
  EXPECT_EQ(graph["backlinks"][1]["sourceTitle"], "Bee");
  EXPECT_EQ(graph["backlinks"][1]["fragment"], "x");
  ASSERT_EQ(graph["unresolved"].size(), 1u);
  // "Missing" and "missing" fall into one group, so the count is of links, while the unresolved
  // figure in the stats below is of groups.
  EXPECT_EQ(graph["unresolved"][0]["count"], 2);
  EXPECT_EQ(graph["current"]["title"], "Current");
  EXPECT_EQ(graph["current"]["inVault"], true);
  EXPECT_EQ(graph["stats"], (nlohmann::json{{"files", 3}, {"links", 5}, {"unresolved", 1}}));

  // Without a current page, the parts that depend on one are null or empty, but unresolved links
  // are still gathered from the whole vault.
  const nlohmann::json whole = wiki_graph_snapshot(vault.path(), std::nullopt);
  EXPECT_TRUE(whole["current"].is_null());
  EXPECT_TRUE(whole["outbound"].empty());
  EXPECT_TRUE(whole["backlinks"].empty());
  EXPECT_EQ(whole["unresolved"].size(), 1u);
}

TEST(WikiSuggest, RanksAndRelativeTargets) {
  const testing::TempDir vault;
  write_in(vault, "notes/Daily/2024-01-02.md", "x");
  write_in(vault, "notes/Projects/plan.md", "# The Plan\n");
  write_in(vault, "zeta.md", "x");
  const auto from = vault.path() / "notes/Projects/plan.md";

  const nlohmann::json by_date = wiki_suggest(vault.path(), from, "2024", 0);
  ASSERT_EQ(by_date["items"].size(), 1u);
  // Targets are relative to the folder of the page being edited, here notes/Projects, and drop the
  // extension.
  EXPECT_EQ(by_date["items"][0]["target"], "../Daily/2024-01-02");

  // The page being edited need not exist on disk, and the opening brackets typed before the query
  // are ignored.
  const nlohmann::json by_name = wiki_suggest(vault.path(), vault.path() / "x.md", "[[Plan", 0);
  ASSERT_EQ(by_name["items"].size(), 1u);
  EXPECT_EQ(by_name["items"][0]["target"], "notes/Projects/plan");
  EXPECT_EQ(by_name["items"][0]["title"], "The Plan");

  const nlohmann::json all = wiki_suggest(vault.path(), from, "", 2);
  ASSERT_EQ(all["items"].size(), 2u);
  EXPECT_EQ(all["items"][0]["target"], "../Daily/2024-01-02");
  // The page being edited is itself offered as a target.
  EXPECT_EQ(all["items"][1]["target"], "plan");

  for (int i = 0; i < 120; ++i) write_in(vault, "many/p" + std::to_string(i) + ".md", "");
  // A limit of 0 means the default of 20 and larger values are capped at 100; the 123 pages now
  // present are enough to reach both.
  for (const auto& [limit, kept] : {std::pair{0u, 20u}, std::pair{500u, 100u}, std::pair{7u, 7u}}) {
    EXPECT_EQ(wiki_suggest(vault.path(), from, "", limit)["items"].size(), kept) << limit;
  }
}

}  // namespace
}  // namespace quelto
