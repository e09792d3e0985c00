#include "server/index/later_routes.h"

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <vector>

#include "pages/block_map.h"
#include "pages/later_body.h"
#include "pages/page_splice.h"
#include "renderer/page_facts.h"
#include "server/decimal.h"
#include "server/index/document_page.h"

namespace quelto {

namespace {

namespace fs = std::filesystem;

Response document_changed_response() { return Response::text(409, "the document has changed"); }

// Plain text: opened as an address of its own it shows as text, never as a page.
Response pieces_response(std::shared_ptr<const void> owner, std::vector<std::string_view> pieces) {
  Response response = Response::text(200, "");
  response.headers.set("cache-control", "no-store");
  response.body_pieces = BodyPieces{.owner = std::move(owner), .pieces = std::move(pieces)};
  return response;
}

// A later part: the text as the page shows it (image sources naming the image route) and where the
// part lies in it.
struct LaterSource {
  std::shared_ptr<const std::string> html;
  LaterBody part;
};

std::shared_ptr<const std::string> shown_text(const std::shared_ptr<const std::string>& text,
                                              const std::optional<fs::path>& folder) {
  return with_image_routes(text, page_facts(text), folder);
}

// The later part of the page served from the text of that generation; none once the tab holds
// another text, or when that text has no later part.
std::optional<LaterSource> later_source(const TabState& tab, std::uint64_t generation) {
  const PageVersion version = tab.html.version();
  if (version.generation != generation) return std::nullopt;
  auto html = shown_text(version.text, document_folder(tab.md_file->copy()));
  const auto part = later_body(*html, page_shape(*html));
  if (!part) return std::nullopt;
  return LaterSource{std::move(html), *part};
}

// Whether the whole render `html` goes on from where the page of `head` left off: it begins as the
// head does up to there and ends its body alike.
bool continues_head(std::string_view html, const LaterBody& part, const std::string& head_html) {
  const PageShape shape = page_shape(html);
  const PageShape head_shape = page_shape(head_html);
  const auto head_part = later_body(head_html, head_shape);
  const auto tail = [](std::string_view text, const PageShape& of) {
    return text.substr(of.body_close.value_or(text.size()));
  };
  return head_part && part.begin == head_part->begin &&
         part.first_rest.has_value() == head_part->first_rest.has_value() &&
         html.substr(0, part.begin) == std::string_view(head_html).substr(0, part.begin) &&
         tail(html, shape) == tail(head_html, head_shape);
}

// The later part for a page served from the tab's head, taken from its whole render when that goes
// on from the head.
std::optional<LaterSource> later_source_after_head(const TabState& tab, const PageVersion& head) {
  const auto folder = document_folder(tab.md_file->copy());
  auto html = shown_text(tab.html.version().text, folder);
  const auto part = later_body(*html, page_shape(*html));
  if (!part || !continues_head(*html, *part, *shown_text(head.text, folder))) return std::nullopt;
  return LaterSource{std::move(html), *part};
}

// The map of each text asked for, kept while the text lives: a windowed page asks for units by it
// at every scroll, and a large text takes a while to walk.
class KnownMaps {
 public:
  std::shared_ptr<const BlockMap> find(const std::shared_ptr<const std::string>& text) {
    std::lock_guard lock(mutex_);
    std::erase_if(maps_, [](const Entry& entry) { return entry.text.expired(); });
    for (const Entry& entry : maps_)
      if (entry.text.lock() == text) return entry.map;
    return nullptr;
  }

  void add(const std::shared_ptr<const std::string>& text, std::shared_ptr<const BlockMap> map) {
    std::lock_guard lock(mutex_);
    maps_.push_back({text, std::move(map)});
  }

 private:
  struct Entry {
    std::weak_ptr<const std::string> text;  // the tab's text; the map holds it as shown
    std::shared_ptr<const BlockMap> map;
  };
  std::mutex mutex_;
  std::vector<Entry> maps_;  // one a large tab at most: a handful
};

// The map of the tab's text `text`; null when the text has no later part.
std::shared_ptr<const BlockMap> map_of(const TabState& tab, const std::shared_ptr<const std::string>& text) {
  static KnownMaps maps;
  if (auto known = maps.find(text)) return known;
  // Built outside the lock: two first requests for one text at once may both build it.
  auto html = shown_text(text, document_folder(tab.md_file->copy()));
  const auto part = later_body(*html, page_shape(*html));
  if (!part) return nullptr;
  auto map = std::make_shared<const BlockMap>(block_map(std::move(html), *part));
  maps.add(text, map);
  return map;
}

std::uint32_t query_number(const QueryMap& query, const char* name, std::uint32_t fallback) {
  const auto found = query.find(name);
  if (found == query.end()) return fallback;
  const auto value = parse_plain_decimal_u64(found->second);
  return value ? static_cast<std::uint32_t>(std::min<std::uint64_t>(*value, UINT32_MAX)) : fallback;
}

enum class Asked { later, map, blocks, text, headings, head };

Response later_answer(const std::optional<LaterSource>& source) {
  // A page taking in the whole body asks for its later part even when there is none left.
  if (!source) return Response::text(200, "");
  auto records = std::make_shared<std::pair<std::shared_ptr<const std::string>, LaterRecords>>(
      source->html, later_records(*source->html, source->part));
  auto pieces = records->second.pieces();
  return pieces_response(std::move(records), std::move(pieces));
}

// `generation`: what the page asks for units by; `source`: the stamp of the file the text came from.
Response map_answer(Asked asked, const QueryMap& query, std::shared_ptr<const BlockMap> map, std::uint64_t generation,
                    const std::optional<FileStamp>& source = std::nullopt) {
  if (!map) return document_changed_response();
  // Each answer is of one render: none is kept by the browser.
  const auto uncached = [](Response response) {
    response.headers.set("cache-control", "no-store");
    return response;
  };
  if (asked == Asked::map) return uncached(Response::json(200, block_map_json(*map, generation, source)));
  if (asked == Asked::headings) {
    return uncached(
        Response::json(200, map_headings_json(*map, query_number(query, "first", 0), query_number(query, "end", UINT32_MAX))));
  }
  if (asked == Asked::head) {
    Response response = Response::text(200, std::string(head_html(*map)));
    response.headers.set("content-type", "text/html; charset=utf-8");
    return uncached(std::move(response));
  }
  if (asked == Asked::text) {
    // Units by index, so that a page takes a large text in slices.
    const UnitRange range{.first = query_number(query, "first", 0), .end = query_number(query, "end", UINT32_MAX)};
    return uncached(Response::text(200, unit_texts(*map, range)));
  }
  const UnitRange range = units_covering(*map, query_number(query, "from", 0), query_number(query, "to", UINT32_MAX));
  auto records =
      std::make_shared<std::pair<std::shared_ptr<const BlockMap>, LaterRecords>>(map, unit_records(*map, range));
  auto pieces = records->second.pieces();
  return pieces_response(std::move(records), std::move(pieces));
}

// For a page served from the head, once the whole is rendered.
Response answer_after_head(Asked asked, const QueryMap& query, const TabState& tab, const PageVersion& head) {
  if (asked == Asked::later) {
    const auto source = later_source_after_head(tab, head);
    return source ? later_answer(source) : document_changed_response();
  }
  auto map = map_of(tab, tab.html.version().text);
  if (!map || !continues_head(*map->html, map->later, *shown_text(head.text, document_folder(tab.md_file->copy())))) {
    return document_changed_response();
  }
  return map_answer(asked, query, std::move(map), head.generation);
}

}  // namespace

bool serve_later_query(Runtime& runtime, std::shared_ptr<TabState> tab, const QueryMap& query, Reply& reply) {
  static constexpr std::pair<const char*, Asked> kAsks[] = {
      {"later", Asked::later}, {"map", Asked::map}, {"blocks", Asked::blocks}, {"text", Asked::text},
      {"headings", Asked::headings}, {"head", Asked::head}};
  const auto ask = std::ranges::find_if(kAsks, [&](const auto& entry) { return query.contains(entry.first); });
  if (ask == std::end(kAsks)) return false;
  const Asked asked = ask->second;
  if (asked == Asked::map && query.at(ask->first) == "now") {
    // A windowed page refreshed after a change: the map of the text the tab holds now.
    runtime.spawn_blocking([tab = std::move(tab), query, reply = std::move(reply)] {
      const PageVersion version = tab->html.version();
      reply(map_answer(Asked::map, query, map_of(*tab, version.text), version.generation, version.source));
    });
    return true;
  }
  const auto generation = parse_plain_decimal_u64(query.at(ask->first));
  if (!generation) {
    reply(Response::text(400, "bad generation"));
    return true;
  }
  if (const auto head = tab->head(); head && head->generation == *generation) {
    // The page came from the head: its later part is the whole render's, once there is one.
    tab->when_rendered([&runtime, tab, head = *head, asked, query, reply = std::move(reply)]() mutable {
      runtime.spawn_blocking([tab = std::move(tab), head = std::move(head), asked, query = std::move(query),
                              reply = std::move(reply)] {
        reply(answer_after_head(asked, query, *tab, head));
      });
    });
    return true;
  }
  runtime.spawn_blocking([tab = std::move(tab), generation = *generation, asked, query, reply = std::move(reply)] {
    const PageVersion version = tab->html.version();
    if (version.generation != generation) return reply(document_changed_response());
    if (asked == Asked::later) return reply(later_answer(later_source(*tab, generation)));
    reply(map_answer(asked, query, map_of(*tab, version.text), generation, version.source));
  });
  return true;
}

}  // namespace quelto
