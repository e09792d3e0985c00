#include "server/tab_lookup.h"

#include <algorithm>
#include <system_error>

#include "server/decimal.h"

namespace quelto {

namespace fs = std::filesystem;

std::shared_ptr<TabState> current_tab(const AppState& state) {
  return state.tabs.read([&](const TabList& tabs) {
    std::size_t index = std::min(state.active_index.load(), tabs.size() - 1);
    return tabs[index];
  });
}

bool is_current_tab(const AppState& state, const TabState& tab) {
  return current_tab(state).get() == &tab;
}

std::shared_ptr<TabState> tab_by_id(const AppState& state, std::uint64_t id) {
  return state.tabs.read([&](const TabList& tabs) -> std::shared_ptr<TabState> {
    auto it = std::find_if(tabs.begin(), tabs.end(), [&](const auto& tab) { return tab->id == id; });
    return it == tabs.end() ? nullptr : *it;
  });
}

std::shared_ptr<TabState> tab_by_path(const AppState& state, const fs::path& path) {
  std::error_code error;
  fs::path wanted = fs::canonical(path, error);
  if (error) wanted = path;
  return state.tabs.read([&](const TabList& tabs) -> std::shared_ptr<TabState> {
    for (const auto& tab : tabs) {
      bool same = tab->md_file->read([&](const fs::path& md_file) { return md_file == wanted; });
      if (same) return tab;
    }
    return nullptr;
  });
}

namespace {

std::shared_ptr<TabState> tab_named_by(const AppState& state, std::optional<std::string_view> text) {
  if (!text) return nullptr;
  auto id = parse_decimal_u64(*text);
  return id ? tab_by_id(state, *id) : nullptr;
}

}  // namespace

std::shared_ptr<TabState> tab_from_query(const AppState& state, const QueryMap& query) {
  auto it = query.find("tab");
  auto tab = tab_named_by(state, it == query.end() ? std::nullopt : std::optional<std::string_view>(it->second));
  return tab ? tab : current_tab(state);
}

std::shared_ptr<TabState> tab_from_header(const AppState& state, const Headers& headers) {
  auto value = headers.first("x-quelto-tab");
  if (value && !is_visible_ascii(*value)) value.reset();
  auto tab = tab_named_by(state, value);
  return tab ? tab : current_tab(state);
}

std::shared_ptr<TabState> tab_from_referer(const AppState& state, std::optional<std::string_view> url) {
  if (!url) return nullptr;
  auto at = url->find("?tab=");
  if (at == std::string_view::npos) at = url->find("&tab=");
  if (at == std::string_view::npos) return nullptr;
  std::string_view value = url->substr(at + 5);
  value = value.substr(0, value.find_first_of("#&"));
  return tab_named_by(state, value);
}

std::optional<fs::path> last_document_dir(const AppState& state) {
  return state.tabs.read([](const TabList& tabs) -> std::optional<fs::path> {
    for (auto it = tabs.rbegin(); it != tabs.rend(); ++it) {
      fs::path md_file = (*it)->md_file->copy();
      std::error_code error;
      if (md_file.empty() || fs::is_directory(md_file, error)) continue;
      fs::path parent = md_file.parent_path();
      if (!parent.empty() && fs::is_directory(parent, error)) return parent;
    }
    return std::nullopt;
  });
}

bool tab_is_blank(const TabState& tab) {
  return tab.md_file->read([](const fs::path& md_file) { return md_file.empty(); });
}

}  // namespace quelto
