#pragma once
// The wiki page index of a vault (a folder of Markdown documents): every page with its title and its
// wiki links, kept in a process-wide cache refreshed by modification time and size.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quelto {

struct WikiPageLink {
  std::string raw_target;
  std::string fragment;
  std::string context;
  std::filesystem::path resolved_path;
  std::optional<std::string> target_key;
  std::uint32_t line = 0;    // 1-based
  std::uint32_t column = 0;  // 1-based, in characters
  bool embed = false;
  bool exists = false;
  bool in_vault = false;
};

struct WikiPage {
  std::filesystem::path path;
  std::string key;
  std::string title;
  std::vector<WikiPageLink> links;
  std::uint64_t modified = 0;  // milliseconds since 1970
  std::uint64_t size = 0;
};

struct WikiSnapshot {
  std::filesystem::path root;
  std::vector<WikiPage> pages;
  std::uint64_t revision = 0;
};

inline constexpr std::size_t kMaxVaultFiles = 5000;
inline constexpr std::uint64_t kMaxIndexedFileSize = 16 * 1024 * 1024;

// Path text with every "/" turned into "\" and lower-cased: pages compare by it.
std::string page_key(const std::filesystem::path& path);

// The Markdown files under the vault: hidden entries, links and node_modules skipped, at most 5,000.
std::vector<std::filesystem::path> scan_vault(const std::filesystem::path& vault);

WikiPage index_wiki_file(const std::filesystem::path& path, const std::filesystem::path& vault, std::uint64_t modified,
                         std::uint64_t size);

// Refreshes the vault's cache entry (creating it on first use) and returns a copy of it.
WikiSnapshot wiki_index(const std::filesystem::path& vault);

// The display title of a page: its title, else its file name without extension.
std::string wiki_entry_title(const WikiPage& page);

}  // namespace quelto
