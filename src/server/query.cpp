/*
 * Cuts a query string into raw pairs and decodes each half only afterwards, so an escaped "&" or
 * "=" stays inside its key or value.
 */
#include "server/query.h"

#include <algorithm>
#include <string>

#include "strings/percent.h"

namespace quelto {

namespace {

std::string form_decode(std::string_view text) {
  std::string spaced(text);
  // Blanks come before percent decoding: "a+b%2Bc" becomes "a b+c", while the reverse order would
  // lose the real plus.
  std::replace(spaced.begin(), spaced.end(), '+', ' ');
  return percent_decode(spaced);
}

}  // namespace

QueryMap parse_query(std::string_view query) {
  QueryMap map;
  while (!query.empty()) {
    auto end = query.find('&');
    std::string_view pair = query.substr(0, end);
    query = end == std::string_view::npos ? std::string_view() : query.substr(end + 1);
    if (pair.empty()) continue;
    auto eq = pair.find('=');
    std::string_view key = pair.substr(0, eq);
    std::string_view value = eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1);
    map.insert_or_assign(form_decode(key), form_decode(value));
  }
  return map;
}

}  // namespace quelto
