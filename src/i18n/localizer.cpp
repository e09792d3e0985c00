/*
 * Holds the language tables and answers lookups in the current one, going on to a fallback table
 * and then to the key itself. Tables are parsed at most once, guarded by a once_flag each, while a
 * shared mutex guards only the current language and its table pointer. The set of tables is fixed
 * at construction, which is what lets references to them be handed out without a lock.
 */
#include "i18n/localizer.h"

#include <mutex>

#include <nlohmann/json.hpp>

namespace quelto {
namespace {

std::optional<std::string_view> find_text(const StringTable& table, std::string_view key) {
  const auto found = table.find(key);
  if (found == table.end()) return std::nullopt;
  return found->second;
}

}  // namespace

std::expected<ParsedTables, std::string> load_i18n_tables(std::span<const TableSource> rows) {
  ParsedTables tables;
  for (const TableSource& row : rows) {
    auto table = parse_string_table(row.json_text);
    if (!table) return std::unexpected("i18n JSON parse failed");
    tables.insert_or_assign(std::string(row.code), std::move(*table));
  }
  return tables;
}

Localizer::Localizer(ParsedTables tables) {
  for (auto& [code, table] : tables) {
    Table& entry = tables_[code];
    // Using up the flag here keeps find_table from parsing the empty `json_text` over the table
    // just moved in.
    std::call_once(entry.parsed, [&] { entry.table = std::move(table); });
  }
}

Localizer::Localizer(std::span<const TableSource> rows) {
  for (const TableSource& row : rows) tables_[std::string(row.code)].json_text = row.json_text;
}

const StringTable* Localizer::find_table(Language language) const {
  const auto found = tables_.find(lang_code_str(language));
  if (found == tables_.end()) return nullptr;
  const Table& entry = found->second;
  // Concurrent first callers wait here until one of them has parsed the table. Invalid JSON leaves
  // an empty table, and the parse is not tried again.
  std::call_once(entry.parsed, [&] { entry.table = parse_string_table(entry.json_text).value_or(StringTable{}); });
  return &entry.table;
}

void Localizer::set_language(Language language) {
  // Found before the write lock is taken, so a first parse does not hold up readers.
  const StringTable& table = table_for_language(language);
  std::unique_lock lock(mutex_);
  current_ = language;
  // The address stays valid because map nodes do not move and `tables_` gains no entries after
  // construction.
  current_table_ = &table;
}

Language Localizer::current_language() const {
  std::shared_lock lock(mutex_);
  return current_.value_or(Language::zh_cn);
}

const StringTable& Localizer::table_for_language(Language language) const {
  static const StringTable kNoTable;
  if (const StringTable* table = find_table(language)) return *table;
  if (const StringTable* english = find_table(Language::en)) return *english;
  return kNoTable;
}

const StringTable& Localizer::fallback_table(Language language) const {
  // Chinese is its own fallback, which ends the chain there.
  const bool falls_back_to_chinese = language == Language::zh_cn || language == Language::en;
  return table_for_language(falls_back_to_chinese ? Language::zh_cn : Language::en);
}

std::string Localizer::tr(std::string_view key, std::span<const MessageArg> args) const {
  return fill_placeholders(lookup(key), args);
}

std::string Localizer::lookup(std::string_view key) const {
  std::shared_lock lock(mutex_);
  if (!current_) return std::string(find_text(table_for_language(Language::zh_cn), key).value_or(key));
  // Language and pointer are read under one lock, so a switch cannot pair one language's table
  // with another's fallback. The text is copied out before the lock is released.
  if (auto text = find_text(*current_table_, key)) return std::string(*text);
  return std::string(find_text(fallback_table(*current_), key).value_or(key));
}

std::string Localizer::dump_json() const {
  // Read once, so both tables below belong to the same language even if another thread switches
  // meanwhile.
  const Language language = current_language();
  const StringTable& table = table_for_language(language);
  const StringTable& fallback = fallback_table(language);
  StringTable merged = fallback;
  // They are the same object for zh-CN, and also when a missing table was replaced by English; the
  // copy is then already complete.
  if (&table != &fallback) {
    for (const auto& [key, text] : table) merged.insert_or_assign(key, text);
  }
  try {
    // The dump throws when a text is not valid UTF-8.
    return nlohmann::json(merged).dump();
  } catch (const nlohmann::json::exception&) {
    return "{}";
  }
}

}  // namespace quelto
