#include "server/files/find_file_by_name.h"

#include <deque>
#include <set>
#include <utility>
#include <vector>

#include "strings/ascii.h"

namespace quelto {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kFolderBudget = 3000;
constexpr int kDepthLimit = 5;

std::optional<fs::path> regular_canonical(const fs::path& path) {
  std::error_code error;
  fs::path canonical = fs::canonical(path, error);
  if (error || !fs::is_regular_file(canonical, error)) return std::nullopt;
  return canonical;
}

struct Search {
  std::string_view name;
  std::set<fs::path> visited;
  std::size_t folders_taken = 0;
  bool budget_spent = false;

  // Searches one root's subtree nearest first.
  std::optional<fs::path> below(const fs::path& root) {
    if (!visited.insert(root).second) return std::nullopt;
    std::deque<std::pair<fs::path, int>> queue{{root, 0}};
    while (!queue.empty()) {
      if (folders_taken == kFolderBudget) {
        budget_spent = true;
        return std::nullopt;
      }
      ++folders_taken;
      auto [folder, depth] = std::move(queue.front());
      queue.pop_front();
      std::error_code error;
      fs::directory_iterator it(folder, error);
      for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        std::error_code status_error;
        const fs::file_status status = it->symlink_status(status_error);
        if (status_error || fs::is_symlink(status)) continue;
        const std::string entry_name = it->path().filename().string();
        if (fs::is_regular_file(status)) {
          if (!ascii_iequals(entry_name, name)) continue;
          if (auto found = regular_canonical(it->path())) return found;
        } else if (fs::is_directory(status) && !entry_name.starts_with('.')) {
          if (depth + 1 < kDepthLimit && visited.insert(it->path()).second) queue.emplace_back(it->path(), depth + 1);
        }
      }
    }
    return std::nullopt;
  }
};

}  // namespace

std::optional<fs::path> find_file_by_name(const fs::path& start, std::string_view name) {
  std::vector<fs::path> roots{start};
  for (fs::path folder = start; roots.size() < 3 && folder.has_relative_path();) {
    folder = folder.parent_path();
    roots.push_back(folder);
  }
  Search search{.name = name};
  for (const fs::path& root : roots) {
    if (auto found = search.below(root)) return found;
    if (search.budget_spent) return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace quelto
