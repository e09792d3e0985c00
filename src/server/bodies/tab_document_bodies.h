#pragma once
// Request records of the tab, locate, document, folder and library routes.
#include <cstdint>
#include <optional>
#include <string>

#include "json/json.h"

namespace quelto {

// POST /_tabs/open and POST /_tabs/activate
struct TabPathBody {
  std::string path;
  std::optional<std::uint32_t> line;
};
constexpr auto describe(json::Tag<TabPathBody>) {
  return json::record<TabPathBody>("TabPathBody", json::required("path", &TabPathBody::path),
                                   json::optional("line", &TabPathBody::line).fill_when_array_short());
}

// POST /_locate
struct LocateLineBody {
  std::uint32_t line = 0;
};
constexpr auto describe(json::Tag<LocateLineBody>) {
  return json::record<LocateLineBody>("LocateLineBody", json::required("line", &LocateLineBody::line));
}

// POST /_newmd
struct NewMdRequest {
  std::string name;
};
constexpr auto describe(json::Tag<NewMdRequest>) {
  return json::record<NewMdRequest>("NewMdRequest", json::required("name", &NewMdRequest::name));
}

// POST /_open-source
struct OpenSourceRequest {
  std::string text;
};
constexpr auto describe(json::Tag<OpenSourceRequest>) {
  return json::record<OpenSourceRequest>("OpenSourceRequest", json::required("text", &OpenSourceRequest::text));
}

// POST /_wikilink
struct WikilinkCreateRequest {
  std::string target;
};
constexpr auto describe(json::Tag<WikilinkCreateRequest>) {
  return json::record<WikilinkCreateRequest>("WikilinkCreateRequest",
                                             json::required("target", &WikilinkCreateRequest::target));
}

// POST /_fscreate
struct FsCreateRequest {
  std::string dir;
  std::string name;
  std::string kind;  // "file" or "dir"; the handler judges the value
};
constexpr auto describe(json::Tag<FsCreateRequest>) {
  using R = FsCreateRequest;
  return json::record<R>("FsCreateRequest", json::required("dir", &R::dir), json::required("name", &R::name),
                         json::required("kind", &R::kind));
}

// POST /_history/remove
struct HistoryRemoveRequest {
  std::string path;
  std::optional<std::string> day;
};
constexpr auto describe(json::Tag<HistoryRemoveRequest>) {
  using R = HistoryRemoveRequest;
  return json::record<R>("HistoryRemoveRequest", json::required("path", &R::path),
                         json::optional("day", &R::day).fill_when_array_short());
}

// POST /_favorite, an optional body. The array form needs both elements.
struct FavoriteToggleRequest {
  std::optional<std::string> path;
  std::optional<std::string> kind;  // "file" or "dir"
};
constexpr auto describe(json::Tag<FavoriteToggleRequest>) {
  using R = FavoriteToggleRequest;
  return json::record<R>("FavoriteToggleRequest", json::optional("path", &R::path), json::optional("kind", &R::kind));
}

// POST /_history/clear
struct HistoryClearDayRequest {
  std::string day;  // "%Y-%m-%d"
};
constexpr auto describe(json::Tag<HistoryClearDayRequest>) {
  return json::record<HistoryClearDayRequest>("HistoryClearDayRequest",
                                              json::required("day", &HistoryClearDayRequest::day));
}

}  // namespace quelto
