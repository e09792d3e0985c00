#pragma once
// Message lookup over a set of parsed language tables with one current language: fallbacks,
// placeholders and the merged table handed to pages.
#include <expected>
#include <map>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <span>
#include <string>
#include <string_view>

#include "i18n/language.h"
#include "i18n/string_table.h"

namespace quelto {

// One embedded language table: its code and its JSON text.
struct TableSource {
  std::string_view code;
  std::string_view json_text;
};

using ParsedTables = std::map<std::string, StringTable, std::less<>>;

// The flattened table of every row under its code; fails with "i18n JSON parse failed" on the first
// row that is not valid JSON.
[[nodiscard]] std::expected<ParsedTables, std::string> load_i18n_tables(std::span<const TableSource> rows);

class Localizer {
 public:
  explicit Localizer(ParsedTables tables);
  // Each row parsed when its language is first asked for: a start needs two or three of the tables.
  // The texts must outlive the localizer; a row that is not valid JSON counts as an empty table.
  explicit Localizer(std::span<const TableSource> rows);
  Localizer(const Localizer&) = delete;
  Localizer& operator=(const Localizer&) = delete;

  void set_language(Language language);
  // zh-CN until a language has been set.
  Language current_language() const;

  // The language's table, else the English one (an empty table when that is missing too).
  const StringTable& table_for_language(Language language) const;
  // English for zh-TW, ja, fr, de, es, pt and ru; Simplified Chinese for zh-CN and en.
  const StringTable& fallback_table(Language language) const;

  // The key's text in the current table, else in its fallback table, else the key itself, with its
  // placeholders filled from `args`. Before any language is set, only the zh-CN table is asked.
  std::string tr(std::string_view key, std::span<const MessageArg> args = {}) const;

  // The current table laid over its fallback table, as one compact JSON object ("{}" should writing
  // fail). Not escaped for embedding in HTML.
  std::string dump_json() const;

 private:
  // The text of the key before its placeholders are filled, under the read lock.
  std::string lookup(std::string_view key) const;

  struct Table {
    std::string_view json_text;  // parsed into `table` once, on first use
    mutable std::once_flag parsed;
    mutable StringTable table;
  };
  const StringTable* find_table(Language language) const;

  std::map<std::string, Table, std::less<>> tables_;
  mutable std::shared_mutex mutex_;
  // Both empty until the first set_language. The parsed tables never change, so the current
  // language keeps a reference to its table rather than a copy.
  std::optional<Language> current_;
  const StringTable* current_table_ = nullptr;
};

}  // namespace quelto
