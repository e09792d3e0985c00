/*
 * Forwards the program's message lookups to one Localizer, built on the first call that needs it.
 * The embedded assets supply one row per language, and the row's code, which is also the asset's
 * file name, is the key the Localizer later looks tables up by.
 */
#include "i18n/i18n.h"

#include "embedded_assets.h"

namespace quelto {
namespace {

// Each language's table is parsed when first asked for; the build's tests check that all parse.
Localizer& ensure_i18n_tables() {
  static const std::vector<TableSource> rows = embedded_table_sources();
  // Initialised after `rows`, which its constructor reads; C++ runs each of these initialisers
  // once, even when several threads make the first call together.
  static Localizer localizer(rows);
  return localizer;
}

}  // namespace

std::vector<TableSource> embedded_table_sources() {
  std::vector<TableSource> rows;
  rows.reserve(kAllLanguages.size());
  for (Language language : kAllLanguages) {
    const std::string_view code = lang_code_str(language);
    const auto asset = find_embedded_asset("i18n/" + std::string(code) + ".json");
    // With "{}" the language still has a row, so its own empty table is found and each key then
    // goes to the fallback table.
    rows.push_back({code, asset.value_or("{}")});
  }
  return rows;
}

void set_language(Language language) { ensure_i18n_tables().set_language(language); }

Language current_language() { return ensure_i18n_tables().current_language(); }

std::string_view current_lang_code() { return lang_code_str(current_language()); }

const StringTable& table_for_language(Language language) { return ensure_i18n_tables().table_for_language(language); }

const StringTable& fallback_table(Language language) { return ensure_i18n_tables().fallback_table(language); }

std::string tr(std::string_view key, std::span<const MessageArg> args) { return ensure_i18n_tables().tr(key, args); }

std::string tr(std::string_view key, std::initializer_list<MessageArg> args) {
  // The list's array lives until the caller's full expression ends, so the span stays valid
  // throughout this call.
  return tr(key, std::span<const MessageArg>(args.begin(), args.size()));
}

std::string tr_plain(std::string_view key) { return tr(key, std::span<const MessageArg>()); }

std::string i18n_dump_json() { return ensure_i18n_tables().dump_json(); }

}  // namespace quelto
