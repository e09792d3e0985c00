#include "server/filetree/folder_listing.h"

#include <algorithm>

#include "links/wiki_targets.h"
#include "server/filetree/entry_names.h"
#include "strings/ascii.h"
#include "strings/unicode_case.h"
#include "strings/utf8.h"
#include "util/file_stamp.h"

namespace quelto {

namespace fs = std::filesystem;

namespace {

void sort_by_lower_name(std::vector<ListingEntry>& entries) {
  std::vector<std::pair<std::string, ListingEntry>> keyed;
  keyed.reserve(entries.size());
  for (ListingEntry& entry : entries) keyed.emplace_back(unicode_lower(entry.name), std::move(entry));
  std::ranges::stable_sort(keyed, {}, &std::pair<std::string, ListingEntry>::first);
  entries.clear();
  for (auto& [key, entry] : keyed) entries.push_back(std::move(entry));
}

// 0 when unknown or before 1970.
std::uint64_t modified_ms(const fs::path& path) {
  const std::optional<FileStamp> stamp = file_stamp(path);
  return stamp ? stamp->mtime_ms : 0;
}

}  // namespace

std::vector<ListingEntry> list_folder(const fs::path& folder) {
  std::vector<ListingEntry> folders;
  std::vector<ListingEntry> files;
  std::error_code error;
  fs::directory_iterator it(folder, error);
  for (; !error && it != fs::directory_iterator(); it.increment(error)) {
    const std::string name = utf8_lossy(it->path().filename().native());
    if (is_skipped_listing_name(name)) continue;
    // The entry's own type comes with its name from the folder read (no look at the entry unless the
    // file system leaves it out), so that the one look per entry is for its time.
    std::error_code status_error;
    const bool is_link = it->is_symlink(status_error);
    if (status_error) continue;
    // A link counts as a folder when it leads to one; a broken link is not one.
    std::error_code link_error;
    const bool is_dir = is_link ? fs::is_directory(it->path(), link_error) : it->is_directory(status_error);
    if (status_error) continue;
    if (!is_dir && !is_markdown_extension(ascii_lower(link_extension(name)))) continue;
    const fs::path path = folder / it->path().filename();
    (is_dir ? folders : files).push_back({name, path, is_dir, modified_ms(path)});
  }
  sort_by_lower_name(folders);
  sort_by_lower_name(files);
  folders.insert(folders.end(), std::make_move_iterator(files.begin()), std::make_move_iterator(files.end()));
  return folders;
}

}  // namespace quelto
