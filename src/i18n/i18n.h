#pragma once
// The process-wide message lookup: nine embedded language tables, parsed once on first use, and
// one current language that the shell sets at start and the language setting changes later.
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "i18n/language.h"
#include "i18n/localizer.h"
#include "i18n/string_table.h"

namespace quelto {

// The nine rows (code, JSON text) in language order; a table missing from the program counts as
// an empty object, so its lookups fall back.
std::vector<TableSource> embedded_table_sources();

void set_language(Language language);
Language current_language();
std::string_view current_lang_code();

const StringTable& table_for_language(Language language);
const StringTable& fallback_table(Language language);

// The message of `key` in the current language with its "{name}" placeholders filled.
std::string tr(std::string_view key, std::span<const MessageArg> args);
std::string tr(std::string_view key, std::initializer_list<MessageArg> args);
std::string tr_plain(std::string_view key);

// The merged table of the current language as compact JSON, for the page's `window.__i18n`.
std::string i18n_dump_json();

}  // namespace quelto
