#pragma once
// One folder of the files view: its sub-folders, then its Markdown documents.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace quelto {

struct ListingEntry {
  std::string name;
  std::filesystem::path path;
  bool is_dir = false;
  std::uint64_t mtime = 0;
};

// Folders (links to folders too), then Markdown files, each sorted by their lower-cased names;
// skipped names and unreadable entries are left out. An unreadable folder lists nothing.
std::vector<ListingEntry> list_folder(const std::filesystem::path& folder);

}  // namespace quelto
