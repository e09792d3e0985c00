/*
 * Looks for files by bare name in the folders around a starting point, walking the disk breadth
 * first. The single-name search wraps the multi-name one, which runs one Search over up to three
 * roots, nearest first. Names move from the wanted map to the found map as they turn up, and the
 * walk stops when none is left. The visited set and the folder count are shared by the roots, so a
 * wider root does not repeat a narrower one's work.
 */
#include "server/files/find_file_by_name.h"

#include <deque>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "strings/ascii.h"

namespace quelto {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kFolderBudget = 3000;
constexpr int kDepthLimit = 5;

// Canonicalizes first and then checks the type of the result; a failure of either step gives
// nothing instead of throwing.
std::optional<fs::path> regular_canonical(const fs::path& path) {
  std::error_code error;
  fs::path canonical = fs::canonical(path, error);
  if (error || !fs::is_regular_file(canonical, error)) return std::nullopt;
  return canonical;
}

struct Search {
  // The names still sought, ASCII lower-cased, each with the name as the caller gave it.
  std::map<std::string, std::string, std::less<>> wanted;
  // Keyed by the caller's spelling, not the lower-cased one, so callers can look up the names they
  // passed.
  std::map<std::string, fs::path, std::less<>> found;
  std::set<fs::path> visited;
  std::size_t folders_taken = 0;
  bool budget_spent = false;

  // Searches one root's subtree nearest first, until every name is found.
  void below(const fs::path& root) {
    if (!visited.insert(root).second) return;
    std::deque<std::pair<fs::path, int>> queue{{root, 0}};
    while (!queue.empty() && !wanted.empty()) {
      // The count runs across all roots, and the flag tells the caller to skip the remaining ones
      // too.
      if (folders_taken == kFolderBudget) {
        budget_spent = true;
        return;
      }
      ++folders_taken;
      auto [folder, depth] = std::move(queue.front());
      queue.pop_front();
      std::error_code error;
      // A folder that cannot be opened or read to its end sets the error, which ends only this
      // folder's loop; the queue goes on.
      fs::directory_iterator it(folder, error);
      for (; !error && it != fs::directory_iterator() && !wanted.empty(); it.increment(error)) {
        std::error_code status_error;
        const fs::file_status status = it->symlink_status(status_error);
        if (status_error || fs::is_symlink(status)) continue;
        const std::string entry_name = it->path().filename().string();
        if (fs::is_regular_file(status)) {
          const auto sought = wanted.find(ascii_lower(entry_name));
          if (sought == wanted.end()) continue;
          // If the file cannot be resolved, the name stays wanted and a later match can still
          // satisfy it.
          if (auto canonical = regular_canonical(it->path())) {
            found.emplace(sought->second, std::move(*canonical));
            wanted.erase(sought);
          }
        } else if (fs::is_directory(status) && !entry_name.starts_with('.')) {
          // The root has depth 0, so folders down to depth 4 are queued. Marking them visited on
          // queueing keeps them from being queued twice.
          if (depth + 1 < kDepthLimit && visited.insert(it->path()).second) queue.emplace_back(it->path(), depth + 1);
        }
      }
    }
  }
};

}  // namespace

std::map<std::string, fs::path, std::less<>> find_files_by_name(const fs::path& start, std::span<const std::string> names) {
  Search search;
  for (const std::string& name : names) search.wanted.emplace(ascii_lower(name), name);
  std::vector<fs::path> roots{start};
  // Climbs at most two parents and stops at the file system root, which has no relative part: "/a"
  // gives the roots "/a" and "/".
  for (fs::path folder = start; roots.size() < 3 && folder.has_relative_path();) {
    folder = folder.parent_path();
    roots.push_back(folder);
  }
  for (const fs::path& root : roots) {
    if (search.wanted.empty() || search.budget_spent) break;
    search.below(root);
  }
  return std::move(search.found);
}

std::optional<fs::path> find_file_by_name(const fs::path& start, std::string_view name) {
  const std::string names[] = {std::string(name)};
  auto found = find_files_by_name(start, names);
  if (found.empty()) return std::nullopt;
  return std::move(found.begin()->second);
}

}  // namespace quelto
